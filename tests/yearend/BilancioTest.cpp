// The balance engine over the demo firm's chart: the roll-up to conti and
// mastri as a table, the balance columns rounded to the even cent, the range
// by date and number, customers left unexpanded, the opening lookup after a
// closing, the file for two option sets and the print data as the engine
// receives them.
#include "fiscal/TBilancio.h"
#include "fiscal/ChiusuraConti.h"
#include "framework/print/StampaQXVStampa2.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"
#include "tests/support/LeggiXlsx.h"
#include "platform/core/Library.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests share the small year written by anno(), whose amounts are chosen so that the expected
// figures can be worked out by hand. The helpers turn a whole result, tree or file, into one value
// that a single comparison checks.
class Bilancio : public qt::DataModuleTest {
protected:
    // The base SetUp has to run first, because dm comes from it. p only borrows the module that dm
    // owns, so it must not be deleted here or used after the fixture is gone.
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        svuotaGiornale();
        p = dm.get();
    }
    // Writes one entry whose key is codice + 900, so reg(3, ...) is stored as 903, the ID that the
    // VAT test looks for. A numero of 0 means the number follows codice; passing 7 with codice 6
    // gives key 906 and number 7.
    void reg(int codice, const QDate &d, std::vector<std::tuple<const char *, const char *, const char *>> righe,
             int numero = 0)
    {
        qt::Registrazione r(d);
        r.chiave(codice + 900).numero(numero ? numero : codice).causale("1");
        for (auto &[conto, lato, importo] : righe) {
            if (*lato == 'D')
                r.dare(QString::fromLatin1(conto), QByteArray(importo).toDouble());
            else
                r.avere(QString::fromLatin1(conto), QByteArray(importo).toDouble());
        }
        r.scrivi(dm->Archivio());
    }
    // Five balanced entries. They leave 700 on the customer (1000 - 300), 400.005 on 06001000001
    // (300 + 100.005), and revenues 1000 against costs 600. Assets of 1200.02 less liabilities of
    // 800.02 give the same 400 of profit. Changing an amount here changes the expected values of
    // several tests.
    void anno()
    {
        reg(1, {2026, 3, 1}, {{"05001000001", "D", "1000"}, {"30001000001", "A", "1000"}});
        reg(2, {2026, 4, 1}, {{"20001000001", "D", "600"}, {"12001000001", "A", "600"}});
        reg(3, {2026, 5, 1}, {{"06001000001", "D", "300"}, {"05001000001", "A", "300"}});
        reg(4, {2026, 6, 1}, {{"06001000001", "D", "100.005"}, {"10001000001", "A", "100.005"}});
        reg(5, {2026, 6, 2}, {{"06002000001", "D", "100.015"}, {"12001000002", "A", "100.015"}});
    }
    // Flattens one section of the balance into a line, with no leading space for a mastro, one for
    // a conto and two for a sottoconto. Valore is printed beside SaldoDare and SaldoAvere so that
    // the exact amount and the rounded columns are both compared.
    static QString valori(const fiscal::TBil_DatiNatura &n)
    {
        QStringList out;
        for (const auto &m : n.Mastri) {
            out << m.Codice + '=' + m.Valore.toCanonical();
            for (const auto &c : m.Conti) {
                out << ' ' + c.Codice + '=' + c.Valore.toCanonical();
                for (const auto &s : c.Sottoconti)
                    out << "  " + s.Codice + '=' + s.Valore.toCanonical() + " D" + s.SaldoDare.toCanonical() + " A" +
                               s.SaldoAvere.toCanonical();
            }
        }
        return out.join(',') + " tot " + n.Totale.toCanonical();
    }
    // Opened without text translation, so the line ends and the single-byte accented letters are
    // compared as written. A file that cannot be opened records a failure and yields empty bytes.
    static QByteArray leggi(const QString &f)
    {
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    ledger::TDataModuleQuadrel *p = nullptr;
};

} // namespace

TEST_F(Bilancio, RollsUpTheRangeOnce)
{
    anno();
    fiscal::TBilancio b(nullptr, *p);
    b.Economico = true;
    b.Sottoconti = true;
    b.Clienti = true;
    b.Fornitori = true;
    ASSERT_TRUE(b.CheckCodiciIva(ui::interlocutore()));
    // No dates are set, so the whole journal counts. Upper levels add exact amounts: 400.005 +
    // 100.015 makes 500.02 for mastro 06.
    ASSERT_TRUE(b.Calcola(false));
    // The balance columns round to the even cent: 100.005 gives 100, 100.015 gives 100.02.
    EXPECT_EQ(valori(b.Dati.PA), "05=700, 05001=700,  05001000001=700 D700 A0,06=500.02, 06001=400.005,  06001000001=400.005 "
                                 "D400 A0, 06002=100.015,  06002000001=100.015 D100.02 A0 tot 1200.02");
    EXPECT_EQ(valori(b.Dati.PP), "10=100.005, 10001=100.005,  10001000001=100.005 D0 A100,12=700.015, 12001=700.015,  "
                                 "12001000001=600 D0 A600,  12001000002=100.015 D0 A100.02 tot 800.02");
    EXPECT_EQ(valori(b.Dati.ER), "30=1000, 30001=1000,  30001000001=1000 D0 A1000 tot 1000");
    EXPECT_EQ(valori(b.Dati.EC), "20=600, 20001=600,  20001000001=600 D600 A0 tot 600");
    EXPECT_EQ(b.Dati.PA.Mastri[0].Descrizione, "CREDITI");
    EXPECT_EQ(b.Dati.PA.Mastri[0].Conti[0].Descrizione, "CREDITI VERSO CLIENTI");

    // Customers' conti (Mastro1Cli) keep their totals but no sottoconti.
    b.Clienti = false;
    // The same object is calculated again on purpose: the result must replace the earlier one. If
    // it were added to, the customers' conto would still show its sottoconti or a total other than
    // 700.
    ASSERT_TRUE(b.Calcola(false));
    EXPECT_TRUE(b.Dati.PA.Mastri[0].Conti[0].Sottoconti.empty());
    EXPECT_EQ(b.Dati.PA.Mastri[0].Conti[0].Valore.toCanonical(), "700");

    // Patrimonial only; nothing in the range gives false.
    b.Economico = false;
    ASSERT_TRUE(b.Calcola(false));
    EXPECT_TRUE(b.Dati.ER.Mastri.empty());
    // The last entry is of 2 June 2026, so a start in 2027 selects nothing.
    b.DataInizio = QDate(2027, 1, 1);
    EXPECT_FALSE(b.Calcola(false));
}

TEST_F(Bilancio, RangeByDateAndNumber)
{
    anno();
    // Gives 1 June a second entry, number 7 beside number 4, so that a number limit can split the
    // day.
    reg(6, {2026, 6, 1}, {{"06001000001", "D", "1"}, {"10001000001", "A", "1"}}, 7);
    struct Caso {
        QDate inizio;
        int nInizio;
        QDate fine;
        int nFine;
        const char *banca; // 06001000001
    };
    // An empty date leaves that end open and a 0 sets no number limit. In the fourth case, start
    // number 5 drops entry 3 of 1 May, yet entry 4 of 1 June stays: the start number binds on the
    // start day alone. End number 4 then drops number 7 of 1 June, leaving 100.005.
    const Caso casi[] = {
        {{}, 0, {}, 0, "401.005"},
        {{2026, 6, 1}, 0, {}, 0, "101.005"},
        {{2026, 6, 1}, 5, {}, 0, "1"},          // the start number leaves out the day's earlier registrations only
        {{2026, 5, 1}, 5, {2026, 6, 1}, 4, "100.005"},
        {{}, 0, {2026, 5, 31}, 0, "300"},
    };
    for (const Caso &c : casi) {
        fiscal::TBilancio b(nullptr, *p);
        b.Sottoconti = true;
        b.DataInizio = c.inizio;
        b.NRegInizio = c.nInizio;
        b.DataFine = c.fine;
        b.NRegFine = c.nFine;
        ASSERT_TRUE(b.Calcola(false));
        // Stays empty if the account is not in the tree, which matches no expected amount, so a
        // missing account fails the case.
        QString banca;
        for (const auto &m : b.Dati.PA.Mastri)
            for (const auto &k : m.Conti)
                for (const auto &s : k.Sottoconti)
                    if (s.Codice == "06001000001")
                        banca = s.Valore.toCanonical();
        EXPECT_EQ(banca, c.banca) << c.inizio.toString().toStdString() << " " << c.nInizio;
    }
}

TEST_F(Bilancio, UnknownVatCodeStops)
{
    anno();
    // A row on a VAT code the archive lacks, as another program may leave it.
    sql("UPDATE PNOTAMOV SET CODICEIVA = 4242 WHERE CODICEREGISTRAZIONE = 903 AND NRIGA = 2");
    // 903 is the entry of 1 May. Only one warning is scripted for the two checks that follow.
    script.expectMessage(ui::Kind::Warning, "Attenzione: trovato codice IVA 4242 non codificato sulla registrazione con ID 903");
    fiscal::TBilancio b(nullptr, *p);
    EXPECT_FALSE(b.CheckCodiciIva(ui::interlocutore()));
    // Starting from 1 June leaves the entry of 1 May out, so the same bad row no longer stops the
    // check: it looks at the chosen range only.
    b.DataInizio = QDate(2026, 6, 1);
    EXPECT_TRUE(b.CheckCodiciIva(ui::interlocutore()));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Bilancio, FileForTwoOptionSets)
{
    anno();
    // The semicolon is the file's separator and the line break would split the row; the export is
    // expected to turn them into a comma and a space.
    sql("UPDATE PCONTI SET DESCRIZIONE = 'Banca; conto\nprincipale' WHERE CODICE = '06001000001'");
    sql("UPDATE PCONTI SET DESCRIZIONE = 'Cassa perché contanti' WHERE CODICE = '06002000001'");
    // 5 on both sides gives an account with movements and a zero balance. It appears in the first
    // file as 5;5 and EscludiZero removes it from the second.
    reg(9, {2026, 7, 1}, {{"06001000002", "D", "5"}, {"06001000002", "A", "5"}});
    QTemporaryDir dir;
    fiscal::TBilancio b(nullptr, *p);
    b.Sottoconti = true;
    b.Clienti = true;
    b.Fornitori = true;
    b.NomeFile = dir.filePath("bilancio.csv");
    ASSERT_TRUE(b.Calcola(true));
    ASSERT_TRUE(b.EsportaCSV());
    // Running totals keep their third decimal (400,005), with a decimal comma. Revenue and cost
    // accounts are absent because Economico is not set.
    EXPECT_EQ(leggi(b.NomeFile),
              QByteArray("Sottoconto;Descrizione;Progressivo Dare;Progressivo Avere;\r\n"
                         "05001000001;Rossi Arredamenti S.r.l.;1000;300;\r\n"
                         "06001000001;Banca, conto principale;400,005;0;\r\n"
                         "06001000002;Banca Lombarda c/c;5;5;\r\n"
                         "06002000001;Cassa perch\xe9 contanti;100,015;0;\r\n"
                         "10001000001;Capitale sociale;0;100,005;\r\n"
                         "12001000001;Legnami del Nord S.p.A.;0;600;\r\n"
                         "12001000002;Studio Bianchi Commercialisti;0;100,015;\r\n"));
    b.NascondiProgressivi = true;
    b.NascondiSaldi = false;
    b.EscludiZero = true;
    // Exported again without a new Calcola: these options take effect at export time, on the
    // balances already held. The columns now carry rounded balances, so 400,005 becomes 400.
    ASSERT_TRUE(b.EsportaCSV());
    EXPECT_EQ(leggi(b.NomeFile),
              QByteArray("Sottoconto;Descrizione;Saldo Dare;Saldo Avere;\r\n"
                         "05001000001;Rossi Arredamenti S.r.l.;700;0;\r\n"
                         "06001000001;Banca, conto principale;400;0;\r\n"
                         "06002000001;Cassa perch\xe9 contanti;100,02;0;\r\n"
                         "10001000001;Capitale sociale;0;100;\r\n"
                         "12001000001;Legnami del Nord S.p.A.;0;600;\r\n"
                         "12001000002;Studio Bianchi Commercialisti;0;100,02;\r\n"));
}

// A description that opens with a quote stays in its cell of the
// spreadsheet, and the amounts after it in their rows.
TEST_F(Bilancio, SpreadsheetKeepsEveryDescriptionInItsRow)
{
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is needed to read the spreadsheet back";
    anno();
    sql("UPDATE PCONTI SET DESCRIZIONE = '\"Omaggio\" clienti' WHERE CODICE = '06001000001'");
    // This quote is never closed. A reader that honours quoting would run on through the amounts
    // and into the next row, which is why the row of 10001000001 is checked too.
    sql("UPDATE PCONTI SET DESCRIZIONE = '\"Acconto 12 pollici' WHERE CODICE = '06002000001'");
    QTemporaryDir dir;
    fiscal::TBilancio b(nullptr, *p);
    b.Sottoconti = true;
    b.Clienti = true;
    b.Fornitori = true;
    b.Formato = 1;
    b.NomeFile = dir.filePath("bilancio.xlsx");
    ASSERT_TRUE(b.Calcola(true));
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    const bool scritto = b.EsportaCSV();
    // Put back before the assertion on the result, since a failed ASSERT leaves the test at once
    // and the override would stay in force for the tests after it.
    platform::setLibraryFolderOverride(QString());
    ASSERT_TRUE(scritto);
    const auto celle = qt::readSheet(b.NomeFile);
    // Finds an account's row by its code in column A, within the first 19 rows. When it is not
    // there, "?" makes a cell name that does not exist, so the comparisons fail.
    const auto riga = [&](const char *codice) {
        for (int i = 1; i < 20; ++i)
            if (celle.value("A" + QString::number(i)).value == codice)
                return QString::number(i);
        return QString("?");
    };
    EXPECT_EQ(celle["B" + riga("06001000001")].value, "\"Omaggio\" clienti");
    EXPECT_EQ(celle["B" + riga("06002000001")].value, "\"Acconto 12 pollici");
    EXPECT_DOUBLE_EQ(celle["C" + riga("06002000001")].value.toDouble(), 100.015);
    EXPECT_EQ(celle["B" + riga("10001000001")].value, "Capitale sociale");
    ASSERT_TRUE(celle["D" + riga("10001000001")].number);
    EXPECT_DOUBLE_EQ(celle["D" + riga("10001000001")].value.toDouble(), 100.005);
}

TEST_F(Bilancio, OpeningBalancesAfterAClosing)
{
    anno();
    fiscal::chiusura::ChiusuraConti c(*p);
    fiscal::chiusura::Richiesta rq;
    // Controlla fills rq, which Esegui then runs, so the order cannot change.
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    QTemporaryDir dir;
    fiscal::TBilancio b(nullptr, *p);
    b.Sottoconti = true;
    b.Clienti = true;
    b.Fornitori = true;
    b.NascondiSaldiApertura = false;
    b.NascondiProgressivi = true;
    // The start date is the reopening date of the closing above; the lookup depends on this match.
    b.DataInizio = QDate(2027, 1, 1);
    b.NomeFile = dir.filePath("apertura.csv");
    ASSERT_TRUE(b.Calcola(true));
    ASSERT_TRUE(b.EsportaCSV());
    const QByteArray f = leggi(b.NomeFile);
    EXPECT_TRUE(f.contains("05001000001;Rossi Arredamenti S.r.l.;700;0;\r\n")) << f.constData();
    // The opening column shows 100.005 as 100,01, whereas the balance columns show it as 100.
    EXPECT_TRUE(f.contains("10001000001;Capitale sociale;0;100,01;\r\n")) << f.constData();
    // Any other start date: no opening lookup.
    b.DataInizio = QDate(2027, 1, 2);
    // Without an entry from 2 January on, Calcola would return false and there would be no file to
    // check. The account is listed because it moved, with 0 in both opening columns.
    reg(20, {2027, 1, 2}, {{"05001000001", "D", "1"}, {"30001000001", "A", "1"}});
    ASSERT_TRUE(b.Calcola(true));
    ASSERT_TRUE(b.EsportaCSV());
    EXPECT_EQ(leggi(b.NomeFile), QByteArray("Sottoconto;Descrizione;Saldo apertura Dare;Saldo apertura Avere;\r\n"
                                            "05001000001;Rossi Arredamenti S.r.l.;0;0;\r\n"));
}

TEST_F(Bilancio, PrintDataAsTheEngineGetsThem)
{
    anno();
    qt::FakeEngine fake;
    fiscal::TBilancio b(nullptr, *p);
    // The fake engine records the calls as text instead of printing; it is declared before b and
    // the job, so it outlives both.
    b.Motore = &fake;
    b.Economico = true;
    b.EscludiZero = true;
    b.DataInizio = QDate(2026, 1, 1);
    b.DataFine = QDate(2026, 12, 31);
    ASSERT_TRUE(b.Calcola(false));
    auto job = b.PreparaStampa();
    job->MostraProgressBar = false;
    ASSERT_TRUE(job->Esegui(2, QString(), false));
    QStringList righe;
    QStringList campi;
    // Rebuilds the printed rows from the recorded calls: field values pile up in campi until
    // PrintFields closes the row. Dropping only the last word of a field call keeps values that
    // contain spaces, such as TOTALE ATTIVITA':.
    for (const QString &c : fake.calls) {
        if (c.contains("DataInizio=") || c.contains("DataFine=") || c.startsWith("Var TipoStampa"))
            righe << c.section(' ', 1, 1);
        if (c.startsWith("Field ") && !c.startsWith("Field Somme.") &&
            (c.contains("TipoRiga=") || c.contains("Descrizione") || c.contains("Valore=")))
            campi << c.mid(6).section(' ', 0, -2);
        if (c == "PrintFields") {
            righe << campi.join('|');
            campi.clear();
        }
    }
    const QString tutto = righe.join('\n');
    EXPECT_TRUE(tutto.contains("DataInizio=01/01/2026") && tutto.contains("DataFine=31/12/2026")) << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("TipoStampa=SP")) << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("TipoRiga=3|Descrizione1=05|Descrizione2=CREDITI|Valore=700")) << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("TipoRiga=6|Descrizione1=TOTALE ATTIVITA':|Descrizione2=|Valore=1200,02"))
        << tutto.toStdString();
    // The profit of 400 agrees with both halves of the print: 1200.02 - 800.02 and 1000 - 600.
    EXPECT_TRUE(tutto.contains("TipoRiga=7|Descrizione1=UTILE ESERCIZIO:|Descrizione2=|Valore=400"))
        << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("TipoStampa=CE")) << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("TipoRiga=6|Descrizione1=TOTALE COSTI:|Descrizione2=|Valore=600")) << tutto.toStdString();
}
