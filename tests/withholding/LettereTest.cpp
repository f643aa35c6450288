// The yearly letters to the payees of withholding tax: what the three
// letters read from the archive, the preview's rules, the print data as the
// recording engine receives it (golden dumps in tests/withholding/golden;
// QUADREL_GOLDEN=scrivi writes them anew), each shipped template rendered
// to PDF, and the three windows driven through their commands.

#include "Fixture.h"

#include "framework/print/StampaQXVStampa2.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/LeggiPdf.h"
#include "withholding/windows/TStEnasarcoForm.h"
#include "withholding/windows/TStRappresForm.h"
#include "withholding/windows/TStRitAccForm.h"
#include "withholding/LettereRitenute.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace rit;
using namespace withholding::lettere;
using platform::Importo;

namespace {

Importo I(const char *s) { return *Importo::fromCanonical(QString::fromLatin1(s)); }

// The print as the engine got it: the constants once, then one line per
// header (its variables with a value) and one per row (its fields with a
// value; running sums and the header's number left out).
QString dump(stampa::TStQXVStampa2 &job, qt::FakeEngine &fake)
{
    fake.calls.clear();
    job.MostraProgressBar = false;
    EXPECT_TRUE(job.Esegui(2, QString(), false));
    QString out;
    QStringList costanti, variabili, campi;
    bool costantiScritte = false;
    const auto nomeValore = [](const QString &resto) { return resto.left(resto.lastIndexOf(QLatin1Char(' '))); };
    for (const QString &c : fake.calls) {
        if (c.startsWith(QLatin1String("Var "))) {
            const QString nv = nomeValore(c.mid(4));
            if (nv.endsWith(QLatin1Char('=')))
                continue;
            // A name defined again (the structure's pass, then each
            // header's) keeps its latest value.
            QStringList &lista = nv.startsWith(QLatin1String("Costanti.")) ? costanti : variabili;
            const QString voce = nv.startsWith(QLatin1String("Costanti.")) ? nv.mid(9) : nv;
            const QString nome = voce.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const QString &x) { return x.startsWith(nome); }),
                        lista.end());
            lista << voce;
        } else if (c.startsWith(QLatin1String("Field "))) {
            const QString nv = nomeValore(c.mid(6));
            if (nv.startsWith(QLatin1String("Somme.")) || nv.startsWith(QLatin1String("IDTestata=")) ||
                nv.endsWith(QLatin1Char('=')))
                continue;
            campi << nv;
        } else if (c == QLatin1String("Print")) {
            if (!costantiScritte) {
                out += QStringLiteral("costanti: ") + costanti.join(QStringLiteral(" | ")) + QLatin1Char('\n');
                costantiScritte = true;
            }
            out += QStringLiteral("== ") + variabili.join(QStringLiteral(" | ")) + QLatin1Char('\n');
            variabili.clear();
            costanti.clear();
        } else if (c == QLatin1String("PrintFields")) {
            out += QStringLiteral("   ") + campi.join(QStringLiteral(" | ")) + QLatin1Char('\n');
            campi.clear();
        }
        if (c == QLatin1String("Print") || c == QLatin1String("PrintFields"))
            campi.clear();
    }
    return out;
}

void controllaGolden(const QString &nome, const QString &ottenuto)
{
    const QString file = QStringLiteral(QUADREL_SOURCE_DIR "/tests/withholding/golden/") + nome + QStringLiteral(".txt");
    if (qEnvironmentVariable("QUADREL_GOLDEN") == QLatin1String("scrivi")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ottenuto.toUtf8());
        return;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden dump " << file.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), ottenuto) << nome.toStdString();
}

QString sorgente(const char *modello) { return QStringLiteral(QUADREL_SOURCE_DIR "/withholding/Report/") + QLatin1String(modello); }

// Two suppliers' data; any other code is unknown.
DatiFornitore fornitoreDiProva(const QString &codice)
{
    DatiFornitore d;
    if (codice == QLatin1String("P1")) {
        d.RagSoc = QStringLiteral("Studio Rossi");
        d.Indirizzo = QStringLiteral("Via Roma 1");
        d.Cap = QStringLiteral("20121");
        d.Citta = QStringLiteral("Milano");
        d.Provincia = QStringLiteral("MI");
        d.CodiceFiscale = QStringLiteral("RSSMRA70A01F205X");
        d.PartitaIva = QStringLiteral("01234567890");
        d.DataDiNascita = QDate(1970, 1, 1);
        d.CittaDiNascita = QStringLiteral("Milano");
        d.ProvinciaDiNascita = QStringLiteral("MI");
        d.IndirizzoDomFisc = QStringLiteral("Via Roma 1");
        d.CapDomFisc = QStringLiteral("20121");
        d.CittaDomFisc = QStringLiteral("Milano");
        d.ProvinciaDomFisc = QStringLiteral("MI");
    } else if (codice == QLatin1String("P2")) {
        d.RagSoc = QStringLiteral("Agenzia Bianchi");
        d.Citta = QStringLiteral("Torino");
    }
    return d;
}

RigaAnteprimaRitenuta riga(const char *fornitore, QDate pagamento, const char *numero, const char *ritenuta,
                           QDate scadenza)
{
    RigaAnteprimaRitenuta r;
    r.Fornitore = QString::fromLatin1(fornitore);
    r.DataPagamento = pagamento;
    r.DataFattura = pagamento.isValid() ? pagamento.addDays(-10) : QDate(2026, 1, 5);
    r.NumeroFattura = QString::fromLatin1(numero);
    r.Compensi = I("1000");
    r.Rimborsi = I("0");
    r.Iva = I("220");
    r.TotaleFattura = I("1220");
    r.AltreSommeNonSogg = I("0");
    r.PercDaAssARitenuta = I("100");
    r.ImponibileIrpef = I("1000");
    r.PercRitenuta = I("20");
    r.ImportoRitenuta = I(ritenuta);
    r.CompensoNetto = I("800");
    r.ImportoDaPagare = I("1020");
    r.DataScadenzaVers = scadenza;
    r.Tributo = QStringLiteral("1040");
    r.EstremiVers = QStringLiteral("CONTO FISCALE");
    return r;
}

} // namespace

// --- plain rules ---------------------------------------------------------------------

TEST(WithholdingLetters, UsefulDueDateSkipsTheWeekend)
{
    const struct {
        QDate scadenza, utile;
    } casi[] = {
        {QDate(2026, 8, 15), QDate(2026, 8, 17)},  // Saturday 15 -> Monday 17
        {QDate(2026, 8, 16), QDate(2026, 8, 17)},  // Sunday 16 -> Monday 17
        {QDate(2026, 8, 17), QDate(2026, 8, 17)},  // Monday stays
        {QDate(2026, 12, 16), QDate(2026, 12, 16)}, // Wednesday stays
        {QDate(2027, 1, 16), QDate(2027, 1, 18)},  // Saturday across the year
        {QDate(), QDate()},                        // none stays none
    };
    for (const auto &c : casi)
        EXPECT_EQ(DataUtileScadenza(c.scadenza), c.utile) << c.scadenza.toString(Qt::ISODate).toStdString();
}

TEST(WithholdingLetters, ChecksOfALineTypedByHandComeInTheirOrder)
{
    fmt::setEntryFormats(true);
    TestiRigaManuale buona;
    buona.Fornitore = QStringLiteral("P1");
    buona.DataPagamento = QStringLiteral("16/03/2026");
    buona.DataFattura = QStringLiteral("01/03/2026");
    buona.NumeroFattura = QStringLiteral("12/A");
    const struct {
        std::function<void(TestiRigaManuale &)> guasta;
        const char *messaggio;
    } casi[] = {
        {[](TestiRigaManuale &t) { t.Fornitore = QStringLiteral("  "); }, "E' necessario impostare un fornitore"},
        {[](TestiRigaManuale &t) { t.DataPagamento.clear(); }, "E' necessario impostare una data pagamento"},
        {[](TestiRigaManuale &t) { t.DataPagamento = QStringLiteral("31/02/2026"); },
         "E' necessario impostare una data pagamento valida"},
        {[](TestiRigaManuale &t) { t.DataFattura.clear(); }, "E' necessario impostare una data fattura"},
        {[](TestiRigaManuale &t) { t.DataFattura = QStringLiteral("xx"); }, "E' necessario impostare una data fattura valida"},
        {[](TestiRigaManuale &t) { t.NumeroFattura.clear(); }, "E' necessario impostare un numero fattura"},
        // Two faults: the first in the order is told.
        {[](TestiRigaManuale &t) {
             t.DataFattura.clear();
             t.NumeroFattura.clear();
         },
         "E' necessario impostare una data fattura"},
        {[](TestiRigaManuale &) {}, ""},
    };
    for (const auto &c : casi) {
        TestiRigaManuale t = buona;
        c.guasta(t);
        EXPECT_EQ(ControllaRigaManuale(t), QString::fromUtf8(c.messaggio));
    }

    // Amounts typed with grouping dots and a comma; what does not convert
    // counts as 0; codes and numbers as long as the preview keeps them.
    buona.Fornitore = QStringLiteral("FORN-00012");
    buona.NumeroFattura = QStringLiteral("2026/PRO/000000123");
    buona.Onorari = QStringLiteral("1.234,56");
    buona.Iva = QStringLiteral("abc");
    const RigaAnteprimaRitenuta r = RigaManuale(buona);
    EXPECT_EQ(r.Fornitore, QStringLiteral("FORN-00012"));
    EXPECT_EQ(r.NumeroFattura, QStringLiteral("2026/PRO/000000123"));
    EXPECT_EQ(r.Compensi, I("1234.56"));
    EXPECT_EQ(r.Iva, I("0"));
    EXPECT_FALSE(r.CompensoNetto.has_value()); // not typed: stays empty
    EXPECT_EQ(r.DataPagamento, QDate(2026, 3, 16));
}

// An amount of a line typed by hand reads as every amount edit reads one: a
// lone "." (pasted or from the keypad) is the decimal comma, grouping dots
// count only in their places; what does not read counts as 0.
TEST(WithholdingLetters, AmountsTypedByHandReadAsInEveryAmountEdit)
{
    fmt::setEntryFormats(true);
    const struct {
        const char *testo, *atteso;
    } casi[] = {
        {"100.50", "100.5"},     {"100,50", "100.5"},   {"1.234,56", "1234.56"}, {"1.234.567", "1234567"},
        {"-12.5", "-12.5"},      {" 7 ", "7"},          {"1.23,4", "0"},         {"12.34.5", "0"},
        {"1..2", "0"},           {"abc", "0"},          {"", "0"},
    };
    for (const auto &c : casi) {
        TestiRigaManuale t;
        t.Onorari = QString::fromLatin1(c.testo);
        EXPECT_EQ(RigaManuale(t).Compensi, I(c.atteso)) << c.testo;
    }
}

// Generated lines keep every instalment (two of one invoice paid the same
// day included); a line typed by hand that repeats a line's references is
// refused, and from then on the preview keeps the references' order.
TEST(WithholdingLetters, PreviewRefusesOnlyDuplicateLinesTypedByHand)
{
    AnteprimaRitenute a;
    const QDate d(2026, 3, 10);
    a.Imposta({riga("P2", d, "7", "10", {}), riga("P1", d, "5", "20", {}), riga("P1", d, "5", "20", {})});
    EXPECT_EQ(a.Righe().size(), 3u);
    EXPECT_FALSE(a.OrdinePrimaria());
    EXPECT_EQ(a.Righe()[0].Fornitore, QStringLiteral("P2")); // the statement's order kept

    EXPECT_FALSE(a.AggiungiManuale(riga("P1", d, "5", "99", {})));
    EXPECT_EQ(a.Righe().size(), 3u);

    RigaAnteprimaRitenuta senzaPagamento = riga("P1", QDate(), "1", "5", {});
    EXPECT_TRUE(a.AggiungiManuale(senzaPagamento));
    ASSERT_EQ(a.Righe().size(), 4u);
    QStringList ordine;
    for (const auto &r : a.Righe())
        ordine << r.Fornitore + QLatin1Char('/') + r.NumeroFattura;
    // By supplier, then payment date (none first), invoice date, number.
    EXPECT_EQ(ordine, (QStringList{"P1/1", "P1/5", "P1/5", "P2/7"}));

    // A new list is kept in that order too.
    a.Imposta({riga("P2", d, "7", "10", {}), riga("P1", d, "5", "20", {})});
    EXPECT_EQ(a.Righe()[0].Fornitore, QStringLiteral("P1"));
}

// A line typed by hand names the invoice of an archive line as the journal
// spells numbers: with blanks around it, or an apostrophe where the archive
// stores "´", it is the same invoice and is refused.
TEST(WithholdingLetters, ALineTypedByHandWithTheNumberSpeltOtherwiseIsADuplicate)
{
    const QDate d(2026, 3, 10);
    const auto con = [&](const char *numero) {
        RigaAnteprimaRitenuta r = riga("P1", d, "", "20", {});
        r.NumeroFattura = QString::fromUtf8(numero);
        return r;
    };
    AnteprimaRitenute a;
    a.Imposta({con("18´B")});
    for (const char *numero : {"18'B", " 18´B ", "18´B"}) {
        SCOPED_TRACE(numero);
        EXPECT_FALSE(a.AggiungiManuale(con(numero)));
        EXPECT_EQ(a.Righe().size(), 1u);
    }
    EXPECT_TRUE(a.AggiungiManuale(con("18B")));
}

TEST(WithholdingLetters, YearChecks)
{
    int anno = 0;
    EXPECT_EQ(ControllaAnno(QStringLiteral(" "), anno), QStringLiteral("E' necessario impostare un anno di riferimento"));
    EXPECT_EQ(ControllaAnno(QStringLiteral("20x6"), anno),
              QStringLiteral("E' necessario impostare un anno di riferimento valido"));
    // The letter prints the year in four characters: a longer one would be
    // printed cut ("20266" as 2026), 0 or below as a year that never was.
    for (const char *fuori : {"20266", "99999", "10000", "0", "-1"})
        EXPECT_EQ(ControllaAnno(QString::fromLatin1(fuori), anno),
                  QStringLiteral("E' necessario impostare un anno di riferimento valido"))
            << fuori;
    EXPECT_EQ(ControllaAnno(QStringLiteral("2026"), anno), QString());
    EXPECT_EQ(anno, 2026);
    EXPECT_EQ(ControllaAnno(QStringLiteral("9999"), anno), QString());
}

// --- print data ----------------------------------------------------------------------

// One header per run of one supplier's lines: a supplier whose lines are
// separated by another's gets two letters; the due date moved off the
// weekend; a line typed by hand prints its missing amounts empty (not 0);
// an unknown supplier prints an empty header.
TEST(WithholdingLetters, LettersPrintDataAgainstTheirGoldenDump)
{
    std::vector<RigaAnteprimaRitenuta> righe = {
        riga("P1", QDate(2026, 7, 20), "31", "200", QDate(2026, 8, 15)),
        riga("P1", QDate(2026, 7, 25), "32", "123.45", QDate(2026, 8, 16)),
        riga("P2", QDate(2026, 7, 28), "7", "50", QDate(2026, 8, 17)),
        riga("P1", QDate(2026, 8, 3), "40", "10.01", QDate(2026, 9, 16)),
    };
    TestiRigaManuale t;
    t.Fornitore = QStringLiteral("X9");
    t.DataPagamento = QStringLiteral("30/09/2026");
    t.DataFattura = QStringLiteral("01/09/2026");
    t.NumeroFattura = QStringLiteral("M1");
    t.Onorari = QStringLiteral("500");
    t.ImportoRitenuta = QStringLiteral("100");
    t.EstremiVers = QStringLiteral("F24 del 16/10");
    righe.push_back(RigaManuale(t));

    qt::FakeEngine fake;
    stampa::TStQXVStampa2 job(nullptr, &fake);
    job.Report = sorgente("StRitAcc.LST");
    job.Costanti.AggiungiStringa(QStringLiteral("Anno"), 4, QStringLiteral("2026"));
    DefinisciCampiLettere(job);
    CaricaLettere(job, righe, fornitoreDiProva);
    EXPECT_EQ(job.Testate.ContaRecord(), 4); // P1, P2, P1 again, X9
    controllaGolden(QStringLiteral("lettere_ritenute"), dump(job, fake));
}

TEST(WithholdingLetters, AgentsLettersPrintDataAgainstTheirGoldenDump)
{
    std::vector<RigaRappresentante> righe = {
        {QStringLiteral("P1"), QStringLiteral("Studio Rossi"), QStringLiteral("1038"), 2, I("4000"), I("920")},
        // Typed by hand for a supplier the archive does not know: the
        // name, address and reason stay empty.
        {QStringLiteral("X9"), QString(), QStringLiteral("1040"), std::nullopt, I("100.5"), I("20.1")},
    };
    qt::FakeEngine fake;
    stampa::TStQXVStampa2 job(nullptr, &fake);
    job.Modalita = 2;
    job.Report = sorgente("StRappres.LBL");
    job.Costanti.AggiungiStringa(QStringLiteral("Anno"), 4, QStringLiteral("2026"));
    DefinisciCampiRappresentanti(job);
    CaricaRappresentanti(job, righe, fornitoreDiProva);
    controllaGolden(QStringLiteral("lettere_agenti"), dump(job, fake));
}

// --- the archive ---------------------------------------------------------------------

namespace {

class LettereTest : public RitenuteTest {
protected:
    void SetUp() override
    {
        RitenuteTest::SetUp();
        sql("DELETE FROM FATTRA");
        // An agent with ENASARCO beside the demo professional F002 (reason
        // 1, tax code 1040), and a supplier without withholding data.
        sql("INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA, CF, PI, ESISTERITENUTAACC) VALUES "
            "('AG´1', 'Agente D''Amico', 'Via Verdi 3', '40100', 'Bologna', 'BO', 'DMCLRA75B02A944Z', '09876543210', 1)");
        sql("INSERT INTO FORNRA (CODICE, CAUSALERITENUTA, DATADINASCITA, CITTADINASCITA, PROVINCIADINASCITA) VALUES "
            "('AG´1', 2, '1975-02-02', 'Bologna', 'BO')");
        sql("UPDATE FORNITO SET ESISTERITENUTAACC=1 WHERE CODICE='F001'");
    }
    void fattura(int id, const QString &fornitore, const QString &numero, int rata, const QVariant &pagamento,
                 const char *imponibile, const char *ritenuta, const QVariant &scadEnasarco = {},
                 const char *enasarco = "0")
    {
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, IMPONIBILEIRPEF, "
            "PERCRITENUTA, IMPORTORITENUTA, DATAPAGAMENTO, DATASCADENZAVERS, IMPORTOENASARCO, SCADENZAENASARCO) "
            "VALUES (?, '2026-02-01', ?, ?, ?, ?, ?, 20, ?, ?, '2026-03-16', ?, ?)",
            {id, numero, fornitore, rata, QString::fromLatin1(imponibile), QString::fromLatin1(imponibile),
             QString::fromLatin1(ritenuta), pagamento, QString::fromLatin1(enasarco), scadEnasarco});
    }
    std::vector<FornitoreLettera> fornitori(const FiltroLettere &f)
    {
        return CaricaFornitori(sessione->IBDatabase1, f);
    }
};

QStringList codici(const std::vector<FornitoreLettera> &v)
{
    QStringList out;
    for (const auto &f : v)
        out << f.Codice;
    return out;
}

} // namespace

TEST_F(LettereTest, SuppliersAndPreviewOfThePeriod)
{
    fattura(1, "F002", "1/26", 1, "2026-03-10", "1000", "200");
    fattura(2, "F002", "1/26", 2, "2026-03-10", "1000", "200"); // second instalment, same day
    fattura(3, "AG´1", "A'7", 1, "2026-03-31", "500", "57.5");
    fattura(4, "F001", "99", 1, "2026-04-01", "300", "60");     // after the period
    fattura(5, "F001", "98", 1, QVariant(), "300", "60");       // not paid yet

    FiltroLettere f;
    EXPECT_TRUE(fornitori(f).empty()); // no dates: no supplier
    f.Inizio = QDate(2026, 3, 1);
    EXPECT_TRUE(fornitori(f).empty());
    f.Fine = QDate(2026, 3, 31);
    EXPECT_EQ(codici(fornitori(f)), (QStringList{"AG´1", "F002"}));
    f.AncheSenzaPagamento = true;
    EXPECT_EQ(codici(fornitori(f)), (QStringList{"AG´1", "F001", "F002"}));
    f.PerRagioneSociale = true; // Agente D'Amico, Legnami del Nord, Studio Bianchi
    EXPECT_EQ(codici(fornitori(f)), (QStringList{"AG´1", "F001", "F002"}));

    // Only the selected suppliers, every instalment; the apostrophe's
    // stored form reaches the statement bound.
    f.AncheSenzaPagamento = false;
    f.PerRagioneSociale = false;
    std::vector<int> progresso;
    auto righe = GeneraAnteprima(sessione->IBDatabase1, f, {QStringLiteral("F002"), QStringLiteral("AG´1")},
                                 [&](int p) { progresso.push_back(p); });
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0].Fornitore, QStringLiteral("AG´1"));
    EXPECT_EQ(righe[0].NumeroFattura, QStringLiteral("A'7"));
    EXPECT_EQ(righe[0].Tributo, QStringLiteral("1038"));
    EXPECT_EQ(righe[0].ImportoRitenuta, I("57.5"));
    EXPECT_EQ(righe[0].EstremiVers, QStringLiteral("CONTO FISCALE"));
    EXPECT_EQ(righe[1].NumeroFattura, righe[2].NumeroFattura);
    EXPECT_EQ(righe[1].DataPagamento, righe[2].DataPagamento);
    EXPECT_EQ(progresso, (std::vector<int>{33, 67, 100}));

    // Unpaid rows only with the option; a supplier without withholding
    // data gets an empty tax code.
    f.AncheSenzaPagamento = true;
    righe = GeneraAnteprima(sessione->IBDatabase1, f, {QStringLiteral("F001")});
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].NumeroFattura, QStringLiteral("98"));
    EXPECT_FALSE(righe[0].DataPagamento.isValid());
    EXPECT_TRUE(righe[0].Tributo.isEmpty());
    EXPECT_FALSE(righe[0].Rimborsi.has_value()); // NULL in the archive: empty in the letter
}

// Two suppliers of one name, sorted by name: each keeps his lines together,
// so each gets one letter.
TEST_F(LettereTest, SuppliersOfOneNameKeepTheirLinesApart)
{
    sql("UPDATE FORNITO SET RAGSOC='Studio Bianchi Commercialisti' WHERE CODICE='F001'");
    fattura(1, "F001", "1", 1, "2026-03-01", "100", "20");
    fattura(2, "F002", "2", 1, "2026-03-02", "100", "20");
    fattura(3, "F001", "3", 1, "2026-03-03", "100", "20");
    FiltroLettere f{QDate(2026, 3, 1), QDate(2026, 3, 31), false, true};
    const auto righe = GeneraAnteprima(sessione->IBDatabase1, f, {QStringLiteral("F001"), QStringLiteral("F002")});
    QStringList ordine;
    for (const auto &r : righe)
        ordine << r.Fornitore;
    EXPECT_EQ(ordine, (QStringList{"F001", "F001", "F002"}));
}

TEST_F(LettereTest, AgentsLettersSumTheRowsPaidInTheYear)
{
    fattura(1, "AG´1", "1", 1, "2026-01-01", "1000", "230");
    fattura(2, "AG´1", "2", 1, "2026-12-31", "500.5", "115.12"); // 31 December counts
    fattura(3, "AG´1", "3", 1, "2027-01-01", "700", "161");      // next year
    fattura(4, "AG´1", "4", 1, QVariant(), "900", "207");        // never counted
    fattura(5, "F001", "5", 1, "2026-06-30", "300", "60");       // no withholding data
    const auto righe = GeneraRappresentanti(sessione->IBDatabase1, 2026);
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].Fornitore, QStringLiteral("AG´1"));
    EXPECT_EQ(righe[0].RagSoc, QStringLiteral("Agente D'Amico"));
    EXPECT_EQ(righe[0].CodiceTributo, QStringLiteral("1038"));
    EXPECT_EQ(righe[0].CausaleRitenuta, 2);
    EXPECT_EQ(righe[0].Imponibile, I("1500.5"));
    EXPECT_EQ(righe[0].Ritenuta, I("345.12"));
    EXPECT_EQ(righe[1].Fornitore, QStringLiteral("F001"));
    EXPECT_TRUE(righe[1].CodiceTributo.isEmpty());
    EXPECT_EQ(righe[1].CausaleRitenuta, 0);

    // The letter reads the supplier's address and birth data bound.
    qt::FakeEngine fake;
    auto job = PreparaStampaRappresentanti(*sessione, &fake, righe, QStringLiteral("2026"));
    ASSERT_EQ(job->Testate.ContaRecord(), 2);
    job->Testate.First();
    EXPECT_EQ(job->Testate.Valore(QStringLiteral("Citta")).toString(), QStringLiteral("Bologna"));
    EXPECT_EQ(job->Testate.Valore(QStringLiteral("DataDiNascita")).toString(), QStringLiteral("02/02/1975"));
    EXPECT_EQ(job->Testate.Valore(QStringLiteral("CausaleRitenuta")).toString(), QStringLiteral("2"));
}

// Only agents flagged for withholding whose reason has ENASARCO, by the
// year of the ENASARCO due date; a year adding up to 0 is listed but gets
// no letter; the rate is the reason's current one.
TEST_F(LettereTest, EnasarcoLettersOfTheYear)
{
    sql("INSERT INTO FORNITO (CODICE, RAGSOC, CITTA, ESISTERITENUTAACC) VALUES ('AG2', 'Agente Zero', 'Parma', 1)");
    sql("INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG2', 2)");
    sql("INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC) VALUES ('AG3', 'Agente non soggetto', 0)");
    sql("INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG3', 2)");
    fattura(1, "AG´1", "1", 1, "2026-02-10", "1000", "115", "2026-04-20", "85");
    fattura(2, "AG´1", "2", 1, "2026-11-10", "1000", "115", "2027-01-20", "85"); // next year
    fattura(3, "AG´1", "3", 1, "2026-12-10", "1000", "115", QVariant(), "85");   // no due date
    fattura(4, "AG2", "4", 1, "2026-02-10", "0", "0", "2026-04-20", "0");
    fattura(5, "AG3", "5", 1, "2026-02-10", "1000", "115", "2026-04-20", "85");
    fattura(6, "F002", "6", 1, "2026-02-10", "1000", "200", "2026-04-20", "85"); // reason without ENASARCO
    sql("UPDATE CAURITA SET PERCENASARCO=8.75 WHERE CODICE=2");

    const auto righe = GeneraEnasarco(sessione->IBDatabase1, 2026);
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].Codice, QStringLiteral("AG2"));
    EXPECT_EQ(righe[0].ImportoEnasarco, I("0"));
    EXPECT_EQ(righe[1].Codice, QStringLiteral("AG´1"));
    EXPECT_EQ(righe[1].ImportoEnasarco, I("85"));
    EXPECT_EQ(righe[1].PercEnasarco, I("8.75"));

    qt::FakeEngine fake;
    auto job = PreparaStampaEnasarco(*sessione, &fake, 2026, QStringLiteral("2026"));
    ASSERT_TRUE(job);
    ASSERT_EQ(job->Testate.ContaRecord(), 1);
    job->Testate.First();
    EXPECT_EQ(job->Testate.Valore(QStringLiteral("CODICE")).toString(), QStringLiteral("AG´1"));
    EXPECT_EQ(job->Testate.Valore(QStringLiteral("CITTA")).toString(), QStringLiteral("Bologna"));
    EXPECT_FALSE(PreparaStampaEnasarco(*sessione, &fake, 2025, QStringLiteral("2025")));
}

// --- shipped templates ------------------------------------------------------------------

// Each template renders: one page per letter, the letter's figures on it.
TEST_F(LettereTest, ShippedTemplatesRenderOneLetterPerPage)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    fattura(1, "AG´1", "1", 1, "2026-02-10", "1000", "115", "2026-04-20", "85");
    fattura(2, "F002", "7/26", 1, "2026-03-10", "1234.5", "246.9");
    QTemporaryDir dir;
    const auto pdf = [&](stampa::TStQXVStampa2 &job, const char *modello, const char *nome) {
        job.Report = sorgente(modello);
        job.MostraProgressBar = false;
        const QString file = dir.path() + QLatin1Char('/') + QLatin1String(nome);
        EXPECT_TRUE(job.EsportaPDF(file, false));
        return file;
    };
    {
        std::vector<RigaAnteprimaRitenuta> righe = {riga("F002", QDate(2026, 7, 20), "31", "200", QDate(2026, 8, 15)),
                                                    riga("AG´1", QDate(2026, 7, 21), "32", "123.45", {})};
        for (int tipo : {1, 2}) {
            auto job = PreparaStampaLettere(*sessione, nullptr, righe, QDate(2026, 1, 1), tipo);
            const QString f = pdf(*job, "StRitAcc.LST", tipo == 1 ? "ritenute1.pdf" : "ritenute2.pdf");
            EXPECT_EQ(qt::paginePdf(f), 2);
            const QString t = qt::testoPdf(f);
            EXPECT_TRUE(t.contains(QStringLiteral("anno 2026"))) << t.left(800).toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("Studio Bianchi Commercialisti")));
            EXPECT_TRUE(t.contains(QStringLiteral("123,45")));
            if (tipo == 2) {
                EXPECT_TRUE(t.contains(QStringLiteral("17/08/2026"))) << t.toStdString();
            }
        }
    }
    {
        auto job = PreparaStampaRappresentanti(*sessione, nullptr, GeneraRappresentanti(sessione->IBDatabase1, 2026),
                                               QStringLiteral("2026"));
        const QString f = pdf(*job, "StRappres.LBL", "agenti.pdf");
        EXPECT_EQ(qt::paginePdf(f), 2);
        const QString t = qt::testoPdf(f);
        EXPECT_TRUE(t.contains(QStringLiteral("Agente D'Amico"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("1.234,50")));
    }
    {
        auto job = PreparaStampaEnasarco(*sessione, nullptr, 2026, QStringLiteral("2026"));
        ASSERT_TRUE(job);
        const QString f = pdf(*job, "StEnasarco.LBL", "enasarco.pdf");
        EXPECT_EQ(qt::paginePdf(f), 1);
        const QString t = qt::testoPdf(f);
        EXPECT_TRUE(t.contains(QStringLiteral("85,00"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("8,50")));
    }
}

// --- windows ---------------------------------------------------------------------------

TEST_F(LettereTest, WithholdingLettersWindowFromSuppliersToPrint)
{
    fattura(1, "F002", "1/26", 1, "2026-03-10", "1000", "200");
    fattura(2, "AG´1", "2/26", 1, "2026-03-12", "500", "57.5");
    qt::FakeEngine fake;
    withholding::TStRitAccForm w(nullptr, dm.get());
    w.Motore = &fake;
    EXPECT_EQ(w.GridFornitori->rowCount(), 0);

    script.expectMessage(ui::Kind::Warning, "Nessun fornitore selezionato");
    w.ButtonGeneraClick();
    script.expectMessage(ui::Kind::Warning, "Specificare una data iniziale valida");
    w.ButtonFornitoriClick();
    w.EditDataIniziale->setText("01/03/2026");
    script.expectMessage(ui::Kind::Warning, "Specificare una data finale valida");
    w.ButtonFornitoriClick();
    w.EditDataFinale->setText("31/03/2026");
    w.ButtonFornitoriClick();
    EXPECT_EQ(w.GridFornitori->rowCount(), 2);
    EXPECT_EQ(w.Selezionati().size(), 2u);

    // Taking one out by double click (F3 does the same).
    w.GridFornitori->setCurrentCell(0, 0); // AG´1
    w.CambiaSelezioneCorrente();
    EXPECT_EQ(w.Selezionati(), (std::set<QString>{"F002"}));
    w.ButtonGeneraClick();
    EXPECT_EQ(w.GridAnteprima->rowCount(), 1);

    w.ButtonDeselezionaTuttiClick();
    script.expectMessage(ui::Kind::Warning, "Nessun fornitore selezionato");
    w.ButtonGeneraClick(); // nothing selected: the preview stays
    EXPECT_EQ(w.GridAnteprima->rowCount(), 1);

    // A line by hand: a duplicate shows the dialog again with its values.
    int volte = 0;
    const auto compila = [&](QDialog *d) {
        auto *f = static_cast<withholding::TStRitAccInsForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        ++volte;
        if (volte == 1) {
            f->EditFornitore->setText("F002");
            f->EditDataPagamento->setText("10/03/2026");
            f->EditDataFattura->setText("01/02/2026");
            f->EditNumeroFattura->setText("1/26");
        } else {
            EXPECT_EQ(f->EditNumeroFattura->text(), QStringLiteral("1/26"));
            f->EditNumeroFattura->setText("1/26-bis");
        }
        f->ButtonOk->click();
        return f->result();
    };
    script.expectModal("StRitAccInsForm", compila)
        .expectMessage(ui::Kind::Warning, "Attenzione: riferimenti già presenti")
        .expectModal("StRitAccInsForm", compila);
    w.ButtonNuovoClick();
    EXPECT_EQ(w.GridAnteprima->rowCount(), 2);

    // Dates changed after the list is built are refused: the letters would
    // print a year (or period) its amounts are not of.
    for (const auto &[inizio, fine] : {std::pair{"01/03/2027", "31/03/2027"}, std::pair{"01/03/2026", "30/04/2026"},
                                       std::pair{"", "31/03/2026"}}) {
        SCOPED_TRACE(inizio);
        w.EditDataIniziale->setText(inizio);
        w.EditDataFinale->setText(fine);
        script.expectMessage(ui::Kind::Warning, "Le date sono state cambiate dopo la generazione del riepilogo, che "
                                                "riporta le ritenute dei pagamenti dal 01/03/2026 al 31/03/2026: "
                                                "rigenerare il riepilogo con \"Genera riepilogo fornitori con "
                                                "ritenuta d'acconto\" prima di stampare");
        w.ButtonStampaClick();
        EXPECT_TRUE(fake.calls.isEmpty());
    }
    w.EditDataIniziale->setText("01/03/2026");
    w.EditDataFinale->setText("31/03/2026");

    // The print: Report 2, the preview of the letters.
    w.GruppoReport->button(1)->setChecked(true);
    w.ButtonStampaClick();
    EXPECT_TRUE(fake.calls.contains("Var Costanti.TipoReport=2 1") || fake.calls.join('\n').contains("TipoReport=2"));
    EXPECT_TRUE(fake.calls.join('\n').contains("Costanti.Anno=2026"));
    EXPECT_TRUE(fake.calls.join('\n').contains("PreviewDisplay"));
    EXPECT_EQ(fake.calls.filter(QRegularExpression("^Print$")).size(), 1); // one supplier, one letter
    EXPECT_UI_CLEAN(script);
}

TEST_F(LettereTest, AgentsAndEnasarcoWindows)
{
    fattura(1, "AG´1", "1", 1, "2026-02-10", "1000", "115", "2026-04-20", "0");
    qt::FakeEngine fake;
    {
        withholding::TStRappresForm w(nullptr, dm.get());
        w.Motore = &fake;
        script.expectMessage(ui::Kind::Warning, "Nessun dato da stampare")
            .expectMessage(ui::Kind::Warning, "E' necessario impostare un anno di riferimento")
            .expectMessage(ui::Kind::Warning, "E' necessario impostare un anno di riferimento valido");
        w.ButtonStampaClick();
        w.ButtonGeneraClick();
        w.EditAnno->setText("26a");
        w.ButtonGeneraClick();
        w.EditAnno->setText("2026");
        w.ButtonGeneraClick();
        ASSERT_EQ(w.Anteprima().size(), 1u);

        // By hand, with no supplier first.
        script.expectModal("StRappresInsForm", [](QDialog *d) {
            auto *f = static_cast<withholding::TStRappresInsForm *>(d);
            EXPECT_EQ(f->ButtonCancel->text(), "Annulla");
            f->ButtonOk->click();
            f->EditFornitore->setText("F002");
            f->EditImponibile->setText("1.000,5");
            f->EditRitenuta->setText("200,1");
            f->ButtonOk->click();
            return f->result();
        });
        script.expectMessage(ui::Kind::Warning, "E' necessario impostare un fornitore");
        w.ButtonNuovoClick();
        ASSERT_EQ(w.Anteprima().size(), 2u);
        EXPECT_EQ(w.Anteprima()[1].RagSoc, QStringLiteral("Studio Bianchi Commercialisti"));
        EXPECT_EQ(w.Anteprima()[1].Imponibile, I("1000.5"));

        // A year field changed after the list is refused: the letters print
        // the year their amounts were read for.
        for (const char *cambiato : {"2027", "x9", ""}) {
            SCOPED_TRACE(cambiato);
            w.EditAnno->setText(cambiato);
            script.expectMessage(ui::Kind::Warning, "L'anno di riferimento è stato cambiato dopo la generazione "
                                                    "dell'elenco, che riporta gli importi dell'anno 2026: rigenerare "
                                                    "l'elenco con \"Genera elenco\" prima di stampare");
            w.ButtonStampaClick();
            EXPECT_TRUE(fake.calls.isEmpty());
        }
        w.EditAnno->setText("2026");
        w.ButtonStampaClick();
        const QString chiamate = fake.calls.join('\n');
        EXPECT_TRUE(chiamate.contains("Costanti.Anno=2026"));
        EXPECT_EQ(fake.calls.filter(QRegularExpression("^Print$")).size(), 2);
        EXPECT_UI_CLEAN(script);
    }
    {
        fake.calls.clear();
        withholding::TStEnasarcoForm w(nullptr, dm.get());
        w.Motore = &fake;
        w.EditAnno->setText("2026");
        w.ButtonGeneraClick();
        ASSERT_EQ(w.Anteprima().size(), 1u); // listed with 0
        script.expectMessage(ui::Kind::Warning, "Nessuna lettera con importo maggiore di 0");
        w.ButtonStampaClick();
        EXPECT_TRUE(fake.calls.isEmpty());
        sql("UPDATE FATTRA SET IMPORTOENASARCO=42.5 WHERE ID=1");
        w.EditAnno->setText("2027");
        script.expectMessage(ui::Kind::Warning, "rigenerare l'elenco con \"Genera elenco\" prima di stampare");
        w.ButtonStampaClick();
        EXPECT_TRUE(fake.calls.isEmpty());
        w.EditAnno->setText("2026");
        w.ButtonStampaClick();
        EXPECT_EQ(fake.calls.filter(QRegularExpression("^Print$")).size(), 1);
        EXPECT_TRUE(fake.calls.join('\n').contains("Costanti.Anno=2026"));
        EXPECT_UI_CLEAN(script);
    }
}

// --- the demo firm ---------------------------------------------------------------------

// The demo firm's year gives every letter: the professional and the agent
// paid in 2026 (the agent's third invoice in two instalments paid the same
// day, two lines), the agent's last invoice not paid yet, the agent's
// ENASARCO due in 2026.
TEST_F(RitenuteTest, DemoFirmYearGivesEveryLetter)
{
    FiltroLettere f{QDate(2026, 1, 1), QDate(2026, 12, 31), false, false};
    EXPECT_EQ(codici(CaricaFornitori(sessione->IBDatabase1, f)), (QStringList{"F002", "F004"}));
    const auto pagate = GeneraAnteprima(sessione->IBDatabase1, f, {QStringLiteral("F002"), QStringLiteral("F004")});
    EXPECT_EQ(pagate.size(), 5u);
    f.AncheSenzaPagamento = true;
    EXPECT_EQ(GeneraAnteprima(sessione->IBDatabase1, f, {QStringLiteral("F004")}).size(), 5u);

    const auto agenti = GeneraRappresentanti(sessione->IBDatabase1, 2026);
    ASSERT_EQ(agenti.size(), 2u);
    EXPECT_EQ(agenti[0].Ritenuta, I("200"));
    EXPECT_EQ(agenti[1].Fornitore, QStringLiteral("F004"));
    EXPECT_EQ(agenti[1].CodiceTributo, QStringLiteral("1038"));
    EXPECT_EQ(agenti[1].Imponibile, I("5112.76"));
    EXPECT_EQ(agenti[1].Ritenuta, I("1175.93"));

    const auto enasarco = GeneraEnasarco(sessione->IBDatabase1, 2026);
    ASSERT_EQ(enasarco.size(), 1u);
    EXPECT_EQ(enasarco[0].Codice, QStringLiteral("F004"));
    EXPECT_EQ(enasarco[0].ImportoEnasarco, I("869.17"));
    EXPECT_EQ(enasarco[0].PercEnasarco, I("8.5"));

    // The window's list shows amount and rate with two decimals.
    withholding::TStEnasarcoForm w(nullptr, dm.get());
    w.EditAnno->setText("2026");
    w.ButtonGeneraClick();
    ASSERT_EQ(w.GridAnteprima->rowCount(), 1);
    EXPECT_EQ(w.GridAnteprima->item(0, 2)->text(), "869,17");
    EXPECT_EQ(w.GridAnteprima->item(0, 3)->text(), "8,50");
}
