// The query result's print: text lines and pages byte for byte, the
// generated list project (golden, and read by the report engine), the
// prints driven through a recording engine, the options dialog, and the
// window's "&Stampa" with its project files.

#include "tests/querytool/QueryFixture.h"

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/PagineStampa.h"
#include "querytool/windows/StampaQuery.h"
#include "querytool/windows/TTitStForm.h"
#include "querytool/windows/TIBLQueryForm.h"

#include "platform/core/IniFile.h"
#include "platform/report/QtEngine.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/LeggiPdf.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

using namespace querytool;

namespace {

db::FieldInfo campo(const char *nome, db::FieldKind k, unsigned lunghezza = 0, int scala = 0)
{
    db::FieldInfo f;
    f.name = QString::fromLatin1(nome);
    f.kind = k;
    f.length = lunghezza;
    f.scale = scala;
    return f;
}

// A source of rows at hand.
SorgenteStampa sorgente(std::vector<ColonnaStampa> colonne, std::vector<std::vector<QVariant>> righe)
{
    SorgenteStampa s;
    s.colonne = std::move(colonne);
    s.conteggio = qint64(righe.size());
    s.scorri = [righe](const std::function<bool(const std::vector<QVariant> &)> &f) {
        for (const auto &r : righe)
            if (!f(r))
                return false;
        return true;
    };
    return s;
}

QByteArray leggi(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(StampaTesto, CelleRigheTotaliEPagine)
{
    fmt::setEntryFormats(true);
    // A line never passes 137 characters: the cell that does not fit is cut,
    // later ones are dropped.
    QString riga = "|" + QString(129, 'a');
    AggiungiCella(riga, "0123456789");
    EXPECT_EQ(riga, "|" + QString(129, 'a') + "012345|");
    AggiungiCella(riga, "x");
    EXPECT_EQ(riga.size(), 137);

    // Columns: a code, a name of 6, an amount of style 1 with its total, a
    // real without style with its total, a memo wrapped at its width.
    const auto s = sorgente(
        {{campo("COD", db::FieldKind::Integer), 0, 3, 0, false},
         {campo("NOME", db::FieldKind::Text, 24), 1, 6, 0, false},
         {campo("IMPORTO", db::FieldKind::Decimal, 8, -4), 2, 10, 1, true},
         {campo("PREZZO", db::FieldKind::Float), 3, 7, 0, true},
         {campo("NOTE", db::FieldKind::Memo), 4, 6, 0, false}},
        {{1, "ROSSI", QVariant::fromValue(platform::Importo::fromDouble(1234.5)), 0.1, "uno due tre"},
         {22, "VERDINI MARIO", QVariant::fromValue(platform::Importo::fromDouble(0.25)), 0.2, QVariant()}});
    const TestoStampa t = RigheTesto(s, "Titolo", "Note", true);
    EXPECT_EQ(t.intestazione, QStringList({"Titolo", "Note", "", "|COD|NOME  |IMPORTO   |PREZZO |NOTE  |",
                                           QString(38, '-')}))
        << t.intestazione.join("\n").toStdString();
    EXPECT_EQ(t.righe, QStringList({"|1  |ROSSI |  1.234,50|0,1    |uno   |",
                                    "|   |      |          |       |due   |",
                                    "|   |      |          |       |tre   |",
                                    "|22 |VERDIN|      0,25|0,2    |      |",
                                    QString(38, '-'),
                                    "|   |      |  1.234,75|    0,3|      |"}))
        << t.righe.join("\n").toStdString();
}

// An amount's total is rounded to the cent from its exact value: a half
// cent over a million, which the nearest real puts just below the half,
// still rounds up, with or without grouping style.
TEST(StampaTesto, TotaleDegliImportiArrotondatoDalValoreEsatto)
{
    fmt::setEntryFormats(true);
    const auto s = sorgente({{campo("IMPORTO", db::FieldKind::Decimal, 8, -4), 0, 14, 1, true},
                             {campo("SALDO", db::FieldKind::Decimal, 8, -4), 1, 14, 2, true}},
                            {{QVariant::fromValue(platform::Importo::fromDouble(1234567)),
                              QVariant::fromValue(platform::Importo::fromDouble(2345678))},
                             {QVariant::fromValue(*platform::Importo::fromCanonical("0.005")),
                              QVariant::fromValue(*platform::Importo::fromCanonical("0.5"))}});
    const TestoStampa t = RigheTesto(s, "", "", false);
    ASSERT_EQ(t.righe.size(), 4);
    EXPECT_EQ(t.righe.back(), "|  1.234.567,01|     2.345.679|");
    // A detail line (a sum per group) the same way.
    const auto gruppo = sorgente({{campo("TOT", db::FieldKind::Decimal, 8, -4), 0, 14, 1, false}},
                                 {{QVariant::fromValue(*platform::Importo::fromCanonical("1234567.005"))}});
    EXPECT_EQ(RigheTesto(gruppo, "", "", false).righe, QStringList({"|  1.234.567,01|"}));
}

// Columns past a line's 137 characters are not cut or dropped: they go to
// a further band with its own titles and totals, printed from a new page
// numbered on; an amount prints with two decimals, as the grid shows it.
TEST(StampaTesto, ColonneOltreLaRigaInUnaSecondaBanda)
{
    fmt::setEntryFormats(true);
    const auto s = sorgente({{campo("A", db::FieldKind::Text, 240), 0, 60, 0, false},
                             {campo("B", db::FieldKind::Text, 240), 1, 60, 0, false},
                             {campo("IMPORTO", db::FieldKind::Decimal, 8, -4), 2, 20, 0, true}},
                            {{"x", "y", QVariant::fromValue(*platform::Importo::fromCanonical("6795.4"))},
                             {"z", QVariant(), QVariant()}});
    const TestoStampa t = RigheTesto(s, "Titolo", "", false);
    EXPECT_EQ(t.intestazione[3], "|A" + QString(59, ' ') + "|B" + QString(59, ' ') + "|");
    EXPECT_EQ(t.righe.size(), 4); // two records, the rule, an empty totals line
    ASSERT_EQ(t.altreBande.size(), 1u);
    const BandaTesto &b = t.altreBande[0];
    const QString importo = "|" + QString(12, ' ') + "6.795,40|";
    EXPECT_EQ(b.intestazione, QStringList({"Titolo", "", "", "|IMPORTO" + QString(13, ' ') + "|", QString(22, '-')}));
    EXPECT_EQ(b.righe, QStringList({importo, "|" + QString(20, ' ') + "|", QString(22, '-'), importo}));
    const auto pagine = PagineTesto(t, true, 12);
    ASSERT_EQ(pagine.size(), 2u);
    EXPECT_EQ(pagine[1].numero, 2);
    EXPECT_EQ(pagine[1].righe[3], b.intestazione[3]);
    EXPECT_EQ(pagine[1].righe.back(), QString::fromUtf8("Pagina N° 2"));
}

TEST(StampaTesto, PagineInMemoria)
{
    const QStringList testa{"Titolo", "Note", "", "|A  |B |", "-------"};
    GeneratorePagine g(testa, true, RighePerPagina("50", true));
    for (int i = 1; i <= 100; ++i)
        g.AggiungiRiga(QStringLiteral("|%1|x |").arg(i, 3));
    g.TerminaUltimaPagina();
    const auto &p = g.pagine();
    ASSERT_EQ(p.size(), 3u);
    // 5 heading lines, 43 data lines, the foot of two.
    EXPECT_EQ(p[0].righe.size(), 50);
    EXPECT_EQ(p[0].righe.mid(0, 5), testa);
    EXPECT_EQ(p[0].righe[5], "|  1|x |");
    EXPECT_EQ(p[0].righe[47], "| 43|x |");
    EXPECT_EQ(p[0].righe[48], "-------");
    EXPECT_EQ(p[0].righe[49], QString::fromUtf8("Pagina N° 1"));
    EXPECT_EQ(p[1].righe[5], "| 44|x |");
    // The last page: 14 data lines, then fillers to the foot.
    EXPECT_EQ(p[2].righe[18], "|100|x |");
    EXPECT_EQ(p[2].righe[19], "|   |  |");
    EXPECT_EQ(p[2].righe[47], "|   |  |");
    EXPECT_EQ(p[2].righe[49], QString::fromUtf8("Pagina N° 3"));
    EXPECT_EQ(p[2].righe.size(), 50);

    // Lines per page: a setting that is no number or leaves no data line
    // counts as 50.
    const struct {
        const char *testo;
        bool numera;
        int righe;
    } casi[] = {{"50", true, 50}, {"abc", true, 50}, {"", false, 50}, {"7", true, 50},
                {"8", true, 8},   {"6", false, 6},   {"5", false, 50}, {"-3", true, 50}};
    for (const auto &c : casi)
        EXPECT_EQ(RighePerPagina(c.testo, c.numera), c.righe) << c.testo;
    GeneratorePagine senza(testa, false, 6);
    senza.AggiungiRiga("|1|");
    senza.AggiungiRiga("|2|");
    senza.TerminaUltimaPagina();
    ASSERT_EQ(senza.pagine().size(), 2u);
    EXPECT_EQ(senza.pagine()[1].righe.size(), 6);
    EXPECT_EQ(senza.pagine()[1].righe[5], "|2|");
}

TEST(StampaProgetto, ColonneMaschereETagli)
{
    const struct {
        db::FieldKind tipo;
        int scala, stile;
        const char *atteso;
    } casi[] = {
        {db::FieldKind::Float, 0, 1, "FStr$(X, \"#,##0.00\")"},
        {db::FieldKind::Float, 0, 2, "FStr$(X, \"#,##0\")"},
        {db::FieldKind::Float, 0, 0, "FStr$(X, \"#,##0.000000\")"},
        {db::FieldKind::Decimal, -1, 0, "FStr$(X, \"#,##0.0\")"},
        {db::FieldKind::Decimal, -2, 0, "FStr$(X, \"#,##0.00\")"},
        {db::FieldKind::Decimal, -4, 0, "FStr$(X, \"#,##0.00##\")"},
        {db::FieldKind::Decimal, -3, 0, "FStr$(X, \"#,##0.00#\")"},
        {db::FieldKind::Decimal, -8, 0, "FStr$(X, \"#,##0.00\")"},
        {db::FieldKind::Integer, 0, 0, "X"},
        {db::FieldKind::Integer, 0, 2, "FStr$(X, \"#,##0\")"},
        {db::FieldKind::Text, 0, 1, "X"},
    };
    for (const auto &c : casi) {
        const ColonnaStampa col{campo("X", c.tipo, 0, c.scala), 0, 10, c.stile, false};
        EXPECT_EQ(EspressioneColonna(col, false), c.atteso) << c.atteso;
    }
    const ColonnaStampa importo{campo("IMPORTO", db::FieldKind::Float), 0, 10, 1, true};
    EXPECT_EQ(EspressioneColonna(importo, true), "FStr$(Totale.IMPORTO, \"#,##0.00\")");
    EXPECT_EQ(LarghezzaProgetto(2), 20000);
    EXPECT_EQ(LarghezzaProgetto(3), 6000);

    // No column is left out: those that do not fit the page's width go to
    // a further band, and a landscape page takes more of them.
    std::vector<ColonnaStampa> venti;
    for (int i = 0; i < 20; ++i)
        venti.push_back({campo(qPrintable(QStringLiteral("COLONNA%1").arg(i)), db::FieldKind::Text, 80), i, 20, 0, false});
    const SorgenteStampa s = sorgente(venti, {});
    const ColonneAvanzate verticale = ImpaginaColonne(s, false, QFont("Arial", 9));
    const ColonneAvanzate orizzontale = ImpaginaColonne(s, true, QFont("Arial", 9));
    EXPECT_GT(verticale.bande.size(), 1u);
    EXPECT_LT(orizzontale.bande.size(), verticale.bande.size());
    size_t contate = 0;
    for (const auto &b : verticale.bande) {
        int somma = 0;
        for (size_t i : b) {
            EXPECT_EQ(i, contate++); // in order, each once
            somma += verticale.larghezze[i];
        }
        EXPECT_LE(somma, 182000);
    }
    EXPECT_EQ(contate, venti.size());
    const QString p = ProgettoAvanzato(s, verticale, false, true, false, QFont("Arial", 9));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(p.contains(QStringLiteral("Text=COLONNA%1\n").arg(i))) << i;
    EXPECT_TRUE(p.contains("LCondition=TipoRiga=\"DETTAGLI2\"\n"));
}

TEST(StampaProgetto, ProgettoDiUnPiccoloRisultatoLettoDalMotore)
{
    // CODICE (integer), NOME (text of 40: cut by the width of the page
    // after it), IMPORTO (real, style 1, totalled), DATA.
    const auto s = sorgente({{campo("CODICE", db::FieldKind::Integer), 0, 11, 0, false},
                             {campo("NOME", db::FieldKind::Text, 160), 1, 40, 0, false},
                             {campo("IMPORTO", db::FieldKind::Float), 2, 20, 1, true},
                             {campo("NOTE", db::FieldKind::Memo), 3, 10, 0, false},
                             {campo("DATA", db::FieldKind::Date), 4, 10, 0, false}},
                            {});
    const QString p = ProgettoAvanzato(s, false, true, true, QFont("Arial", 9, QFont::Bold));
    const QString golden = QStringLiteral(QUADREL_SOURCE_DIR "/tests/querytool/golden/QXVTemp.lst");
    if (qEnvironmentVariableIsSet("QUADREL_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    EXPECT_EQ(p.toUtf8(), leggi(golden));
    // The engine reads it.
    QTemporaryDir d;
    QFile f(d.path() + "/QXVTemp.lst");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(p.toUtf8());
    f.close();
    EXPECT_NO_THROW(report::QtEngine::loadTemplate(d.path() + "/QXVTemp.lst", false));
    QFile g(d.path() + "/TEXT.lst");
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(ProgettoStandard(QFont("Courier New", 8)).toUtf8());
    g.close();
    EXPECT_NO_THROW(report::QtEngine::loadTemplate(d.path() + "/TEXT.lst", false));
}

TEST(StampaMotore, StampeAvanzataEDiPagineComeLeVedeIlMotore)
{
    fmt::setEntryFormats(true);
    ui::ScriptedInteraction s;
    QTemporaryDir d;
    const QString progetto = d.path() + "/QXVTemp.lst";
    QFile(progetto).open(QIODevice::WriteOnly);
    const auto src = sorgente({{campo("COD", db::FieldKind::Integer), 0, 3, 0, false},
                               {campo("IMPORTO", db::FieldKind::Decimal, 8, -4), 1, 10, 1, true}},
                              {{1, QVariant::fromValue(platform::Importo::fromDouble(0.1))},
                               {2, QVariant::fromValue(platform::Importo::fromDouble(0.2))}});
    qt::FakeEngine e;
    StampaQuery st(nullptr, &e);
    // The amounts total exactly: 0,1 + 0,2 is the double nearest 0,3.
    ASSERT_TRUE(st.StampaAvanzata(src, progetto, "Titolo", "Note", true));
    EXPECT_EQ(e.only({"PrintStart", "PrintOptions", "Print", "Field TipoRiga", "Field Totale", "Preview"}),
              QStringList({"Field TipoRiga=DETTAGLI 10000000", "Field Totale.IMPORTO=0 8000000", "PrintStart 2 200",
                           "PrintSetOption 0 -32768", "PrintOptionsDialog Configurazione parametri di stampa", "Print",
                           "Field TipoRiga=DETTAGLI 10000000", "Field Totale.IMPORTO=0.10000000000000001 8000000",
                           "PrintFields", "Field TipoRiga=DETTAGLI 10000000",
                           "Field Totale.IMPORTO=0.29999999999999999 8000000", "PrintFields",
                           "Field TipoRiga=TOTALI 10000000", "Field Totale.IMPORTO=0.29999999999999999 8000000",
                           "PrintFields", "PrintFieldsEnd", "PrintEnd", "PreviewDisplay ", "PreviewDeleteFiles "}))
        << e.calls.join("\n").toStdString();

    // Options cancelled: nothing printed, no preview.
    e.calls.clear();
    e.results["PrintOptionsDialog"] = {report::ll::UserAbort};
    EXPECT_FALSE(st.StampaAvanzata(src, progetto, "T", "", true));
    EXPECT_FALSE(e.calls.contains("Print"));
    EXPECT_TRUE(e.only({"Preview"}).isEmpty());

    // A project that is not there: the message, and nothing else.
    e.calls.clear();
    s.expectMessage("non trovato, impossibile continuare");
    EXPECT_FALSE(st.StampaAvanzata(src, d.path() + "/manca.lst", "T", "", true));
    EXPECT_TRUE(e.only({"PrintStart", "Print", "Preview"}).isEmpty());

    // Pages: one Print per page, one PrintFields per line.
    e.calls.clear();
    GeneratorePagine g({"T", "N", "", "|A|", "---"}, true, 10);
    for (int i = 0; i < 4; ++i)
        g.AggiungiRiga("|x|");
    g.TerminaUltimaPagina();
    ASSERT_TRUE(st.StampaPagine(g.pagine(), progetto, "manca"));
    EXPECT_EQ(e.calls.count("Print"), 2);
    EXPECT_EQ(e.calls.count("PrintFields"), 20);
    EXPECT_TRUE(e.calls.contains("Field Descrizione=|x| 10000000"));
    EXPECT_UI_CLEAN(s);
}

// The real engine, its preview written as a PDF file and its options
// dialog confirmed at once.
class MotorePdf : public report::QtEngine {
public:
    explicit MotorePdf(QString pdf) : m_pdf(std::move(pdf)) {}
    int PrintStart(int tipo, const QString &progetto, int) override
    {
        const int r = QtEngine::PrintStart(tipo, progetto, report::ll::DestExport);
        const QFileInfo f(m_pdf);
        XSetParameter(report::ll::ExtensionTypeExport, QStringLiteral("PDF"), QStringLiteral("Export.Path"),
                      f.absolutePath() + QLatin1Char('/'));
        XSetParameter(report::ll::ExtensionTypeExport, QStringLiteral("PDF"), QStringLiteral("Export.File"), f.fileName());
        return r;
    }
    int PrintOptionsDialog(QWidget *, const QString &) override { return 0; }
    int PreviewDisplay(const QString &, const QString &, QWidget *) override { return 0; }
    int PreviewDeleteFiles(const QString &, const QString &) override { return 0; }

private:
    QString m_pdf;
};

// The advanced print of amounts that add up to half a cent over a million
// prints the total rounded away from zero, as the sum dialog and the text
// pages give it, through the query's own project and the report engine.
TEST(StampaMotore, TotaleDegliImportiStampatoAlCentesimo)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    fmt::setEntryFormats(true);
    ui::ScriptedInteraction s;
    QTemporaryDir d;
    const auto src = sorgente({{campo("COD", db::FieldKind::Integer), 0, 3, 0, false},
                               {campo("IMPORTO", db::FieldKind::Decimal, 8, -4), 1, 14, 1, true}},
                              {{1, QVariant::fromValue(platform::Importo::fromInt(1234567))},
                               {2, QVariant::fromValue(*platform::Importo::fromCanonical("0.005"))}});
    const QString progetto = d.path() + "/QXVTemp.lst";
    {
        QFile f(progetto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ProgettoAvanzato(src, false, false, false, QFont("Arial", 9)).toUtf8());
    }
    const QString pdf = d.path() + "/query.pdf";
    MotorePdf e(pdf);
    StampaQuery st(nullptr, &e);
    ASSERT_TRUE(st.StampaAvanzata(src, progetto, "Titolo", "", false));
    const QString testo = qt::testoPdf(pdf);
    // The first row as it is, the total a cent above it.
    EXPECT_EQ(testo.count(QStringLiteral("1.234.567,00")), 1) << testo.toStdString();
    EXPECT_EQ(testo.count(QStringLiteral("1.234.567,01")), 1) << testo.toStdString();
}

// A result wider than the page, printed as the user sees it on paper: every
// column (the ones that do not fit on further pages), the total asked for
// on a column far to the right, the 11-digit codes whole, the amounts with
// two decimals, the titles apart.
TEST(StampaMotore, ColonneOltreLaPaginaCodiciInteriETotale)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    fmt::setEntryFormats(true);
    ui::ScriptedInteraction s;
    QTemporaryDir d;
    // 22 columns: an 11-digit account, a date, twenty amounts of four
    // stored decimals; the last is totalled.
    std::vector<ColonnaStampa> colonne{{campo("CONTO", db::FieldKind::Text, 44), 0, 11, 0, false},
                                       {campo("DATAREGISTRAZIONE", db::FieldKind::Date), 1, 17, 0, false}};
    for (int i = 0; i < 20; ++i)
        colonne.push_back({campo(qPrintable(QStringLiteral("IMPORTO%1").arg(i + 1)), db::FieldKind::Decimal, 8, -4),
                           2 + i, 20, 0, i == 19});
    std::vector<std::vector<QVariant>> righe;
    for (const char *conto : {"05001000001", "05001000002"}) {
        std::vector<QVariant> r{QString::fromLatin1(conto), QDate(2026, 3, 31)};
        for (int i = 0; i < 20; ++i)
            r.push_back(QVariant::fromValue(*platform::Importo::fromCanonical("18900.2")));
        righe.push_back(r);
    }
    const auto src = sorgente(colonne, righe);
    // The grid's font, wider than the report's own.
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const ColonneAvanzate disposte = ImpaginaColonne(src, false, font);
    ASSERT_GT(disposte.bande.size(), 1u);
    const QString progetto = d.path() + "/QXVTemp.lst";
    {
        QFile f(progetto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ProgettoAvanzato(src, disposte, false, false, false, font).toUtf8());
    }
    const QString pdf = d.path() + "/query.pdf";
    MotorePdf e(pdf);
    StampaQuery st(nullptr, &e);
    ASSERT_TRUE(st.StampaAvanzata(src, progetto, "Titolo", "", false, int(disposte.bande.size())));
    EXPECT_EQ(qt::paginePdf(pdf), int(disposte.bande.size()));
    const QString testo = qt::testoPdf(pdf);
    for (const ColonnaStampa &c : colonne)
        EXPECT_TRUE(testo.contains(QRegularExpression("(^|\\s)" + c.campo.name + "(\\s|$)"))) << c.campo.name.toStdString();
    EXPECT_EQ(testo.count(QStringLiteral("05001000001")), 1) << testo.toStdString();
    EXPECT_EQ(testo.count(QStringLiteral("05001000002")), 1);
    EXPECT_EQ(testo.count(QStringLiteral("18.900,20")), 40) << testo.toStdString();
    EXPECT_FALSE(testo.contains(QStringLiteral("18.900,2000")));
    EXPECT_EQ(testo.count(QStringLiteral("37.800,40")), 1); // the total of IMPORTO20
    EXPECT_UI_CLEAN(s);
}

TEST(StampaDialogo, OpzioniNelFileDelleImpostazioni)
{
    ui::ScriptedInteraction s;
    QTemporaryDir d;
    const QString ini = d.path() + "/quorven.ini";
    const QString report = d.path() + "/Report/";
    QDir().mkpath(report);
    {
        TTitStForm f(nullptr, "", "DEMO", true, "Titolo", ini, report);
        f.show();
        // Captioned in Italian with the firm, as the result's other dialogs;
        // the kinds named by what they give, no technology this program
        // does not use.
        EXPECT_EQ(f.windowTitle(), "Opzioni di stampa - Ditta: DEMO");
        EXPECT_EQ(f.RadioTipo[0]->text(), "Avanzato personalizzabile");
        EXPECT_EQ(f.RadioTipo[1]->text(), "Semplice personalizzabile");
        EXPECT_EQ(f.RadioTipo[2]->text(), "Semplice/Veloce");
        EXPECT_EQ(f.EditRighe->text(), "50");
        EXPECT_TRUE(f.RadioTipo[0]->isChecked());
        EXPECT_FALSE(f.EditRighe->isVisible());
        EXPECT_TRUE(f.ButtonEditaReport->isVisible());
        f.RadioTipo[2]->click();
        EXPECT_EQ(f.nomeReport(), "TEXT");
        EXPECT_FALSE(f.ButtonFont->isVisible());
        EXPECT_TRUE(f.EditRighe->isVisible());
        f.RadioTipo[1]->click();
        EXPECT_EQ(f.nomeReport(), "");
        EXPECT_EQ(f.FontDialogo.family(), "Courier New");
        // A report outside the report folder is refused; one inside is taken.
        s.expectFile(d.path() + "/altro.lst");
        s.expectMessage("Attenzione: Sono ammessi report presenti nella directory");
        f.sfoglia();
        EXPECT_EQ(f.nomeReport(), "");
        s.expectFile(report + "Mio.lst");
        f.sfoglia();
        EXPECT_EQ(f.nomeReport(), "Mio");
        f.EditRighe->setText("60");
        f.CheckMemoEstesi->setChecked(true);
        f.ok();
        EXPECT_EQ(f.Risultato, 1);
    }
    const platform::IniFile letto(ini);
    EXPECT_EQ(letto.read("DEMO", "RigheStampaQuery"), "60");
    EXPECT_EQ(letto.read("DEMO", "ReportQuery"), "Mio");
    EXPECT_EQ(letto.read("DEMO", "StampaMemoEstesi"), "Si");
    EXPECT_EQ(letto.read("DEMO", "TipoStampa"), "1");
    TTitStForm g(nullptr, "", "DEMO", true, "Titolo", ini, report);
    EXPECT_TRUE(g.RadioTipo[1]->isChecked());
    EXPECT_EQ(g.nomeReport(), "Mio");
    EXPECT_TRUE(g.memoEstesi());
    EXPECT_UI_CLEAN(s);
}

TEST(StampaFinestra, ProgettiNellaCartellaReportDelProgramma)
{
    fmt::setEntryFormats(true);
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    QTemporaryDir d;
    // The folder and the project as another installation spelled them.
    QDir().mkpath(d.path() + "/report");
    QFile(d.path() + "/report/QXVTemp.LST").open(QIODevice::WriteOnly);
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", d.path(), d.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = d.path() + "/quorven.ini";
    qt::FakeEngine e;
    w.MotoreStampa = &e;
    ASSERT_TRUE(w.EseguiQuery());
    w.helper().setCodice(4, 11); // IMPORTO: total, style 1
    w.DBGrid2->setColumnHidden(1, true); // NOME: the rest fits the page
    auto conferma = [&](int tipo) {
        s.expectModal("TTitStForm", [tipo](QDialog *dlg) {
            auto *f = static_cast<TTitStForm *>(dlg);
            EXPECT_TRUE(f->EditTitolo->text().startsWith("Ditta: DEMO Tabella: QPROVA  Data: "));
            EXPECT_EQ(f->EditTitolo->cursorPosition(), 0); // shown from its start
            f->RadioTipo[tipo]->click();
            f->ok();
            return dlg->result();
        });
    };
    conferma(0);
    w.Stampa();
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"report"}));
    EXPECT_EQ(QDir(d.path() + "/report").entryList(QDir::Files), QStringList({"QXVTemp.LST"}));
    const QString progetto = QString::fromUtf8(leggi(d.path() + "/report/QXVTemp.LST"));
    EXPECT_TRUE(progetto.contains("Text=FStr$(Totale.IMPORTO, \"#,##0.00\")"));
    // Three bands of columns (DESCR, a hundred characters wide, fills a
    // page's width of its own, CLIENTE follows it): four records and the
    // totals in each.
    EXPECT_TRUE(progetto.contains("LCondition=TipoRiga=\"DETTAGLI3\"\n"));
    EXPECT_FALSE(progetto.contains("DETTAGLI4"));
    EXPECT_EQ(e.calls.count("PrintFields"), 15);
    EXPECT_TRUE(e.calls.contains("PreviewDisplay "));

    // Kind 2: the shipped text template beside it; a page for each band of
    // columns (DESCR fills a line of its own, CLIENTE follows it).
    e.calls.clear();
    conferma(2);
    w.Stampa();
    EXPECT_TRUE(QFile::exists(d.path() + "/report/TEXT.lst"));
    EXPECT_EQ(e.calls.count("Print"), 3);
    EXPECT_EQ(e.calls.count("PrintFields"), 150);
    EXPECT_UI_CLEAN(s);
}

TEST(StampaFinestra, UnTotaleRimastoSuUnaColonnaDiTestoNonFermaLaStampa)
{
    fmt::setEntryFormats(true);
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    QTemporaryDir d;
    QDir().mkpath(d.path() + "/report");
    QFile(d.path() + "/report/QXVTemp.lst").open(QIODevice::WriteOnly);
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", d.path(), d.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = d.path() + "/quorven.ini";
    qt::FakeEngine e;
    w.MotoreStampa = &e;
    ASSERT_TRUE(w.EseguiQuery());
    w.helper().setCodice(4, 10); // IMPORTO, the fifth column: total
    // The codes stay with the places: with three fields fewer the fifth
    // column is DESCR, a text, and IMPORTO (now second) gets its own total.
    w.RitornaAQuery();
    for (auto &r : w.TabIntTmp)
        if (r.Nome == "NOME" || r.Nome == "DATA" || r.Nome == "DATAREG")
            r.Mostra = mostra::NonMostrato;
    ASSERT_TRUE(w.EseguiQuery());
    ASSERT_EQ(w.risultato().campi()[4].name, "DESCR");
    w.helper().setCodice(1, 10);
    s.expectModal("TTitStForm", [](QDialog *dlg) {
        auto *f = static_cast<TTitStForm *>(dlg);
        f->RadioTipo[0]->click();
        f->ok();
        return dlg->result();
    });
    w.Stampa();
    // The amounts are totalled, the text is not: four records and the totals
    // in each of the three bands of columns.
    EXPECT_EQ(e.calls.count("PrintFields"), 15) << e.calls.join("\n").toStdString();
    EXPECT_TRUE(e.calls.contains("Field Totale.IMPORTO=26.25 8000000")) << e.calls.join("\n").toStdString();
    EXPECT_TRUE(e.only({"Field Totale.DESCR"}).isEmpty());
    const QString progetto = QString::fromUtf8(leggi(d.path() + "/report/QXVTemp.lst"));
    EXPECT_TRUE(progetto.contains("Text=FStr$(Totale.IMPORTO, \"#,##0.00##\")"));
    EXPECT_FALSE(progetto.contains("Totale.DESCR"));
    EXPECT_TRUE(e.calls.contains("PreviewDisplay "));
    EXPECT_UI_CLEAN(s);
}

// Two printed columns of one name (the archive's CODICE and the joined
// customer's): each gets a field of its own in the project and the print.
TEST(StampaFinestra, ColonneDelloStessoNomeStampanoCiascunaIlSuoValore)
{
    fmt::setEntryFormats(true);
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    QTemporaryDir d;
    QDir().mkpath(d.path() + "/report");
    QFile(d.path() + "/report/QXVTemp.lst").open(QIODevice::WriteOnly);
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", d.path(), d.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = d.path() + "/quorven.ini";
    qt::FakeEngine e;
    w.MotoreStampa = &e;
    w.TabIntTmp = qtest::righe({{"CODICE", 1, "(CODICE=4)"}, {"CLIENTE", 0}, {"QCLI = A", 9},
                                {"A.CODICE", 8, "CLIENTE"}, {"A.CODICE", 1}});
    ASSERT_TRUE(w.EseguiQuery());
    w.helper().setCodice(0, 10);
    w.helper().setCodice(1, 10);
    s.expectModal("TTitStForm", [](QDialog *dlg) {
        auto *f = static_cast<TTitStForm *>(dlg);
        f->RadioTipo[0]->click();
        f->ok();
        return dlg->result();
    });
    w.Stampa();
    const QString progetto = QString::fromUtf8(leggi(d.path() + "/report/QXVTemp.lst"));
    EXPECT_EQ(progetto.count("Text=CODICE\n"), 1) << progetto.toStdString(); // not both columns
    EXPECT_TRUE(progetto.contains("Text=CODICE_2\n"));
    EXPECT_TRUE(progetto.contains("Text=Totale.CODICE_2\n"));
    const QStringList campi = e.only({"Field CODICE", "Field Totale.CODICE"});
    EXPECT_TRUE(campi.contains("Field CODICE=4 8000000")) << campi.join("\n").toStdString();
    EXPECT_TRUE(campi.contains("Field CODICE_2=3 8000000"));
    EXPECT_TRUE(campi.contains("Field Totale.CODICE=4 8000000"));
    EXPECT_TRUE(campi.contains("Field Totale.CODICE_2=3 8000000"));
    EXPECT_UI_CLEAN(s);
}

TEST(StampaFinestra, AnnullaDellaLetturaNonStampaNulla)
{
    fmt::setEntryFormats(true);
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    qtest::righeLente(t.db());
    QTemporaryDir d;
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", d.path(), d.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = d.path() + "/quorven.ini";
    qt::FakeEngine e;
    w.MotoreStampa = &e;
    for (auto &r : w.TabIntTmp)
        if (r.Nome == "CODICE")
            r.Condizione = qtest::CondizioneLenta;
    ASSERT_TRUE(w.EseguiQuery());
    w.helper().setCodice(4, 11); // IMPORTO: total, style 1
    auto conferma = [&](int tipo) {
        s.expectModal("TTitStForm", [tipo](QDialog *dlg) {
            auto *f = static_cast<TTitStForm *>(dlg);
            f->RadioTipo[tipo]->click();
            f->ok();
            return dlg->result();
        });
    };
    // Each kind: the read stopped by "Annulla" prints nothing, shows no
    // preview and no message, and leaves the window usable.
    for (int tipo : {0, 1, 2}) {
        e.calls.clear();
        qtest::PremiAnnulla annulla;
        conferma(tipo);
        w.Stampa();
        EXPECT_EQ(annulla.premuto, 1) << tipo;
        EXPECT_EQ(e.calls.count("PrintFields"), 0) << tipo;
        EXPECT_FALSE(e.calls.contains("PreviewDisplay ")) << tipo;
        EXPECT_TRUE(w.isEnabled());
    }
    // The same print once the slow row is gone reads every row.
    for (auto &r : w.TabIntTmp)
        if (r.Nome == "CODICE")
            r.Condizione = "(CODICE < 1000)";
    w.RitornaAQuery();
    ASSERT_TRUE(w.EseguiQuery());
    w.helper().setCodice(4, 11);
    e.calls.clear();
    conferma(0);
    w.Stampa();
    EXPECT_EQ(e.calls.count("PrintFields"), 3 * 255); // 254 records and the totals, in three bands
    EXPECT_TRUE(e.calls.contains("PreviewDisplay "));
    EXPECT_UI_CLEAN(s);
}

// The real engine writing its preview as a PDF, the preview's title kept.
class MotorePdfTitolato : public MotorePdf {
public:
    using MotorePdf::MotorePdf;
    void PreviewTitle(const QString &t) override { titolo = t; }
    QString titolo;
};

// F8 on the demo's chart of accounts, every column shown, totals asked for
// on PROGRDARE, PROGRAVERE and TOTALEAPDARE, printed in each kind through the real
// engine and read back: every column's title, both totals to the cent as
// the result's sums give them, the amounts with two decimals, the accounts
// with no date of last update printed (empty), the preview titled with the
// print's title.
TEST(StampaFinestra, PianoDeiContiDellaDemoInOgniTipo)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    fmt::setEntryFormats(true);
    RitardoAvvisoAttesa = 20;
    qt::TempDb t("demo");
    ui::ScriptedInteraction s;
    QTemporaryDir d;
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "PCONTI", d.path(), d.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = d.path() + "/quorven.ini";
    const QString pdf = d.path() + "/query.pdf";
    MotorePdfTitolato e(pdf);
    w.MotoreStampa = &e;
    ASSERT_TRUE(w.EseguiQuery());
    RisultatoQuery &r = w.risultato();
    r.leggiTutti();
    ASSERT_EQ(r.campi().size(), 14u);
    int dare = -1, avere = -1, totaleAp = -1, data = -1;
    QStringList colonne;
    for (int i = 0; i < int(r.campi().size()); ++i) {
        colonne << r.campi()[size_t(i)].name;
        if (colonne.back() == "PROGRDARE")
            dare = i;
        else if (colonne.back() == "PROGRAVERE")
            avere = i;
        else if (colonne.back() == "TOTALEAPDARE")
            totaleAp = i;
        else if (colonne.back() == "DATAULTIMOAGGIORNAMENTO")
            data = i;
    }
    ASSERT_GE(dare, 0);
    ASSERT_GE(avere, 0);
    ASSERT_GE(totaleAp, 0);
    ASSERT_GE(data, 0);
    // TOTALEAPDARE (all zero in the demo) and PROGRAVERE lie past the first
    // line of the text kinds.
    for (int c : {dare, avere, totaleAp})
        w.helper().setCodice(c, 10);
    // What the print must show, as the result's sums give it.
    const QString sommaDare = r.sommaColonna(dare).value<platform::Importo>().format("#,##0.00");
    const QString sommaAvere = r.sommaColonna(avere).value<platform::Importo>().format("#,##0.00");
    // A total with cents of its own, which a print without decimals loses.
    ASSERT_NE(r.sommaColonna(dare).value<platform::Importo>().units() % 100, 0) << sommaDare.toStdString();
    ASSERT_EQ(sommaAvere, sommaDare);
    QString importo; // an amount with cents of its own
    int senzaData = 0;
    for (int i = 0; i < r.righeLette(); ++i) {
        senzaData += r.riga(i)[size_t(data)].isNull() ? 1 : 0;
        const QVariant v = r.riga(i)[size_t(dare)];
        if (importo.isEmpty() && !v.isNull() && db::toImporto(v).units() % 100 != 0)
            importo = db::toImporto(v).format("#,##0.00");
    }
    ASSERT_GT(senzaData, 0);
    ASSERT_FALSE(importo.isEmpty());
    for (int tipo : {0, 1, 2}) {
        SCOPED_TRACE(tipo);
        QFile::remove(pdf);
        e.titolo.clear();
        s.expectModal("TTitStForm", [tipo](QDialog *dlg) {
            auto *f = static_cast<TTitStForm *>(dlg);
            f->RadioTipo[tipo]->click();
            f->ok();
            return dlg->result();
        });
        w.Stampa();
        const QString testo = qt::testoPdf(pdf);
        ASSERT_FALSE(testo.isEmpty());
        for (const QString &c : colonne)
            EXPECT_TRUE(testo.contains(QRegularExpression("(^|[\\s|])" + c + "([\\s|]|$)"))) << c.toStdString();
        EXPECT_GE(testo.count(sommaDare), 2) << testo.toStdString(); // the totals of PROGRDARE and PROGRAVERE
        EXPECT_TRUE(testo.contains(importo)) << importo.toStdString();
        EXPECT_FALSE(testo.contains("30/12/1899"));
        EXPECT_TRUE(e.titolo.startsWith("Ditta: DEMO Tabella: PCONTI  Data: ")) << e.titolo.toStdString();
    }
    EXPECT_UI_CLEAN(s);
}

} // namespace
