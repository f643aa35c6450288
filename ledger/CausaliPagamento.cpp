/*
 * Serves the reads of one kind of payment reason, fixed at construction: `m_tipo` picks both the
 * table and the generator. The existence checks and the list of payment types read in the
 * session's IBTransaction1, while TitoloUsato passes only the database to conta. The object keeps
 * a reference to the session, which must outlive it.
 */
#include "ledger/CausaliPagamento.h"

#include "framework/forms/TableSql.h"
#include "framework/session/TTabXForm.h"
#include "ledger/PianoDeiConti.h"

namespace ledger {

CausaliPagamento::CausaliPagamento(TTabXForm &sessione, int tipo) : m_sessione(sessione), m_tipo(tipo) {}

// Only 1 selects the suppliers' table; any other value, not just 0, falls to CAUPAGC. NuovoId
// splits the kinds the same way and must keep agreeing, or IDs would come from the other table's
// generator.
QString CausaliPagamento::Tabella(int tipo)
{
    return tipo == 1 ? QStringLiteral("CAUPAGF") : QStringLiteral("CAUPAGC");
}

// Both lists are emptied first and then grow together, so codici[i] always belongs to
// descrizioni[i].
void CausaliPagamento::TipiPagamento(bool perDescrizione, QStringList &codici, QStringList &descrizioni) const
{
    codici.clear();
    descrizioni.clear();
    db::Query q(m_sessione.IBDatabase1, &m_sessione.IBTransaction1,
                db::Sql::Composta(perDescrizione ? QStringLiteral("SELECT CODICE, DESCRIZIONE FROM TIPIPAG ORDER BY DESCRIZIONE")
                               : QStringLiteral("SELECT CODICE, DESCRIZIONE FROM TIPIPAG")));
    q.open();
    while (!q.eof()) {
        codici << q.asString("CODICE");
        descrizioni << q.asString("DESCRIZIONE");
        q.next();
    }
}

bool CausaliPagamento::esiste(const QString &sql, const QVariant &valore) const
{
    db::Query q(m_sessione.IBDatabase1, &m_sessione.IBTransaction1, db::Sql::Composta(sql));
    q.bind(0, valore);
    return q.scalar().toLongLong() > 0;
}

bool CausaliPagamento::EsisteCausale(qlonglong codice) const
{
    return esiste(QStringLiteral("SELECT COUNT(*) AS TOT FROM CAUSALI WHERE CODICE=?"), codice);
}

// Only a sottoconto takes the expenses row: a mastro or conto is none.
bool CausaliPagamento::EsisteConto(const QString &codice) const
{
    return Sottoconti::Esiste(m_sessione.IBDatabase1, m_sessione.IBTransaction1, codice);
}

bool CausaliPagamento::EsistePagamento(qlonglong codice) const
{
    return esiste(QStringLiteral("SELECT COUNT(*) AS TOT FROM PAGAMENT WHERE CODICE=?"), codice);
}

bool CausaliPagamento::TitoloUsato(const QString &titolo) const
{
    return TTabellaSql::conta(m_sessione.IBDatabase1,
                              db::Sql::Composta("SELECT COUNT(*) AS TOT FROM " + Tabella(m_tipo) + " WHERE TITOLO=?"),
                              {titolo}) > 0;
}

db::Sql CausaliPagamento::TestoQuery() const
{
    return db::Sql::Composta(QStringList{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                                         "  " + Tabella(m_tipo), QStringLiteral("WHERE"), QStringLiteral("  ID IS NOT NULL")}
                                 .join(QLatin1Char('\n')));
}

// A generator does not go back on rollback, so an ID drawn for a reason that is never saved leaves
// a gap.
qint64 CausaliPagamento::NuovoId() const
{
    const QString generatore = m_tipo == 1 ? QStringLiteral("IDCAUPAGFCOUNTER") : QStringLiteral("IDCAUPAGCCOUNTER");
    return m_sessione.IBDatabase1.nextGeneratorValue(generatore);
}

} // namespace ledger
