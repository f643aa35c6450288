// The grid print: the generated list project, the options dialog, and real
// prints through the print service (libZuld) over a small table.

#include "framework/grid/TQXVGridStampa.h"
#include "platform/core/Library.h"
#include "platform/report/Template.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/LeggiPdf.h"
#include "tests/grid/GridFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using grid::ColonnaStampa;
using grid::OpzioniStampaGriglia;

namespace {

std::vector<ColonnaStampa> treColonne()
{
    return {{"CODICE", "Codice", 75, "0"}, {"DESCRIZIONE", "Descrizione", 113, ""}, {"IMPORTO", "Importo", 300, "#,##0.00"}};
}

// The values of the "Width=" lines of the project's [Column] entries, in
// order (body columns first, then the header's).
QStringList larghezze(const QStringList &righe)
{
    QStringList out;
    for (int i = 0; i + 3 < righe.size(); ++i)
        if (righe[i].trimmed() == "[Column]")
            out << righe[i + 2].trimmed();
    return out;
}

// The print service's own screen, driven by the test's scripted interaction.
struct ServizioStampa {
    std::unique_ptr<platform::Library> lib;
    using Imposta = void (*)(ui::Interaction *);
    explicit ServizioStampa(ui::Interaction *i)
    {
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        lib = platform::Library::load("Zuld.dll");
        if (lib)
            if (auto f = reinterpret_cast<Imposta>(lib->resolve("ZuldImpostaInterazione")))
                f(i);
    }
    ~ServizioStampa()
    {
        if (lib)
            if (auto f = reinterpret_cast<Imposta>(lib->resolve("ZuldImpostaInterazione")))
                f(nullptr);
        platform::setLibraryFolderOverride(QString());
    }
};

} // namespace

TEST(GridPrintProject, ColumnsFitThePage)
{
    struct Case {
        const char *orientamento;
        bool forza;
        std::vector<ColonnaStampa> colonne;
        QStringList attese; // body widths
    } cases[] = {
        {"VERTICALE", true, treColonne(), {"Width=20000", "Width=30000", "Width=145000"}},
        {"ORIZZONTALE", true, treColonne(), {"Width=20000", "Width=30000", "Width=232000"}},
        {"VERTICALE", false, treColonne(), {"Width=20000", "Width=30000", "Width=79000"}},
        // 600 px = 159 mm does not fit after 50 mm: without the force the
        // print stops before it, with it the column takes the rest.
        {"VERTICALE", false, {{"A", "A", 75}, {"B", "B", 113}, {"C", "C", 600}, {"D", "D", 20}},
         {"Width=20000", "Width=30000"}},
        {"VERTICALE", true, {{"A", "A", 75}, {"B", "B", 113}, {"C", "C", 600}, {"D", "D", 20}},
         {"Width=20000", "Width=30000", "Width=145000"}},
        // A forced amount column is never cut: the text column before it
        // gives it its width (43 mm)...
        {"VERTICALE", true, {{"A", "A", 600}, {"B", "B", 300, "#,##0.00"}}, {"Width=116000", "Width=79000"}},
        // ...and with no text column to give, the print stops before it.
        {"VERTICALE", true, {{"A", "A", 600, "#,##0.00"}, {"B", "B", 300, "#,##0.00"}}, {"Width=159000"}},
        // Halves go to the even millimetre: 9.449 px per 2.5 mm.
        {"VERTICALE", false, {{"A", "A", 17}, {"B", "B", 21}}, {"Width=4000", "Width=6000"}},
    };
    for (const Case &c : cases) {
        OpzioniStampaGriglia o;
        o.orientamento = c.orientamento;
        o.forzaUltimaColonna = c.forza;
        const QStringList righe = grid::componiProgetto(c.colonne, o);
        const QStringList w = larghezze(righe);
        EXPECT_EQ(w.mid(0, w.size() / 2), c.attese) << c.orientamento << c.forza;
        EXPECT_EQ(w.mid(w.size() / 2), c.attese);
        EXPECT_TRUE(righe.contains(QStringLiteral("\t\tColumns=%1").arg(c.attese.size())));
    }
    EXPECT_EQ(grid::larghezzaMm(75), 20);
    EXPECT_EQ(grid::larghezzaMm(113), 30);
    EXPECT_EQ(grid::larghezzaMm(300), 79);
}

TEST(GridPrintProject, KeyLinesAndTheEngineReadsIt)
{
    OpzioniStampaGriglia o;
    o.intestazione1 = QString::fromUtf8("Bottega \"Adriatica\" S.r.l.");
    o.allineamentoIntestazione = 1;
    o.numeraPagine = true;
    o.forzaUltimaColonna = true;
    o.dimensioneFont = 8;
    const QStringList p = grid::componiProgetto(treColonne(), o);
    EXPECT_EQ(p.first(), "[List description]");
    EXPECT_EQ(p.last(), " }");
    for (const char *l : {"[Layout]", " xSize=210000", " P2.yPaperSize=296900", " Orientation=1",
                          " DefaultSize.Objecttype6=(0,0,195000,257600)", " ObjectCount=2", " LinkTest=-27934",
                          " Position/Width=195000", " Condition=True", " Position/Left=125300",
                          "\t\t Text=\"Codice\"", "\t\t Text=IMPORTO", "\t\t OutputFormatter=#,##0.00",
                          "\t\t  Size=8", "\t   Description=Line Definition  1", "[@Parameters]", " {",
                          "\tText=\"Bottega \"\"Adriatica\"\" S.r.l.\"", "\tText=\"\"",
                          "\tText=\"Pag. \"+Page$()+\" di \"+TotalPages$()"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(l))) << l;
    // Depth: d div 4 tabs, then d mod 4 blanks ([Column] sits at depth 8).
    EXPECT_EQ(p.count("\t\t[Column]"), 6);
    EXPECT_EQ(p.count(" [@Lines]"), 2);
    EXPECT_EQ(p.count("   [Line]"), 2 + 1); // the text lines of the two text objects, at depth 3

    // The engine reads the project as it stands.
    const report::ReportDef def = report::buildReport(report::parseProject(p.join("\r\n")), false);
    ASSERT_TRUE(def.table.present);
    ASSERT_EQ(def.table.body.size(), 1u);
    const auto &body = def.table.body[0].columns;
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[2].width, 145000);
    EXPECT_EQ(body[2].align, 2); // amounts on the right
    EXPECT_EQ(body[1].align, 0);
    EXPECT_FALSE(body[2].wrap); // the forced last column is cut
    EXPECT_EQ(body[0].font.size, 8);
    EXPECT_EQ(def.table.header[0].columns[1].align, 1); // centred in portrait
    ASSERT_EQ(def.texts.size(), 2u);
    report::EvalContext ctx;
    EXPECT_EQ(report::evaluate(def.texts[0].lines[0].text, ctx).toString(), "Bottega \"Adriatica\" S.r.l.");
    EXPECT_EQ(def.texts[0].lines[0].align, 1);

    // Landscape with truncation: every column and heading line without wrap.
    o.orientamento = "ORIZZONTALE";
    o.troncaTesti = true;
    const QStringList l = grid::componiProgetto(treColonne(), o);
    EXPECT_EQ(l.count("\tLineWrap=1"), 1); // only the page number wraps
    EXPECT_EQ(l.count("\tLineWrap=0"), 2);
    EXPECT_EQ(l.count("\t\t LineWrap=0"), 6);
    EXPECT_EQ(l.count("\t\t LineWrap=1"), 0);
    EXPECT_TRUE(l.contains(" ObjectCount=3"));
    EXPECT_TRUE(l.contains(" LinkTest=-19101"));
    // Landscape headings on the left, and the one text column of the body.
    EXPECT_EQ(l.count("\t\t Align=0"), 4);

    // No visible column: an empty table.
    const QStringList vuoto = grid::componiProgetto({}, OpzioniStampaGriglia());
    EXPECT_EQ(vuoto.count("\t\tColumns=0"), 2);
}

TEST(GridPrintProject, RequestIsEscaped)
{
    grid::TQXVGridStampa job;
    job.NomeTabella = "PROVA";
    job.SQL = "SELECT * FROM PROVA\nWHERE IMPORTO < 10 AND NOTE <> 'a&b' AND X = \"è\"";
    const QString r = job.Richiesta(0, QString());
    EXPECT_TRUE(r.startsWith("<QXVForm><SQLStampa>SELECT * FROM PROVA&#10;WHERE IMPORTO &lt; 10 AND NOTE &lt;&gt; "
                             "'a&amp;b' AND X = &quot;&#232;&quot;</SQLStampa><NomeReport>"))
        << r.toStdString();
    EXPECT_TRUE(r.endsWith("</NomeReport><TitoloStampa>Stampa PROVA</TitoloStampa><FileDati>" +
                           grid::codificaRichiesta(job.NomeFileDati()) +
                           "</FileDati><AnteprimaDiretta>1</AnteprimaDiretta></QXVForm>"));
    EXPECT_TRUE(job.Richiesta(1, QString()).endsWith("<EditaReportDiretto>1</EditaReportDiretto></QXVForm>"));
    EXPECT_TRUE(job.NomeFile.startsWith("StQXVGrid_"));
    EXPECT_TRUE(job.NomeFile.endsWith(".LST"));
    job.DirectoryBin = "/opt/q";
    EXPECT_EQ(job.NomeFileReport(), "/opt/q/report/" + job.NomeFile);
}

namespace gridtest {

struct GridPrint : GridFixture {
    QTemporaryDir bin;
    void SetUp() override
    {
        GridFixture::SetUp();
        sql("UPDATE GRIDPROVA SET IMPORTO = 1234.5 WHERE CODICE = 3");
        baseSql = {"SELECT CODICE, DESCRIZIONE, DATAREG, IMPORTO", "FROM GRIDPROVA", "WHERE IMPORTO < 100000"};
        g->DirectoryBin = bin.path();
        ds->open();
        g->SalvaAspettoGriglia();
        sql("UPDATE STOASP1 SET NOMECOLONNA = 'Descrizione', LARGHEZZA = 300 WHERE NOMECAMPO = 'DESCRIZIONE'");
        sql("UPDATE STOASP1 SET NOMECOLONNA = 'Importo' WHERE NOMECAMPO = 'IMPORTO'");
        sql("UPDATE STOASP1 SET VISIBILE = 0 WHERE NOMECAMPO = 'DATAREG'");
    }
    void fill(grid::TQXVGridStampa &job)
    {
        job.CodiceProgetto = 519;
        job.CodiceSituazione = 7;
        job.Utente = 1;
        job.NomeTabella = "GRIDPROVA";
        job.SQL = ds->sqlText();
        job.DirectoryBin = bin.path();
        job.Database = &t.db();
        job.Dati = ds.get();
    }
    QStringList leftovers() { return QDir(bin.path() + "/report").entryList(QDir::Files); }
};

TEST_F(GridPrint, OptionsDialogThroughThePopup)
{
    ui::ScriptedInteraction script;
    ServizioStampa servizio(&script);
    ASSERT_TRUE(servizio.lib);
    script.expectModal("StQXVGridForm", [&](QDialog *d) {
        auto *f = static_cast<grid::TStQXVGridForm *>(d);
        EXPECT_EQ(f->windowTitle(), "Stampa GRIDPROVA");
        EXPECT_TRUE(f->EditIntestazione1->text().isEmpty());
        EXPECT_EQ(f->RadioAllineaIntestazione->ItemIndex(), 0);
        EXPECT_EQ(f->RadioOrientamentoPagina->ItemIndex(), 0);
        EXPECT_EQ(f->RadioDimensioneFont->ItemIndex(), 2);
        EXPECT_EQ(f->RadioDimensioneFont->Voce(3)->text(), "Grande (Arial 12)");
        EXPECT_FALSE(f->CheckNumeraPagine->isChecked());
        EXPECT_FALSE(f->CheckTroncaTesti->isChecked());
        EXPECT_TRUE(f->CheckForzaUltimaColonna->isChecked());
        EXPECT_TRUE(f->ButtonAnteprima->isDefault());
        EXPECT_EQ(f->Aprieditazionereportassistenzatecnica1->text(), "Apri editazione report (assistenza tecnica)");
        f->EditIntestazione1->setText("Bottega Adriatica S.r.l.");
        f->RadioOrientamentoPagina->SetItemIndex(1);
        f->CheckNumeraPagine->setChecked(true);
        // The preview opens inside the print service.
        script.expectModal("ReportPreview", [&](QDialog *p) {
            // Named by the print's title, not by its template's file.
            EXPECT_FALSE(p->windowTitle().contains("GridPrint") || p->windowTitle().contains(".lst"))
                << p->windowTitle().toStdString();
            const QList<QLabel *> labels = p->findChildren<QLabel *>();
            bool pagina = false;
            for (QLabel *l : labels)
                pagina |= l->text() == "Pagina 1 di 1";
            EXPECT_TRUE(pagina);
            // Meanwhile the project and the data file are in the report folder.
            EXPECT_EQ(leftovers().size(), 2) << leftovers().join(' ').toStdString();
            return int(QDialog::Accepted);
        });
        f->ButtonAnteprima->click();
        EXPECT_EQ(leftovers(), QStringList()); // nothing remains after the preview
        // The technical-support item opens the designer on the project.
        script.expectModal("ReportDesigner", [&](QDialog *p) {
            const auto *editor = p->findChild<QPlainTextEdit *>();
            EXPECT_TRUE(editor && editor->toPlainText().contains("Text=\"Bottega Adriatica S.r.l.\""));
            EXPECT_TRUE(editor && editor->toPlainText().contains(" ObjectCount=3"));
            return int(QDialog::Accepted);
        });
        f->Aprieditazionereportassistenzatecnica1->trigger();
        return int(QDialog::Rejected);
    });
    g->azione(6)->trigger();
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_UI_CLEAN(script);
}

TEST_F(GridPrint, PrintsTheLayoutUnderTheCodeItIsStoredUnder)
{
    // While the user's layouts last only as long as the window, the grid
    // stores them under the negative code: the print reads them there.
    g->setSituazione(-7);
    grid::TQXVGrid::PrintRequest got;
    grid::TQXVGrid::setPrintHandler([&](grid::TQXVGrid &, const grid::TQXVGrid::PrintRequest &r) { got = r; });
    g->StampaGriglia();
    grid::TQXVGrid::setPrintHandler(nullptr);
    EXPECT_EQ(got.situation, -7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICESITUAZIONE = -7").toInt(), 4);
}

TEST_F(GridPrint, DialogOptionsReachTheJob)
{
    ui::ScriptedInteraction script;
    grid::TQXVGridStampa job;
    fill(job);
    grid::TStQXVGridForm f(g.get(), &job);
    f.EditIntestazione1->setText("Riga uno");
    f.EditIntestazione2->setText("Riga due");
    f.RadioAllineaIntestazione->SetItemIndex(1);
    f.RadioOrientamentoPagina->SetItemIndex(1);
    f.CheckTroncaTesti->setChecked(true);
    f.CheckForzaUltimaColonna->setChecked(false);
    f.RadioDimensioneFont->SetItemIndex(0);
    // A missing print service says so, and leaves nothing behind.
    platform::setLibraryFolderOverride(bin.path());
    script.expectMessage(ui::Kind::Error, "Zuld.dll non trovata");
    f.ButtonAnteprima->click();
    platform::setLibraryFolderOverride(QString());
    EXPECT_EQ(job.Opzioni.intestazione1, "Riga uno");
    EXPECT_EQ(job.Opzioni.intestazione2, "Riga due");
    EXPECT_EQ(job.Opzioni.allineamentoIntestazione, 1);
    EXPECT_EQ(job.Opzioni.orientamento, "ORIZZONTALE");
    EXPECT_TRUE(job.Opzioni.troncaTesti);
    EXPECT_FALSE(job.Opzioni.forzaUltimaColonna);
    EXPECT_FALSE(job.Opzioni.numeraPagine);
    EXPECT_EQ(job.Opzioni.dimensioneFont, 6);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_UI_CLEAN(script);
}

TEST_F(GridPrint, PdfOfTheGrid)
{
    ui::ScriptedInteraction script;
    ServizioStampa servizio(&script);
    grid::TQXVGridStampa job;
    fill(job);
    job.Opzioni.intestazione1 = "Bottega Adriatica S.r.l.";
    job.Opzioni.intestazione2 = "Elenco movimenti";
    job.Opzioni.numeraPagine = true;
    job.Opzioni.forzaUltimaColonna = true;
    const QString pdf = bin.path() + "/griglia.pdf";
    ASSERT_EQ(job.EsportaPDF(pdf), grid::TQXVGridStampa::Eseguita);
    if (qEnvironmentVariableIsSet("QUADREL_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QUADREL_KEEP_PDF"));
    const QString text = qt::testoPdf(pdf);
    EXPECT_TRUE(text.contains("Bottega Adriatica S.r.l.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Descrizione"));
    EXPECT_TRUE(text.contains("Importo"));
    EXPECT_TRUE(text.contains("1.234,50"));
    EXPECT_TRUE(text.contains("ROSMARINO"));
    EXPECT_TRUE(text.contains("Pag. 1 di 1"));
    EXPECT_FALSE(text.contains("DATAREG")); // hidden column
    EXPECT_EQ(leftovers(), QStringList());
    // The columns read were the grid's visible ones, the amount as a number.
    ASSERT_EQ(job.Colonne().size(), 3u);
    EXPECT_EQ(job.Colonne()[2].formatoNumero, "#,##0.00##");
    EXPECT_EQ(job.Colonne()[0].formatoNumero, "0");

    // An export that cannot be written, and a layout naming a field the data
    // lacks (the template is unusable), are told to the user; the files go.
    script.expectMessage(ui::Kind::Error, "la cartella non esiste");
    EXPECT_EQ(job.EsportaPDF(bin.path() + "/manca/griglia.pdf"), grid::TQXVGridStampa::Fallita);
    sql("UPDATE STOASP1 SET NOMECAMPO = 'SPARITO' WHERE NOMECAMPO = 'IMPORTO'");
    script.expectMessage(ui::Kind::Error, "non è utilizzabile");
    EXPECT_EQ(job.EsportaPDF(pdf), grid::TQXVGridStampa::Fallita);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_UI_CLEAN(script);
}

TEST_F(GridPrint, FollowsTheGridsSearchValues)
{
    // A search binds its value: the print shows the same rows as the grid.
    ds->close();
    baseSql = {"SELECT CODICE, DESCRIZIONE, DATAREG, IMPORTO", "FROM GRIDPROVA", "WHERE DESCRIZIONE = :TESTO"};
    ds->params.insert("TESTO", "bianco");
    ds->open();
    ServizioStampa servizio(nullptr);
    grid::TQXVGridStampa job;
    fill(job);
    const QString pdf = bin.path() + "/ricerca.pdf";
    ASSERT_EQ(job.EsportaPDF(pdf), grid::TQXVGridStampa::Eseguita);
    const QString text = qt::testoPdf(pdf);
    EXPECT_TRUE(text.contains("bianco")) << text.toStdString();
    EXPECT_FALSE(text.contains("ROSMARINO"));
}

} // namespace gridtest
