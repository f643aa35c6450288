/*
 * Computes account balances over a range of registrations and delivers them as a print job or as a
 * CSV or XLS file. Calcola comes first: it fills Dati, a tree of nature, mastro, conto and
 * sottoconto, from one grouped query. PreparaStampa and EsportaCSV only read that tree, with the
 * same option members, so changing the options after Calcola can leave sections empty.
 * CheckCodiciIva is a separate check on the same range; it matters because Calcola counts a row
 * with an unknown VAT code at its total amount, not its tax.
 */
#include "fiscal/TBilancio.h"
#include "ledger/NaturaConto.h"

#include "fiscal/DatiAzienda.h"
#include "framework/files/FileUtil.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/ConvertiCSV.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <map>
#include <stdexcept>

namespace fiscal {

namespace {

// The range's conditions on PNOTA (alias C), bound by name. With a number,
// a registration of the bound's day counts by its number; NREGISTRAZIONE
// NULL never counts on that day.
QString condizioniIntervallo(const TBilancio &b, QVariantMap &par)
{
    // Each condition begins with AND, so the query it is added to must already have a WHERE. An
    // invalid date sets no bound on its side; with both invalid the text is empty and every
    // registration counts.
    QString w;
    if (b.DataInizio.isValid()) {
        // With 1 March and number 15 as the start, number 14 of that day is out, 15 is in, and 2
        // March is in whatever its number. The date occurs twice in the text, hence DATAINIZIO2.
        // Without a number the whole day counts, unnumbered registrations included.
        if (b.NRegInizio > 0) {
            w += QStringLiteral("  AND\n  (C.DATAREGISTRAZIONE>:DATAINIZIO OR (C.DATAREGISTRAZIONE=:DATAINIZIO2 AND "
                                "C.NREGISTRAZIONE>=:NREGINIZIO))\n");
            par.insert(QStringLiteral("DATAINIZIO2"), b.DataInizio);
            par.insert(QStringLiteral("NREGINIZIO"), b.NRegInizio);
        } else {
            w += QStringLiteral("  AND\n  C.DATAREGISTRAZIONE>=:DATAINIZIO\n");
        }
        par.insert(QStringLiteral("DATAINIZIO"), b.DataInizio);
    }
    if (b.DataFine.isValid()) {
        // The mirror of the start: with 31 March and number 40, number 41 of that day is out and
        // every registration of 30 March is within this bound.
        if (b.NRegFine > 0) {
            w += QStringLiteral("  AND\n  (C.DATAREGISTRAZIONE<:DATAFINE OR (C.DATAREGISTRAZIONE=:DATAFINE2 AND "
                                "C.NREGISTRAZIONE<=:NREGFINE))\n");
            par.insert(QStringLiteral("DATAFINE2"), b.DataFine);
            par.insert(QStringLiteral("NREGFINE"), b.NRegFine);
        } else {
            w += QStringLiteral("  AND\n  C.DATAREGISTRAZIONE<=:DATAFINE\n");
        }
        par.insert(QStringLiteral("DATAFINE"), b.DataFine);
    }
    return w;
}

// Binds whatever the map holds, so text and map have to be built together: condizioniIntervallo
// adds a name to the map only where it has put it in the text.
void lega(db::Query &q, const QVariantMap &par)
{
    for (auto it = par.begin(); it != par.end(); ++it)
        q.bind(it.key(), it.value());
}

// Makes a balance positive on the nature's own side: dare 100 and avere 30 give 70 for a nature
// with its balance in dare and -70 for the others.
Importo segnato(const QString &natura, const Importo &dare, const Importo &avere)
{
    return ledger::natura::SaldoInDare(natura) ? dare - avere : avere - dare;
}

// Returns a reference into d, so the caller fills the tree itself. A nature that matches none of
// the tests lands in EC, so only the four known natures should be passed.
TBil_DatiNatura &natura(TBil_DatiBilancio &d, const QString &n)
{
    if (n == ledger::natura::PatrimonialeAttivo)
        return d.PA;
    if (n == ledger::natura::PatrimonialePassivo)
        return d.PP;
    if (n == ledger::natura::EconomicoRicavo)
        return d.ER;
    return d.EC;
}

} // namespace

TBilancio::TBilancio(QObject *owner, ledger::TDataModuleQuadrel &dataModule) : QObject(owner), m_dm(dataModule) {}

TBilancio::~TBilancio() { Reset(); }

// Empties the results only; the range and the options stay. References into the old tree are no
// longer valid afterwards.
void TBilancio::Reset() { Dati = TBil_DatiBilancio(); }

// Returns false after warning about the first movement, by registration code, whose VAT code is
// not in CODIVA. The LEFT JOIN keeps such rows with B.CODICE null; a null or 0 code means no VAT
// and is not reported. The natures chosen for the computation play no part here.
bool TBilancio::CheckCodiciIva(const platform::Interlocutore &interlocutore)
{
    QVariantMap par;
    const QString w = condizioniIntervallo(*this, par);
    db::Transaction t(m_dm.Archivio(), db::TransactionParams::readCommitted());
    t.start();
    db::Query q(m_dm.Archivio(), &t,
                db::Sql::Composta("SELECT FIRST 1\n  A.CODICEIVA,\n  C.CODICEINTERNO\nFROM\n  PNOTAMOV A\n"
                "  INNER JOIN PNOTA C ON\n  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                "  LEFT JOIN CODIVA B ON\n  A.CODICEIVA=B.CODICE\n"
                "WHERE\n  A.CODICEIVA IS NOT NULL\n  AND\n  A.CODICEIVA<>0\n  AND\n  B.CODICE IS NULL\n" +
                    w + "ORDER BY\n  A.CODICEREGISTRAZIONE"));
    lega(q, par);
    q.open();
    if (q.eof())
        return true;
    interlocutore.Avvisa("Attenzione: trovato codice IVA " + q.asString("CODICEIVA") + " non codificato sulla " +
                         "registrazione con ID " + q.asString("CODICEINTERNO"));
    return false;
}

// Returns true when at least one mastro was found, even if its balance is zero, and false when no
// nature is chosen or no movement falls in the range.
bool TBilancio::Calcola(bool perExport)
{
    if (Avanzamento)
        Avanzamento(0);
    // Done before the first possible return, so a false result never leaves the figures of an
    // earlier run in Dati.
    Reset();
    QStringList nature;
    if (Patrimoniale)
        nature << ledger::natura::PatrimonialeAttivo << ledger::natura::PatrimonialePassivo;
    if (Economico)
        nature << ledger::natura::EconomicoRicavo << ledger::natura::EconomicoCosto;
    // With no nature the IN list below would be empty, which is not valid SQL.
    if (nature.isEmpty())
        return false;

    db::Database &a = m_dm.Archivio();
    db::Transaction t(a, db::TransactionParams::readCommitted());
    t.start();

    // 1. The range, once: the movement totals per account of the natures
    // computed. A VAT row counts its tax, any other row its total amount.
    QVariantMap par;
    const QString w = condizioniIntervallo(*this, par);
    // Builds one parameter per nature; with both options on the list reads ":N0, :N1, :N2, :N3",
    // and the values go into the same map as the range.
    QString segnaposto;
    for (int i = 0; i < nature.size(); ++i) {
        segnaposto += (i ? QStringLiteral(", :N") : QStringLiteral(":N")) + QString::number(i);
        par.insert(QStringLiteral("N") + QString::number(i), nature[i]);
    }
    // One template for both sides: %1 is the side, %2 the column name. A dare row with a known VAT
    // code, total 122 and tax 22, adds 22 to TOT_DARE and 0 to TOT_AVERE. A row whose code is
    // missing from CODIVA counts as a row without VAT. COALESCE turns a null amount into 0.
    const QString somma = QStringLiteral("  SUM(IIF(A.DAREAVERE='%1', COALESCE(IIF(B.CODICE IS NULL, A.IMPORTOTOTALE, "
                                         "A.IMPOSTA), 0), 0)) AS %2");
    // The ORDER BY is needed by step 5, which opens a new mastro or conto whenever the code
    // changes. Accounts without movements in the range do not appear, because of the inner joins.
    db::Query gruppi(a, &t,
                     db::Sql::Composta("SELECT\n  P.NATURA,\n  P.MASTRO,\n  P.CONTO,\n  P.SOTTOCONTO,\n  P.DESCRIZIONE,\n" +
                         somma.arg("D", "TOT_DARE") + ",\n" + somma.arg("A", "TOT_AVERE") +
                         "\nFROM\n  PNOTAMOV A\n  INNER JOIN PNOTA C ON\n  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                         "  INNER JOIN PCONTI P ON\n  A.CONTO=P.CODICE\n"
                         "  LEFT JOIN CODIVA B ON\n  A.CODICEIVA=B.CODICE\n"
                         "WHERE\n  P.NATURA IN (" +
                         segnaposto + ")\n" + w +
                         "GROUP BY\n  P.NATURA,\n  P.MASTRO,\n  P.CONTO,\n  P.SOTTOCONTO,\n  P.DESCRIZIONE\n"
                         "ORDER BY\n  P.MASTRO,\n  P.CONTO,\n  P.SOTTOCONTO"));
    lega(gruppi, par);
    struct Gruppo {
        QString natura, mastro, conto, sottoconto, descrizione;
        Importo dare, avere;
    };
    // The rows are kept in memory because step 5 passes over them once per nature and needs their
    // number for the progress.
    std::vector<Gruppo> righe;
    for (gruppi.open(); !gruppi.eof(); gruppi.next())
        righe.push_back({gruppi.asString("NATURA"), gruppi.asString("MASTRO"), gruppi.asString("CONTO"),
                         gruppi.asString("SOTTOCONTO"), gruppi.asString("DESCRIZIONE"), gruppi.asImporto("TOT_DARE"),
                         gruppi.asImporto("TOT_AVERE")});
    gruppi.close();

    // 2. The descriptions of mastri and conti.
    QHash<QString, QString> descrizioni;
    {
        // Keyed by the whole code: step 5 looks up a mastro by its own code and a conto by mastro
        // and conto joined. A code not found gets an empty description.
        db::Query q(a, &t, "SELECT\n  CODICE,\n  DESCRIZIONE\nFROM\n  PCONTI\nWHERE\n  TIPO IN (1, 2)");
        for (q.open(); !q.eof(); q.next())
            descrizioni.insert(q.asString("CODICE"), q.asString("DESCRIZIONE"));
    }

    // 3. The conti left unexpanded: customers' and suppliers' conti.
    QSet<QString> nonEspansi;
    if (Sottoconti) {
        // Step 5 compares these values with mastro and conto joined, so despite the setting names
        // each has to hold the full code of a conto.
        for (int i = 1; i <= 5; ++i) {
            if (!Clienti)
                nonEspansi.insert(m_dm.Sessione()->ValoreTabX(QStringLiteral("Mastro%1Cli").arg(i), false).trimmed());
            if (!Fornitori)
                nonEspansi.insert(m_dm.Sessione()->ValoreTabX(QStringLiteral("Mastro%1For").arg(i), false).trimmed());
        }
        // A blank setting leaves an empty entry in the set, which is not a code.
        nonEspansi.remove(QString());
    }

    // 4. Opening balances: only for an export that shows them, when the
    // start date is the opening day of the latest closing before it.
    QHash<QString, std::pair<QString, Importo>> apertura;
    if (perExport && !NascondiSaldiApertura) {
        const QString cauGiro = m_dm.Sessione()->ValoreTabX(QStringLiteral("CauGiroContiEc"), false).trimmed();
        const QString cauChiu = m_dm.Sessione()->ValoreTabX(QStringLiteral("CauChiuConPat"), false).trimmed();
        ledger::TChiusuraApertura prec;
        m_dm.OttieniChiusuraAperturaPrecedente(prec, DataInizio);
        bool ok1 = false, ok2 = false;
        const int c1 = cauGiro.toInt(&ok1), c2 = cauChiu.toInt(&ok2);
        // Both causali must be numbers. With a closing on 31 December and its opening on 1
        // January, a range starting on 1 January gets opening balances; one starting on 1 February
        // gets none, and the opening fields keep their initial value.
        if (ok1 && ok2 && prec.DataApertura.isValid() && prec.DataApertura == DataInizio) {
            // The balances are taken from the closing registrations on the closing day, not from
            // the opening ones, so the side of each row is the reverse of the opening side (see
            // the use of apertura below).
            db::Query q(a, &t,
                        "SELECT\n  M.CONTO,\n  M.DAREAVERE,\n  M.IMPORTOTOTALE\nFROM\n  PNOTAMOV M\n"
                        "  INNER JOIN PNOTA C ON\n  M.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                        "WHERE\n  (C.CAUSALE=:CAU1 OR C.CAUSALE=:CAU2)\n  AND\n  C.DATAREGISTRAZIONE=:DATA\n"
                        "ORDER BY\n  C.CODICEINTERNO,\n  M.NRIGA");
            q.bind("CAU1", c1);
            q.bind("CAU2", c2);
            q.bind("DATA", prec.DataChiusura);
            for (q.open(); !q.eof(); q.next()) {
                const QString conto = q.asString("CONTO");
                // The first row of an account wins, in order of registration and row; later ones
                // are ignored.
                if (!apertura.contains(conto))
                    apertura.insert(conto, {q.asString("DAREAVERE"), q.asImporto("IMPORTOTOTALE")});
            }
        }
    }

    // 5. Rolled up per nature, mastro and conto, in code order.
    const qint64 totale = qint64(righe.size());
    qint64 fatti = 0;
    // Counts rows, not natures: 1 of 3 shows 33. Each row has to be counted once whichever way it
    // leaves the loop, or the progress stops short of 100. With no rows it stays at the 0 sent at
    // the start.
    const auto avanza = [&](qint64 n) {
        fatti += n;
        if (Avanzamento && totale > 0)
            Avanzamento(int(std::nearbyint(double(fatti) / double(totale) * 100)));
    };
    for (const QLatin1String n : {ledger::natura::PatrimonialeAttivo, ledger::natura::PatrimonialePassivo,
                                  ledger::natura::EconomicoRicavo, ledger::natura::EconomicoCosto}) {
        if (!nature.contains(n))
            continue;
        TBil_DatiNatura &dn = natura(Dati, n);
        for (const Gruppo &g : righe) {
            if (g.natura != n)
                continue;
            // Comparing with the last mastro alone is enough because the rows are sorted. Out of
            // order, the same mastro would be opened twice. The references to the last elements
            // are taken after any push_back, since growing a list can move its elements.
            if (dn.Mastri.empty() || dn.Mastri.back().Codice != g.mastro) {
                TBil_DatiMastro m;
                m.Codice = g.mastro;
                m.Descrizione = descrizioni.value(g.mastro);
                dn.Mastri.push_back(m);
            }
            TBil_DatiMastro &m = dn.Mastri.back();
            // The conto code carries its mastro, so conto "01" under two mastri stays two
            // different codes.
            const QString codiceConto = g.mastro + g.conto;
            if (m.Conti.empty() || m.Conti.back().Codice != codiceConto) {
                TBil_DatiConto c;
                c.Codice = codiceConto;
                c.Descrizione = descrizioni.value(codiceConto);
                m.Conti.push_back(c);
            }
            TBil_DatiConto &c = m.Conti.back();
            // Added to all three levels before the test on expansion, so a conto left closed still
            // has its full value and its count of sottoconti. Two sottoconti of 70 and -20 give
            // the conto 50.
            const Importo valore = segnato(n, g.dare, g.avere);
            c.Valore += valore;
            m.Valore += valore;
            dn.Totale += valore;
            ++c.NumeroSottoconti;
            if (!Sottoconti || nonEspansi.contains(codiceConto)) {
                avanza(1);
                continue;
            }
            TBil_DatiSottoconto s;
            s.Codice = codiceConto + g.sottoconto;
            s.Descrizione = g.descrizione;
            s.TotaleDare = g.dare;
            s.TotaleAvere = g.avere;
            s.Valore = valore;
            // The balance goes, without a sign, on the larger side, and with equal sides neither
            // is set. Half-even rounding takes 10.005 to 10.00 and 10.015 to 10.02; Valore itself
            // is not rounded.
            if (g.dare > g.avere)
                s.SaldoDare = (g.dare - g.avere).rounded(2, platform::Rounding::HalfEven);
            else if (g.avere > g.dare)
                s.SaldoAvere = (g.avere - g.dare).rounded(2, platform::Rounding::HalfEven);
            const auto ap = apertura.constFind(s.Codice);
            if (ap != apertura.constEnd()) {
                // An account with a dare balance is closed by a row in avere, so a closing row "A"
                // of 500 is an opening of 500 in dare.
                if (ap->first == QLatin1String("A"))
                    s.AperturaDare = ap->second;
                else
                    s.AperturaAvere = ap->second;
            }
            c.Sottoconti.push_back(s);
            avanza(1);
        }
    }
    return !Dati.PA.Mastri.empty() || !Dati.PP.Mastri.empty() || !Dati.ER.Mastri.empty() || !Dati.EC.Mastri.empty();
}

namespace {

// The numbers are written as they are into the TipoRiga field of the print rows, so renumbering
// them changes the data the print layout receives.
enum TipoRiga { Titolo = 1, Vuota = 2, RigaMastro = 3, RigaConto = 4, RigaSottoconto = 5, RigaTotale = 6, Risultato = 7 };

// Adds one print row. Both texts are cut to 50, the width PreparaStampa gives the fields. Without
// an amount Valore is not set, which keeps a title apart from a row worth zero.
void riga(stampa::TStQXVTabella &r, int tipo, const QString &d1, const QString &d2, const std::optional<Importo> &v)
{
    r.Append();
    r.ImpostaValore(QStringLiteral("TipoRiga"), tipo);
    r.ImpostaValore(QStringLiteral("Descrizione1"), d1.left(50));
    r.ImpostaValore(QStringLiteral("Descrizione2"), d2.left(50));
    if (v)
        r.ImpostaValore(QStringLiteral("Valore"), QVariant::fromValue(*v));
    r.Post();
}

// With escludiZero a level at zero takes everything below it along: conti of 50 and -50 make a
// mastro of 0 and none of the three is printed. The section total comes from n.Totale and does not
// depend on the rows left out.
void sezione(stampa::TStQXVTabella &r, const TBil_DatiNatura &n, const QString &titolo, const QString &titoloTotale,
             bool sottoconti, bool escludiZero)
{
    riga(r, Titolo, titolo, QString(), std::nullopt);
    riga(r, Vuota, QString(), QString(), std::nullopt);
    for (const TBil_DatiMastro &m : n.Mastri) {
        if (escludiZero && m.Valore.isZero())
            continue;
        riga(r, RigaMastro, m.Codice, m.Descrizione, m.Valore);
        for (const TBil_DatiConto &c : m.Conti) {
            if (escludiZero && c.Valore.isZero())
                continue;
            riga(r, RigaConto, c.Codice, c.Descrizione, c.Valore);
            if (!sottoconti)
                continue;
            for (const TBil_DatiSottoconto &s : c.Sottoconti) {
                if (escludiZero && s.Valore.isZero())
                    continue;
                riga(r, RigaSottoconto, s.Codice, s.Descrizione, s.Valore);
            }
        }
    }
    riga(r, RigaTotale, titoloTotale, QString(), n.Totale);
}

} // namespace

// Builds the job from Dati without computing anything and hands its ownership to the caller. The
// order matters: the structure is initialised, then the fields are declared, then CreaDataSet is
// called, and only then are rows appended.
std::unique_ptr<stampa::TStQXVStampa2> TBilancio::PreparaStampa()
{
    auto job = fiscal::LavoroStampaFiscale(&m_dm, Motore, QStringLiteral("StBilancio.LST"),
                                            QStringLiteral("Stampa Bilancio"), ledger::tipostampa::Bilanci, false, false);
    stampa::TStQXVCostanti &c = job->Costanti;
    // An invalid date gives an empty text, so an open range prints a blank bound.
    c.AggiungiStringa(QStringLiteral("DataInizio"), 10, DataInizio.toString(QStringLiteral("dd/MM/yyyy")));
    c.AggiungiStringa(QStringLiteral("DataFine"), 10, DataFine.toString(QStringLiteral("dd/MM/yyyy")));
    job->InizializzaStruttura();
    job->Testate.AggiungiCampo(QStringLiteral("TipoStampa"), stampa::tipo::Stringa, false, 2);
    job->Righe.AggiungiCampo(QStringLiteral("TipoRiga"), stampa::tipo::Intero, false, 0);
    job->Righe.AggiungiCampo(QStringLiteral("Descrizione1"), stampa::tipo::Stringa, false, 50);
    job->Righe.AggiungiCampo(QStringLiteral("Descrizione2"), stampa::tipo::Stringa, false, 50);
    job->Righe.AggiungiCampo(QStringLiteral("Valore"), stampa::tipo::BCD, false, 2);
    job->CreaDataSet();
    stampa::TStQXVTabella &t = job->Testate;
    stampa::TStQXVTabella &r = job->Righe;
    // Adds the header record of a section; it is posted before the rows of that section are
    // appended.
    const auto testata = [&](const char *tipo) {
        t.Append();
        t.ImpostaValore(QStringLiteral("TipoStampa"), QString::fromLatin1(tipo));
        t.Post();
    };
    if (Patrimoniale) {
        testata("SP");
        sezione(r, Dati.PA, QStringLiteral("ATTIVITA'"), QStringLiteral("TOTALE ATTIVITA':"), Sottoconti, EscludiZero);
        sezione(r, Dati.PP, QStringLiteral("PASSIVITA'"), QStringLiteral("TOTALE PASSIVITA':"), Sottoconti, EscludiZero);
        // The result is shown without a sign and the label tells its direction: assets 1000 and
        // liabilities 800 give UTILE 200, 700 and 800 give PERDITA 100. Equal totals print UTILE
        // with 0.
        if (Dati.PA.Totale < Dati.PP.Totale)
            riga(r, Risultato, QStringLiteral("PERDITA ESERCIZIO:"), QString(), Dati.PP.Totale - Dati.PA.Totale);
        else
            riga(r, Risultato, QStringLiteral("UTILE ESERCIZIO:"), QString(), Dati.PA.Totale - Dati.PP.Totale);
    }
    if (Economico) {
        testata("CE");
        sezione(r, Dati.EC, QStringLiteral("COSTI"), QStringLiteral("TOTALE COSTI:"), Sottoconti, EscludiZero);
        sezione(r, Dati.ER, QStringLiteral("RICAVI"), QStringLiteral("TOTALE RICAVI:"), Sottoconti, EscludiZero);
        // Here revenues are set against costs: 850 and 900 give PERDITA 50. The figures are the
        // full totals, whatever EscludiZero hid above.
        if (Dati.ER.Totale < Dati.EC.Totale)
            riga(r, Risultato, QStringLiteral("PERDITA ESERCIZIO:"), QString(), Dati.EC.Totale - Dati.ER.Totale);
        else
            riga(r, Risultato, QStringLiteral("UTILE ESERCIZIO:"), QString(), Dati.ER.Totale - Dati.EC.Totale);
    }
    return job;
}

// The text file EsportaCSV writes: NomeFile itself, or for format 1 a CSV beside it that is then
// converted. "out/bil.2024.xls" gives "out/bil.2024.csv", as only the last suffix is replaced. For
// a bare name path() returns ".", which is dropped unless the user typed "./".
QString TBilancio::FileTesto() const
{
    if (Formato != 1)
        return NomeFile;
    const QFileInfo fi(NomeFile);
    const QString cartella = fi.path();
    return (cartella == QLatin1String(".") && !NomeFile.startsWith(QLatin1String("./")) ? QString() : cartella + '/') +
           fi.completeBaseName() + QStringLiteral(".csv");
}

namespace {
// The shortest decimal form with "," whatever the format settings.
QString numero(const Importo &v) { return v.toCanonical().replace(QLatin1Char('.'), QLatin1Char(',')); }
} // namespace

// Writes one line per sottoconto, so it needs a Calcola run with Sottoconti on; otherwise only the
// heading comes out, and conti left unexpanded have no line. Opening balances also need perExport.
// A failed conversion throws, so the function never returns false.
bool TBilancio::EsportaCSV()
{
    const QString testo = FileTesto();
    TFileCSVWrite f;
    f.NomeFile = testo;
    f.Open(true);
    // The pairs of columns must follow the same order and the same options as the cells of each
    // row below.
    QStringList intestazione{QStringLiteral("Sottoconto"), QStringLiteral("Descrizione")};
    if (!NascondiSaldiApertura)
        intestazione << QStringLiteral("Saldo apertura Dare") << QStringLiteral("Saldo apertura Avere");
    if (!NascondiProgressivi)
        intestazione << QStringLiteral("Progressivo Dare") << QStringLiteral("Progressivo Avere");
    if (!NascondiSaldi)
        intestazione << QStringLiteral("Saldo Dare") << QStringLiteral("Saldo Avere");
    const auto scrivi = [&f](const QStringList &celle) {
        f.ClearRow();
        for (int i = 0; i < celle.size(); ++i)
            f.SetCell(i, celle[i]);
        f.SetCell(int(celle.size()), QString()); // every value is followed by ";"
        f.WriteRow();
    };
    scrivi(intestazione);
    QStringList nature;
    if (Patrimoniale)
        nature << ledger::natura::PatrimonialeAttivo << ledger::natura::PatrimonialePassivo;
    if (Economico)
        nature << ledger::natura::EconomicoRicavo << ledger::natura::EconomicoCosto;
    // Revenues come before costs here, the reverse of the printed order.
    for (const QString &n : nature)
        for (const TBil_DatiMastro &m : natura(Dati, n).Mastri)
            for (const TBil_DatiConto &c : m.Conti)
                for (const TBil_DatiSottoconto &s : c.Sottoconti) {
                    // Only the sottoconto's own balance is tested, not its conto or mastro as in
                    // the print. Dare 100 against avere 100 is left out even though its
                    // progressive totals are not zero.
                    if (EscludiZero && s.Valore.isZero())
                        continue;
                    QStringList celle{s.Codice, s.Descrizione};
                    if (!NascondiSaldiApertura)
                        celle << numero(s.AperturaDare) << numero(s.AperturaAvere);
                    if (!NascondiProgressivi)
                        celle << numero(s.TotaleDare) << numero(s.TotaleAvere);
                    if (!NascondiSaldi)
                        celle << numero(s.SaldoDare) << numero(s.SaldoAvere);
                    scrivi(celle);
                }
    // Closed before the conversion, which reads the file back by name.
    f.Close();
    if (Formato != 1)
        return true;
    const int coppie = int(!NascondiSaldiApertura) + int(!NascondiProgressivi) + int(!NascondiSaldi);
    QString colonne;
    // Lists the amount columns counted from 0, after code and description: three pairs give
    // "2;3;4;5;6;7;", one pair "2;3;".
    for (int i = 0; i < coppie; ++i)
        colonne += QStringLiteral("%1;%2;").arg(2 + 2 * i).arg(3 + 2 * i);
    QString messaggio;
    // With all three pairs hidden there are no numeric columns to name, so the plain conversion is
    // used.
    const bool ok = coppie > 0 ? ConvertiCSVInXLSNum(testo, NomeFile, colonne, messaggio)
                               : ConvertiCSVInXLS(testo, NomeFile, messaggio);
    // The error carries the converter's own message; the CSV already written stays on disk.
    if (!ok)
        throw db::Error("Impossibile effettuare la conversione del file CSV \"" + testo + "\" nel file XLS \"" +
                        NomeFile + "\":\r" + messaggio);
    return true;
}

} // namespace fiscal
