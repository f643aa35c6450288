// The report engine's own PDF writer against Qt's: the same pages, the same
// words at the same places, the same look; and Qt's writer whenever a page
// holds what the own writer does not write.

#include "tests/support/Processi.h"
#include "platform/report/Render.h"
#include "platform/report/Template.h"
#include "platform/core/FileCompleto.h"
#include "tests/support/LeggiPdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The text is an expression of the project language: a literal must bring its own quotes, as
// "\"Data\"" does, while a bare Data names a field. The last arg() fills %4 to %8 in one pass, in
// the order text, fill, frame, face, bold, which differs from the order of the parameters.
QString colonna(int width, int align, bool wrap, const QString &text, const QString &face, bool bold, bool fill,
                bool frame)
{
    return QStringLiteral("[Column]\n{\nWidth=%1\nAlign=%2\nLineWrap=%3\nText=%4\nbFill=%5\nBkColor=RGB(224,224,224)\n"
                          "[Frame]\n{\n[Top]\n{\nLine=%6\n}\n[Bottom]\n{\nLine=%6\n}\n}\n"
                          "[Font]\n{\nFaceName=\"%7\"\nSize=8.5\nBold=%8\nDefault=False\n}\n}\n")
        .arg(width)
        .arg(align)
        .arg(wrap ? 1 : 0)
        .arg(text, fill ? "True" : "False", frame ? "True" : "False", face, bold ? "True" : "False");
}

QString riga(const QString &colonne)
{
    return QStringLiteral("[Lines]\n{\n[Line]\n{\nLCondition=\n[Columns]\n{\n%1}\n}\n}\n").arg(colonne);
}

// A page heading of three fonts and alignments, a rule and a box, and a
// table whose cells are left, centred and right, bold and plain, filled and
// framed, cut (a text too long for a cell that does not wrap) and wrapped.
const QString kModello = QStringLiteral(
    "[List description]\n[Layout]\n P1.xPaperSize=%4\n P1.yPaperSize=%5\n"
    "[Object]\n ObjectName=Text\n Position/Left=10000\n Position/Top=8000\n Position/Width=120000\n"
    " Position/Height=30000\n [@Lines]\n {\n [Lines]\n {\n"
    " [Line]\n {\n Align=0\n Text=Ragione\n [Font]\n {\n FaceName=\"Arial\"\n Size=12\n Bold=True\n }\n }\n"
    " [Line]\n {\n Align=1\n Text=\"Città di Forlì – prova €\"\n [Font]\n {\n FaceName=\"Times New Roman\"\n"
    " Size=9\n Italic=True\n }\n }\n"
    " [Line]\n {\n Align=2\n Text=\"Pag. \"+Page$()+\" di \"+TotalPages$()\n [Font]\n {\n FaceName=\"Courier New\"\n"
    " Size=8\n }\n }\n"
    " [Line]\n {\n Align=0\n LineWrap=1\n Text=Nota\n [Font]\n {\n FaceName=\"Arial\"\n Size=8\n"
    " Color=RGB(200,0,0)\n }\n }\n"
    " }\n }\n"
    "[Object]\n ObjectName=Line\n Position/Left=10000\n Position/Top=40000\n Position/Width=190000\n"
    " Position/Height=0\n Width=300\n"
    "[Object]\n ObjectName=Rectangle\n Position/Left=140000\n Position/Top=8000\n Position/Width=60000\n"
    " Position/Height=20000\n Width=200\n"
    "[Object]\n ObjectName=Table\n Position/Left=10000\n Position/Top=44000\n Position/Width=190000\n"
    " Position/Height=240000\n [@Tables]\n {\n [Tables]\n {\n [Table]\n {\n"
    "[Header]\n{\n%1}\n[Body]\n{\n%2}\n[Footer]\n{\n%3}\n }\n }\n }\n");

// The header and body share the column widths 22000, 90000, 18000 and 30000. The footer's first
// cell is 130000 wide, the sum of the first three, so the total stands under the amounts; change
// the widths together.
QString modello(bool orizzontale)
{
    const QString arial = QStringLiteral("Arial");
    const QString testata = riga(colonna(22000, 0, true, "\"Data\"", arial, true, true, true) +
                                 colonna(90000, 1, true, "\"Descrizione\"", arial, true, true, true) +
                                 colonna(18000, 0, false, "\"Cod.\"", arial, true, true, true) +
                                 colonna(30000, 2, true, "\"Importo\"", arial, true, true, true));
    const QString corpo = riga(colonna(22000, 0, false, "Data", arial, false, false, false) +
                               colonna(90000, 0, true, "Descrizione", "Times New Roman", false, false, false) +
                               colonna(18000, 0, false, "Codice", "Courier New", false, false, false) +
                               colonna(30000, 2, false, "FStr$(Importo, \"#,##0.00\")", arial, false, false, false));
    const QString piede = riga(colonna(130000, 2, false, "\"Totale\"", arial, true, false, true) +
                               colonna(30000, 2, false, "FStr$(Totale, \"#,##0.00\")", arial, true,
                                       false, true));
    // Landscape only swaps the two paper sizes; the objects keep the same positions and widths in
    // both cases.
    return kModello.arg(testata, corpo, piede, orizzontale ? "296900" : "210000", orizzontale ? "210000" : "296900");
}

// Returns a document already laid out, so its pages can be counted and written at once. The
// descriptions are used in rotation through a modulo, so the list must hold at least one.
std::unique_ptr<report::Document> documento(const QStringList &descrizioni, bool orizzontale = false)
{
    report::ReportDef def = report::buildReport(report::parseProject(modello(orizzontale)), false);
    // The index of each name is the position of its value in a record, so the five values of every
    // row below must follow this order. All the records share this one map.
    auto nomi = std::make_shared<QHash<QString, int>>(
        QHash<QString, int>{{"Data", 0}, {"Descrizione", 1}, {"Codice", 2}, {"Importo", 3}, {"Totale", 4}});
    report::SectionData s;
    s.vars = {{"Ragione", QStringLiteral("Ditta Dimostrativa S.r.l.")},
              {"Nota", QStringLiteral("Una nota lunga che va a capo più volte nella sua casella: ") +
                           QStringLiteral("perché il testo è più largo dell'oggetto, riga dopo riga. ").repeated(3)}};
    s.emptyRow = report::Record{nomi, std::vector<QVariant>(5)};
    double totale = 0;
    for (int i = 0; i < 140; ++i) {
        // Amounts differ in thousands and in cents to exercise the number format: row 15 gives 2 *
        // 1234.5 + 0.15 = 2469.15. Each row also carries the running total up to itself, so the
        // last row holds the grand total.
        const double importo = (i % 13) * 1234.5 + i / 100.0;
        totale += importo;
        // Rows whose number divides by 7 (0, 7, 14 and so on) get the long code, which does not
        // fit its unwrapped column and so tests the cutting of text; the others get a short one
        // such as C8.
        s.rows.push_back(report::Record{
            nomi,
            {QDate(2026, 1, 1).addDays(i), descrizioni.at(i % descrizioni.size()),
             i % 7 ? QStringLiteral("C%1").arg(i) : QStringLiteral("CODICE-TROPPO-LUNGO-%1").arg(i), importo,
             totale}});
    }
    auto d = std::make_unique<report::Document>(def, std::vector<report::SectionData>{s});
    d->layout();
    return d;
}

// A program that does not finish marks the test as failed but does not stop it: the output read so
// far is still returned. The exit code is not looked at here, so a tool's failure shows up in the
// caller as empty or incomplete output.
QString esegui(const QString &programma, const QStringList &argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    EXPECT_TRUE(qt::attendiFine(p)) << programma.toStdString() << " non e' terminato";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word with its page number in front, as in "2 Totale", so that equal words on different pages
// stay distinct. The box holds xMin, yMin, xMax and yMax, in points.
struct Parola {
    QString testo;
    double box[4];
};

// The words of every page with their boxes, in reading order of position.
std::vector<Parola> parole(const QString &pdf)
{
    const QString html = esegui("pdftotext", {"-bbox", pdf, "-"});
    // The first alternative has no captures and only marks where a page starts; matches come in
    // file order, so the counter always holds the page of the word that follows.
    static const QRegularExpression re(QStringLiteral(
        "<page|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Parola> out;
    int pagina = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page")) {
            ++pagina;
            continue;
        }
        Parola w{QString::number(pagina) + ' ' + m.captured(5), {}};
        for (int i = 0; i < 4; ++i)
            w.box[i] = m.captured(i + 1).toDouble();
        out.push_back(w);
    }
    // The text with its page is the first key, then the top edge, then the left one. The top is
    // rounded so that tiny differences between the writers do not reorder equal words on one line:
    // 100.01 and 100.02 both become 100, and the left edge decides. Both lists can then be
    // compared index by index.
    std::sort(out.begin(), out.end(), [](const Parola &a, const Parola &b) {
        return std::make_tuple(a.testo, std::round(a.box[1]), a.box[0]) <
               std::make_tuple(b.testo, std::round(b.box[1]), b.box[0]);
    });
    return out;
}

// The pixels of a page at 100 dpi, grey.
QByteArray pixel(const QString &pdf, int pagina, const QString &cartella)
{
    // The hash of the path gives the two PDFs different image names in the same folder. With
    // -singlefile the name carries no page number, so the next page of the same PDF replaces this
    // image; it is therefore read at once.
    const QString base = cartella + "/p" + QString::number(qHash(pdf));
    esegui("pdftoppm", {"-r", "100", "-gray", "-f", QString::number(pagina), "-l", QString::number(pagina),
                        "-singlefile", pdf, base});
    QFile f(base + ".pgm");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The producer tells which writer made the file. Without such a line, or if pdfinfo gives no
// output, the result is empty and matches neither writer.
QString produttore(const QString &pdf)
{
    const auto m = QRegularExpression("Producer:\\s+([^\\n]*)").match(esegui("pdfinfo", {pdf}));
    return m.captured(1).trimmed();
}

bool strumenti()
{
    return qt::strumentiPdf() && !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
           !QStandardPaths::findExecutable("pdffonts").isEmpty();
}

} // namespace

// Writes one laid out document twice, with writePdf() and by drawing it on Qt's PDF device at the
// same resolution, then compares the results from coarse to fine: pages, text, word boxes, fonts,
// pixels.
TEST(PaginePdf, TheSamePagesAsQtsWriter)
{
    if (!strumenti())
        GTEST_SKIP() << "poppler's tools are needed to read the PDF back";
    for (const bool orizzontale : {false, true}) {
        SCOPED_TRACE(orizzontale ? "landscape" : "portrait");
        QTemporaryDir dir;
        const auto d = documento({QStringLiteral("Incasso fattura n. 12 – Caffè Città S.p.A."),
                                  QStringLiteral("Pagamento € 1.000 – perché sì"),
                                  QStringLiteral("Una descrizione tanto lunga che nella sua colonna va a "
                                                 "capo e continua sulla riga seguente della stessa cella"),
                                  QString()},
                                 orizzontale);
        ASSERT_GE(d->pageCount(), 2);
        // The path named qt does not get in the way of the namespace: a name before :: is never
        // looked up among variables, so qt::testoPdf(qt) passes the path to the namespace's
        // function.
        const QString nostro = dir.path() + "/nostro.pdf", qt = dir.path() + "/qt.pdf";
        d->writePdf(nostro, 600);
        platform::scriviPdfCompleto(qt, "nostro", 600, [&](QPagedPaintDevice &dev) { d->print(dev); });
        // The variable's value is a path prefix: with /tmp/x the portrait files are
        // /tmp/x-nostro.pdf and /tmp/x-qt.pdf, the landscape ones start with /tmp/x-o. QFile::copy
        // does not overwrite, so files from an earlier run must be removed first.
        if (qEnvironmentVariableIsSet("QUADREL_KEEP_PDF")) {
            QFile::copy(nostro, qEnvironmentVariable("QUADREL_KEEP_PDF") + (orizzontale ? "-o" : "") + "-nostro.pdf");
            QFile::copy(qt, qEnvironmentVariable("QUADREL_KEEP_PDF") + (orizzontale ? "-o" : "") + "-qt.pdf");
        }
        // Needed for the rest to mean anything: had writePdf() fallen back on Qt's writer, the
        // comparisons would set Qt's output against itself and pass.
        EXPECT_EQ(produttore(nostro), "Quadrel"); // written by our own writer
        EXPECT_EQ(qt::paginePdf(nostro), d->pageCount());
        EXPECT_EQ(qt::testoPdf(nostro), qt::testoPdf(qt));

        const auto a = parole(nostro), b = parole(qt);
        // Must stop the test on a mismatch, since the loop below uses the indexes of one list on
        // the other.
        ASSERT_EQ(a.size(), b.size());
        double scarto = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].testo, b[i].testo);
            for (int k = 0; k < 4; ++k)
                scarto = std::max(scarto, std::fabs(a[i].box[k] - b[i].box[k]));
        }
        EXPECT_LT(scarto, 0.01) << "points between the same word's places";

        // The same fonts embedded (ours as subsets, named with their tag).
        auto caratteri = [](const QString &pdf) {
            // The first two lines of pdffonts are its table heading. Taking what follows the last
            // plus sign drops a subset tag, so ABCDEF+Arial becomes Arial, and a name without a
            // tag stays whole. Sorting removes the order in which each writer lists its fonts.
            QStringList out;
            for (const QString &l : esegui("pdffonts", {pdf}).split('\n').mid(2))
                if (!l.trimmed().isEmpty())
                    out << l.section(' ', 0, 0).section('+', -1) + (l.contains(" yes ") ? " incluso" : " mancante");
            out.sort();
            return out;
        };
        EXPECT_EQ(caratteri(nostro), caratteri(qt));

        // What a user sees: the pages' pixels, but where an edge falls a
        // hundredth of a point away and its pixel takes the shade of its
        // neighbour.
        for (int pagina = 1; pagina <= d->pageCount(); ++pagina) {
            const QByteArray x = pixel(nostro, pagina, dir.path()), y = pixel(qt, pagina, dir.path());
            ASSERT_EQ(x.size(), y.size());
            // Two empty images would have equal sizes and no differing pixel, so a failed
            // rendering must be caught here.
            ASSERT_GT(x.size(), 100000);
            auto vicini = [&](qsizetype i, qsizetype j) { return std::abs(int(uchar(x[i])) - int(uchar(y[j]))) <= 64; };
            int diversi = 0;
            // A pixel counts as different only if it is more than 64 grey levels from the other
            // image's pixel at the same place and from both its horizontal neighbours. With 0 here
            // against 200 there, a left neighbour of 10 is enough to accept it. The ends of the
            // data are skipped because they lack one neighbour.
            for (qsizetype i = 1; i + 1 < x.size(); ++i)
                diversi += !vicini(i, i) && !vicini(i, i - 1) && !vicini(i, i + 1);
            EXPECT_EQ(diversi, 0) << "page " << pagina;
        }
    }
}

// Text the own writer would not draw as Qt does (a script written right to
// left, a character from another font): the whole print goes through Qt's
// writer, and reads as before.
TEST(PaginePdf, WhatItDoesNotWriteGoesToQtsWriter)
{
    if (!strumenti())
        GTEST_SKIP() << "poppler's tools are needed to read the PDF back";
    QTemporaryDir dir;
    for (const QString &strano : {QStringLiteral("שלום"), QStringLiteral("漢字")}) {
        // The rows alternate between plain and unusual text, so the check on the producer shows
        // that a few cells are enough to move the whole file to the other writer.
        const auto d = documento({QStringLiteral("Riga comune"), QStringLiteral("Riga ") + strano});
        const QString pdf = dir.path() + "/stampa.pdf";
        d->writePdf(pdf, 600);
        EXPECT_TRUE(produttore(pdf).startsWith("Qt")) << strano.toStdString();
        EXPECT_EQ(qt::paginePdf(pdf), d->pageCount());
        EXPECT_TRUE(qt::testoPdf(pdf).contains("Riga comune"));
    }
}

// The folder "manca" does not exist and the writer must not create the file there. Nothing is read
// back, so the external tools are not required.
TEST(PaginePdf, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    const auto d = documento({QStringLiteral("Riga")});
    const QString pdf = dir.path() + "/manca/stampa.pdf";
    try {
        d->writePdf(pdf, 600);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Impossibile scrivere il file")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}
