/*
 * Reads and maintains the chart of accounts held in PCONTI, where one table holds the levels of
 * the chart and TIPO tells them apart, 3 being the sottoconti. The operations on a single account,
 * such as CreaSottoconto and Elimina, open a transaction of their own and commit it. The chart
 * window's row methods, Sottoconti and Progressivi work inside the transaction they are given and
 * leave the commit to the caller. Selezione and SelezioneSottoconti run nothing: they only compose
 * SQL, the latter also filling the map of values its parameters need. The running totals are
 * either overwritten or added to, through statements prepared once and executed account by
 * account.
 */
#include "ledger/PianoDeiConti.h"

#include "framework/forms/TableSql.h"
#include "ledger/NaturaConto.h"
#include "framework/session/DatabaseOpen.h"
#include "platform/db/ReadScope.h"
#include "platform/db/WriteScope.h"

namespace ledger {

namespace {

// Gives free text in its stored form: ApiceAcuto first, then the empty test on its result, so that
// an empty description goes into the archive as NULL and not as an empty string.
QVariant testoLibero(const QString &testo)
{
    const QString memorizzato = session::ApiceAcuto(testo);
    return memorizzato.isEmpty() ? QVariant() : QVariant(memorizzato);
}

} // namespace

PianoDeiConti::PianoDeiConti(db::Database &archivio) : m_archivio(archivio) {}

// Counts rows of any TIPO, so a mastro or a conto answers true as well; Sottoconti::Esiste is the
// question limited to sottoconti.
bool PianoDeiConti::Esiste(const QString &codice) const
{
    db::ReadScope l(m_archivio);
    db::Query q(m_archivio, &l.transaction(), "SELECT\n  COUNT(*)\nFROM\n  PCONTI\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    return q.scalar().toLongLong() > 0;
}

// Reads one account by its code inside a read scope that lasts as long as the query. No row gives
// nullopt, which keeps a missing account distinct from one whose fields are empty.
std::optional<PianoDeiConti::Conto> PianoDeiConti::Leggi(const QString &codice) const
{
    db::ReadScope l(m_archivio);
    db::Query q(m_archivio, &l.transaction(),
                "SELECT\n  CODICE,\n  MASTRO,\n  CONTO,\n  SOTTOCONTO,\n  DESCRIZIONE,\n  NATURA,\n"
                "  DATAULTIMOAGGIORNAMENTO,\n  TOTALEAPDARE,\n  TOTALEAPAVERE,\n  PROGRDARE,\n  PROGRAVERE,\n"
                "  SALDOAPERTURADARE,\n  SALDOAPERTURAAVERE\nFROM\n  PCONTI\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    Conto c;
    c.codice = q.asString("CODICE");
    c.mastro = q.asString("MASTRO");
    c.conto = q.asString("CONTO");
    c.sottoconto = q.asString("SOTTOCONTO");
    c.descrizione = q.asString("DESCRIZIONE");
    c.natura = q.asString("NATURA");
    // A NULL date leaves the field as Conto initialises it, so the column is converted only when
    // it holds a value.
    if (!q.isNull("DATAULTIMOAGGIORNAMENTO"))
        c.dataUltimoAggiornamento = q.asDate("DATAULTIMOAGGIORNAMENTO");
    // The amounts are taken through value() and not through a numeric conversion, so turning a
    // NULL total into a number is left to whoever uses it.
    c.totaleAPDare = q.value("TOTALEAPDARE");
    c.totaleAPAvere = q.value("TOTALEAPAVERE");
    c.progrDare = q.value("PROGRDARE");
    c.progrAvere = q.value("PROGRAVERE");
    c.saldoAperturaDare = q.value("SALDOAPERTURADARE");
    c.saldoAperturaAvere = q.value("SALDOAPERTURAAVERE");
    return c;
}

// Lists one level of the chart in code order, with an empty vector when the level has no rows.
std::vector<PianoDeiConti::Voce> PianoDeiConti::Elenco(int tipo) const
{
    db::ReadScope l(m_archivio);
    db::Query q(m_archivio, &l.transaction(),
                "SELECT\n  CODICE,\n  MASTRO,\n  CONTO,\n  DESCRIZIONE,\n  NATURA\nFROM\n  PCONTI\nWHERE\n  TIPO=?\n"
                "ORDER BY\n  CODICE");
    q.bind(0, tipo);
    std::vector<Voce> voci;
    for (q.open(); !q.eof(); q.next())
        voci.push_back({q.asString("CODICE"), q.asString("MASTRO"), q.asString("CONTO"), q.asString("DESCRIZIONE"),
                        q.asString("NATURA")});
    return voci;
}

// Tells whether rows other than `escluso` carry this mastro. The mastro's own row carries it too,
// so its code has to be passed as `escluso`, or it would count itself and the answer would be true
// even with nothing below it.
bool PianoDeiConti::MastroConConti(const QString &mastro, const QString &escluso) const
{
    return TTabellaSql::conta(m_archivio, "SELECT\n  COUNT(*)\nFROM\n  PCONTI\nWHERE\n  MASTRO=?\n  AND\n  CODICE<>?",
                              {mastro, escluso}) > 0;
}

// The same question one level down: mastro and conto must both match, since the same conto number
// can recur under different mastri. The conto's own code goes in `escluso` for the same reason.
bool PianoDeiConti::ContoConSottoconti(const QString &mastro, const QString &conto, const QString &escluso) const
{
    return TTabellaSql::conta(m_archivio,
                              "SELECT\n  COUNT(*)\nFROM\n  PCONTI\nWHERE\n  MASTRO=?\n  AND\n  CONTO=?\n  AND\n  CODICE<>?",
                              {mastro, conto, escluso}) > 0;
}

// Looks in the journal's movements, not at the totals in PCONTI: an account whose debits and
// credits cancel out still counts as moved.
bool PianoDeiConti::Movimentato(const QString &conto) const
{
    return TTabellaSql::conta(m_archivio, "SELECT\n  COUNT(*)\nFROM\n  PNOTAMOV\nWHERE\n  CONTO=?", {conto}) > 0;
}

// Inserts a row of TIPO 3 with all six totals at zero and today's date. The transaction does not
// wait for locks, so a conflict with another user comes back as an error at once, and an error in
// the insert leaves before the commit.
void PianoDeiConti::CreaSottoconto(const QString &codice, const QString &descrizione, bool fornitore)
{
    db::WriteScope tr(m_archivio, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_archivio, &tr.transaction(),
                "INSERT INTO PCONTI (\n  CODICE,\n  MASTRO,\n  CONTO,\n  SOTTOCONTO,\n  DESCRIZIONE,\n  NATURA,\n  TIPO,\n"
                "  DATAULTIMOAGGIORNAMENTO,\n  PROGRDARE,\n  PROGRAVERE,\n  TOTALEAPDARE,\n  TOTALEAPAVERE,\n"
                "  SALDOAPERTURADARE,\n  SALDOAPERTURAAVERE)\nVALUES (\n  ?, ?, ?, ?, ?, ?, 3, CURRENT_DATE, 0, 0, 0, 0, 0, 0)");
    q.bind(0, codice);
    // The code is cut by position into 2, 3 and 6 characters: "04001000123" gives mastro "04",
    // conto "001" and sottoconto "000123". The parts are not checked here, and a shorter code
    // gives shorter or empty ones, so the caller must pass the full 11 characters.
    q.bind(1, codice.mid(0, 2));
    q.bind(2, codice.mid(2, 3));
    q.bind(3, codice.mid(5, 6));
    q.bind(4, testoLibero(descrizione));
    // A supplier's account is a liability (PP); whatever else is created here is an asset (PA).
    q.bind(5, QString(fornitore ? natura::PatrimonialePassivo : natura::PatrimonialeAttivo));
    q.exec();
    tr.commit();
}

// Rewrites the description and dates the row today. An empty text is stored as NULL, as in
// CreaSottoconto.
void PianoDeiConti::AggiornaDescrizione(const QString &codice, const QString &descrizione)
{
    db::WriteScope tr(m_archivio, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_archivio, &tr.transaction(),
                "UPDATE PCONTI SET\n  DESCRIZIONE=?,\n  DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\nWHERE\n  CODICE=?");
    q.bind(0, testoLibero(descrizione));
    q.bind(1, codice);
    q.exec();
    // An UPDATE that finds no row is not an error for the engine, so the count is what reveals an
    // account deleted meanwhile. The throw comes before the commit.
    if (q.rowsAffected() != 1)
        throw db::Error("Il conto \"" + codice + "\" non esiste più");
    tr.commit();
}

// Deletes the one row with this code, whatever its level. It does not itself ask about accounts
// below or movements (MastroConConti, ContoConSottoconti, Movimentato), and a code that is not
// there commits with nothing deleted.
void PianoDeiConti::Elimina(const QString &codice)
{
    db::WriteScope w(m_archivio, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_archivio, &w.transaction(), "DELETE FROM PCONTI\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    q.exec();
    w.commit();
}

// The level is an int written straight into the text, so the statement has no parameters for the
// caller to bind.
db::Sql PianoDeiConti::Selezione(int tipo)
{
    return db::Sql::Composta(QStringList{"SELECT", "  *", "FROM", "  PCONTI", "WHERE", "  TIPO=" + QString::number(tipo)}
                                 .join(QLatin1Char('\n')));
}

// Composes the search over the sottoconti, adding one AND for each code field that is filled in.
// The values go into `parametri` under the names used in the text, and the caller must bind them;
// with an empty filter the result is every sottoconto.
db::Sql PianoDeiConti::SelezioneSottoconti(const FiltroSottoconti &filtro, QVariantMap &parametri)
{
    // TIPO 3: the sottoconti.
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  PCONTI"),
                    QStringLiteral("WHERE"), QStringLiteral("  TIPO=3")};
    const std::pair<const QString *, const char *> codici[] = {{&filtro.codice, "CODICE"},
                                                               {&filtro.mastro, "MASTRO"},
                                                               {&filtro.conto, "CONTO"},
                                                               {&filtro.sottoconto, "SOTTOCONTO"}};
    // The column's name serves as the parameter's name too: a mastro of "04" adds "AND MASTRO
    // CONTAINING :MASTRO" and the entry MASTRO. CONTAINING matches anywhere in the column, so "04"
    // also finds "104".
    for (const auto &[valore, colonna] : codici) {
        if (valore->isEmpty())
            continue;
        const QString c = QString::fromLatin1(colonna);
        sql << QStringLiteral("  AND") << QStringLiteral("  ") + c + QStringLiteral(" CONTAINING :") + c;
        parametri.insert(c, session::ApiceAcuto(*valore));
    }
    FiltroDescrizione(sql, parametri, filtro.descrizione);
    return db::Sql::Composta(sql.join(QLatin1Char('\n')));
}

// Appends a condition that begins with AND, so `sql` must already hold a WHERE with at least one
// condition. An empty description adds neither text nor parameters.
void PianoDeiConti::FiltroDescrizione(QStringList &sql, QVariantMap &parametri, const QString &descrizione)
{
    if (descrizione.isEmpty())
        return;
    // Stored descriptions hold the apostrophe either as typed or as "´".
    sql << QStringLiteral("  AND") << QStringLiteral("  (") << QStringLiteral("    DESCRIZIONE CONTAINING :DESCRIZIONE");
    parametri.insert(QStringLiteral("DESCRIZIONE"), descrizione);
    // The second spelling is added only when the text has an apostrophe: "dell'anno" is searched
    // as typed and with the acute accent, while "cassa" needs one parameter. The brackets keep the
    // OR from loosening the conditions before it.
    if (descrizione.contains(QLatin1Char('\''))) {
        sql << QStringLiteral("    OR") << QStringLiteral("    DESCRIZIONE CONTAINING :DESCRIZIONEACUTO");
        parametri.insert(QStringLiteral("DESCRIZIONEACUTO"), session::ApiceAcuto(descrizione));
    }
    sql << QStringLiteral("  )");
}

// Holds one statement for repeated checks in the caller's transaction, so a loop over many codes
// binds a new value instead of building the query again.
Sottoconti::Sottoconti(db::Database &archivio, db::Transaction &tr)
    : m_q(archivio, &tr,
          u"SELECT\n  COUNT(*) AS TOT\nFROM\n  PCONTI\nWHERE\n  CODICE=:CODICE\n  AND TIPO=3")
{
}

// Lets the caller prepare the statement ahead of the first check, so that an error in preparing it
// shows up here.
void Sottoconti::Prepara() { m_q.prepare(); }

bool Sottoconti::Esiste(const QString &codice)
{
    m_q.bind(QStringLiteral("CODICE"), codice);
    return m_q.scalar().toLongLong() > 0;
}

// For a single check: the statement is built and dropped with the temporary object. Many codes are
// better asked of one Sottoconti.
bool Sottoconti::Esiste(db::Database &archivio, db::Transaction &tr, const QString &codice)
{
    return Sottoconti(archivio, tr).Esiste(codice);
}

// --- the chart window's rows -----------------------------------------------------

qint64 PianoDeiConti::InserisciConto(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    // The column list and the parameters come from the same `valori`, so their order agrees.
    const TComandoSql c = Componi(QStringLiteral("INSERT INTO PCONTI"), TTabellaSql::colonneValori(valori));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

// Stores the given columns on the row keyed by `codice` and returns what esegui reports, leaving
// the commit to the caller.
qint64 PianoDeiConti::ScriviConto(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &codice)
{
    const TComandoSql c =
        Componi(QStringLiteral("UPDATE PCONTI"), TTabellaSql({QStringLiteral("PCONTI")}).assegnazioni(valori, codice));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 PianoDeiConti::EliminaConto(db::Transaction &tr, const QString &codice)
{
    const TComandoSql c =
        Componi(QStringLiteral("DELETE FROM\n  PCONTI"), TTabellaSql({QStringLiteral("PCONTI")}).sullaRiga(codice));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

// --- the running totals ------------------------------------------------------

namespace {

// Binds and executes, for both the overwriting and the adding statement, which is why the two must
// keep the same parameter names. The balances in `p` are not used here.
void legaProgressivi(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("PROGRDARE", p.TotaleDare);
    q.bind("PROGRAVERE", p.TotaleAvere);
    q.bind("CODICE", codice);
    q.exec();
}

// Same sharing for the previous year's figures, where the totals go to TOTALEAP and the balances
// to SALDOAPERTURA.
void legaAnnoPrecedente(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("TOTALEAPDARE", p.TotaleDare);
    q.bind("TOTALEAPAVERE", p.TotaleAvere);
    q.bind("SALDOAPERTURADARE", p.SaldoDare);
    q.bind("SALDOAPERTURAAVERE", p.SaldoAvere);
    q.bind("CODICE", codice);
    q.exec();
}

} // namespace

// The adding statements wrap the column in COALESCE because NULL plus a number is NULL in SQL:
// adding 25 to a NULL total gives 25, and to 100 gives 125. The overwriting ones give 25 in both
// cases.
PianoDeiConti::Progressivi::Progressivi(db::Database &a, db::Transaction &tr)
    : m_progressivi(a, &tr,
                    "UPDATE PCONTI SET\n"
                    "PROGRDARE=:PROGRDARE,\n"
                    "PROGRAVERE=:PROGRAVERE,\n"
                    "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                    "WHERE\n"
                    "  CODICE=:CODICE"),
      m_progressiviSomma(a, &tr,
                         "UPDATE PCONTI SET\n"
                         "PROGRDARE=COALESCE(PROGRDARE,0)+:PROGRDARE,\n"
                         "PROGRAVERE=COALESCE(PROGRAVERE,0)+:PROGRAVERE,\n"
                         "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                         "WHERE\n"
                         "  CODICE=:CODICE"),
      m_annoPrecedente(a, &tr,
                       "UPDATE PCONTI SET\n"
                       "TOTALEAPDARE=:TOTALEAPDARE,\n"
                       "TOTALEAPAVERE=:TOTALEAPAVERE,\n"
                       "SALDOAPERTURADARE=:SALDOAPERTURADARE,\n"
                       "SALDOAPERTURAAVERE=:SALDOAPERTURAAVERE,\n"
                       "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                       "WHERE\n"
                       "  CODICE=:CODICE"),
      m_annoPrecedenteSomma(a, &tr,
                            "UPDATE PCONTI SET\n"
                            "TOTALEAPDARE=COALESCE(TOTALEAPDARE,0)+:TOTALEAPDARE,\n"
                            "TOTALEAPAVERE=COALESCE(TOTALEAPAVERE,0)+:TOTALEAPAVERE,\n"
                            "SALDOAPERTURADARE=COALESCE(SALDOAPERTURADARE,0)+:SALDOAPERTURADARE,\n"
                            "SALDOAPERTURAAVERE=COALESCE(SALDOAPERTURAAVERE,0)+:SALDOAPERTURAAVERE,\n"
                            "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                            "WHERE\n"
                            "  CODICE=:CODICE")
{
    // All four are prepared up front, so a statement the archive rejects fails here, before any
    // total has been written.
    m_progressivi.prepare();
    m_progressiviSomma.prepare();
    m_annoPrecedente.prepare();
    m_annoPrecedenteSomma.prepare();
}

PianoDeiConti::Progressivi::~Progressivi() = default;

void PianoDeiConti::Progressivi::ScriviProgressivi(const QString &codice, const TProgrPConti &totali)
{
    legaProgressivi(m_progressivi, totali, codice);
}

// Adds to what is stored, so running it twice with the same totals counts them twice;
// ScriviProgressivi can be repeated without changing the result.
void PianoDeiConti::Progressivi::SommaProgressivi(const QString &codice, const TProgrPConti &totali)
{
    legaProgressivi(m_progressiviSomma, totali, codice);
}

void PianoDeiConti::Progressivi::ScriviTotaliAnnoPrecedente(const QString &codice, const TProgrPConti &totali)
{
    legaAnnoPrecedente(m_annoPrecedente, totali, codice);
}

void PianoDeiConti::Progressivi::SommaTotaliAnnoPrecedente(const QString &codice, const TProgrPConti &totali)
{
    legaAnnoPrecedente(m_annoPrecedenteSomma, totali, codice);
}

// Has no WHERE: it clears the year's totals on the accounts of all levels in one statement. It has
// to run before totals are added with SommaProgressivi, or it would wipe them.
void PianoDeiConti::Progressivi::AzzeraProgressivi(db::Database &archivio, db::Transaction &tr, bool datati)
{
    QString sql = QStringLiteral("UPDATE PCONTI SET\nPROGRDARE=0,\nPROGRAVERE=0");
    // Without `datati` the accounts keep their date of last update.
    if (datati)
        sql += QStringLiteral(",\nDATAULTIMOAGGIORNAMENTO=CURRENT_DATE");
    db::Query z(archivio, &tr, db::Sql::Composta(sql));
    z.exec();
}

// Clears the previous year's totals together with the opening balances, the same four columns
// legaAnnoPrecedente fills, and leaves PROGRDARE and PROGRAVERE alone.
void PianoDeiConti::Progressivi::AzzeraTotaliAnnoPrecedente(db::Database &archivio, db::Transaction &tr, bool datati)
{
    QString sql = QStringLiteral("UPDATE PCONTI SET\nTOTALEAPDARE=0,\nTOTALEAPAVERE=0,\n"
                                 "SALDOAPERTURADARE=0,\nSALDOAPERTURAAVERE=0");
    if (datati)
        sql += QStringLiteral(",\nDATAULTIMOAGGIORNAMENTO=CURRENT_DATE");
    db::Query z(archivio, &tr, db::Sql::Composta(sql));
    z.exec();
}

} // namespace ledger
