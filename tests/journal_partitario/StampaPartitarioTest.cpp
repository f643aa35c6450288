// The single ledger-card print: its data through the recording engine, the
// balance rule, one PDF read back as text, the window's options and the
// spreadsheet export.

#include "framework/print/StampaQXVStampa2.h"
#include "tests/support/Processi.h"
#include "journal/windows/StPartForm.h"
#include "journal/partitario/TStampaPartitario.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/LeggiXlsx.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using platform::Importo;

// Takes amounts as the program stores them, such as "1158.55", and not as it prints them,
// "1.158,55". The result is not checked, so the text must be valid.
Importo imp(const char *s) { return *Importo::fromCanonical(s); }

const QString kCliente = "05001000001"; // C001, Rossi Arredamenti S.r.l.

// Holds no engine of its own: the tests that look at the recorded calls make one each, while those
// that read a PDF back use the real one. The folder `bin` takes the templates and every file
// written.
class StampaPartitarioTest : public jp::Archivio {
protected:
    // With a range of October the customer's card opens at 1500 in Dare, then takes 658.80 in Dare
    // and 1000.25 in Avere. The totals are 2158.80 and 1000.25 and the balance 1158.55, the
    // figures checked throughout the file.
    void SetUp() override
    {
        jp::Archivio::SetUp();
        fmt::setEntryFormats(false);
        // One entry before the range, two in it.
        jp::Testata t1{1, QDate(2026, 9, 20), 1, {}, "Fattura settembre", "3", QDate(2026, 9, 20), 3};
        registrazione(t1, {{kCliente, "D", 1500}, {"30001000001", "A", 1500}});
        jp::Testata t2{2, QDate(2026, 10, 4), 1, {}, "Fattura ottobre", "5", QDate(2026, 10, 4), 5};
        registrazione(t2, {{kCliente, "D", 658.8}, {"30001000001", "A", 658.8}});
        // The collection has no document number, no document date and protocol 0, which lets the
        // tests see how empty values are printed and exported.
        jp::Testata t3{3, QDate(2026, 10, 10), 2, {}, "Incasso", "", QDate(), 0};
        registrazione(t3, {{kCliente, "A", 1000.25}, {"06001000001", "D", 1000.25}});
    }
    // DecodificaConto() may rewrite the code it is given, so it works on a copy. The description
    // is read from the archive, so the expected titles follow the demo data.
    QString descrizione(const QString &conto)
    {
        QString c = conto, d;
        dm->DecodificaConto(c, d);
        return d;
    }
    QTemporaryDir bin;
};

TEST_F(StampaPartitarioTest, PrintDataOfACustomerCard)
{
    // The September entry lies before the range and comes in as the opening row, which with the
    // two of October makes three.
    const ledger::TPartitario p = partitario(kCliente, QDate(2026, 10, 1), QDate(2026, 10, 31), true);
    ASSERT_EQ(p.Righe.size(), 3u);
    qt::FakeEngine fake;
    journal::partitario::TStampaPartitario st(dm.get());
    st.Motore = &fake;
    st.DirectoryBin = bin.path();
    // These are positions counted from 0, as in the window's buttons. The template receives them
    // counted from 1, hence the "3" and "2" expected below.
    st.TipoReport = 2;
    st.TipoNumero = 1;
    st.DataInizio = QDate(2026, 10, 1);
    st.DataFine = QDate(2026, 10, 31);
    stampa::TStQXVStampa2 &job = st.PreparaStampa(p);

    // The shipped template is written where the user's copy lives.
    EXPECT_EQ(job.Report, bin.path() + "/Report/StPartitario.LST");
    // The template is already on disk after the preparation, before anything is printed.
    EXPECT_TRUE(QFile::exists(job.Report));

    // Goes through the constants by name and gives "<manca>" when there is none, so that a missing
    // constant cannot pass for an empty one.
    auto costante = [&](const QString &nome) {
        for (int i = 0; i < job.Costanti.Conta(); ++i)
            if (job.Costanti.Dato(i)->Definizione().Nome == nome)
                return job.Costanti.Dato(i)->GetAsString();
        return QStringLiteral("<manca>");
    };
    EXPECT_EQ(costante("TipoReport"), "3");
    EXPECT_EQ(costante("TipoNumero"), "2");
    // SaldoProgressivo was not set above, so this is its default.
    EXPECT_EQ(costante("SaldoProgressivo"), "0");
    // Customers' report: no dates in the title.
    EXPECT_EQ(costante("Titolo"), "PARTITARIO DEL CONTO: " + kCliente + " " + descrizione(kCliente));

    stampa::TStQXVTabella &t = job.Testate;
    ASSERT_EQ(t.ContaRecord(), 1);
    t.First();
    EXPECT_EQ(t.Valore("Conto").toString(), kCliente);
    EXPECT_EQ(t.Valore("TipoCliFor").toString(), "Cliente");
    EXPECT_EQ(t.Valore("CodicePersona").toString(), "C001");
    EXPECT_EQ(t.Valore("RagSoc").toString(), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(t.Valore("Indirizzo").toString(), "Via Torino, 45");
    EXPECT_EQ(t.Valore("Citta").toString(), "Milano");
    EXPECT_EQ(t.Valore("Pi").toString(), "01234560157");
    // "AG01" is no number: the field stays empty.
    EXPECT_TRUE(t.Valore("CodiceAgente").isNull());
    // Totals 2158,80 / 1000,25: the balance goes into Avere (setting not "1").
    EXPECT_EQ(t.Valore("SaldoDare").value<Importo>(), Importo());
    // 2158.80 - 1000.25 = 1158.55, written into Avere, the smaller column, where it brings both
    // sides to the same total.
    EXPECT_EQ(t.Valore("SaldoAvere").value<Importo>(), imp("1158.55"));
    EXPECT_EQ(t.Valore("TotaleDare").value<Importo>(), imp("2158.8"));

    stampa::TStQXVTabella &r = job.Righe;
    ASSERT_EQ(r.ContaRecord(), 3);
    r.First();
    // The opening row: no date at all.
    EXPECT_TRUE(r.Valore("DataRegistrazione").isNull());
    EXPECT_EQ(r.Valore("Dare").value<Importo>(), imp("1500"));
    r.Next();
    EXPECT_EQ(r.Valore("DataRegistrazione").toString(), "04/10/2026");
    EXPECT_EQ(r.Valore("CodiceInternoReg").toInt(), 2);
    EXPECT_EQ(r.Valore("NProtocollo").toInt(), 5);
    EXPECT_EQ(r.Valore("DataDocumento").toString(), "04/10/2026");
    // 1500 + 658.80. The running balance is in the data even with SaldoProgressivo off; the option
    // only tells the template about it.
    EXPECT_EQ(r.Valore("SaldoProg").value<Importo>(), imp("2158.8"));
    r.Next();
    EXPECT_EQ(r.Valore("Avere").value<Importo>(), imp("1000.25"));
    // 2158.80 - 1000.25: an amount in Avere lowers the running balance, which after the last row
    // equals the balance of the card.
    EXPECT_EQ(r.Valore("SaldoProg").value<Importo>(), imp("1158.55"));
    EXPECT_TRUE(r.Valore("DataDocumento").isNull());

    // Through the engine: header variables once, one record per row.
    ASSERT_TRUE(job.EsportaPDF(bin.path() + "/p.pdf", false));
    EXPECT_TRUE(fake.calls.contains("Var RagSoc=Rossi Arredamenti S.r.l. 10000000"));
    // The engine receives amounts with a decimal comma, unlike the canonical text used in the
    // checks on the tables.
    EXPECT_TRUE(fake.calls.contains("Var SaldoAvere=1158,55 8000000"));
    // The search by "PrintFields" also counts the calls to PrintFieldsEnd, which begin alike, so
    // these are taken away. What is left is one call for each of the three rows.
    EXPECT_EQ(fake.only({"PrintFields"}).size() - fake.only({"PrintFieldsEnd"}).size(), 3);
    EXPECT_TRUE(fake.calls.contains("Field DataRegistrazione= 10000000"));
    EXPECT_TRUE(fake.calls.contains("Field Avere=1000,25 8000000"));
}

TEST_F(StampaPartitarioTest, TitleCarriesTheRangeOnTheFirstTwoReports)
{
    // The whole card will do, since the dates in the title come from the fields of the print
    // object and not from the rows.
    const ledger::TPartitario p = partitario(kCliente);
    journal::partitario::TStampaPartitario st(dm.get());
    st.DirectoryBin = bin.path();
    const QString base = "PARTITARIO DEL CONTO: " + kCliente + " " + descrizione(kCliente);
    // A missing end date leaves out only the "al" part. The last case has both dates and still
    // expects nothing, because report 2 does not show them.
    struct Caso {
        int tipo;
        QDate inizio, fine;
        QString coda;
    } casi[] = {
        {0, {}, {}, ""},
        {1, QDate(2026, 10, 1), {}, " dal 01/10/2026"},
        {0, QDate(2026, 10, 1), QDate(2026, 12, 31), " dal 01/10/2026 al 31/12/2026"},
        {2, QDate(2026, 10, 1), QDate(2026, 12, 31), ""},
    };
    // The job is taken again from PreparaStampa() at each turn, as it is prepared anew from the
    // values just set.
    for (const Caso &c : casi) {
        st.TipoReport = c.tipo;
        st.DataInizio = c.inizio;
        st.DataFine = c.fine;
        stampa::TStQXVStampa2 &job = st.PreparaStampa(p);
        QString titolo;
        for (int i = 0; i < job.Costanti.Conta(); ++i)
            if (job.Costanti.Dato(i)->Definizione().Nome == "Titolo")
                titolo = job.Costanti.Dato(i)->GetAsString();
        EXPECT_EQ(titolo, base + c.coda) << c.tipo;
    }
}

// A plain TEST: the rule works on amounts alone and needs no archive.
TEST(SaldoColonne, SmallerOrLargerColumn)
{
    // By default the balance goes where it evens out the columns: 100 and 150 give 50 in Dare, 100
    // + 50 = 150. With `maggiore` it stands beside the larger total. Equal columns give zero in
    // both. Halves go to the even cent, so 0.005 becomes 0 and 0.015 becomes 0.02.
    struct Caso {
        const char *dare, *avere;
        bool maggiore;
        const char *saldoDare, *saldoAvere;
    } casi[] = {
        {"100", "150", false, "50", "0"},
        {"100", "150", true, "0", "50"},
        {"150", "100", false, "0", "50"},
        {"150", "100", true, "50", "0"},
        {"100", "100", false, "0", "0"},
        {"0", "0", true, "0", "0"},
        {"0.005", "0", false, "0", "0"},     // half a cent: to the even cent
        {"0.015", "0", false, "0", "0.02"},
    };
    for (const Caso &c : casi) {
        Importo d, a;
        // The last two arguments are outputs; both are checked, because the column left without
        // the balance must be zero.
        journal::partitario::SaldoColonne(imp(c.dare), imp(c.avere), c.maggiore, d, a);
        EXPECT_EQ(d, imp(c.saldoDare)) << c.dare << " " << c.avere << " " << c.maggiore;
        EXPECT_EQ(a, imp(c.saldoAvere)) << c.dare << " " << c.avere << " " << c.maggiore;
    }
}

// Gives an empty text when pdftotext does not end as it should, so that the searches for expected
// words fail in the caller.
QString testoPdf(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!qt::attendiFine(p))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(StampaPartitarioTest, ThePdfReadsAsALedgerCard)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back";
    // Replaces the heading for this kind of print if the archive has one and adds it otherwise, so
    // the test does not depend on the demo data. It must be there before the export, which reads
    // it.
    sql("UPDATE OR INSERT INTO INTSTMP (TIPOSTAMPA, INTESTAZIONE1, INTESTAZIONE2) VALUES (?, ?, ?) MATCHING (TIPOSTAMPA)",
        {"PARTITARI", "Ditta Dimostrativa S.p.A.", "Via Roma 1 - Milano"});
    ledger::TPartitario p = partitario(kCliente, QDate(2026, 10, 1), QDate(2026, 10, 31), true);
    // A description as long as the column holds is printed whole (wrapped).
    ASSERT_GT(p.Righe.size(), 1u);
    // Row 0 is the opening one, so this is the October invoice. Only the card in memory is
    // changed; the archive keeps its own text.
    p.Righe[1].DescrizioneSupplementare = "Saldo fatt. FT2026 RIBAFINALE";
    journal::partitario::TStampaPartitario st(dm.get());
    st.DirectoryBin = bin.path();
    st.DataInizio = QDate(2026, 10, 1);
    st.DataFine = QDate(2026, 10, 31);
    st.SaldoProgressivo = true;
    st.TipoNumero = 1;
    const QString pdf = bin.path() + "/partitario.pdf";
    // No engine was set in its place, so the real one runs and writes the file.
    ASSERT_TRUE(st.EsportaPDF(p, pdf));
    EXPECT_EQ(st.Job(), nullptr);   // freed once written
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Ditta Dimostrativa S.p.A.")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("PARTITARIO DEL CONTO: " + kCliente)) << testo.toStdString();
    // TipoReport was left at its default, one of the layouts that carry the range in the title.
    EXPECT_TRUE(testo.contains("dal 01/10/2026 al 31/10/2026"));
    EXPECT_TRUE(testo.contains("Pag. 1 di 1"));
    EXPECT_TRUE(testo.contains("Totali iniziali"));
    EXPECT_TRUE(testo.contains("04/10/2026"));
    EXPECT_TRUE(testo.contains("1.000,25"));
    EXPECT_TRUE(testo.contains("2.158,80 D"));   // running balance with its side
    EXPECT_TRUE(testo.contains("1.158,55"));
    // The opening row has no date. Printed as day zero of the usual date count, 30/12/1899, it
    // would show this year.
    EXPECT_FALSE(testo.contains("1899"));
    // The words are looked for one at a time, because the wrapped description is spread over
    // several lines of the text.
    for (const char *parola : {"Saldo", "fatt.", "FT2026", "RIBAFINALE"})
        EXPECT_TRUE(testo.contains(parola)) << parola << "\n" << testo.toStdString();
}

TEST_F(StampaPartitarioTest, WindowOptionsAndTheCustomersReportOnAnotherAccount)
{
    // A revenue account belongs to no customer nor supplier.
    const ledger::TPartitario p = partitario("30001000001");
    // Declared outside the block below so that it outlives the window that holds a pointer to it.
    qt::FakeEngine fake;
    {
        // The block ends the first window's life before the stored settings are read and the
        // second window is built, so nothing can be passed on except through the session.
        journal::TStPartForm f(nullptr, p, dm.get());
        f.Stampa().Motore = &fake;
        f.Stampa().DirectoryBin = bin.path();
        EXPECT_EQ(f.windowTitle(), "Stampa partitario - Utente: " + sessione->GetNomeUser() + " - Ditta: " +
                                       sessione->DittaCorrente);
        f.GruppoTipoReport->button(2)->click();
        EXPECT_FALSE(f.RadioGroupTipoNumero->isEnabled());
        // No: nothing printed, the choice stays.
        script.expectMessage("non appartiene ad un cliente o ad un fornitore", ui::No);
        f.VisualizzaClick();
        // The question comes before any call to the engine, so a No leaves no trace of a print at
        // all.
        EXPECT_TRUE(fake.calls.isEmpty());
        EXPECT_EQ(f.GruppoTipoReport->checkedId(), 2);
        // Yes: printed as report 1, which stays selected.
        script.expectMessage("Effettuare la stampa con Tipo Report 1", ui::Yes);
        f.VisualizzaClick();
        // Report 1 on paper is button 0 in the window, as the next check shows.
        EXPECT_TRUE(fake.calls.contains("Var Costanti.TipoReport=1 10000000"));
        EXPECT_EQ(f.GruppoTipoReport->checkedId(), 0);
        // Going back to the first report frees the choice of number that the customers' report had
        // disabled.
        EXPECT_TRUE(f.RadioGroupTipoNumero->isEnabled());
        // Both options are changed after the last print, so it is the closing that has to store
        // them.
        f.GruppoTipoNumero->button(1)->click();
        f.CheckSaldoProgressivo->setChecked(true);
        f.ChiudiClick();
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    // Kept for the user and shown again.
    EXPECT_EQ(sessione->ValoreTabX("StPart_TipoReport", true), "0");
    // The button's position is stored, counted from 0, not the number shown in the report.
    EXPECT_EQ(sessione->ValoreTabX("StPart_TipoNumero", true), "1");
    EXPECT_EQ(sessione->ValoreTabX("StPart_SaldoProgressivo", true), "1");
    // Built on the same session, it must find the options the first window left.
    journal::TStPartForm g(nullptr, p, dm.get());
    EXPECT_EQ(g.GruppoTipoNumero->checkedId(), 1);
    EXPECT_TRUE(g.CheckSaldoProgressivo->isChecked());
}

// Each print button runs its own action of the print job.
TEST_F(StampaPartitarioTest, EachPrintButtonRunsItsAction)
{
    const ledger::TPartitario p = partitario(kCliente);
    // The button is held as a pointer to member because each case builds its own window: the table
    // says which button, and the window comes later.
    struct Caso {
        QPushButton *journal::TStPartForm::*pulsante;
        QStringList azioni; // what the engine is asked, in order
    } casi[] = {{&journal::TStPartForm::ButtonVisualizza, {"PrintStart", "PreviewDisplay"}},
                {&journal::TStPartForm::ButtonStampa, {"PrintStart"}},
                {&journal::TStPartForm::ButtonEditaReport, {"DefineLayout"}}};
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.azioni.join(' ').toStdString());
        // A new engine for each case, so that the calls of one button are not attributed to the
        // next.
        qt::FakeEngine fake;
        journal::TStPartForm f(nullptr, p, dm.get());
        f.Stampa().Motore = &fake;
        f.Stampa().DirectoryBin = bin.path();
        (f.*c.pulsante)->click();
        // Keeps the first call of each action in the order they came. Repeated calls count once,
        // but an action that does not belong to the button would show up and fail the comparison.
        QStringList azioni;
        for (const QString &chiamata : fake.calls)
            for (const char *nome : {"PreviewDisplay", "PrintStart", "DefineLayout"})
                if (chiamata.startsWith(QLatin1String(nome)) && !azioni.contains(QLatin1String(nome)))
                    azioni << QLatin1String(nome);
        EXPECT_EQ(azioni, c.azioni) << fake.calls.join("\n").toStdString();
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(StampaPartitarioTest, SpreadsheetExportCells)
{
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is needed to read the spreadsheet back";
    // The override holds beyond this test's objects, so it is taken back right after the export
    // and does not carry over into later tests.
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    // No program is configured, only a path. The export therefore has nothing to open and says
    // where it wrote the file, the message expected below.
    sql("INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, PERCORSOCONTENUTO) "
        "VALUES (?, ?, ?, ?, ?)",
        {1, "EXCEL", "STPARTITARIO", QVariant(), bin.path() + "/partitario.xls"});
    ledger::TPartitario p = partitario(kCliente, QDate(2026, 10, 1), QDate(2026, 10, 31), true);
    // A description that opens with a quote never closed keeps its cell,
    // and the rows after it keep theirs.
    ASSERT_GE(p.Righe.size(), 3u);
    // In CSV text an opening quote left as it is would draw the following separators and rows into
    // a single cell.
    p.Righe[1].DescrizioneSupplementare = "\"Acconto 12 pollici";
    journal::TStPartForm f(nullptr, p, dm.get());
    // The configured name ends in .xls, but the file is written, and named in the message, with
    // .xlsx.
    const QString xlsx = bin.path() + "/partitario.xlsx";
    script.expectMessage(ui::Kind::Information, "File \"" + xlsx + "\" esportato");
    f.ExportExcelClick();
    platform::setLibraryFolderOverride(QString());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(bin.path() + "/partitario.csv")); // stays beside it
    const auto cells = qt::readSheet(xlsx);
    // The first sheet row has the column names, so row i of the card is sheet row i + 2: the
    // opening row is 2, the invoice 3 and the collection 4.
    EXPECT_EQ(cells["A1"].value, "CodiceInternoReg");
    EXPECT_EQ(cells["M1"].value, "NumeroDocumento");
    // Opening row: no date, amounts as numbers.
    EXPECT_EQ(cells.value("B2").value, "");
    // Checked before the value, because text such as "1500" would convert to the same number and
    // hide a cell written as text.
    ASSERT_TRUE(cells["F2"].number);
    EXPECT_DOUBLE_EQ(cells["F2"].value.toDouble(), 1500.0);
    // The collection: Avere and balance are numbers, the date is text.
    EXPECT_EQ(cells["B4"].value, "10/10/2026");
    ASSERT_TRUE(cells["G4"].number);
    EXPECT_DOUBLE_EQ(cells["G4"].value.toDouble(), 1000.25);
    ASSERT_TRUE(cells["H4"].number);
    EXPECT_DOUBLE_EQ(cells["H4"].value.toDouble(), 1158.55);
    ASSERT_TRUE(cells["K3"].number);
    EXPECT_EQ(cells["K3"].value, "5");
    // The quote comes back as typed, with no closing one added, while K3 just above shows that the
    // cells after it kept their places.
    EXPECT_EQ(cells["E3"].value, "\"Acconto 12 pollici");
}

} // namespace

namespace {

TEST_F(StampaPartitarioTest, TheProgramAfterTheExportOpensTheSpreadsheetWritten)
{
    // The configured name ends in ".xls", the spreadsheet written in
    // ".xlsx": the program must be handed the file just written, not a
    // file of that name left by an earlier export (or none at all).
    if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("sh").isEmpty())
        GTEST_SKIP() << "unzip and sh are needed";
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    // A small script stands for the configured program and writes the argument it is started with
    // into `aperto`, the only way to see from here which file it was handed.
    const QString programma = bin.path() + "/apri.sh";
    const QString aperto = bin.path() + "/aperto.txt";
    {
        // The block closes the script, and so writes it out in full, before it is started.
        QFile s(programma);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        // The argument goes into a temporary file that is then renamed. `aperto` thus appears only
        // when complete, and the loop below cannot read it half written.
        s.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + aperto + ".tmp' && mv '" + aperto + ".tmp' '" + aperto +
                 "'\n")
                    .toUtf8());
    }
    // Adds the right to execute to those the new file already has; without it the script could not
    // be started.
    QFile::setPermissions(programma, QFile::permissions(programma) | QFileDevice::ExeOwner);
    // With this file in place, handing over the configured name would not fail for want of a file,
    // so only the argument received tells the two apart.
    const QString vecchio = bin.path() + "/partitario.xls";
    {
        QFile f(vecchio); // an earlier export's spreadsheet
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vecchio");
    }
    sql("INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, PERCORSOCONTENUTO) "
        "VALUES (?, ?, ?, ?, ?)",
        {1, "EXCEL", "STPARTITARIO", programma, vecchio});
    const ledger::TPartitario p = partitario(kCliente, QDate(2026, 10, 1), QDate(2026, 10, 31), true);
    journal::TStPartForm f(nullptr, p, dm.get());
    f.ExportExcelClick();
    platform::setLibraryFolderOverride(QString());
    // No message was announced, so the window must say nothing when there is a program to open the
    // file.
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    QElapsedTimer t;
    t.start();
    // The program runs on its own and the export does not wait for it, hence the polling. If it
    // never writes, the loop ends after 10 seconds and the open below fails with its message.
    while (!QFile::exists(aperto) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile letto(aperto);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly)) << "the program was not started";
    // Compared whole: the script prints the argument without a newline, so nothing has to be
    // trimmed.
    EXPECT_EQ(QString::fromUtf8(letto.readAll()), bin.path() + "/partitario.xlsx");
}

} // namespace

namespace {

TEST_F(StampaPartitarioTest, TheExportFindsTheConfiguredFolderAsTheProgramsDo)
{
    // A configured path written the Windows way or with its folder in
    // another case is accepted by the configuration's check: the export
    // writes into that folder, not beside it nor nowhere.
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is needed to read the spreadsheet back";
    // The folder as it really is on disk. The two configured paths below differ from it, one in
    // the separator and one in the case of its letters.
    ASSERT_TRUE(QDir(bin.path()).mkpath("Export"));
    const struct {
        const char *configurato;
    } casi[] = {{"/Export\\Partitario.xls"}, {"/EXPORT/Partitario.xls"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.configurato);
        // Takes away the path of the previous case, so that the export finds only the one under
        // test.
        sql("DELETE FROM PERCORSIPROGRAMMI");
        sql("INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, PERCORSOCONTENUTO) "
            "VALUES (?, ?, ?, ?, ?)",
            {1, "EXCEL", "STPARTITARIO", QVariant(), bin.path() + QString::fromLatin1(c.configurato)});
        // Both cases end in the same file; without this the second could pass on the spreadsheet
        // left by the first.
        QFile::remove(bin.path() + "/Export/Partitario.xlsx");
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        const ledger::TPartitario p = partitario(kCliente, QDate(2026, 10, 1), QDate(2026, 10, 31), true);
        journal::TStPartForm f(nullptr, p, dm.get());
        // The folder keeps the spelling it has on disk, not the one configured, both in the file's
        // place and in the message.
        const QString xlsx = bin.path() + "/Export/Partitario.xlsx";
        script.expectMessage(ui::Kind::Information, "File \"" + xlsx + "\" esportato");
        f.ExportExcelClick();
        platform::setLibraryFolderOverride(QString());
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        EXPECT_TRUE(QFile::exists(bin.path() + "/Export/Partitario.csv"));
        EXPECT_EQ(qt::readSheet(xlsx)["A1"].value, "CodiceInternoReg");
    }
    // A backslash taken as part of a name would leave a file such as "Export\Partitario.xlsx" in
    // the outer folder, which this pattern would find.
    EXPECT_EQ(QDir(bin.path()).entryList({"*Partitario*"}), QStringList()); // nothing beside the folder
}

} // namespace
