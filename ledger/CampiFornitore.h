#pragma once
// The columns of the suppliers' table (FORNITO) that a setting may name, as
// the archive's catalogue lists them.

#include "platform/db/Database.h"

#include <QStringList>

namespace ledger {

class CampiFornitore {
public:
    // The column names by name, trimmed, without the engine's own ("$"),
    // read in `tr`.
    static QStringList Elenco(db::Database &archivio, db::Transaction &tr);
};

} // namespace ledger
