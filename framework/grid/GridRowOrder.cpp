/*
 * Makes NRIGA the only sorted column of one key's stored layout, through two updates run in order
 * inside the caller's transaction.
 */
#include "framework/grid/GridRowOrder.h"

namespace grid {

void sortByRowNumber(db::Database &database, db::Transaction &tr, const GridKey &key)
{
    db::Query azzera(database, &tr,
                     QStringLiteral("UPDATE STOASP1 SET\nORDINAMENTO=NULL\nWHERE\n  CODICEPROGETTO=:P\n  AND\n"
                                    "  CODICESITUAZIONE=:S\n  AND\n  CODICEUTENTE=:U"));
    azzera.bind(QStringLiteral("P"), key.project);
    azzera.bind(QStringLiteral("S"), key.situation);
    azzera.bind(QStringLiteral("U"), key.user);
    azzera.exec();
    // Must follow the clearing, which would otherwise wipe this value too. 10 is what sortEncoding
    // writes for the first field, ascending, of a several-field sort.
    db::Query riga(database, &tr,
                   QStringLiteral("UPDATE STOASP1 SET\nORDINAMENTO=10\nWHERE\n  CODICEPROGETTO=:P\n  AND\n"
                                  "  CODICESITUAZIONE=:S\n  AND\n  CODICEUTENTE=:U\n  AND\n  NOMECAMPO='NRIGA'"));
    riga.bind(QStringLiteral("P"), key.project);
    riga.bind(QStringLiteral("S"), key.situation);
    riga.bind(QStringLiteral("U"), key.user);
    riga.exec();
}

} // namespace grid
