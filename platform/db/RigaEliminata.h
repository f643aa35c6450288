#pragma once
// A row that a statement changes, deleted meanwhile by another user's
// transaction for which the statement waited and which then committed. The
// engine reports it with no code of its own: the generic isc_random with
// its English text "cannot update erased record". The client layer puts
// the Italian words below in the place of that text (so that every message
// built on Error::message() says it in the user's words) and counts the
// case among the lock conflicts (Error::isLockConflict): another user
// changed the row after the statement's transaction started.

#include "platform/db/Database.h"

namespace db {

// What the user reads in the place of the engine's text.
extern const char *const kTestoRigaEliminata;

// True for such an error as the client layer made it.
bool rigaEliminata(const Error &e);

} // namespace db
