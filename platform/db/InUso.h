#pragma once
// Another user's work in the way of a write: a row held by another
// transaction (no wait, or a wait that timed out), changed by one that
// committed after ours started, or a deadlock. The database layer makes one
// error kind of them (Error::isLockConflict, recognised by the engine's
// codes, never by its text) whose message is the Italian sentence below;
// the engine's text goes to the log and to Error::testoMotore(). A road
// adds only what it knows (the account, the series, the article) with
// inUso() and never calls it an internal error: messaggioPasso() shows the
// sentence alone, whatever step met it.

#include "platform/db/Database.h"

#include <QString>

namespace db {

// "<cosa> è in uso da un altro utente: riprovare tra qualche istante.",
// the data in general when `cosa` is empty.
QString testoInUso(const QString &cosa = QString());

// A lock conflict told with what a road knows: testoInUso(cosa), or the
// layer's own sentence of a row deleted meanwhile; empty for any other
// error.
QString inUso(const Error &e, const QString &cosa);

// Whether the error's message is a sentence written for the user, to be
// shown alone: the archive's own refusal (Error::eccezioneArchivio) or
// another user's work in the way (Error::isLockConflict). Never preceded
// by "Errore interno".
bool perUtente(const Error &e);

} // namespace db
