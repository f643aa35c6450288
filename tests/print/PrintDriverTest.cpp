/*
 * Runs print jobs against the recording engine and checks the sequence of engine calls, the
 * handling of return codes and the errors that reach the user. A shared fixture prepares a small
 * project with one header field and one row field; a test adds headers and rows, scripts codes,
 * starts a preview, print or export, and then reads the log. Other tests call the value
 * conversions directly, without a run, or drive the dialog through scripted answers.
 */
#include "FakeEngine.h"

#include "framework/print/StampaQXVStampa2.h"
#include "platform/core/Paths.h"
#include "platform/report/QtEngine.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

using namespace stampa;

namespace {

// The job keeps a pointer to the engine, so the engine is declared first: members are destroyed in
// reverse order and the job goes before it. The project file is really written, because a run
// stops with an error when the report is missing.
struct Job {
    QTemporaryDir dir;
    qt::FakeEngine engine;
    TStQXVStampa2 job{nullptr, &engine};
    Job()
    {
        job.Report = dir.path() + "/Prova.LST";
        QFile f(job.Report);
        f.open(QIODevice::WriteOnly);
        f.write("[Layout]\n");
        job.MostraProgressBar = false;
        job.Costanti.AggiungiStringa("Titolo", 40, "Scheda");
        job.InizializzaStruttura();
        job.Testate.AggiungiCampo("CONTO", tipo::Stringa, false, 11);
        job.Righe.AggiungiCampo("IMPORTO", tipo::BCD, false, 0);
        job.CreaDataSet();
    }
    // The header is posted before its rows, since a row takes the number of the header current at
    // that moment. An empty list leaves a header without rows.
    void header(const QString &conto, std::initializer_list<double> rows)
    {
        job.Testate.Append();
        job.Testate.ImpostaValore("CONTO", conto);
        job.Testate.Post();
        for (double r : rows) {
            job.Righe.Append();
            job.Righe.ImpostaValore("IMPORTO", r);
            job.Righe.Post();
        }
    }
};

} // namespace

// Follows the whole dialogue of a preview. The partial sum is updated before each row is printed:
// 10, then 30,5, then 60,5. The second header has no rows, so it gets its Print but no
// PrintFields, and the table is ended once, after the last header. Numbers reach the engine with a
// decimal comma.
TEST(PrintDriver, ListOfTwoHeadersOneEmpty)
{
    Job j;
    j.header("01001000001", {10, 20.5, 30});
    j.header("01001000002", {});
    ASSERT_TRUE(j.job.Anteprima());
    // The prefix "Print" already covers all the calls that start with it, so the comparison also
    // proves that no option call or options dialog slipped into the run.
    QStringList seq = j.engine.only({"PrintStart", "Print", "Var CONTO", "Field IMPORTO", "Field Somme.Parziali.IMPORTO",
                                     "PrintEnd", "PrintAbort", "PreviewDisplay"});
    // The structure is defined once before the start (first header), then
    // the run.
    QStringList expected{"Var CONTO=01001000001 10000000", "Field IMPORTO=30 8000000",
                         "Field Somme.Parziali.IMPORTO=0 8000000", "PrintStart 2 200",
                         "Var CONTO=01001000001 10000000", "Print",
                         "Field IMPORTO=10 8000000", "Field Somme.Parziali.IMPORTO=10 8000000", "PrintFields",
                         "Field IMPORTO=20,5 8000000", "Field Somme.Parziali.IMPORTO=30,5 8000000", "PrintFields",
                         "Field IMPORTO=30 8000000", "Field Somme.Parziali.IMPORTO=60,5 8000000", "PrintFields",
                         "Var CONTO=01001000002 10000000", "Print", "PrintFieldsEnd", "PrintEnd", "PreviewDisplay "};
    EXPECT_EQ(seq, expected) << seq.join("\n").toStdString();
    EXPECT_TRUE(j.engine.calls.contains("Var Costanti.Titolo=Scheda 10000000"));
    EXPECT_EQ(j.engine.calls.last(), "JobClose");
}

// Covers the three ways the plain sequence is broken: a request to repeat, an abort from the
// engine and a cancel in the progress window.
TEST(PrintDriver, RepeatAndCancelCodes)
{
    {
        Job j;
        j.header("A", {1, 2});
        // Each queue asks for one repeat. Print is simply called again; when PrintFields asks, the
        // job calls Print for a new page and then sends the same row again. Two rows thus take
        // three PrintFields and three Print calls.
        j.engine.results["PrintFields"] = {report::ll::RepeatData, 0, 0};
        j.engine.results["Print"] = {report::ll::RepeatData, 0, 0};
        ASSERT_TRUE(j.job.Stampa());
        EXPECT_EQ(j.engine.only({"Print"}), (QStringList{"PrintStart 2 100", "Print", "Print", "PrintFields", "Print",
                                                         "PrintFields", "PrintFields", "PrintFieldsEnd", "PrintEnd"}));
    }
    {
        Job j;
        j.header("A", {1, 2});
        j.engine.results["PrintFields"] = {report::ll::UserAbort};
        EXPECT_FALSE(j.job.Anteprima());
        // After an abort the job must still be aborted, ended and closed, in this order, and
        // nothing may be displayed.
        QStringList tail = j.engine.calls.mid(j.engine.calls.size() - 4);
        EXPECT_EQ(tail, (QStringList{"PrintFields", "PrintAbort", "PrintEnd", "JobClose"}));
        EXPECT_FALSE(j.engine.calls.join("|").contains("PreviewDisplay"));
    }
    {
        // "Annulla" in the progress window stops at the next row.
        Job j;
        j.job.MostraProgressBar = true;
        j.header("A", {1, 2, 3});
        int fields = 0;
        // The hook runs inside the engine call, so the click arrives while the first row is being
        // printed. That row completes and the second is never sent, which leaves the count at 1.
        // The window must be gone afterwards.
        j.engine.onCall = [&](const QString &n) {
            if (n == "PrintFields" && ++fields == 1)
                j.job.Comunicazione()->ButtonAnnulla->click();
        };
        EXPECT_FALSE(j.job.Stampa());
        EXPECT_EQ(fields, 1);
        EXPECT_EQ(j.job.Comunicazione(), nullptr);
    }
}

TEST(PrintDriver, FailuresReachTheUser)
{
    Job j;
    j.header("A", {1});
    // The failing start takes its text from the engine's lastError(), which the fake answers with
    // a fixed string.
    j.engine.results["PrintStart"] = {report::ll::ErrorGeneric};
    try {
        j.job.Stampa();
        FAIL();
    } catch (const ErroreStampa &e) {
        EXPECT_EQ(e.testo(), "errore simulato");
    }
    // The engine's job is closed even though the run left through an exception, so the same object
    // can run again below.
    EXPECT_EQ(j.engine.calls.last(), "JobClose");
    // A cancelled start says nothing.
    j.engine.results["PrintStart"] = {report::ll::UserAbort};
    EXPECT_FALSE(j.job.Stampa());
    // Export to a folder that does not exist.
    EXPECT_THROW(j.job.EsportaPDF(j.dir.path() + "/manca/x.pdf", false), ErroreStampa);
    // Missing project.
    j.job.Report = j.dir.path() + "/Nessuno.LST";
    try {
        j.job.Anteprima();
        FAIL();
    } catch (const ErroreStampa &e) {
        EXPECT_EQ(e.testo(), QStringLiteral("Report \"%1\" non trovato").arg(j.job.Report));
    }
    // The dialog shows the error under its heading.
    ui::ScriptedInteraction script;
    // The report still points to the missing project, so the click fails as the direct call above
    // did. The expectation must be in place before the click.
    script.expectMessage(ui::Kind::Error, "Impossibile avviare l'anteprima:\nReport \"");
    TStampaQXVDialogForm dlg(nullptr, &j.job);
    dlg.ButtonAnteprima->click();
    EXPECT_UI_CLEAN(script);
}

TEST(PrintDriver, HeaderNumbersAndEditCancel)
{
    Job j;
    j.job.Righe.Append(); // before any header
    // A row added before any header already carries number 1, that of the first header to come. It
    // is cancelled so that it does not stay among the rows.
    EXPECT_EQ(j.job.Righe.Valore("IDTestata").toInt(), 1);
    j.job.Righe.Cancel();
    j.header("A", {});
    j.header("B", {});
    j.header("C", {5});
    EXPECT_EQ(j.job.Testate.Valore("IDTestata").toInt(), 3);
    EXPECT_EQ(j.job.Righe.Valore("IDTestata").toInt(), 3);
    j.job.Report = j.dir.path() + "/Nuovo.LST";
    // The project does not exist yet, so editing asks for a file first; cancelling there must
    // return false without opening the designer.
    j.engine.results["SelectFile"] = {report::ll::UserAbort};
    EXPECT_FALSE(j.job.EditaReport());
    EXPECT_FALSE(j.engine.calls.join("|").contains("DefineLayout"));
}

// Checks the text and type code given for each kind of field, then that the direct typed
// conversion agrees with reading that text back.
TEST(PrintDriver, ValuesForTheEngine)
{
    struct Case {
        uint8_t type;
        QVariant value;
        QString text;
        int code;
    };
    // An empty value becomes an empty text but keeps the type code of its field. Large floats are
    // written in full, without an exponent, dates as yyyymmdd, while times go as plain text.
    const Case cases[] = {
        {tipo::Intero, qlonglong(42), "42", report::ll::TypeNumber},
        {tipo::SmallInt, QVariant(), "", report::ll::TypeNumber},
        {tipo::BCD, 1234.5, "1234,5", report::ll::TypeNumber},
        {tipo::Float, -0.1, "-0,1", report::ll::TypeNumber},
        {tipo::Float, 1e20, "100000000000000000000", report::ll::TypeNumber},
        {tipo::Data, QDate(2024, 2, 29), "20240229", report::ll::TypeDate},
        {tipo::Data, QVariant(), "", report::ll::TypeDate},
        {tipo::Ora, QTime(9, 5, 7), "09:05:07", report::ll::TypeText},
        {tipo::DataOra, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), "02/01/2024 03:04:05", report::ll::TypeText},
        {tipo::Stringa, QString("Rossi & <Figli>"), "Rossi & <Figli>", report::ll::TypeText},
        {tipo::Memo, QVariant(), "", report::ll::TypeText},
    };
    for (const Case &c : cases) {
        ValoreMotore v = valorePerMotore(c.type, c.value);
        EXPECT_EQ(v.testo, c.text) << int(c.type);
        EXPECT_EQ(v.tipo, c.code) << int(c.type);
    }
    // An engine that keeps values typed gets, without the text, what our
    // engine reads from the text.
    std::vector<std::pair<uint8_t, QVariant>> typed;
    for (const Case &c : cases)
        typed.emplace_back(c.type, c.value);
    // Scaled amounts count ten-thousandths: 1000 is 0.1 and -5 is -0.0005.
    for (qint64 scaled : {qint64(1000), qint64(-5), qint64(1234567), qint64(-12345678901234567LL), qint64(0)})
        typed.emplace_back(tipo::BCD, QVariant::fromValue(platform::Importo::fromScaled(scaled)));
    // This is 2^53 + 1, the first positive integer a double cannot hold, so any rounding on only
    // one of the two paths would show.
    typed.emplace_back(tipo::Intero, QVariant(qlonglong(9007199254740993LL)));
    typed.emplace_back(tipo::Largeint, QVariant(qlonglong(9007199254740993LL)));
    typed.emplace_back(tipo::Data, QDateTime(QDate(2024, 3, 1), QTime(23, 59)));
    typed.emplace_back(tipo::Stringa, QVariant());
    for (const auto &[type, value] : typed) {
        const ValoreMotore v = valorePerMotore(type, value);
        const QVariant viaText = report::QtEngine::typedValue(v.testo, v.tipo);
        const QVariant direct = valoreTipizzato(type, value);
        // The type is compared on its own because QVariant's equality can hold between different
        // numeric types, such as an integer 42 and a double 42.
        EXPECT_EQ(direct.typeId(), viaText.typeId()) << int(type) << " " << v.testo.toStdString();
        EXPECT_EQ(direct, viaText) << int(type) << " " << v.testo.toStdString();
    }
    TStQXVCostanti k;
    k.AggiungiData("D", QDate(2023, 12, 31));
    EXPECT_EQ(valorePerMotore(*k.Dato(0)).testo, "20231231");
}

// Amounts keep all their digits, and a wide integer is passed as text rather than as a number: as
// a double, 9007199254740993 would become 9007199254740992.
TEST(PrintDriver, ExactAmountsAndWideIntegersForTheEngine)
{
    using namespace stampa;
    const ValoreMotore a = valorePerMotore(tipo::BCD, QVariant::fromValue(platform::Importo::fromScaled(-12345678901234567LL)));
    EXPECT_EQ(a.testo, "-1234567890123,4567");
    const ValoreMotore b = valorePerMotore(tipo::Largeint, QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(b.testo, "9007199254740993");
    EXPECT_EQ(b.tipo, report::ll::TypeText);
}

namespace {
// The scripted interaction, also keeping the file each dialog proposed.
class ScriptConProposte : public ui::ScriptedInteraction {
public:
    QStringList proposti;
    // Records the proposal and then lets the base class answer, so the script's expectations still
    // apply. The folder argument may be a full path with a file name, as the export test shows.
    QString pickFile(const QString &caption, const QString &folder, const QString &filter, bool save) override
    {
        proposti << folder;
        return ui::ScriptedInteraction::pickFile(caption, folder, filter, save);
    }
};
} // namespace

// The PDF of a print is proposed in the installation's export folder (made
// when missing), named after the print, not in the user's home.
TEST(PrintDriver, PdfExportStartsInTheInstallationsExportFolder)
{
    QTemporaryDir installazione;
    platform::setHostFolderOverride(installazione.path());
    ScriptConProposte s;
    s.expectFile(QString()); // the user cancels
    Job j;
    j.job.TitoloStampa = QStringLiteral("Stampa registro IVA");
    TStampaQXVDialogForm f(nullptr, &j.job);
    f.EsportaPDFClick();
    // Restored before the ASSERT, which leaves the test on failure and would otherwise carry the
    // override into the tests that follow.
    platform::setHostFolderOverride(QString());
    ASSERT_EQ(s.proposti.size(), 1);
    EXPECT_EQ(s.proposti[0], installazione.path() + QStringLiteral("/export/Stampa registro IVA.pdf"));
    EXPECT_TRUE(QFileInfo(installazione.path() + QStringLiteral("/export")).isDir());
    EXPECT_UI_CLEAN(s);
}
