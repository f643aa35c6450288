#include "ledger/CausaliContabili.h"

#include "framework/forms/TableSql.h"

namespace ledger {

CausaliContabili::CausaliContabili(db::Database &archivio)
    : m_archivio(archivio), m_tr(archivio, db::TransactionParams::readCommitted())
{
    m_tr.start();
}

bool CausaliContabili::EsisteRegistroIva(const QString &tipo, int numero)
{
    db::Query q(m_archivio, &m_tr, "SELECT\n  COUNT(*)\nFROM\n  REGIVA\nWHERE\n  CODICE=?\n  AND\n  NUMERO=?");
    q.bind(0, tipo);
    q.bind(1, numero);
    return q.scalar().toLongLong() > 0;
}

bool CausaliContabili::EsisteCodiceIva(qlonglong codice)
{
    db::Query q(m_archivio, &m_tr, "SELECT\n  COUNT(*)\nFROM\n  CODIVA\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    return q.scalar().toLongLong() > 0;
}

bool CausaliContabili::UsataInPrimaNota(db::Database &archivio, const QVariant &causale)
{
    return TTabellaSql::conta(archivio, "SELECT\n  COUNT(*)\nFROM\n  PNOTA\nWHERE\n  CAUSALE=?", {causale}) > 0;
}

bool CausaliContabili::UsataInTipiDocumento(db::Database &archivio, const QVariant &causale)
{
    // An archive whose document types lack a column has no type naming the
    // reason there.
    for (const char *colonna : {"CAUSALECONTABILE", "CAUSALEGIROCASSAEFFETTI"}) {
        if (!archivio.columnExists(QStringLiteral("TIPIDOC"), QLatin1String(colonna)))
            continue;
        if (TTabellaSql::conta(archivio,
                               QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  TIPIDOC\nWHERE\n  %1=?").arg(QLatin1String(colonna)),
                               {causale}) > 0)
            return true;
    }
    return false;
}

} // namespace ledger
