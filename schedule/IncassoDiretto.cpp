/*
 * Reads what a direct collection or payment needs to know about one customer or supplier: whether
 * the code exists, which instalments are still to be posted, and which account the entry can use.
 * The type given at construction picks the tables, so the same queries serve both sides. Nothing
 * is written here, and the caller starts and ends the transaction passed to each call.
 */
#include "schedule/IncassoDiretto.h"

#include "ledger/PianoDeiConti.h"
#include "platform/db/Database.h"
#include "schedule/RecordScadenze.h"

namespace schedule {

// A type other than ScadenzeFornitori falls to the customers. The result goes into the SQL text as
// a table name, which cannot be bound as a parameter.
QString IncassoDiretto::soggetti() const
{
    return m_tipo == ScadenzeFornitori ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI");
}

bool IncassoDiretto::Esiste(db::Transaction &tr, const QString &codice)
{
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  ") + soggetti() + QStringLiteral("\nWHERE\n  CODICE=:C")));
    q.bind(QStringLiteral("C"), codice);
    return q.scalar().toInt() != 0;
}

std::vector<RigaIncasso> IncassoDiretto::Scadenze(db::Transaction &tr, const QString &codice, bool noteCreditoDetratte)
{
    const bool f = m_tipo == ScadenzeFornitori;
    // With the deduction a credit note of 100 is read as -100, so that a plain sum gives the net;
    // without it, it stays 100. The alias keeps the column name that the loop reads.
    const QString importo = noteCreditoDetratte
                                ? QStringLiteral("  (IIF(A.TIPODOC=1, A.IMPORTORATA*-1, A.IMPORTORATA)) AS IMPORTORATA,\n")
                                : QStringLiteral("  A.IMPORTORATA,\n");
    // PAGATO below 2 admits open and already paid instalments, both not yet posted, and shuts out
    // the unpaid ones (2) and those settled after being unpaid (3). RAGGRUPPATO at 0 drops the
    // members of a group.
    const QString sql =
        QStringLiteral("SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.LINEADOCUMENTO,\n"
                       "  (IIF(A.TIPODOC=1, 'NC', 'FT')) AS TIPODOC,\n")
        + importo
        + QStringLiteral("  A.DATASCADENZA,\n  C.DESCRIZIONE AS TIPOPAGAMENTO,\n  A.CODICEPAGAMENTO,\n  A.NUMERORATA,\n"
                         "  (IIF(COALESCE(A.PAGATO,0)=0, 'NO', 'SI')) AS PAGATO,\n  A.CODICEPERSONA AS SOGGETTO,\n"
                         "  B.RAGSOC,\n  A.IDDOCUMENTO,\n  A.NOTE,\n  A.CODICEINTERNO\nFROM\n  ")
        + (f ? QStringLiteral("SCADFOR A\n  LEFT JOIN FORNITO B") : QStringLiteral("SCADCLI A\n  LEFT JOIN CLIENTI B"))
        + QStringLiteral(" ON A.CODICEPERSONA=B.CODICE\n  LEFT JOIN TIPIPAG C ON A.TIPOPAGAMENTO=C.CODICE\nWHERE\n"
                         "  A.CODICEPERSONA=:C\n  AND\n  COALESCE(A.CONTABILIZZATO,0)=0\n  AND\n  COALESCE(A.PAGATO,0)<2\n"
                         "  AND\n  COALESCE(A.RAGGRUPPATO,0)=0\n");
    db::Query q(m_db, &tr,
                db::Sql::Composta(sql + QStringLiteral("ORDER BY\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.LINEADOCUMENTO,\n  A.NUMERORATA")));
    q.bind(QStringLiteral("C"), codice);
    std::vector<RigaIncasso> r;
    for (q.open(); !q.eof(); q.next()) {
        RigaIncasso x;
        x.dataDocumento = q.asDate(QStringLiteral("DATADOCUMENTO"));
        x.numeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        x.lineaDocumento = q.asString(QStringLiteral("LINEADOCUMENTO"));
        x.tipoDoc = q.asString(QStringLiteral("TIPODOC"));
        x.importoRata = q.asImporto(QStringLiteral("IMPORTORATA"));
        x.dataScadenza = q.asDate(QStringLiteral("DATASCADENZA"));
        x.tipoPagamento = q.asString(QStringLiteral("TIPOPAGAMENTO"));
        x.codicePagamento = q.asString(QStringLiteral("CODICEPAGAMENTO"));
        x.numeroRata = q.asString(QStringLiteral("NUMERORATA"));
        x.pagato = q.asString(QStringLiteral("PAGATO"));
        x.soggetto = q.asString(QStringLiteral("SOGGETTO"));
        x.ragSoc = q.asString(QStringLiteral("RAGSOC"));
        x.idDocumento = q.asString(QStringLiteral("IDDOCUMENTO"));
        x.note = q.asString(QStringLiteral("NOTE"));
        x.codiceInterno = q.asString(QStringLiteral("CODICEINTERNO"));
        r.push_back(std::move(x));
    }
    q.close();
    return r;
}

// conto is assigned before the check against the chart, so after the last refusal it holds the
// rejected account. Callers must go by the returned text.
QString IncassoDiretto::ContoSoggetto(db::Transaction &tr, const QString &codice, const QString &chi, QString &conto)
{
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT\n  CONTO\nFROM\n  ") + soggetti() + QStringLiteral("\nWHERE\n  CODICE=:C")));
    q.bind(QStringLiteral("C"), codice);
    q.open();
    // No row means an unknown party, a null column a known party without an account; each has its
    // own message.
    if (q.eof())
        return chi + QStringLiteral(" non è codificato");
    if (q.isNull(QStringLiteral("CONTO")))
        return chi + QStringLiteral(" non ha il conto");
    conto = q.asString(QStringLiteral("CONTO"));
    q.close();
    // Only a sottoconto takes postings: a mastro or conto is no account.
    if (!ledger::Sottoconti::Esiste(m_db, tr, conto))
        return chi + QStringLiteral(" ha il conto \"") + conto + QStringLiteral("\" che non è codificato");
    return QString();
}

} // namespace schedule
