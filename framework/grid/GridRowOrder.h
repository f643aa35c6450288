#pragma once
// The stored layout (STOASP1) of a grid over a numbered copy (an editing
// session of the instalments, a ledger card) sorts by the row number NRIGA
// alone, so that the grid opens in the order the copy was numbered.

#include "framework/grid/GridStore.h"

namespace grid {

// Written in the caller's transaction, which commits it with the copy.
void sortByRowNumber(db::Database &database, db::Transaction &tr, const GridKey &key);

} // namespace grid
