#pragma once
// Work to do once what a transaction holds is committed: bringing up to date
// what other users' work also writes (stock totals), so that a transaction
// that waits (a window's unsaved work) does not hold it meanwhile.
//
//   db::afterCommit(window's transaction, [=] { recalculate in a unit of its own });
//
// The work runs after a successful commit or commit-retaining, in the order
// given, each once. A rollback (retaining or not), a restart or the end of
// the transaction drops it undone. Each reports its own failures: one that
// throws is passed over, and the commit stands.

#include "platform/db/Database.h"

#include <functional>

namespace db {

void afterCommit(Transaction &tr, std::function<void()> work);

} // namespace db
