#pragma once
// Databases made from the DDL scripts under schema/: every *.sql of a folder,
// in name order, run with db::runScript.

#include "platform/db/Database.h"

namespace db {

// Runs the scripts of one folder (name order). Throws db::Error. The
// statements are told as spelled by the caller (see db::setWriteObserver).
void applySchemaFolder(Database &db, const QString &folder,
                       std::source_location where = std::source_location::current());
// Creates a database file (dialect 3, UTF8) and applies the folders in order.
void createFromSchema(const QString &file, const QStringList &folders,
                      std::source_location where = std::source_location::current());

// Recomputes the selectivity of every index of the tables (SET STATISTICS),
// the system's own ("$" in the name) excepted, in `tr` (started if it is
// not). The tables are names the caller spells, never values from data.
// Throws db::Error.
void recomputeIndexStatistics(Database &db, Transaction &tr, const QStringList &tables,
                              std::source_location where = std::source_location::current());

} // namespace db
