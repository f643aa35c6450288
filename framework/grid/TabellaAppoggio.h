#pragma once
// The work table into which a grid copies its in-memory records for the
// query tool (the grid's TabellaAppoggio). The table is the caller's: it
// names it, and it must exist with at least as many columns as the data
// has fields. The one writer of such a table: it is emptied and filled in
// one transaction of its own, committed before the tool reads it.

#include "framework/grid/QXVDataset.h"

#include <QString>

namespace grid {

// Empties `tabella` and appends every record the data gives (the filtered
// ones, in the order shown), each field into the column at its position:
// a text column takes the value as the grid shows it, any other column the
// value itself. The table's name is checked against the catalogue. Throws
// db::Error (an Italian message for a missing or too narrow table); on
// failure nothing is written.
void CopiaInTabellaAppoggio(db::Database &database, const QString &tabella, QXVDataset &dati);

} // namespace grid
