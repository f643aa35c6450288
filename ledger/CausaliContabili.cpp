/*
 * Answers yes-or-no questions about accounting reasons by counting rows. The instance checks share
 * one read-committed transaction, started by the constructor, so a later check can see what other
 * users committed after an earlier one. The static checks need no instance and count through
 * TTabellaSql::conta; those on document types pass through UsataIn, which looks the column up
 * before it builds a statement.
 */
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
    // The second column is read only when the first finds no row.
    return UsataIn(archivio, QStringLiteral("TIPIDOC"), QStringLiteral("CAUSALECONTABILE"), causale) ||
           UsataIn(archivio, QStringLiteral("TIPIDOC"), QStringLiteral("CAUSALEGIROCASSAEFFETTI"), causale);
}

bool CausaliContabili::UsataIn(db::Database &archivio, const QString &tabella, const QString &colonna,
                               const QVariant &causale)
{
    // An archive that lacks the table or the column has no row naming the
    // reason there; only names the archive knows reach the statement.
    if (!archivio.columnExists(tabella, colonna))
        return false;
    // Table and column names cannot be bound, so they go into the text, trimmed and in capitals;
    // the reason itself stays a parameter.
    return TTabellaSql::conta(archivio,
                              db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  %1\nWHERE\n  %2=?")
                                                    .arg(tabella.trimmed().toUpper(), colonna.trimmed().toUpper())),
                              {causale}) > 0;
}

} // namespace ledger
