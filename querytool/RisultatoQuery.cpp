/*
 * Runs a composed SELECT in a read-only transaction and keeps the rows read so far, each with its
 * computed columns added after those of the engine. apri comes first: it stores the text, the
 * bound values and the column layout that reading on, summing, counting and the full pass then
 * reuse. Statements built from the composed text follow one order: the text is checked, prepared,
 * confirmed as a plain SELECT, bound and only then run. A missing-permission error from the engine
 * on that path becomes an ErroreComposizione worded for the user.
 */
#include "querytool/RisultatoQuery.h"

#include "framework/session/ArchiveUpgrade.h"
#include "framework/session/DatabaseOpen.h"

#include <QRegularExpression>

#include <cmath>

namespace querytool {

// Works on its own copy, so the isolation and other settings of the caller stay as given and only
// the access mode is forced.
db::TransactionParams ParametriLettura(db::TransactionParams base)
{
    base.readOnly = true;
    return base;
}

// Three outcomes in order of precedence: the installation's own reading user when one is set, the
// embedded reading user when reading is granted and the archive is local, otherwise the login
// unchanged.
db::ConnectParams LoginLettura(db::ConnectParams base, bool letturaConcessa)
{
    const QString installazione = session::UtenteLetturaInstallazione();
    if (!installazione.isEmpty()) {
        base.user = installazione;
        base.password = qEnvironmentVariable("QUADREL_QUERY_PASSWORD");
        return base;
    }
    // The local test matters because the password is emptied below, which only suits an engine
    // that does not check it.
    if (letturaConcessa && !session::isRemoteName(base.database)) {
        // The embedded engine checks no password; it applies the grants.
        base.user = QString::fromLatin1(session::UtenteLetturaIncorporato);
        base.password.clear();
    }
    return base;
}

// Asks the engine, not the connection settings, who is logged in. The answer is 1 only for a user
// who is neither SYSDBA nor the owner of the system tables, has no active role, and holds,
// directly or through PUBLIC, no privilege beyond select and references. A single INSERT granted
// to PUBLIC is enough to give 0.
bool LoginLetturaInUso(db::Database &d)
{
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction t(d, tp);
    t.start();
    db::Query q(d, &t,
                "SELECT IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_USER = (SELECT RDB$OWNER_NAME FROM RDB$RELATIONS "
                "WHERE RDB$RELATION_NAME = 'RDB$DATABASE') OR CURRENT_ROLE <> 'NONE' OR EXISTS (SELECT 1 FROM "
                "RDB$USER_PRIVILEGES WHERE RDB$USER IN (CURRENT_USER, 'PUBLIC') AND RDB$USER_TYPE = 8 "
                "AND RDB$PRIVILEGE NOT IN ('S', 'R')), 0, 1) FROM RDB$DATABASE");
    // A null or any value other than 1 counts as no, which leaves the caller on the stricter check
    // of routines.
    const bool tenuto = q.scalar().toInt() == 1;
    t.commit();
    return tenuto;
}

QString RifiutoSolaLettura(const QString &testoMotore)
{
    const QString prima =
        QStringLiteral("L'interrogazione chiede all'archivio ciò che l'utente di sola lettura non può fare");
    // The object the engine names (its kind and name), where it names one.
    static const QRegularExpression oggetto(
        QStringLiteral("no permission for (\\w+) access to (\\w+) \"?([^\"\\s]+)"));
    // For example "no permission for SELECT access to TABLE CLIENTI" gives SELECT, TABLE and
    // CLIENTI. The tests that follow depend on their order: reading a table or view is handled
    // first, so that what remains for those two kinds can be called a write.
    const QRegularExpressionMatch m = oggetto.match(testoMotore);
    if (!m.hasMatch())
        return prima + QStringLiteral(" (far avanzare un generatore, richiamare una procedura o una funzione, "
                                      "scrivere, leggere una tabella che non gli è concessa): non viene eseguita.");
    const QString azione = m.captured(1).toUpper(), tipo = m.captured(2).toUpper(), nome = m.captured(3);
    if (azione == QLatin1String("SELECT") && (tipo == QLatin1String("TABLE") || tipo == QLatin1String("VIEW")))
        return prima + QStringLiteral(": leggere %1 %2, che non gli è ancora concessa (aggiunta all'archivio dopo "
                                      "l'apertura dello strumento). L'interrogazione non viene eseguita: chiudere e "
                                      "riaprire lo strumento di interrogazione, che la rende leggibile.")
                           .arg(tipo == QLatin1String("VIEW") ? QStringLiteral("la vista") : QStringLiteral("la tabella"),
                                nome);
    // Anything else asked of a table is a write.
    if (tipo == QLatin1String("TABLE") || tipo == QLatin1String("VIEW"))
        return prima + QStringLiteral(": scrivere nella tabella %1 (una procedura o una funzione che le condizioni "
                                      "richiamano vi scrive). L'interrogazione non viene eseguita: togliere dalle "
                                      "condizioni la procedura o la funzione.")
                           .arg(nome);
    if (tipo == QLatin1String("GENERATOR") || tipo == QLatin1String("SEQUENCE"))
        return prima + QStringLiteral(": far avanzare il generatore %1. L'interrogazione non viene eseguita: "
                                      "toglierlo dalle condizioni.")
                           .arg(nome);
    // Kinds not handled above end here: a function is named as such, everything else is worded as
    // a procedure.
    return prima + QStringLiteral(": richiamare %1 %2. L'interrogazione non viene eseguita: toglierla dalle "
                                  "condizioni.")
                       .arg(tipo == QLatin1String("FUNCTION") ? QStringLiteral("la funzione")
                                                              : QStringLiteral("la procedura"),
                            nome);
}

namespace {
constexpr long nessunPermesso = 335544352; // isc_no_priv

// The engine's refusal of what the login may not do, said as the tool's
// alone; the engine's own text goes to the log.
[[noreturn]] void rifiutoDelMotore(const db::Error &e)
{
    // The bare throw passes on the exception being handled, so this may only be called from inside
    // a catch block; elsewhere it would terminate the program.
    if (!e.hasCode(nessunPermesso))
        throw;
    qWarning("%s", qUtf8Printable(e.testoMotore()));
    throw ErroreComposizione(RifiutoSolaLettura(e.testoMotore()), QString());
}
} // namespace

void RisultatoQuery::controlla(const QString &sql)
{
    // This first pass needs only the text, so a statement it rejects causes no reading of the
    // catalogue.
    ControllaSolaLettura(sql);
    // Read again at each road: the catalogue may have changed meanwhile.
    const QSet<QString> routine = RoutineArchivio(*m_db);
    // With a read-only login the engine's grants already limit what a routine can do, so no
    // routine names are passed; with any other login the full set is. The check of the sources
    // receives the full set in both cases.
    ControllaSolaLettura(sql, LoginLetturaInUso(*m_db) ? QSet<QString>() : routine);
    ControllaSorgenti(sql, [this](const QSet<QString> &nomi) { return LeggiSorgentiArchivio(*m_db, nomi); }, routine);
}

// The connection is only pointed to and must outlive this object. The transaction is owned, and
// apri starts it through restart.
RisultatoQuery::RisultatoQuery(db::Database &connessione, const db::TransactionParams &parametri)
    : m_db(&connessione), m_tr(std::make_unique<db::Transaction>(connessione, ParametriLettura(parametri)))
{
}

RisultatoQuery::~RisultatoQuery() { chiudi(); }

// Drops the cursor and the rows but keeps the SQL text, its values and the transaction. With
// m_fine set, leggiAltri returns 0 until the next apri.
void RisultatoQuery::chiudi()
{
    m_q.reset();
    m_righe.clear();
    m_campi.clear();
    m_calcoli.clear();
    m_colonneSql = 0;
    m_fine = true;
}

void RisultatoQuery::apri(const Composta &c, const QStringList &ordine, int primoBlocco)
{
    chiudi();
    interrompi = false;
    m_tr->restart();
    // Kept only once checked: the export and the sums run what is kept.
    const QString sql = ordine.isEmpty() ? c.sql() : c.sql() + QLatin1Char('\n') + ordine.join(QLatin1Char('\n'));
    // Emptied before the check: if it throws, the text of the previous query cannot be run again
    // by scorri, which does nothing on an empty text.
    m_sqlBase.clear();
    m_sql.clear();
    controlla(sql);
    // Kept without the ordering lines, since the sum and the count wrap it as a derived table,
    // where row order has no effect.
    m_sqlBase = c.sql();
    m_sql = sql;
    m_valori = c.valori;
    auto q = std::make_unique<db::Query>(*m_db, m_tr.get(), db::Sql::Composta(m_sql));
    try {
        q->prepare();
    } catch (const db::Error &e) {
        rifiutoDelMotore(e);
    }
    if (!q->isPlainSelect())
        throw ErroreComposizione(QStringLiteral("L'interrogazione composta non è una sola SELECT: non viene eseguita."),
                                 QString());
    // A literal ? typed in a condition adds a parameter without a value: with two values and three
    // parameters the query is refused instead of running with one unbound.
    if (q->paramCount() != m_valori.size())
        throw ErroreComposizione(QStringLiteral("Le condizioni contengono parametri (?) non ammessi."), QString());
    for (int i = 0; i < m_valori.size(); ++i)
        q->bind(i, m_valori[i]);
    m_campi = q->fields();
    // Taken before preparaCalcoli appends to m_campi: indexes below this number are the engine's
    // columns, those from it on are computed.
    m_colonneSql = int(m_campi.size());
    preparaCalcoli(c);
    try {
        q->open();
    } catch (const db::Error &e) {
        rifiutoDelMotore(e);
    }
    // Handed over only after a successful open, so a failure on the way leaves no half-open cursor
    // and m_fine still true.
    m_q = std::move(q);
    m_fine = false;
    leggiAltri(primoBlocco);
}

void RisultatoQuery::preparaCalcoli(const Composta &c)
{
    for (const CalcoloAggiunto &a : c.calcoli) {
        QString nome = a.colonna;
        // Removes a one-letter or XX table prefix, so A.IMPORTO and XX.IMPORTO both become IMPORTO
        // for the search by name.
        if (nome.size() > 2 && nome[1] == QLatin1Char('.'))
            nome = nome.mid(2);
        else if (nome.startsWith(QLatin1String("XX."), Qt::CaseInsensitive))
            nome = nome.mid(3);
        // A negative position, or one past the engine's columns, falls back to the first column of
        // that name. Computed columns are not searched, so one cannot build on another.
        int sorgente = a.posizione < m_colonneSql ? a.posizione : -1;
        for (int i = 0; i < m_colonneSql && sorgente < 0; ++i)
            if (m_campi[size_t(i)].name.compare(nome, Qt::CaseInsensitive) == 0)
                sorgente = i;
        if (sorgente < 0)
            throw ErroreComposizione(QStringLiteral("Campo non presente nel risultato: %1").arg(a.colonna), a.colonna);
        // This reference points into m_campi and is no longer valid after the push_back at the end
        // of the loop.
        const db::FieldInfo &f = m_campi[size_t(sorgente)];
        Calcolo k;
        k.tipo = a.tipo;
        k.sorgente = sorgente;
        k.esatto = (f.kind == db::FieldKind::Decimal && f.decimals() <= platform::Importo::Decimals) ||
                   f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer || f.kind == db::FieldKind::BigInt;
        // Calculations and their fields are appended in the same order, and calcola adds its
        // values in that order too; this keeps values under their titles.
        m_calcoli.push_back(k);
        db::FieldInfo nuovo;
        nuovo.name = a.nome;
        nuovo.kind = k.esatto ? db::FieldKind::Decimal : db::FieldKind::Float;
        nuovo.scale = k.esatto ? -platform::Importo::Decimals : 0;
        m_campi.push_back(nuovo);
    }
}

// The totals live in the list passed in, so rows must arrive once each and in result order, and
// separate passes need separate lists.
void RisultatoQuery::calcola(std::vector<Calcolo> &calcoli, std::vector<QVariant> &riga)
{
    for (Calcolo &k : calcoli) {
        const QVariant &v = riga[size_t(k.sorgente)];
        if (k.tipo == CalcoloAggiunto::SommaProgressiva) {
            if (k.esatto) {
                k.totale += db::toImporto(v);
                riga.push_back(QVariant::fromValue(k.totale));
            } else {
                // A null adds nothing but the row still shows the total so far: 1.5, null, 2.5
                // gives 1.5, 1.5, 4.
                k.totaleReale += v.isNull() ? 0.0 : v.toDouble();
                riga.push_back(k.totaleReale);
            }
        } else if (v.isNull()) {
            riga.push_back(QVariant());
        } else if (k.esatto) {
            riga.push_back(QVariant::fromValue(platform::Importo::fromInt(db::toImporto(v).units())));
        } else {
            // Truncates towards zero, so -2.7 becomes -2, not -3.
            riga.push_back(std::trunc(v.toDouble()));
        }
    }
}

int RisultatoQuery::leggiAltri(int n)
{
    if (!m_q || m_fine)
        return 0;
    int letti = 0;
    while (letti < n && !m_q->eof()) {
        // Tested before the row is taken, so an interrupted read loses nothing: m_fine stays false
        // and a later call resumes at this same row.
        if (interrompi)
            break;
        std::vector<QVariant> r = m_q->row();
        if (!m_calcoli.empty())
            calcola(m_calcoli, r);
        m_righe.push_back(std::move(r));
        ++letti;
        m_q->next();
    }
    // Also seen when the block ends exactly on the last row: ten rows read with n at 10 set m_fine
    // without a further call.
    if (m_q->eof())
        m_fine = true;
    return letti;
}

void RisultatoQuery::leggiTutti()
{
    while (!m_fine && !interrompi)
        leggiAltri(4096);
}

// A column of the engine is summed by the engine over the whole result, whatever has been read so
// far; a computed one exists only in memory and needs all the rows. An index out of range throws
// from at().
QVariant RisultatoQuery::sommaColonna(int colonna)
{
    const db::FieldInfo &f = m_campi.at(size_t(colonna));
    const bool esatto = (f.kind == db::FieldKind::Decimal && f.decimals() <= platform::Importo::Decimals) ||
                        f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer ||
                        f.kind == db::FieldKind::BigInt;
    if (colonna < m_colonneSql) {
        // The derived table gets its own names C1, C2 and so on, because the result's names may
        // repeat or be missing. Column index 2 of three becomes SUM(C3) over (C1,C2,C3).
        QStringList colonne;
        for (int i = 1; i <= m_colonneSql; ++i)
            colonne << QStringLiteral("C%1").arg(i);
        controlla(m_sqlBase);
        // The text and the names go in through one two-argument arg call, so a %1 inside the SQL,
        // as in a LIKE pattern, is not taken for a placeholder. The line breaks around the text
        // keep a trailing -- comment from swallowing the closing bracket.
        db::Query q(*m_db, m_tr.get(),
                    db::Sql::Composta(QStringLiteral("SELECT SUM(C%1) FROM (\n%2\n) AS QXV_SOMMA (%3)")
                        .arg(colonna + 1)
                        .arg(m_sqlBase, colonne.join(QLatin1Char(',')))));
        try {
            q.prepare();
        } catch (const db::Error &e) {
            rifiutoDelMotore(e);
        }
        if (!q.isPlainSelect())
            throw ErroreComposizione(QStringLiteral("L'interrogazione composta non è una sola SELECT: non viene eseguita."),
                                     QString());
        for (int i = 0; i < m_valori.size(); ++i)
            q.bind(i, m_valori[i]);
        QVariant v;
        try {
            v = q.scalar();
        } catch (const db::Error &e) {
            rifiutoDelMotore(e);
        }
        if (esatto)
            return QVariant::fromValue(db::toImporto(v));
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // If interrompi stops this reading, the total covers only the rows held by then.
    leggiTutti();
    platform::Importo totale;
    double reale = 0;
    for (const auto &r : m_righe) {
        if (esatto)
            totale += db::toImporto(r[size_t(colonna)]);
        else
            reale += r[size_t(colonna)].isNull() ? 0.0 : r[size_t(colonna)].toDouble();
    }
    return esatto ? QVariant::fromValue(totale) : QVariant(reale);
}

// Counts the whole result without fetching its rows, wrapping the unordered text in the same way
// as the sum.
qint64 RisultatoQuery::contaNelMotore()
{
    QStringList colonne;
    for (int i = 1; i <= std::max(m_colonneSql, 1); ++i)
        colonne << QStringLiteral("C%1").arg(i);
    controlla(m_sqlBase);
    db::Query q(*m_db, m_tr.get(),
                db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) AS QXV_CONTA (%2)").arg(m_sqlBase, colonne.join(QLatin1Char(',')))));
    try {
        q.prepare();
    } catch (const db::Error &e) {
        rifiutoDelMotore(e);
    }
    if (!q.isPlainSelect())
        throw ErroreComposizione(QStringLiteral("L'interrogazione composta non è una sola SELECT: non viene eseguita."),
                                 QString());
    for (int i = 0; i < m_valori.size(); ++i)
        q.bind(i, m_valori[i]);
    try {
        return q.scalar().toLongLong();
    } catch (const db::Error &e) {
        // Needs no return after it, as this call is declared never to come back.
        rifiutoDelMotore(e);
    }
}

} // namespace querytool

namespace querytool {

// Runs the ordered query again on a cursor of its own, handing over rows without storing them or
// moving the grid's position. False means that riga stopped it; the end of the rows, or no query
// kept, gives true.
bool RisultatoQuery::scorri(const std::function<bool(const std::vector<QVariant> &)> &riga)
{
    if (m_sql.isEmpty())
        return true;
    controlla(m_sql);
    db::Query q(*m_db, m_tr.get(), db::Sql::Composta(m_sql));
    try {
        q.prepare();
    } catch (const db::Error &e) {
        rifiutoDelMotore(e);
    }
    if (!q.isPlainSelect())
        throw ErroreComposizione(QStringLiteral("L'interrogazione composta non è una sola SELECT: non viene eseguita."),
                                 QString());
    for (int i = 0; i < m_valori.size(); ++i)
        q.bind(i, m_valori[i]);
    // A copy with totals set to zero: m_calcoli holds the running sums of the rows already read,
    // so sharing it would start this pass from, say, 150 and spoil the sums of later blocks.
    std::vector<Calcolo> calcoli = m_calcoli;
    for (Calcolo &k : calcoli) {
        k.totale = platform::Importo();
        k.totaleReale = 0;
    }
    try {
        q.open();
    } catch (const db::Error &e) {
        rifiutoDelMotore(e);
    }
    while (!q.eof()) {
        std::vector<QVariant> r = q.row();
        if (!calcoli.empty())
            calcola(calcoli, r);
        if (!riga(r))
            return false;
        q.next();
    }
    return true;
}

} // namespace querytool
