// Charts of the query result: the chart records, the templates and the
// kinds they draw, the dialog's checks and further value columns, the
// drawing of every kind and its PDF.

#include "tests/querytool/QueryFixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/windows/TAnteprimaGraficoForm.h"
#include "querytool/windows/TGraficoForm.h"
#include "querytool/windows/TIBLQueryForm.h"

#include <QComboBox>
#include <QImage>
#include <QPaintEngine>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace querytool;

namespace {

// A page that keeps the texts drawn on it and where they start.
class TestiDisegnati : public QPaintEngine {
public:
    // AllFeatures makes QPainter hand its operations to this engine as they are instead of
    // emulating some of them first.
    TestiDisegnati() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // The painter's state is dropped, transformations included, so the points kept in punti are in
    // the coordinates the drawing code passed. A text drawn under a rotation or a shift would be
    // recorded where it stood before it.
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    using QPaintEngine::drawPolygon;
    // Shapes are thrown away. The integer overload, kept visible by the using declaration, ends
    // here too, because the base class converts its points and calls this one.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &p, const QTextItem &t) override
    {
        // Both lists grow together, so testi[i] was drawn at punti[i]; the legend test looks up a
        // text and uses its index for the point.
        testi << t.text();
        punti << p;
    }
    Type type() const override { return User; }
    QStringList testi;
    QList<QPointF> punti;
};
class PaginaTesti : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &motore; }
    // Mutable because paintEngine() is const, yet has to return a pointer through which the
    // painter changes the engine. It belongs to the page, so the page must outlive the painter.
    mutable TestiDisegnati motore;

protected:
    // The sizes agree with one another: 640 pixels at 96 dpi are 6.67 inches or 169 mm, and 400
    // pixels are 106 mm. A change to one needs the others changed, or text sized in points no
    // longer fits the page.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 640;
        case PdmHeight:
            return 400;
        case PdmWidthMM:
            return 169;
        case PdmHeightMM:
            return 106;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale to get the ratio, so this means 1. Left to
            // the default case it would read as 1/65536.
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};

TEST(Grafico, RecordDelGrafico)
{
    std::vector<std::vector<QVariant>> righe;
    // Row i holds the description and then 1.5i, i, 2i and 3i, so a value in a record tells both
    // its row and its column.
    for (int i = 0; i < 150; ++i)
        righe.push_back({QStringLiteral("Cliente %1").arg(i), i * 1.5, i, 2 * i, 3 * i});
    // "Originale": 001. to 150. before the description.
    auto r = RecordsGrafico(righe, 0, {{"IMPORTO", 1}}, true);
    ASSERT_EQ(r.size(), 150u);
    // The number is padded so that the labels sort as text in row order: three digits with 150
    // rows, two with the 10 rows below.
    EXPECT_EQ(r[0].Descrizione1, "001.Cliente 0");
    EXPECT_EQ(r[149].Descrizione1, "150.Cliente 149");
    EXPECT_EQ(r[149].Descrizione2, "IMPORTO");
    EXPECT_EQ(r[149].Valore, 223.5);

    // Three further value columns on 10 rows: 40 records, series in order.
    righe.resize(10);
    r = RecordsGrafico(righe, 0, {{"IMPORTO", 1}, {"A", 2}, {"B", 3}, {"C", 4}}, true);
    // 10 rows by 4 value columns. Records go series by series: 0 to 9 are IMPORTO, 10 to 19 A, 20
    // to 29 B, 30 to 39 C. The last is row 9 of C, worth 3 * 9 = 27.
    ASSERT_EQ(r.size(), 40u);
    EXPECT_EQ(r[0].Descrizione1, "01.Cliente 0");
    EXPECT_EQ(r[10].Descrizione2, "A");
    EXPECT_EQ(r[39].Descrizione2, "C");
    EXPECT_EQ(r[39].Valore, 27);

    // A description is cut to 20 characters; a date reads dd/mm/yyyy.
    r = RecordsGrafico({{QStringLiteral("Descrizione molto lunga davvero"), 1}, {QDate(2024, 3, 5), 2}}, 0,
                       {{"V", 1}}, false);
    EXPECT_EQ(r[0].Descrizione1, "Descrizione molto lu");
    EXPECT_EQ(r[1].Descrizione1, "05/03/2024");
}

TEST(Grafico, ModelliETipi)
{
    // The template's number follows the group and the entry: voce + 1 in the x/y group, voce + 11
    // in the x/y/z one, so entry 3 gives 04 or 14. The direction can change the file and the kind,
    // as for entry 0, or neither, as for entry 3.
    const struct {
        bool xyz;
        int voce;
        bool orizzontale;
        const char *file;
        TipoGrafico tipo;
    } casi[] = {
        {false, 0, true, "QGr01N.RPT", TipoGrafico::Colonne},
        {false, 0, false, "QGr01VN.RPT", TipoGrafico::Barre},
        {false, 2, false, "QGr03VL.RPT", TipoGrafico::Linee},
        {false, 3, true, "QGr04B3.RPT", TipoGrafico::Barre},
        {false, 3, false, "QGr04B3.RPT", TipoGrafico::Barre},
        {false, 4, false, "QGr05T.RPT", TipoGrafico::Torta},
        {true, 3, true, "QGr14P3.RPT", TipoGrafico::Pila},
        {true, 5, false, "QGr16VP3.RPT", TipoGrafico::Percentuali},
        {true, 7, true, "QGr18A.RPT", TipoGrafico::Area},
        {true, 10, false, "QGr21TP.RPT", TipoGrafico::TorteProporzionali},
    };
    for (const auto &c : casi) {
        const ModelloGrafico m = ModelloScelto(c.xyz, c.voce, c.orizzontale);
        EXPECT_EQ(m.file, c.file);
        // Compared as integers so that a failure prints readable values; the file name tells which
        // row of the table failed.
        EXPECT_EQ(int(m.tipo), int(c.tipo)) << c.file;
    }

    // Every kind draws something on the page.
    DatiGrafico d;
    d.titolo = "Vendite";
    d.asseX = "Asse X: mese";
    // Six months by two series make 12 records. A runs from 5 to 55 and B from -3 to 47, so every
    // kind also meets a value below zero.
    for (int i = 0; i < 6; ++i)
        for (const char *s : {"A", "B"})
            d.record.push_back({QStringLiteral("M%1").arg(i), s, double(i * 10 + (s[0] == 'A' ? 5 : -3))});
    for (int voce = 0; voce < 11; ++voce) {
        d.modello = ModelloScelto(true, voce, voce % 2 == 0);
        QImage img(640, 400, QImage::Format_RGB32);
        QPainter p(&img);
        DisegnaGrafico(p, img.rect(), d);
        p.end();
        // For looking at the charts by eye. QImage::save does not create the folder, and a failed
        // save does not fail the test.
        if (qEnvironmentVariableIsSet("QUADREL_SAVE_CHARTS"))
            img.save(QStringLiteral("/tmp/q39/chart%1.png").arg(voce));
        // One pixel in four is sampled, 64000 in all. Black, white and grey have no saturation, so
        // axes and text in those colours do not count; more than 400 hits need coloured areas.
        int colorati = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QColor c = img.pixelColor(x, y);
                colorati += c.saturation() > 80 ? 1 : 0;
            }
        EXPECT_GT(colorati, 400) << d.modello.file.toStdString();
    }
    QTemporaryDir dir;
    TAnteprimaGraficoForm a(nullptr, d);
    ASSERT_TRUE(a.SalvaPdf(dir.path() + "/g.pdf"));
    QFile f(dir.path() + "/g.pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST(Grafico, DescrizioneDellAsseZSopraLaLegenda)
{
    DatiGrafico d;
    d.titolo = "Vendite";
    d.asseX = "Asse X: mese";
    d.asseY = "Asse Y: importo";
    d.asseZ = "Asse Z: agenti";
    for (int i = 0; i < 4; ++i)
        for (const char *s : {"ROSSI", "BIANCHI"})
            d.record.push_back({QStringLiteral("M%1").arg(i), s, double(i + 1)});
    // Axes charts and pies alike: the z description heads the legend of the
    // series, on the right of the page, above the first series.
    for (int voce : {0, 2, 7, 9}) {
        d.modello = ModelloScelto(true, voce, true);
        // A new page for each kind, since the engine's lists only grow and a text left from the
        // previous chart would satisfy the search.
        PaginaTesti pagina;
        QPainter p(&pagina);
        DisegnaGrafico(p, QRect(0, 0, 640, 400), d);
        p.end();
        const TestiDisegnati &m = pagina.motore;
        // indexOf compares whole entries, so the description must be drawn in one piece. The
        // asserts stop the test on -1 before it is used as an index into punti.
        const qsizetype z = m.testi.indexOf("Asse Z: agenti");
        ASSERT_GE(z, 0) << d.modello.file.toStdString() << " " << m.testi.join('|').toStdString();
        const qsizetype serie = m.testi.indexOf("ROSSI");
        ASSERT_GE(serie, 0);
        // 640 * 2 / 3 is 426 in integers, so the description must start to the right of 406. As y
        // grows downwards, the smaller y below means higher on the page.
        EXPECT_GT(m.punti[z].x(), 640 * 2 / 3 - 20);
        EXPECT_LT(m.punti[z].y(), m.punti[serie].y());
        EXPECT_NEAR(m.punti[z].x(), m.punti[serie].x(), 20);
    }
    // Without a description nothing is drawn for it.
    d.asseZ.clear();
    PaginaTesti pagina;
    QPainter p(&pagina);
    DisegnaGrafico(p, QRect(0, 0, 640, 400), d);
    p.end();
    // The joined text is searched here, so that even a label with nothing after it, or one inside
    // a longer text, is found.
    EXPECT_FALSE(pagina.motore.testi.join('|').contains("Asse Z"));
}

TEST(Grafico, AnnullaDellaLetturaNonLasciaGrafico)
{
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    qtest::righeLente(t.db());
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "", "DEMO", 0, nullptr);
    for (auto &r : w.TabIntTmp)
        if (r.Nome == "CODICE")
            r.Condizione = qtest::CondizioneLenta;
    ASSERT_TRUE(w.EseguiQuery());
    // The dialog works on the window's result and follows it: the query run again below is charted
    // by this same f. The window must therefore outlive the dialog, which the order of declaration
    // ensures.
    TGraficoForm f(nullptr, "DEMO", w.risultato());
    f.show();
    f.ComboX->setCurrentText("NOME");
    f.ComboY->setCurrentText("IMPORTO");
    f.EditAsseZ->setText("agenti");
    f.RadioXY[0]->setChecked(true);
    // Set up after EseguiQuery, so that the press of Annulla falls in the reading done by
    // Visualizza and not in the query before it.
    qtest::PremiAnnulla annulla;
    // Stopped: no chart, no message, the dialog usable again.
    EXPECT_FALSE(f.Visualizza(true));
    EXPECT_EQ(annulla.premuto, 1);
    EXPECT_TRUE(f.Ultimo.record.empty());
    EXPECT_TRUE(f.isEnabled());
    // Without this the timer could press Annulla again during the second chart, which has to
    // finish.
    annulla.timer.stop();
    // The same dialog charts once the slow row is gone.
    for (auto &r : w.TabIntTmp)
        if (r.Nome == "CODICE")
            r.Condizione = "(CODICE < 1000)";
    w.RitornaAQuery();
    ASSERT_TRUE(w.EseguiQuery());
    ASSERT_TRUE(f.Visualizza(false));
    EXPECT_EQ(f.Ultimo.record.size(), 254u);
    EXPECT_EQ(f.Ultimo.asseZ, "Asse Z: agenti");
    EXPECT_UI_CLEAN(s);
}

TEST(Grafico, DialogoControlliEValoriAggiunti)
{
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "", "DEMO", 0, nullptr);
    ASSERT_TRUE(w.EseguiQuery());
    TGraficoForm f(nullptr, "DEMO", w.risultato());
    f.show();
    // The answer is scripted before the call, because the message is raised and answered inside
    // Visualizza. The columns are checked before the kind: with both missing, only this message
    // comes.
    s.expectMessage("Dati non sufficienti per la creazione del grafico!");
    EXPECT_FALSE(f.Visualizza(false));
    f.ComboX->setCurrentText("NOME");
    // The column taken for x is no longer offered for y.
    EXPECT_EQ(f.ComboY->findText("NOME"), -1);
    EXPECT_NE(f.ComboY->findText("PREZZO"), -1);
    f.ComboY->setCurrentText("IMPORTO");
    s.expectMessage("Selezionare il tipo grafico da visualizzare!");
    EXPECT_FALSE(f.Visualizza(false));
    // Entry 3 has the same template in both directions, so the file expected below does not depend
    // on the direction set in the dialog.
    f.RadioXY[3]->setChecked(true);
    ASSERT_TRUE(f.Visualizza(false));
    EXPECT_EQ(f.Ultimo.record.size(), 4u);
    EXPECT_EQ(f.Ultimo.modello.file, "QGr04B3.RPT");

    // A further value column: the x/y/z group takes over.
    f.campiAggiunti();
    ASSERT_TRUE(f.ListScelta->isVisible());
    f.ListScelta->findItems("PREZZO", Qt::MatchExactly).front()->setSelected(true);
    // Checked while the list of further columns is open, so that its controls are on view too.
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    f.confermaAggiunti(true);
    EXPECT_EQ(f.aggiunti(), QStringList({"PREZZO"}));
    EXPECT_FALSE(f.GruppoXY->isEnabled());
    EXPECT_TRUE(f.GruppoXYZ->isEnabled());
    // The kind chosen earlier belongs to the group now disabled and is dropped, so a new one must
    // be picked from RadioXYZ before charting.
    EXPECT_FALSE(f.RadioXY[3]->isChecked());
    f.RadioXYZ[2]->setChecked(true);
    f.RadioOriginale->setChecked(true);
    ASSERT_TRUE(f.Visualizza(false));
    // Four rows by two value columns. RadioOriginale adds the row number, two digits even for four
    // rows.
    EXPECT_EQ(f.Ultimo.record.size(), 8u);
    EXPECT_EQ(f.Ultimo.record[0].Descrizione1, "01.D'ANGELO");
    EXPECT_EQ(f.Ultimo.modello.file, "QGr13P.RPT");

    // A new x column clears the further ones.
    f.ComboX->setCurrentText("DATA");
    EXPECT_TRUE(f.aggiunti().isEmpty());
    EXPECT_TRUE(f.GruppoXY->isEnabled());

    // From the window.
    s.expectModal("TGraficoForm", [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Elaborazione grafici - Ditta: DEMO");
        return int(QDialog::Rejected);
    });
    w.Grafico();
    EXPECT_UI_CLEAN(s);
}

// Two result columns of one name (the archive's CODICE and the joined
// customer's): the chart draws the one chosen, not the first of that name.
TEST(Grafico, ColonneDelloStessoNomeSonoQuelleScelte)
{
    RitardoAvvisoAttesa = 20;
    qt::TempDb t;
    ui::ScriptedInteraction s;
    qtest::creaTabelle(t.db());
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "", "DEMO", 0, nullptr);
    // The entries marked 1 give the result's columns in order: NOME, CODICE and A.CODICE. Columns
    // 1 and 2 thus share a name, which the assert below makes sure of before the chart is tried.
    w.TabIntTmp = qtest::righe({{"NOME", 1}, {"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9},
                                {"A.CODICE", 8, "CLIENTE"}, {"A.CODICE", 1}});
    ASSERT_TRUE(w.EseguiQuery());
    ASSERT_EQ(w.risultato().campi()[1].name, w.risultato().campi()[2].name);
    TGraficoForm f(nullptr, "DEMO", w.risultato());
    f.show();
    f.ComboX->setCurrentText("NOME");
    ASSERT_EQ(f.ComboY->count(), 3); // the empty entry and both CODICE
    // Chosen by index, since setting the text CODICE would stop at the first of the two.
    f.ComboY->setCurrentIndex(2);
    f.RadioXY[3]->setChecked(true);
    f.RadioOriginale->setChecked(true);
    ASSERT_TRUE(f.Visualizza(false));
    std::map<QString, double> valori;
    // mid(3) takes off the number, as in "01.D'ANGELO", and the map makes the comparison
    // independent of the order of the rows.
    for (const RecordGrafico &r : f.Ultimo.record)
        valori[r.Descrizione1.mid(3)] = r.Valore;
    EXPECT_EQ(valori, (std::map<QString, double>{{"D'ANGELO", 1}, {"ROSSI", 2}, {"01/02/2024", 1}, {"rossini", 3}}));

    // The first CODICE as the value, the second as a further one: both drawn.
    f.ComboY->setCurrentIndex(1);
    f.campiAggiunti();
    // Only the column already chosen as the value is left out, not its namesake: the exclusion
    // goes by column and not by name.
    ASSERT_EQ(f.ListScelta->count(), 1);
    f.ListScelta->item(0)->setSelected(true);
    f.confermaAggiunti(true);
    f.RadioXYZ[0]->setChecked(true);
    ASSERT_TRUE(f.Visualizza(false));
    ASSERT_EQ(f.Ultimo.record.size(), 8u);
    std::map<QString, double> secondi;
    // Records 0 to 3 are the first series and 4 to 7 the further one, which must hold the values
    // drawn when that column was charted alone.
    for (size_t i = 4; i < 8; ++i)
        secondi[f.Ultimo.record[i].Descrizione1.mid(3)] = f.Ultimo.record[i].Valore;
    EXPECT_EQ(secondi, valori);
    // Two series, not one that adds them up.
    EXPECT_EQ(f.Ultimo.record[0].Descrizione2, "CODICE");
    // The suffix keeps the series apart, as records are told apart by Descrizione2 and two equal
    // names would fall into one series.
    EXPECT_EQ(f.Ultimo.record[4].Descrizione2, "CODICE_2");
    EXPECT_UI_CLEAN(s);
}

} // namespace
