/*
 * Two lookups read in the caller's transaction without committing it, and a filter is returned as
 * SQL text, not run.
 */
#include "posting/LettureAcqFtElCli.h"

#include "platform/db/Database.h"

namespace posting {

std::optional<QString> RagioneSocialeCliente(db::Database &archivio, db::Transaction &tr, const QString &codice)
{
    tr.start();
    db::Query r(archivio, &tr, u"SELECT RAGSOC FROM CLIENTI WHERE CODICE=?");
    r.bind(0, codice);
    r.open();
    // A customer found with a blank name still gives a value, not nullopt.
    if (r.eof())
        return std::nullopt;
    return r.asString("RAGSOC");
}

bool EsisteCausale(db::Database &archivio, db::Transaction &tr, qint64 codice)
{
    tr.start();
    db::Query c(archivio, &tr, u"SELECT COUNT(*) AS TOT FROM CAUSALI WHERE CODICE=?");
    c.bind(0, codice);
    return c.scalar().toLongLong() != 0;
}

QString FiltroCodiciIvaSenzaAliquota(const QString &natura)
{
    // A null ALIQUOTA counts as zero, so codes with no rate stored match too.
    return QStringLiteral("SELECT CODICE FROM CODIVA WHERE COALESCE(ALIQUOTA,0)=0 ") +
           QStringLiteral("AND CLASSSP2017='") + natura + QStringLiteral("'");
}

} // namespace posting
