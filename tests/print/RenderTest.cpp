/*
 * Checks printing from the number and expression formatter up to finished PDF files. The lower
 * tests call formatNumber and evaluate directly, drive the engine call by call, or lay out a
 * document built from template text. The upper ones fill a job's constants, headers and rows and
 * let it export, print or go through the print service. What was drawn is checked by extracting
 * the text of the PDF, so the tests depend on the words and figures that appear and hardly at all
 * on their position.
 */
#include "framework/print/StampaQXVStampa2.h"
#include "framework/print/StampaQXVXml.h"
#include "platform/core/Library.h"
#include "platform/report/QtEngine.h"
#include "platform/report/Template.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/LeggiPdf.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace stampa;

namespace {
// The tests that print this template all declare the same names: the variables CONTO and
// DESCRIZIONECONTO, the fields DATA, DESCRIZIONE, DARE and AVERE, and four constants. A name added
// to the template has to be added to each of them.
const QString kTemplate = QStringLiteral(QUADREL_SOURCE_DIR "/platform/report/templates/Esempio.LST");

} // namespace

TEST(Render, NumberPatterns)
{
    // Patterns use a comma for thousands and a dot for decimals, while the output has them the
    // Italian way round. Semicolons separate the forms for positive, negative and zero values. An
    // empty zero form prints nothing, but an empty negative form falls back on the first with a
    // minus, so -0.5 under "0;" rounds to "-1". A value that rounds to zero loses its sign, as
    // -0.001 does, and a pattern without digit places, such as "N/A", is printed as it stands.
    struct Case {
        double v;
        const char *pattern;
        const char *out;
    } cases[] = {
        {1234567.891, "#,##0.00", "1.234.567,89"}, {-1234.5, "#,##0.00", "-1.234,50"},
        {0, "#,##0.00;-#,##0.00;", ""},            {0.005, "#,##0.00", "0,01"},
        {12, "0000", "0012"},                      {-0.001, "#,##0.00", "0,00"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1.234,50)"}, {1234.5, "#,##0.00;(#,##0.00)", "1.234,50"},
        {5, "\"EUR \"#,##0.00", "EUR 5,00"},      {3, "N/A", "N/A"},
        {1.5, "#,##0.##", "1,5"},                  {0.25, "#.##", ",25"},
        {-0.5, "0;", "-1"},                        {1234, "#,##0.00", "1.234,00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report::formatNumber(c.v, c.pattern), QString::fromUtf8(c.out)) << c.pattern;

    // A print receives an amount as the nearest real: a half cent over a
    // million lies just below the half as a real (1234567.005 is
    // 1234567.00499...), and is still rounded away from zero, as the books
    // round it (Arrotonda, Importo); a real with more decimals than the
    // pattern shows keeps its value.
    const Case halves[] = {
        {1234567.005, "#,##0.00", "1.234.567,01"},   {-1234567.005, "#,##0.00", "-1.234.567,01"},
        {98765432.115, "#,##0.00", "98.765.432,12"}, {2000000.5, "#,##0", "2.000.001"},
        {1234567.0049, "#,##0.00", "1.234.567,00"},  {123456789012.345, "#,##0.00", "123.456.789.012,35"},
        {-98765432.115, "#,##0.00;(#,##0.00)", "(98.765.432,12)"},
        {0.1 + 0.2, "0.0000000000", "0,3000000000"},
    };
    // The correction for halves must not lift values that are truly below one: 1234567.0049 stays
    // at 1.234.567,00, while 1234567.005 goes up to 1.234.567,01.
    for (const Case &c : halves)
        EXPECT_EQ(report::formatNumber(c.v, c.pattern), QString::fromUtf8(c.out)) << c.out;
    report::EvalContext ctx;
    ctx.page = 2;
    ctx.totalPages = 5;
    EXPECT_EQ(report::evaluate("\"Pag. \"+Page$()+\" di \"+TotalPages$()", ctx).toString(), "Pag. 2 di 5");
    // The context has no lookup and no row, so no name can be resolved, and an unknown name is an
    // error instead of an empty value.
    EXPECT_THROW(report::evaluate("Manca + 1", ctx), std::runtime_error);
}

// Expressions are compiled once per text and evaluated for every record:
// the same text gives each record's own value, and every part of it is
// evaluated whatever the data (an unknown name in a branch not taken fails).
TEST(Render, ExpressionsOverRecords)
{
    QHash<QString, QVariant> row;
    report::EvalContext ctx;
    // The lookup reads row by reference, so one context serves all the cases: assigning row anew
    // is enough to move to the next record. A name missing from the hash comes back as an invalid
    // QVariant, which counts as unknown.
    ctx.lookup = [&row](const QString &n) { return row.value(n); };
    // Page and total are equal so that LastPage() is true in the last case.
    ctx.page = 3;
    ctx.totalPages = 3;
    // The cases fix precedence and conversions. With Dare at 4, "-Dare + 2 * (3 - 1) / 4" is -4 +
    // 1 = -3. Comparisons chain from the left, so "Dare >= 5 = False" is (4 >= 5) = False, which
    // is True. A date plus a number adds days, taking 1 January to 31 January. Str$(7.25, 6, 1)
    // rounds to 7,3 and pads it to six characters.
    struct Case {
        const char *expr;
        // QVariant::fromValue(nullptr) is a valid variant holding null, so Dare is known but
        // empty. A plain QVariant() would make the name unknown and the evaluation throw.
        QVariant dare;
        const char *out;
    } cases[] = {
        {"Dare * 2 + 1", 10.5, "22"},
        {"Dare * 2 + 1", 1.25, "3,5"},
        {"-Dare + 2 * (3 - 1) / 4", 4.0, "-3"},
        {"Cond(Dare > 100 and not Empty(Dare), \"alto\", \"basso\")", 150.0, "alto"},
        {"Cond(Dare > 100 and not Empty(Dare), \"alto\", \"basso\")", QVariant::fromValue(nullptr), "basso"},
        {"FStr$(Dare, \"#,##0.00\") + \" \" + Descr", 1234.5, "1.234,50 Riga \"x\""},
        {"Data + 30", 0.0, "31/01/2026"},
        {"Date$(Data, \"yyyy\") + Str$(Dare, 6, 1)", 7.25, "2026   7,3"},
        {"Dare = 5 or Descr <> \"Riga \"\"x\"\"\"", 5.0, "True"},
        {"Dare >= 5 = False", 4.0, "True"},
        {"LastPage() and Page$() = \"3\" and Left$(Upper$(Descr), 4) = \"RIGA\"", 0.0, "True"},
    };
    for (const Case &c : cases) {
        row = {{"Dare", c.dare}, {"Descr", QStringLiteral("Riga \"x\"")}, {"Data", QDate(2026, 1, 1)}};
        EXPECT_EQ(report::display(report::evaluate(QString::fromUtf8(c.expr), ctx)), QString::fromUtf8(c.out))
            << c.expr << " with " << c.dare.toString().toStdString();
    }
    row = {{"Dare", 1.0}};
    // In order: an unknown name in the branch not taken, a missing operand, unbalanced brackets,
    // an unclosed string, a character outside the language and an unknown function. Each is
    // evaluated twice because texts are compiled once: a failed text must fail again and not leave
    // a half-made result behind.
    for (const char *bad : {"Cond(Dare > 0, 1, Manca)", "Dare +", "Dare ) (", "\"aperto", "Dare # 2", "Nessuna(Dare)"}) {
        EXPECT_THROW(report::evaluate(QString::fromUtf8(bad), ctx), std::runtime_error) << bad;
        EXPECT_THROW(report::evaluate(QString::fromUtf8(bad), ctx), std::runtime_error) << bad << " (again)";
    }
    // A blank expression is not an error and gives empty text.
    EXPECT_EQ(report::evaluate("   ", ctx).toString(), QString());
}

// A row's fields are found by the position found for the same names the
// last time: rows with other names (in another order, or made anew, where
// the old names may have stood) get their own values; one expression text
// kept and one changed in place give their own results.
TEST(Render, ExpressionsOverRowsWithOtherNames)
{
    const QString espressione = QStringLiteral("Dare - Avere");
    // Builds a row as the engine sees it: a shared map from name to position, and the values in
    // the order given. Each call makes a new map, even for names used before.
    auto riga = [](std::initializer_list<std::pair<const char *, double>> campi) {
        auto nomi = std::make_shared<QHash<QString, int>>();
        std::vector<QVariant> valori;
        for (const auto &c : campi) {
            nomi->insert(QString::fromLatin1(c.first), int(valori.size()));
            valori.push_back(c.second);
        }
        return std::make_pair(std::shared_ptr<const QHash<QString, int>>(nomi), valori);
    };
    auto valuta = [&](const QString &e, const std::pair<std::shared_ptr<const QHash<QString, int>>,
                                                         std::vector<QVariant>> &r) {
        report::EvalContext ctx;
        // The lookup gives Avere a value no row has, so a result shows where the number came from:
        // for row a, 10 - 3 = 7 means the row was read, and -990 would mean the lookup was.
        ctx.lookup = [](const QString &n) { return n == QLatin1String("Avere") ? QVariant(1000.0) : QVariant(); };
        // The context holds pointers into the pair, so the row has to outlive the evaluation.
        ctx.campi = &r.first;
        ctx.valori = &r.second;
        return report::evaluate(e, ctx).toDouble();
    };
    const auto a = riga({{"Dare", 10}, {"Avere", 3}});
    // The names of row a in the other order. Reusing the positions found for a would give 5 - 20 =
    // -15 instead of 20 - 5 = 15. Going back to a afterwards checks the change in both directions.
    const auto b = riga({{"Avere", 5}, {"Dare", 20}});
    EXPECT_EQ(valuta(espressione, a), 7);
    EXPECT_EQ(valuta(espressione, b), 15);
    EXPECT_EQ(valuta(espressione, a), 7);
    for (int i = 0; i < 50; ++i) {
        // New names each time, freed at once: made where the last stood.
        const auto c = riga({{"Avere", double(i)}, {"Dare", 100}});
        EXPECT_EQ(valuta(espressione, c), 100 - i);
        // A name the row lacks comes from the lookup.
        const auto d = riga({{"Dare", 5000}});
        EXPECT_EQ(valuta(espressione, d), 4000);
    }
    // A field whose value was never defined is reported, as by the lookup.
    {
        auto nomi = std::make_shared<QHash<QString, int>>();
        nomi->insert(QStringLiteral("Dare"), 0);
        // The name is in the map, but the value at its position is an invalid QVariant, which has
        // to throw just like a name that is not there.
        const std::pair<std::shared_ptr<const QHash<QString, int>>, std::vector<QVariant>> vuota{nomi, {QVariant()}};
        report::EvalContext ctx;
        ctx.lookup = [](const QString &) { return QVariant(); };
        ctx.campi = &vuota.first;
        ctx.valori = &vuota.second;
        EXPECT_THROW(report::evaluate(QStringLiteral("Dare"), ctx), std::runtime_error);
    }
    QString modificata = QStringLiteral("Dare + Avere");
    EXPECT_EQ(valuta(modificata, a), 13);
    // Position 5 is the operator, so the text keeps its length and differs in one character. The
    // result has to change from 10 + 3 = 13 to 10 * 3 = 30.
    modificata[5] = QLatin1Char('*');
    EXPECT_EQ(valuta(modificata, a), 30);
}

// The engine takes each field's value under its name, whatever order a row
// defines them in; a field a row leaves out keeps the row before's value.
TEST(Render, FieldsDefinedInAnyOrder)
{
    namespace ll = report::ll;
    QTemporaryDir dir;
    report::QtEngine e;
    e.JobOpen();
    ASSERT_EQ(e.PrintStart(ll::ProjectList, kTemplate, ll::DestExport), ll::Ok);
    // The folder, with its closing slash, and the file name are separate parameters, both set
    // after PrintStart and before the first Print.
    e.XSetParameter(ll::ExtensionTypeExport, QStringLiteral("PDF"), QStringLiteral("Export.Path"), dir.path() + "/");
    e.XSetParameter(ll::ExtensionTypeExport, QStringLiteral("PDF"), QStringLiteral("Export.File"),
                    QStringLiteral("righe.pdf"));
    e.DefineVariableValue(QStringLiteral("CONTO"), QStringLiteral("01001000001"));
    e.DefineVariableValue(QStringLiteral("DESCRIZIONECONTO"), QStringLiteral("Cassa"));
    for (const char *c : {"RagioneSociale", "Indirizzo", "PartitaIva", "Titolo"})
        e.DefineVariableValue(QStringLiteral("Costanti.") + QLatin1String(c), QStringLiteral("-"));
    // RepeatData asks for the same call again, so the loop ends once the page is open and rows can
    // be sent.
    while (e.Print() == ll::RepeatData) {
    }
    const QString data = QStringLiteral("DATA"), descrizione = QStringLiteral("DESCRIZIONE"),
                  dare = QStringLiteral("DARE"), avere = QStringLiteral("AVERE");
    auto riga = [&](int n, const std::vector<std::pair<QString, QVariant>> &campi) {
        // Odd rows hand the names in storage of their own.
        for (const auto &[nome, valore] : campi)
            e.DefineFieldValue(n % 2 ? QString(nome.constData(), nome.size()) : nome, valore);
        e.DefineFieldValue(QStringLiteral("Somme.Parziali.DARE"), 0.0);
        e.DefineFieldValue(QStringLiteral("Somme.Parziali.AVERE"), 0.0);
        int f = e.PrintFields();
        // RepeatData here means the row did not fit: Print starts a new page, and the same row is
        // then sent again with its values still defined.
        while (f == ll::RepeatData) {
            e.Print();
            f = e.PrintFields();
        }
    };
    const QDate d(2024, 1, 1);
    riga(1, {{data, d}, {descrizione, QStringLiteral("Uno")}, {dare, 100.0}, {avere, 0.0}});
    // The same fields as row 1 in reverse. If values were taken by position, the 2,00 would not
    // land under AVERE.
    riga(2, {{avere, 2.0}, {dare, 0.0}, {descrizione, QStringLiteral("Due")}, {data, d}});
    riga(3, {{data, d}, {descrizione, QStringLiteral("Tre")}, {dare, 300.0}, {avere, 0.0}});
    // A name defined twice: the last value.
    riga(4, {{descrizione, QStringLiteral("x")}, {dare, 400.0}, {descrizione, QStringLiteral("Quattro")}});
    // DARE comes from a literal of its own here. DATA and AVERE are left out of rows 4 and 5, so
    // they keep the values of row 3.
    riga(5, {{descrizione, QStringLiteral("Cinque")}, {QStringLiteral("DARE"), 500.0}});
    // The end of the table may need a further page too, so it is repeated until it has been
    // placed.
    while (e.PrintFieldsEnd() == ll::RepeatData) {
    }
    ASSERT_EQ(e.PrintEnd(0), ll::Ok) << e.lastError().toStdString();
    e.JobClose();
    const QStringList righe = qt::testoPdf(dir.path() + "/righe.pdf").split(QLatin1Char('\n'));
    // Returns the one line of the PDF that contains the text and fails the test if there are none
    // or several. With none, value(0) gives an empty string, so the caller's checks fail without
    // reading past the list.
    auto conUna = [&](const QString &testo) {
        QStringList trovate;
        for (const QString &r : righe)
            if (r.contains(testo))
                trovate << r.simplified();
        EXPECT_EQ(trovate.size(), 1) << testo.toStdString();
        return trovate.value(0);
    };
    EXPECT_TRUE(conUna(QStringLiteral("Uno")).contains(QStringLiteral("100,00")));
    const QString due = conUna(QStringLiteral("Due"));
    EXPECT_TRUE(due.contains(QStringLiteral("2,00")) && !due.contains(QStringLiteral("100,00"))) << due.toStdString();
    EXPECT_TRUE(conUna(QStringLiteral("Tre")).contains(QStringLiteral("300,00")));
    const QString quattro = conUna(QStringLiteral("Quattro"));
    EXPECT_TRUE(quattro.contains(QStringLiteral("400,00"))) << quattro.toStdString();
    EXPECT_TRUE(conUna(QStringLiteral("Cinque")).contains(QStringLiteral("500,00")));
}

TEST(Render, LedgerCardToPdf)
{
    QTemporaryDir dir;
    TStQXVStampa2 job; // our engine
    job.Report = kTemplate;
    job.MostraProgressBar = false;
    job.Costanti.AggiungiStringa("RagioneSociale", 60, "Ditta Dimostrativa S.r.l.");
    job.Costanti.AggiungiStringa("Indirizzo", 60, "Via Roma 1 - 20100 Milano");
    job.Costanti.AggiungiStringa("PartitaIva", 11, "01234567890");
    job.Costanti.AggiungiStringa("Titolo", 60, "Scheda contabile");
    // The order matters: the structure is set up first, then the fields are declared, and
    // CreaDataSet closes the declarations before the first Append.
    job.InizializzaStruttura();
    job.Testate.AggiungiCampo("CONTO", tipo::Stringa, false, 11);
    job.Testate.AggiungiCampo("DESCRIZIONECONTO", tipo::Stringa, false, 60);
    job.Righe.AggiungiCampo("DATA", tipo::Data, false, 0);
    job.Righe.AggiungiCampo("DESCRIZIONE", tipo::Stringa, false, 80);
    job.Righe.AggiungiCampo("DARE", tipo::BCD, false, 0);
    job.Righe.AggiungiCampo("AVERE", tipo::BCD, false, 0);
    job.CreaDataSet();
    job.Testate.Append();
    job.Testate.ImpostaValore("CONTO", "01001000001");
    job.Testate.ImpostaValore("DESCRIZIONECONTO", "Cassa contanti");
    // Rows belong to the header appended last, so all 80 go to the first account and the second
    // has none. The first account's debits come to 1234.50 + 79 * 10.00 = 2024.50, the total
    // looked for below.
    for (int i = 0; i < 80; ++i) {
        job.Righe.Append();
        job.Righe.ImpostaValore("DATA", QDate(2024, 1, 1).addDays(i));
        job.Righe.ImpostaValore("DESCRIZIONE", QStringLiteral("Incasso fattura n. %1").arg(i + 1));
        job.Righe.ImpostaValore("DARE", i == 0 ? 1234.5 : 10.0);
        job.Righe.ImpostaValore("AVERE", i % 2 ? 2.25 : 0.0);
    }
    job.Testate.Append();
    job.Testate.ImpostaValore("CONTO", "01001000002");
    job.Testate.ImpostaValore("DESCRIZIONECONTO", "Banca");
    const QString pdf = dir.path() + "/scheda.pdf";
    ASSERT_TRUE(job.EsportaPDF(pdf, false));
    // Set the variable to a path to keep a copy for viewing. QFile::copy does not overwrite, so a
    // file already there stays as it was.
    if (qEnvironmentVariableIsSet("QUADREL_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QUADREL_KEEP_PDF"));
    auto &engine = static_cast<report::QtEngine &>(job.Motore());
    EXPECT_EQ(engine.lastPageCount(), 3); // 80 rows over two pages, one empty account
    QString text = qt::testoPdf(pdf);
    EXPECT_TRUE(text.contains("Ditta Dimostrativa S.r.l.")) << text.left(500).toStdString();
    EXPECT_TRUE(text.contains("Pag. 1 di 3"));
    EXPECT_TRUE(text.contains("1.234,50"));
    EXPECT_TRUE(text.contains("2.024,50")); // total of the first account
    EXPECT_TRUE(text.contains("Conto 01001000002 - Banca"));

    // An unusable template is reported, not printed silently.
    QFile bad(dir.path() + "/Rotto.LST");
    bad.open(QIODevice::WriteOnly);
    // The text stops inside the table's opening brace, so the template has a beginning that reads
    // well but no complete table.
    bad.write("[Layout]\n xSize=210000\n[Object]\n ObjectName=Table\n [@Tables]\n  {\n");
    bad.close();
    job.Report = bad.fileName();
    try {
        job.EsportaPDF(dir.path() + "/x.pdf", false);
        FAIL();
    } catch (const ErroreStampa &e) {
        EXPECT_TRUE(e.testo().contains("non è utilizzabile")) << e.testo().toStdString();
    }
}

// "Stampa" on a machine without printers offers a PDF file; declined, it
// says so and prints nothing.
TEST(Render, PrintingWithoutAPrinterOffersAPdfFile)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/stampa.pdf";
    // Each call builds a new job, so the refused print owes nothing to the accepted one.
    auto stampa = [&] {
        TStQXVStampa2 job;
        job.Report = kTemplate;
        job.MostraProgressBar = false;
        job.Costanti.AggiungiStringa("RagioneSociale", 60, "Ditta Dimostrativa S.r.l.");
        // Every field the template names is declared.
        for (const char *c : {"Indirizzo", "PartitaIva", "Titolo"})
            job.Costanti.AggiungiStringa(c, 60, "");
        job.InizializzaStruttura();
        job.Testate.AggiungiCampo("CONTO", tipo::Stringa, false, 11);
        job.Testate.AggiungiCampo("DESCRIZIONECONTO", tipo::Stringa, false, 60);
        job.Righe.AggiungiCampo("DATA", tipo::Data, false, 0);
        job.Righe.AggiungiCampo("DESCRIZIONE", tipo::Stringa, false, 80);
        job.Righe.AggiungiCampo("DARE", tipo::BCD, false, 0);
        job.Righe.AggiungiCampo("AVERE", tipo::BCD, false, 0);
        job.CreaDataSet();
        job.Testate.Append();
        job.Testate.ImpostaValore("CONTO", "01001000001");
        job.Righe.Append();
        job.Righe.ImpostaValore("DESCRIZIONE", QStringLiteral("Incasso fattura n. 1"));
        return job.Stampa();
    };
    {
        ui::ScriptedInteraction script;
        // The script answers the question with Yes and then the file dialog with the path. clean()
        // is checked afterwards so that a dialog that was expected and not shown fails the test.
        script.expectMessage("Nessuna stampante disponibile: stampare su un file PDF?", ui::Yes).expectFile(pdf);
        EXPECT_TRUE(stampa());
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    EXPECT_TRUE(qt::testoPdf(pdf).contains("Ditta Dimostrativa S.r.l."));
    // The first file has to go, or the last check could not tell whether the refused print wrote
    // one.
    QFile::remove(pdf);
    {
        ui::ScriptedInteraction script;
        script.expectMessage("Nessuna stampante disponibile: stampare su un file PDF?", ui::No);
        try {
            stampa();
        } catch (const ErroreStampa &e) {
            EXPECT_TRUE(e.testo().contains("Nessuna stampante disponibile: impossibile stampare"))
                << e.testo().toStdString();
        }
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(Render, PrintServiceExportsThroughTheSibling)
{
    QTemporaryDir dir;
    // The print service is looked for in the build's own output folder. The setting holds for the
    // whole process, so it is put back after the run.
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    TStQXVStampa s;
    s.Parametri.Report = kTemplate;
    s.Parametri.DirectoryTemp = dir.path();
    s.Parametri.FileNome = dir.path() + "/servizio.pdf";
    // Action 7 is written to the request as "Export", as the golden file test of the XML request
    // shows.
    s.Azione = 7;
    // The accent and the ampersand have to survive the XML request on the way to the service and
    // come out unchanged in the PDF.
    s.Costanti.AggiungiStringa("RagioneSociale", 60, QString::fromUtf8("Caffè & Co. S.p.A."));
    s.Costanti.AggiungiStringa("Indirizzo", 60, "Piazza Duomo 2");
    s.Costanti.AggiungiStringa("PartitaIva", 11, "09876543210");
    s.Costanti.AggiungiStringa("Titolo", 60, "Scadenzario");
    s.Variabili.Aggiungi("CONTO", tipo::Stringa, 11);
    s.Variabili.Aggiungi("DESCRIZIONECONTO", tipo::Stringa, 60);
    s.Campi.Aggiungi("DATA", tipo::Data, 0);
    s.Campi.Aggiungi("DESCRIZIONE", tipo::Stringa, 60);
    s.Campi.Aggiungi("DARE", tipo::BCD, 0);
    s.Campi.Aggiungi("AVERE", tipo::BCD, 0);
    // A new header becomes the current one, and a new row is added under it and becomes current in
    // turn. Both take their data from Variabili and Campi, which are therefore filled first.
    s.AggiungiTestata();
    s.TestataCorrente()->DatoPerNome("CONTO")->SetAsString("05001000001");
    s.TestataCorrente()->DatoPerNome("DESCRIZIONECONTO")->SetAsString("Rossi Mario");
    s.AggiungiRiga();
    s.RigaCorrente()->DatoPerNome("DATA")->SetAsDate(dataToSerial(QDate(2025, 3, 31)));
    s.RigaCorrente()->DatoPerNome("DESCRIZIONE")->SetAsString("Rata 1/3");
    s.RigaCorrente()->DatoPerNome("DARE")->SetAsFloat(9876.5);
    s.Esegui();
    platform::setLibraryFolderOverride(QString());
    // The request file is temporary: after a successful run no XML may be left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.xml"}, QDir::Files), QStringList());
    QString text = qt::testoPdf(dir.path() + "/servizio.pdf");
    EXPECT_TRUE(text.contains(QString::fromUtf8("Caffè & Co. S.p.A."))) << text.toStdString();
    EXPECT_TRUE(text.contains("9.876,50"));
    EXPECT_TRUE(text.contains("31/03/2025"));
}

// The layout keeps each body cell's text for the paint; a line that asks
// for page numbers is written with those of the page it lands on, and the
// total known only once every page is laid out.
TEST(Render, BodyLinesAskingForPageNumbersGetThoseOfTheirPage)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo/pdftotext missing";
    auto colonna = [](int width, const QString &text) {
        return QStringLiteral("[Column]\n{\nWidth=%1\nAlign=0\nLineWrap=0\nText=%2\n"
                              "[Font]\n{\nFaceName=\"Arial\"\nSize=9\nDefault=False\n}\n}\n")
            .arg(width)
            .arg(text);
    };
    auto riga = [](const QString &condizione, const QString &colonne) {
        // Both values go in through one arg call, so a percent sign in the columns' text is not
        // mistaken for a place still to be filled.
        return QStringLiteral("[Line]\n{\nLCondition=%1\n[Columns]\n{\n%2}\n}\n").arg(condizione, colonne);
    };
    // The second line needs both conditions: LastPage() alone would print it after each row of the
    // last page, and the row alone would not prove that the last page is recognised.
    const QString corpo = riga("", colonna(60000, "Descr") + colonna(60000, "\"pag \"+Page$()+\" di \"+TotalPages$()")) +
                          riga("LastPage() and Descr = \"Riga 120\"", colonna(120000, "\"fine stampa\""));
    const QString testo =
        QStringLiteral("[List description]\n[Layout]\n P1.xPaperSize=210000\n P1.yPaperSize=296900\n"
                       "[Object]\n ObjectName=Table\n Position/Left=10000\n Position/Top=10000\n"
                       " Position/Width=190000\n Position/Height=150000\n [@Tables]\n {\n [Tables]\n {\n [Table]\n {\n"
                       "[Body]\n{\n[Lines]\n{\n%1}\n}\n }\n }\n }\n")
            .arg(corpo);
    report::ReportDef def = report::buildReport(report::parseProject(testo), false);
    // The records share one name map, with Descr at position 0 of each record's values.
    auto nomi = std::make_shared<QHash<QString, int>>(QHash<QString, int>{{"Descr", 0}});
    report::SectionData s;
    s.emptyRow = report::Record{nomi, {QVariant()}};
    for (int i = 1; i <= 120; ++i)
        s.rows.push_back(report::Record{nomi, {QStringLiteral("Riga %1").arg(i)}});
    report::Document doc(def, {s});
    // Pages can be counted only after the layout, which is also when the total that each line
    // prints becomes known.
    doc.layout();
    const int pagine = doc.pageCount();
    // Three pages at least, so that there is a page which is neither first nor last.
    ASSERT_GE(pagine, 3);

    QTemporaryDir dir;
    const QString pdf = dir.path() + "/pagine.pdf";
    doc.writePdf(pdf, 600);
    // pdftotext closes each page with a form feed, so the split gives one piece per page and
    // possibly an empty one after the last. That is why the size may exceed the page count.
    const QStringList fogli = qt::testoPdf(pdf).split(QLatin1Char('\f'));
    ASSERT_GE(fogli.size(), pagine);
    static const QRegularExpression numero(QStringLiteral("pag (\\d+) di (\\d+)"));
    int righe = 0;
    for (int p = 0; p < pagine; ++p) {
        const QString &foglio = fogli.at(p);
        for (auto it = numero.globalMatch(foglio); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(1).toInt(), p + 1) << foglio.toStdString();
            EXPECT_EQ(m.captured(2).toInt(), pagine);
            ++righe;
        }
        EXPECT_EQ(foglio.contains("fine stampa"), p == pagine - 1) << "pagina " << p + 1;
    }
    // One match for each record: no row was lost or printed twice at a page break.
    EXPECT_EQ(righe, 120);
}
