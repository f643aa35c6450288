// The annual VAT data: the split of a line (a table of the cases), the
// window's checks and counts for monthly and quarterly firms, and the print
// request as the print service reads it, dumped against a golden file and
// rendered from the shipped template.
#include "fiscal/windows/IvaAnnForm.h"
#include "fiscal/IvaAnnuale.h"
#include "framework/print/StampaQXVXml.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/report/QtEngine.h"
#include "platform/report/XmlRequest.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/LeggiPdf.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fiscal::ivaann;
using platform::Importo;

namespace {

Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

class IvaAnn : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        sessione->SetV("BinDir", dir.path());
        fiscal::ivaann::TIvaAnnForm::Esecutore() = [this](stampa::TStQXVStampa &r) {
            const QString file = dir.filePath("richiesta.xml");
            r.SalvaXML(file);
            richiesta = report::readXmlRequest(file);
            ++stampe;
        };
    }
    void TearDown() override
    {
        fiscal::ivaann::TIvaAnnForm::Esecutore() = nullptr;
        qt::DataModuleTest::TearDown();
    }
    void riga(const char *mese, const char *registro, int numero, const char *codice, const char *descrizione,
              const char *aliquota, const char *perc, const char *imponibile, const char *imposta, const char *detr)
    {
        sql("INSERT INTO RIASSIVA (ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, ALIQUOTA, DESCRIZIONEIVA, "
            "PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC) VALUES "
            "(GEN_ID(IDRIASSIVACOUNTER, 1), '2026', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {mese, registro, numero, codice, aliquota, QString::fromUtf8(descrizione), perc, imponibile, imposta, detr});
    }
    // The request dumped: constants of the year and range, then every row
    // with its set fields.
    QString dump() const
    {
        QStringList out;
        for (const auto &c : richiesta.constants) {
            if (QStringList{"AnnoCorrente", "IntervalloMesi", "MeseIniziale", "MeseFinale", "RagSoc"}.contains(c.first.name))
                out << c.first.name + "=" + c.second;
        }
        out << "headers=" + QString::number(richiesta.headers.size());
        for (const auto &h : richiesta.headers) {
            for (const auto &r : h.rows) {
                QStringList campi;
                for (const auto &kv : r) {
                    if (!kv.second.isEmpty())
                        campi << kv.first + "=" + kv.second;
                }
                out << campi.join(" | ");
            }
        }
        return out.join("\n") + "\n";
    }
    QTemporaryDir dir;
    report::XmlRequest richiesta;
    int stampe = 0;
};

} // namespace

TEST(IvaAnnCalcolo, SplitOfALine)
{
    struct Caso {
        const char *imposta, *perc, *consolidata, *detr, *indetr;
        bool nota;
        const char *differenza;
    } casi[] = {
        {"100", "40", "0", "60", "40", false, "0"},
        {"100", "40", "59.50", "59.50", "40.50", true, "-0.50"}, // the Part's case
        {"100", "100", "0", "0", "100", false, "0"},
        {"100", "100", "5", "5", "95", true, "5"},               // at 100 % any deductible differs
        {"10.01", "40", "6.01", "6.01", "4.00", false, "0"},     // 4.004 -> 4.00
        {"0.05", "50", "0", "0.02", "0.03", false, "0"},         // 0.025 -> 0.03, halves away from zero
        {"-0.05", "50", "0", "-0.02", "-0.03", false, "0"},
        {"220", "0", "0", "220", "0", false, "0"},               // a sales line: consolidated 0, no note
    };
    for (const Caso &c : casi) {
        const Ripartizione r = RipartisciRiga(I(c.imposta), I(c.perc), I(c.consolidata));
        EXPECT_EQ(r.detraibile, I(c.detr)) << c.imposta << " " << c.perc << " " << c.consolidata;
        EXPECT_EQ(r.indetraibile, I(c.indetr)) << c.imposta << " " << c.perc << " " << c.consolidata;
        EXPECT_EQ(r.nota, c.nota) << c.imposta << " " << c.perc << " " << c.consolidata;
        if (c.nota) {
            EXPECT_EQ(r.differenza, I(c.differenza));
        }
    }
    EXPECT_EQ(TestoNota('A', 1, "IVA 22%", I("-1234.5")),
              "Nota: la differenza complessiva fra imposta detr. teorica e reale nel registro A 1 tipo imposta IVA 22% "
              "è di -1.234,50 euro");
}

TEST_F(IvaAnn, ChecksAndCounts)
{
    riga("01", "V", 1, "22", "IVA 22%", "22", "0", "100", "22", "0");
    riga("02", "V", 1, "22", "IVA 22%", "22", "0", "100", "22", "0");
    riga("03", "V", 1, "22", "IVA 22%", "22", "0", "100", "22", "0");
    fiscal::ivaann::TIvaAnnForm f(nullptr, dm.get());
    EXPECT_EQ(f.windowTitle(), "Stampa IVA annuale - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(f.EditAnno->text(), "2026");
    EXPECT_TRUE(f.EditMeseIniziale->isHidden());
    f.CheckIntervalloMesi->click();
    EXPECT_FALSE(f.EditMeseIniziale->isHidden());
    struct Caso {
        const char *anno, *inizio, *fine, *messaggio;
    } casi[] = {
        {"", "", "", "Impostare un anno"},
        {"20x6", "", "", "Impostare un anno valido"},
        // The field holds four characters: a year of four digits or fewer
        // that names no year is refused, not looked up.
        {"0", "", "", "Impostare un anno valido"},
        {"0000", "", "", "Impostare un anno valido"},
        {"-1", "", "", "Impostare un anno valido"},
        {"2026", "", "", "Impostare un mese iniziale"},
        {"2026", "0", "", "Impostare un mese iniziale valido"},
        {"2026", "a", "", "Impostare un mese iniziale valido"},
        {"2026", "1", "", "Impostare un mese finale"},
        {"2026", "1", "13", "Impostare un mese finale valido"},
        {"2026", "5", "4", "Intervallo mesi non valido"},
        {"2026", "4", "6", "Nessun riepilogo IVA consolidato da stampe registri IVA"},
        {"2025", "1", "12", "Nessun riepilogo IVA consolidato da stampe registri IVA"},
    };
    for (const Caso &c : casi) {
        f.EditAnno->setText(c.anno);
        f.EditMeseIniziale->setText(c.inizio);
        f.EditMeseFinale->setText(c.fine);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.messaggio));
        f.ButtonVisualizzaClick();
    }
    f.EditAnno->setText("2026");
    f.EditMeseIniziale->setText("1");
    f.EditMeseFinale->setText("3");
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?\r(3 mesi trovati)", ui::No);
    f.ButtonVisualizzaClick();
    EXPECT_EQ(stampe, 0);
    // Every click empties the months.
    f.CheckIntervalloMesi->click();
    f.CheckIntervalloMesi->click();
    EXPECT_EQ(f.EditMeseIniziale->text(), "");

    // A quarterly firm keys its quarters by their first month.
    sessione->SettaValoreTabX("TipoLiqIva", "T", false);
    riga("04", "V", 1, "22", "IVA 22%", "22", "0", "100", "22", "0");
    sql("DELETE FROM RIASSIVA WHERE MESE IN ('02', '03')");
    f.EditMeseIniziale->setText("1");
    f.EditMeseFinale->setText("6");
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?\r(2 trimestri trovati)", ui::No);
    f.ButtonVisualizzaClick();
    f.EditMeseIniziale->setText("2");
    f.EditMeseFinale->setText("3");
    script.expectMessage(ui::Kind::Warning, "Nessun riepilogo IVA consolidato da stampe registri IVA");
    f.ButtonVisualizzaClick();
    EXPECT_UI_CLEAN(script);
}

// The demo's September and a purchase register with the Part's cases: the
// request's rows in order against the golden dump, the notes shown during
// the computation, and the shipped template rendered.
// The heading's list of the periods covered: runs of consecutive months (or
// quarters, keyed by their first month) joined into a span.
TEST(IvaAnnCalcolo, PeriodsCoveredNamedInTheHeading)
{
    const struct {
        std::vector<int> mesi;
        bool trimestri;
        const char *atteso;
    } casi[] = {
        {{1, 2, 3, 5}, false, "Mesi consolidati compresi: gennaio-marzo, maggio"},
        {{10}, false, "Mesi consolidati compresi: ottobre"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, "Mesi consolidati compresi: gennaio-dicembre"},
        {{1, 4, 10}, true, "Trimestri consolidati compresi: 1°-2°, 4°"},
        {{}, false, ""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(TestoPeriodiConsolidati(c.mesi, c.trimestri), QString::fromUtf8(c.atteso)) << c.atteso;
}

TEST_F(IvaAnn, PrintRequest)
{
    riga("10", "A", 1, "122", "IVA 22% ind.40%", "22", "40", "454.55", "100", "59.50"); // note: -0,50
    riga("10", "A", 1, "700", "IVA 22% indetr.", "22", "100", "50", "11", "0");
    riga("11", "A", 1, "122", "IVA 22% ind.40%", "22", "40", "45.50", "10.01", "6.01"); // same line as October's
    riga("10", "X", 9, "22", "IVA 22%", "22", "0", "10", "2.20", "0");                // a register not in REGIVA
    fiscal::ivaann::TIvaAnnForm f(nullptr, dm.get());
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?", ui::Yes);
    script.expectMessage(ui::Kind::Warning,
                         "Nota: la differenza complessiva fra imposta detr. teorica e reale nel registro A 1 tipo "
                         "imposta IVA 22% ind.40% è di -0,50 euro");
    f.ButtonVisualizzaClick();
    ASSERT_EQ(stampe, 1);
    EXPECT_EQ(richiesta.title, "Stampa IVA annuale");
    EXPECT_TRUE(richiesta.report.endsWith("Report/StIVAAnn.LST")) << richiesta.report.toStdString();
    const QString percorso = QStringLiteral(QUADREL_SOURCE_DIR "/tests/fiscal/golden/iva_annuale.txt");
    if (qEnvironmentVariable("QUADREL_GOLDEN") == "scrivi") {
        QFile g(percorso);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(dump().toUtf8());
    }
    QFile g(percorso);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump(), QString::fromUtf8(g.readAll()));

    report::XmlRequest q = richiesta;
    q.action = QStringLiteral("Export");
    q.fileType = QStringLiteral("PDF");
    q.fileName = dir.filePath("stampa.pdf");
    report::QtEngine motore;
    ASSERT_NO_THROW(report::runXmlRequest(q, motore));
    EXPECT_GT(QFileInfo(q.fileName).size(), 1000);
    // The print names the consolidated months it covers (the demo firm's
    // September and the rows above).
    if (qt::strumentiPdf()) {
        EXPECT_TRUE(qt::testoPdf(q.fileName).contains(QStringLiteral("Mesi consolidati compresi: settembre-novembre")))
            << qt::testoPdf(q.fileName).toStdString();
    }

    // A range: the constants say so; a print service that fails is reported.
    f.CheckIntervalloMesi->click();
    f.EditMeseIniziale->setText("11");
    f.EditMeseFinale->setText("11");
    fiscal::ivaann::TIvaAnnForm::Esecutore() = [](stampa::TStQXVStampa &r) {
        QStringList righe;
        r.ComponiXML(righe);
        EXPECT_TRUE(righe.join("\n").contains("MeseIniziale"));
        throw std::runtime_error("servizio di stampa assente");
    };
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?\r(1 mesi trovati)", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Errore durante la stampa:\rservizio di stampa assente");
    f.ButtonVisualizzaClick();
    EXPECT_UI_CLEAN(script);
}
