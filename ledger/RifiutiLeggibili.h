#pragma once
// What a user reads when the archive refuses a write of an automatic road
// for a reason the user can act on, in place of the engine's text: a text
// longer than its column (which field, in the user's words, and its limit)
// and a row another user holds (recognised by the engine's code: try again).
// The engine's own text goes to the log, never to the user.

#include "platform/db/Database.h"

#include <QString>

namespace ledger {

// "Il campo "Numero documento" è lungo 31 caratteri: al massimo 30", for a
// text the database layer refused as longer than its column; empty for any
// other failure.
QString TestoTroppoLungo(const db::Error &e);

// `cosa` (capitalised: "La 2° rata", "Il documento") is in use by another
// user: nothing was stored, try again in a moment. Empty unless the failure
// is a lock conflict; the engine's text is logged under `contesto`.
QString InUsoDaAltroUtente(const db::Error &e, const QString &cosa, const QString &contesto = {});

// The engine's text of a failure the user is told of in other words, for
// whoever reads the program's log.
void RegistraTestoMotore(const QString &contesto, const db::Error &e);

} // namespace ledger
