#pragma once
// Another file's statements, for the observer's test: one written here and
// run by the test, and a runner here of a statement the test writes.

#include "platform/db/Database.h"

namespace altrove {

inline constexpr unsigned kRigaScrittura = 8;
db::Sql Scrittura();
void Esegui(db::Database &database, db::Transaction &tr, const db::Sql &sql);

} // namespace altrove
