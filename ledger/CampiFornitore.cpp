/*
 * Lists the columns of FORNITO from Firebird's system catalogue, reading in the caller's
 * transaction, which is neither started nor ended here.
 */
#include "ledger/CampiFornitore.h"

namespace ledger {

QStringList CampiFornitore::Elenco(db::Database &archivio, db::Transaction &tr)
{
    QStringList campi;
    db::Query q(archivio, &tr,
                u"SELECT TRIM(RDB$FIELD_NAME) AS NOMECAMPO FROM RDB$RELATION_FIELDS WHERE "
                 "RDB$RELATION_NAME='FORNITO' AND RDB$FIELD_NAME NOT CONTAINING '$' ORDER BY "
                 "RDB$FIELD_NAME");
    q.open();
    while (!q.eof()) {
        campi << q.asString("NOMECAMPO").trimmed();
        q.next();
    }
    return campi;
}

} // namespace ledger
