/*
 * Prints a data grid through Zuld.dll by giving it a generated list project and an XML file with
 * the rows. The options dialog copies its widgets into the job's Opzioni and then starts the job.
 * Esegui first runs the dataset's SQL again and writes the rows, which also fills m_campi. It then
 * reads the stored column layout, fits the columns to the page and writes the project. Last, it
 * sends the library a request string naming both files. The order matters because number formats,
 * alignment and the fitting of the last column all depend on m_campi, and both files are removed
 * when Esegui ends.
 */
#include "framework/grid/TQXVGridStampa.h"
#include "platform/core/FileCompleto.h"

#include "framework/grid/QXVDataset.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/print/StampaQXVXml.h"
#include "platform/core/Library.h"
#include "platform/ui/Interaction.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace grid {

// --- widths ----------------------------------------------------------------------

int larghezzaMm(int pixel)
{
    // The divisor is pixels per millimetre, which is about 96 pixels to the inch. A column of 378
    // pixels gives 100.01 and so 100 mm, and one of 100 pixels gives 26.46 and so 26 mm.
    const double mm = double(pixel) / 3.7795;
    return int(std::nearbyint(mm)); // the default rounding mode: halves to even
}

// Width in millimetres that the columns may share. Only the exact text ORIZZONTALE selects
// landscape, and any other value counts as portrait. The results must stay within the table widths
// that componiProgetto writes in thousandths of a millimetre: 195 against 195000, and 282 against
// 282600.
int larghezzaStampabile(const QString &orientamento)
{
    return orientamento == QStringLiteral("ORIZZONTALE") ? 282 : 195;
}

// Takes the columns in layout order until one does not fit, and drops the rest. With
// forzaUltimaColonna the first one that does not fit is kept too, and the last column kept is then
// resized to fill the page exactly. In portrait, texts of 100 and 60 mm followed by an amount of
// 50 mm leave only 35 mm, so 15 are missing. The 100 mm text shrinks to 85, and the amount gets
// 195 - 145 = 50.
std::vector<ColonnaAdattata> adattaColonne(const std::vector<ColonnaStampa> &colonne,
                                           const OpzioniStampaGriglia &o)
{
    const int totale = larghezzaStampabile(o.orientamento);
    std::vector<ColonnaAdattata> out;
    int usata = 0;
    for (const ColonnaStampa &c : colonne) {
        const int mm = larghezzaMm(c.larghezza);
        // A column that ends exactly at the page edge still fits.
        if (usata + mm <= totale) {
            out.push_back({c, mm});
            usata += mm;
            continue;
        }
        // Goes in with its full width for now, so the total may exceed the page until the code
        // below corrects it. The loop stops here even if a later, narrower column would have
        // fitted, which keeps the printed columns an unbroken run from the start of the layout.
        if (o.forzaUltimaColonna)
            out.push_back({c, mm});
        break;
    }
    // A forced amount column short of its own width would print its amounts
    // cut (it does not wrap): the text columns before it, which wrap, give
    // it the room down to a small minimum each; when they cannot, the print
    // stops before it, as without the option. A text column is cut as the
    // option says.
    if (o.forzaUltimaColonna && !out.empty() && !out.back().colonna.formatoNumero.isEmpty()) {
        // The width the amount asks for, compared below with what the columns before it leave
        // free. If it already fits, manca is zero or negative and no text column is touched.
        const int propria = out.back().mm;
        int prima = 0;
        for (size_t i = 0; i + 1 < out.size(); ++i)
            prima += out[i].mm;
        int manca = propria - (totale - prima);
        if (manca > 0) {
            constexpr int minimoTesto = 10;
            // Total the text columns can give without going below the minimum. Other amount
            // columns are left out of the sum, and a text column already narrower than the minimum
            // counts as zero instead of reducing it.
            int cedibile = 0;
            for (size_t i = 0; i + 1 < out.size(); ++i)
                if (out[i].colonna.formatoNumero.isEmpty())
                    cedibile += std::max(0, out[i].mm - minimoTesto);
            // This check also guarantees that the loop below finds a column to shrink at each
            // step. Without it, piu could stay at out.size() and index past the end of the vector.
            if (cedibile < manca) {
                out.pop_back();
                return out;
            }
            // The widest text columns give first.
            while (manca > 0) {
                // out.size() means that no candidate has been found yet. The strict comparison
                // makes the leftmost of equally wide columns give first, and because the widest is
                // chosen again for each millimetre, wide columns level out: 62 and 60 giving 4 mm
                // end at 59 and 59.
                size_t piu = out.size();
                for (size_t i = 0; i + 1 < out.size(); ++i)
                    if (out[i].colonna.formatoNumero.isEmpty() && out[i].mm > minimoTesto &&
                        (piu == out.size() || out[i].mm > out[piu].mm))
                        piu = i;
                --out[piu].mm;
                --manca;
            }
        }
    }
    if (o.forzaUltimaColonna && !out.empty()) {
        int prima = 0;
        for (size_t i = 0; i + 1 < out.size(); ++i)
            prima += out[i].mm;
        // The last column takes the rest of the page whether it was cut or had room to spare. In
        // portrait, columns of 50 and 40 mm become 50 and 145.
        out.back().mm = totale - prima;
    }
    return out;
}

// Turns a text into a string literal for the project's expressions. Inner quotes are doubled so
// that they do not end the literal early: 5" tubo becomes "5"" tubo".
QString testoTraVirgolette(const QString &testo)
{
    QString t = testo;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Escapes a text for the request so that the result is plain ASCII: è becomes &#232; and a line
// break becomes &#10;. Esegui relies on this when it converts the whole request to Latin-1, which
// would otherwise lose characters outside that set.
QString codificaRichiesta(const QString &testo)
{
    QString out;
    out.reserve(testo.size());
    for (QChar c : testo) {
        const char16_t u = c.unicode();
        if (u == '&')
            out += QStringLiteral("&amp;");
        else if (u == '<')
            out += QStringLiteral("&lt;");
        else if (u == '>')
            out += QStringLiteral("&gt;");
        else if (u == '"')
            out += QStringLiteral("&quot;");
        else if (u < 0x20 || u >= 0x7F)
            out += QStringLiteral("&#%1;").arg(int(u));
        else
            out += c;
    }
    return out;
}

// --- the list project ------------------------------------------------------------

namespace {

// Collects the project's lines in order. Nesting is carried by the depth numbers the callers pass,
// so each apri must be matched by a chiudi with the depth that apri returned.
class Scrittore {
public:
    QStringList righe;
    // Indents with one tab for every four levels and spaces for the remainder, so depth 6 gives
    // one tab and two spaces.
    void riga(int d, const QString &t) { righe << QString(d / 4, QLatin1Char('\t')) + QString(d % 4, ' ') + t; }
    void chiavi(int d, std::initializer_list<QString> ks)
    {
        for (const QString &k : ks)
            riga(d, k);
    }
    // A bracketed sub-section: its header at d, its content at d + 1.
    int apri(int d, const QString &nome)
    {
        riga(d, '[' + nome + ']');
        riga(d + 1, QStringLiteral("{"));
        return d + 1;
    }
    // Takes the content depth returned by apri, not the depth of the header, so that the closing
    // brace lines up with the opening one.
    void chiudi(int d) { riga(d, QStringLiteral("}")); }
    void vuota(int d, const QString &nome) { chiudi(apri(d, nome)); }
};

// Writes the four sides of a frame, used both for the table's default frame and for each cell.
// Spacing is on the same scale as the column widths, so 1000 is one millimetre at the left and
// right and 500 is half a millimetre above and below.
void bordi(Scrittore &w, int d)
{
    const std::pair<const char *, int> lati[] = {{"Left", 1000}, {"Top", 500}, {"Right", 1000}, {"Bottom", 500}};
    for (const auto &l : lati) {
        int c = w.apri(d, QString::fromLatin1(l.first));
        w.riga(c, QStringLiteral("Spacing=%1").arg(l.second));
        w.riga(c, QStringLiteral("Line=True"));
        int li = w.apri(c, QStringLiteral("Line"));
        w.chiavi(li, {"Color=RGB(0,0,0)", "LineType=0"});
        w.chiudi(li);
        w.riga(c, QStringLiteral("LineWidth=0"));
        w.chiudi(c);
    }
}

// [Body] or [Header].
void bloccoRighe(Scrittore &w, int d, const QString &nome, const std::vector<ColonnaAdattata> &colonne,
                 const OpzioniStampaGriglia &o, bool intestazione)
{
    // One routine writes both blocks from the same fitted columns, so that the titles stay exactly
    // above their data. The intestazione flag changes only the alignment, the number format and
    // the text of each cell.
    const bool verticale = o.orientamento != QStringLiteral("ORIZZONTALE");
    int b = w.apri(d, nome);
    w.vuota(b, QStringLiteral("Options"));
    int ls = w.apri(b, QStringLiteral("Lines"));
    int l = w.apri(ls, QStringLiteral("Line"));
    w.riga(l, QStringLiteral("LineID=0"));
    int cs = w.apri(l, QStringLiteral("Columns"));
    w.riga(cs, QStringLiteral("Columns=%1").arg(colonne.size()));
    for (size_t i = 0; i < colonne.size(); ++i) {
        const ColonnaAdattata &c = colonne[i];
        const bool ultima = i + 1 == colonne.size();
        const bool numero = !c.colonna.formatoNumero.isEmpty();
        // The values match the heading's choices in the dialog, where 0 is left and 1 is centred.
        // Titles are therefore centred in portrait and left-aligned in landscape, whatever the
        // type of their column.
        int align;
        if (intestazione)
            align = verticale ? 1 : 0;
        else
            align = numero ? 2 : 0; // amounts on the right
        // The forced last column does not wrap even when troncaTesti is off, so a text wider than
        // the space left is cut there. The same rule applies to its title.
        int wrap = (o.troncaTesti || (ultima && o.forzaUltimaColonna)) ? 0 : 1;
        int k = w.apri(cs, QStringLiteral("Column"));
        // Millimetres become thousandths, so 85 is written as 85000.
        w.riga(k, QStringLiteral("Width=%1").arg(qint64(c.mm) * 1000));
        w.chiavi(k, {"Height=10000", "bIsotropic=True", "PlainTextFormat=True"});
        w.riga(k, QStringLiteral("Align=%1").arg(align));
        w.chiavi(k, {"AlignDecPosition=-10000", "VAlign=0", "Adjusted=False"});
        w.riga(k, QStringLiteral("LineWrap=%1").arg(wrap));
        w.chiavi(k, {"bFill=False", "BkColor=RGB(224,224,224)", "Raster=1", "FgColor=RGB(0,0,0)",
                     "SpaceOptimization=True", "Link.URL=", "WithText=False"});
        int f = w.apri(k, QStringLiteral("Frame"));
        w.chiavi(f, {"Default=True", "Layout=1"});
        bordi(w, f);
        w.chiudi(f);
        int fo = w.apri(k, QStringLiteral("Font"));
        w.chiavi(fo, {"Default=False", "FaceName=\"Arial\"", "GdiCharSet=0"});
        w.riga(fo, QStringLiteral("Size=%1").arg(o.dimensioneFont));
        w.chiavi(fo, {"Width=0", "Bold=False", "Italic=False", "Underline=False", "Strikeout=False",
                      "Color=RGB(0,0,0)", "PitchAndFamily=34", "OutPrecision=3"});
        w.chiudi(fo);
        // The title row is given no number format, because its cells hold literal texts even above
        // an amount column.
        w.riga(k, QStringLiteral("OutputFormatter=") + (intestazione ? QString() : c.colonna.formatoNumero));
        w.riga(k, QStringLiteral("Direction=0"));
        // A title is a quoted literal, while a data cell is the bare field name, which the print
        // evaluates for each record. Quoting the field name would print the name itself in every
        // row.
        w.riga(k, QStringLiteral("Text=") +
                      (intestazione ? testoTraVirgolette(c.colonna.nomeColonna) : c.colonna.nomeCampo));
        w.chiudi(k);
    }
    w.chiudi(cs);
    int op = w.apri(l, QStringLiteral("Options"));
    for (int i = 0; i < 4; ++i) {
        int fr = w.apri(op, QStringLiteral("Frame%1").arg(i));
        w.riga(fr, QStringLiteral("SpaceOut=0"));
        w.chiudi(fr);
    }
    w.chiudi(op);
    w.chiavi(l, {"LFont=default", "LCondition=", "IgnoreEmpty=TRUE", "Description=Line Definition  1",
                 "DisplayInDesigner=TRUE"});
    w.chiudi(l);
    w.chiudi(ls);
    w.chiudi(b);
}

// One line of a text object. The testo member is an expression, so fixed text must already have
// passed through testoTraVirgolette, as the heading lines do, while the page number line mixes
// literals and functions.
struct RigaTesto {
    QString testo; // expression
    int align = 0;
    int wrap = 1;
    int spaziatura = 0;
};

// Writes the part that the heading and the page number have in common. It must follow the object's
// own keys, since it continues the same [Object] section at depth 1 and does not write a header
// for it.
void codaTesto(Scrittore &w, const std::vector<RigaTesto> &righe)
{
    w.chiavi(1, {"Direction=0", "bFill=False", "BkColor=RGB(0,0,0)", "Frame/Layout=0", "Frame/Left/Line=False",
                 "Frame/Top/Line=False", "Frame/Right/Line=False", "Frame/Bottom/Line=False", "bPageWrap=False",
                 "bBottomAligned=False"});
    int at = w.apri(1, QStringLiteral("@Lines"));
    int ls = w.apri(at, QStringLiteral("Lines"));
    for (const RigaTesto &r : righe) {
        int l = w.apri(ls, QStringLiteral("Line"));
        int f = w.apri(l, QStringLiteral("Font"));
        w.chiavi(f, {"Default=True", "FaceName=\"Arial\"", "GdiCharSet=0", "Size=12", "Width=0", "Bold=False",
                     "Italic=False", "Underline=False", "Strikeout=False", "Color=RGB(0,0,0)", "PitchAndFamily=0",
                     "OutPrecision=4"});
        w.chiudi(f);
        w.riga(l, QStringLiteral("Align=%1").arg(r.align));
        w.chiavi(l, {"Adjusted=False", "Uneraseable=False"});
        w.riga(l, QStringLiteral("LineWrap=%1").arg(r.wrap));
        w.chiavi(l, {"PageWrapAllowed=True", "SpaceOptimization=True"});
        w.riga(l, QStringLiteral("Spacing.Paragraph=%1").arg(r.spaziatura));
        w.chiavi(l, {"Spacing.Line=0", "OutputFormatter="});
        w.riga(l, QStringLiteral("Text=") + r.testo);
        w.chiavi(l, {"Tab=0", "TabAlign=0"});
        w.chiudi(l);
    }
    w.chiudi(ls);
    w.chiudi(at);
}

} // namespace

// Builds the whole project as lines without line ends, which CreaReport adds. It touches no file
// or database, so the result depends only on the columns and options passed in.
QStringList componiProgetto(const std::vector<ColonnaStampa> &colonne, const OpzioniStampaGriglia &o)
{
    const bool P = o.orientamento != QStringLiteral("ORIZZONTALE");
    // Chooses between the portrait and the landscape value. Both forms of a key stand side by side
    // in the calls below, so a change to the page geometry has to be made in each pair.
    auto pl = [P](const char *p, const char *l) { return QString::fromLatin1(P ? p : l); };
    const QString xSize = pl("210000", "296900"), ySize = pl("296900", "210000"), orient = pl("1", "2");
    // Fitted once and shared by the Body and Header blocks, so that the two cannot differ in
    // number or width of columns.
    const std::vector<ColonnaAdattata> adattate = adattaColonne(colonne, o);
    Scrittore w;

    w.riga(0, QStringLiteral("[List description]"));
    w.riga(0, QStringLiteral("[Description]"));
    w.chiavi(1, {"Text=? (default)", "FileVersion=6", "Units=SCM-Units", "Metric=0", "TextQuote.Start=1",
                 "TextQuote.End=1", "RepresentationCode.CondStart=171", "RepresentationCode.CondSep=166",
                 "RepresentationCode.CondEnd=187", "RepresentationCode.Tab=247", "RepresentationCode.Ret=182",
                 "RepresentationCode.PhantomSpace=2", "RepresentationCode.LockNextChar=3",
                 "RepresentationCode.ExprSep=164", "LCID=16"});

    w.riga(0, QStringLiteral("[Layout]"));
    w.chiavi(1, {"P1.Template=", "P2.Template=", "xOffset=0", "yOffset=0", "xSize=" + xSize, "ySize=" + ySize});
    for (const char *p : {"P1", "P2"}) {
        const QString n = QString::fromLatin1(p);
        w.chiavi(1, {n + ".xOffset=0", n + ".yOffset=0", n + ".xSize=" + xSize, n + ".ySize=" + ySize});
    }
    for (const char *p : {"P1", "P2"}) {
        const QString n = QString::fromLatin1(p);
        w.chiavi(1, {n + ".nPaperFormat=9", n + ".xPaperSize=" + xSize, n + ".yPaperSize=" + ySize,
                     n + ".ForcePaperFormat=TRUE"});
    }
    w.chiavi(1, {"xGrid=1000", "yGrid=1000", "GridShow=FALSE", "GridSnap=FALSE", "PhysicalPage=TRUE",
                 "P1.PhysicalPage=TRUE", "P2.PhysicalPage=TRUE", "Orientation=" + orient, "P1.Orientation=" + orient,
                 "P2.Orientation=" + orient, "EnhancedExpressions=TRUE", "EnhancedOldExpressions=FALSE",
                 "Decimals=2", "DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,4,0,5,0,Arial}", "HelpLines.Horizontal=",
                 "HelpLines.Vertical=", "PDF.MaxOutlineDepth=2", "DefaultSize.Objecttype1=(0,0,76500,6000)",
                 "DefaultSize.Objecttype6=" + pl("(0,0,195000,257600)", "(0,0,282600,173200)"),
                 "ObjectCount=" + pl("2", "3")});

    w.riga(0, QStringLiteral("[UserSection]"));
    w.riga(0, QStringLiteral("[SumVariables]"));
    w.riga(0, QStringLiteral("[Layer]"));
    w.chiavi(1, {"Name=Base", "Condition=", "WorkspaceColor=(0,0,0)", "Visible=TRUE", "LayerID=0"});

    // The table.
    w.riga(0, QStringLiteral("[Object]"));
    // The table lies between the heading and the page number. The heading ends at 7700 + 10400 =
    // 18100, above the table's top at 21200. In portrait the table ends at 21200 + 257600 =
    // 278800, above the page number at 282500, and in landscape at 194400, above 197500. Moving or
    // enlarging one of the three objects means checking the other two.
    w.chiavi(1, {"ObjectID=6", "ObjectName=Table", "Locked=FALSE", "LinkID=3", "LinkToID=0", "LinkMode=32",
                 "LinkTest=" + pl("-27934", "-17025"), "LayerID=0", "GroupID=0", "Identifier=", "Condition=True",
                 "UserLocked=False", "WrapBefore=False", "Position/Left=7300", "Position/Top=21200",
                 "Position/Width=" + pl("195000", "282600"), "Position/Height=" + pl("257600", "173200"),
                 "Direction=0", "bFooterOnBottom=False", "bFillBottom=False",
                 "DefaultFont={(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", "FgColor=RGB(0,0,0)",
                 "bFill=False", "BkColor=RGB(255,255,255)"});
    {
        int a = w.apri(1, QStringLiteral("@Tables"));
        int ts = w.apri(a, QStringLiteral("Tables"));
        int t = w.apri(ts, QStringLiteral("Table"));
        w.chiavi(t, {"TableID=", "RelationID="});
        auto sezione = [&](const char *nome, std::initializer_list<QString> ks) {
            int s = w.apri(t, QString::fromLatin1(nome));
            w.chiavi(s, ks);
            w.chiudi(s);
        };
        sezione("GroupHeaderLines", {"bConcatDataLines=True"});
        sezione("GroupFooterLines", {"bAlsoOnEmptyGroup=False"});
        sezione("DataLines", {"bKeepTogether=True", "bSuppress=False", "bForceSumCalculation=False"});
        w.riga(t, QStringLiteral("ZebraPattern=False"));
        sezione("ZebraPattern", {"Color=RGB(0,0,0)", "Pattern=6"});
        sezione("FooterLines", {"bKeepTogether=False", "PageBreakCondition=False"});
        int df = w.apri(t, QStringLiteral("DefaultFrame"));
        w.riga(df, QStringLiteral("Layout=1"));
        bordi(w, df);
        w.chiudi(df);
        bloccoRighe(w, t, QStringLiteral("Body"), adattate, o, false);
        bloccoRighe(w, t, QStringLiteral("Header"), adattate, o, true);
        w.vuota(t, QStringLiteral("Footer"));
        w.vuota(t, QStringLiteral("GroupHeader"));
        w.vuota(t, QStringLiteral("GroupFooter"));
        w.chiudi(t);
        w.chiudi(ts);
        w.chiudi(a);
    }

    // The heading.
    const int wrap = o.troncaTesti ? 0 : 1;
    w.riga(0, QStringLiteral("[Object]"));
    w.chiavi(1, {"ObjectID=1", "ObjectName=Text", "Locked=FALSE", "LinkID=5", "LinkToID=0", "LinkMode=32",
                 "LinkTest=" + pl("-13081", "-21085"), "LayerID=0", "GroupID=0", "Identifier=", "Condition=True",
                 "UserLocked=False", "WrapBefore=False", "Position/Left=7400", "Position/Top=7700",
                 "Position/Width=" + pl("194900", "282500"), "Position/Height=10400"});
    codaTesto(w, {{testoTraVirgolette(o.intestazione1), o.allineamentoIntestazione, wrap, 1},
                  {testoTraVirgolette(o.intestazione2), o.allineamentoIntestazione, wrap, 0}});

    // The page number.
    w.riga(0, QStringLiteral("[Object]"));
    // The page number object is written even when numbering is off, and only its Condition turns
    // it off. The project therefore keeps the same objects for both settings.
    w.chiavi(1, {"ObjectID=1", "ObjectName=Text", "Locked=FALSE", "LinkID=16", "LinkToID=0", "LinkMode=32",
                 "LinkTest=" + pl("-29119", "-19101"), "LayerID=0", "GroupID=0", "Identifier=",
                 o.numeraPagine ? QStringLiteral("Condition=True") : QStringLiteral("Condition=False"),
                 "UserLocked=False", "WrapBefore=False", "Position/Left=" + pl("125300", "213300"),
                 "Position/Top=" + pl("282500", "197500"), "Position/Width=76500", "Position/Height=6000"});
    // Alignment 2 places the text at the right, near the table's right edge.
    codaTesto(w, {{QStringLiteral("\"Pag. \"+Page$()+\" di \"+TotalPages$()"), 2, 1, 0}});

    w.riga(0, QStringLiteral("[UserVariables]"));
    w.riga(0, QStringLiteral("[Parameters]"));
    int p = w.apri(0, QStringLiteral("@Parameters"));
    w.vuota(p, QStringLiteral("Parameters"));
    w.chiudi(p);
    return w.righe;
}

// --- the print job ---------------------------------------------------------------

TQXVGridStampa::TQXVGridStampa(QObject *owner) : QObject(owner)
{
    // The time down to the millisecond keeps jobs created at different moments from sharing files.
    // The name is fixed for the life of the object, so a second print from the same dialog reuses
    // it. NomeFileDati relies on the extension being four characters long.
    NomeFile = QStringLiteral("StQXVGrid_") +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".LST");
}

TQXVGridStampa::~TQXVGridStampa()
{
    CancellaReport();
}

// The path is worked out again at each call. DirectoryBin must therefore not change between
// writing the files and deleting them, or the deletion would look in another folder.
QString TQXVGridStampa::NomeFileReport() const
{
    if (!DirectoryBin.isEmpty()) {
        QString d = QDir::fromNativeSeparators(DirectoryBin);
        if (!d.endsWith('/'))
            d += '/';
        return d + QStringLiteral("report/") + NomeFile;
    }
    return QCoreApplication::applicationDirPath() + '/' + NomeFile;
}

QString TQXVGridStampa::NomeFileDati() const
{
    QString f = NomeFileReport();
    return f.left(f.size() - 4) + QStringLiteral(".xml");
}

void TQXVGridStampa::CancellaReport()
{
    const QString f = NomeFileReport();
    if (QFileInfo::exists(f))
        QFile::remove(f);
}

namespace {

// Number format of a field, or an empty string for a type that is not numeric. The empty result
// also serves as the mark of a text column: adattaColonne lets such a column shrink, and
// bloccoRighe aligns it to the left.
QString formatoPerCampo(const db::FieldInfo &f)
{
    switch (stampa::tipoDaCampo(f)) {
    case stampa::tipo::SmallInt:
    case stampa::tipo::Intero:
        return QStringLiteral("0");
    case stampa::tipo::Float:
        return QStringLiteral("#,##0.00####");
    case stampa::tipo::BCD: {
        // The scale is negative for decimals, so a scale of -3 means three decimal places. Zero or
        // a positive scale is printed as a whole number.
        const int decimali = -f.scale;
        if (decimali <= 0)
            return QStringLiteral("0");
        if (decimali == 1)
            return QStringLiteral("#,##0.0");
        // Two decimals are always shown, and the further ones only where they are significant: a
        // scale of -4 gives #,##0.00##.
        return QStringLiteral("#,##0.00") + QString(decimali - 2, QLatin1Char('#'));
    }
    default:
        return QString();
    }
}

} // namespace

// Reads the visible columns of the stored layout in their stored order. It needs m_campi filled by
// scriviDati, because a column whose field is not found there gets no format and is treated as
// text. If no rows are stored for the key, the result is empty.
std::vector<ColonnaStampa> TQXVGridStampa::leggiColonne()
{
    std::vector<ColonnaStampa> out;
    if (!Database)
        throw stampa::ErroreStampa(QStringLiteral("Nessun database delle impostazioni per la stampa della griglia"));
    db::Transaction tr(*Database, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(*Database, &tr,
                u"SELECT\n  NOMECAMPO,\n  NOMECOLONNA,\n  LARGHEZZA\nFROM\n  STOASP1\nWHERE\n"
                 "  CODICEPROGETTO=:PROGETTO\n  AND\n  CODICESITUAZIONE=:SITUAZIONE\n  AND\n"
                 "  CODICEUTENTE=:UTENTE\n  AND\n  VISIBILE=1\nORDER BY\n  POSIZIONE");
    // The three values must equal the stored key exactly, sign included. A layout saved under a
    // negative situation code is not found with the positive one.
    q.bind("PROGETTO", CodiceProgetto);
    q.bind("SITUAZIONE", CodiceSituazione);
    q.bind("UTENTE", Utente);
    q.open();
    while (!q.eof()) {
        ColonnaStampa c;
        // Padding blanks would make the comparison with the query's field names fail, and an
        // amount would then print as text.
        c.nomeCampo = q.asString("NOMECAMPO").trimmed();
        c.nomeColonna = q.asString("NOMECOLONNA");
        c.larghezza = int(q.asInt("LARGHEZZA"));
        for (const db::FieldInfo &f : m_campi)
            if (f.name.compare(c.nomeCampo, Qt::CaseInsensitive) == 0)
                c.formatoNumero = formatoPerCampo(f);
        out.push_back(c);
        q.next();
    }
    tr.commit();
    return out;
}

// Writes the project file from the stored layout and the current Opzioni. Call it after
// scriviDati, which supplies the field types used by leggiColonne. The lines are written as UTF-8
// with CR LF endings.
void TQXVGridStampa::CreaReport()
{
    CancellaReport();
    const QString file = NomeFileReport();
    QDir().mkpath(QFileInfo(file).absolutePath());
    m_colonne = leggiColonne();
    const QStringList righe = componiProgetto(m_colonne, Opzioni);
    QByteArray dati;
    for (const QString &r : righe)
        dati += r.toUtf8() + "\r\n";
    try {
        platform::scriviFileCompleto(file, dati);
    } catch (const std::exception &e) {
        // Turned into the print's own error type, so that a caller handles a failed write like the
        // other print failures.
        throw stampa::ErroreStampa(QString::fromUtf8(e.what()));
    }
}

// Runs the dataset's SQL in a query of its own and saves the rows as XML, so the position of the
// grid's dataset is not used. Without a dataset, the file holds only the header record, and
// m_campi stays empty.
void TQXVGridStampa::scriviDati()
{
    // Cleared first so that a run without data does not format its columns with the types of an
    // earlier run.
    m_campi.clear();
    QDir().mkpath(QFileInfo(NomeFileDati()).absolutePath());
    stampa::TStQXVStampa richiesta;
    richiesta.Parametri.Report = NomeFileReport();
    richiesta.Parametri.TitoloStampa = QStringLiteral("Stampa ") + NomeTabella;
    richiesta.AggiungiTestata();
    if (Dati) {
        // The transaction belongs to the dataset, and this method neither commits it nor rolls it
        // back.
        db::Transaction &tr = Dati->transaction();
        tr.start();
        db::Query q(Dati->database(), &tr, db::Sql::Composta(Dati->sqlText()));
        q.prepare();
        // The dataset may hold parameters that the current SQL no longer mentions, so only names
        // found in the prepared statement are bound. The key is put in upper case for this
        // comparison.
        const QStringList nomi = q.paramNames();
        for (auto it = Dati->params.cbegin(); it != Dati->params.cend(); ++it)
            if (nomi.contains(it.key().toUpper()))
                q.bind(it.key(), it.value());
        q.open();
        // Taken from the opened query, so that computed columns and aliases have their types here
        // as well.
        m_campi = q.fields();
        richiesta.Campi.CaricaDaQuery(q);
        richiesta.TestataCorrente()->Righe().CaricaDaQuery(q);
    }
    richiesta.SalvaXML(NomeFileDati());
}

// Builds the request as one XML text. Each variable part goes through codificaRichiesta, so a file
// name or SQL text containing < or & cannot break the tags around it.
QString TQXVGridStampa::Richiesta(int modo, const QString &fileEsportazione) const
{
    QString r = QStringLiteral("<QXVForm><SQLStampa>") + codificaRichiesta(SQL) + QStringLiteral("</SQLStampa>") +
                QStringLiteral("<NomeReport>") + codificaRichiesta(NomeFileReport()) + QStringLiteral("</NomeReport>") +
                QStringLiteral("<TitoloStampa>Stampa ") + codificaRichiesta(NomeTabella) +
                QStringLiteral("</TitoloStampa>") + QStringLiteral("<FileDati>") + codificaRichiesta(NomeFileDati()) +
                QStringLiteral("</FileDati>");
    // Mode 0 asks for the preview and mode 1 for the report editor. Any other mode exports to PDF,
    // and only then is fileEsportazione used.
    if (modo == 0)
        r += QStringLiteral("<AnteprimaDiretta>1</AnteprimaDiretta>");
    else if (modo == 1)
        r += QStringLiteral("<EditaReportDiretto>1</EditaReportDiretto>");
    else
        r += QStringLiteral("<EsportaPDF>") + codificaRichiesta(fileEsportazione) + QStringLiteral("</EsportaPDF>");
    return r + QStringLiteral("</QXVForm>");
}

// Prepares both files, calls the library and returns the outcome. Failures handled here are shown
// to the user and returned as a code, so the caller need not show a message again.
int TQXVGridStampa::Esegui(int modo, const QString &fileEsportazione)
{
    // The project and the data file (the firm's data) go in every case.
    struct Pulizia {
        // The destructor runs on each way out, including the early returns. The object is declared
        // before the library and the request, so it is destroyed after them, and the files stay in
        // place for the whole call.
        TQXVGridStampa *s;
        ~Pulizia()
        {
            s->CancellaReport();
            QFile::remove(s->NomeFileDati());
        }
    } pulizia{this};

    const QString contesto = QStringLiteral("Impossibile eseguire la stampa della griglia:");
    try {
        // The data first: the field types tell which columns are numeric.
        scriviDati();
        CreaReport();
    } catch (const stampa::ErroreStampa &e) {
        // The specific error types are caught before std::exception, since a general clause placed
        // first would also take any type derived from it and their own message texts would not be
        // used.
        ui::error(contesto + QStringLiteral("\n") + e.testo());
        return Fallita;
    } catch (const db::Error &e) {
        ui::error(contesto + QStringLiteral("\n") + e.message());
        return Fallita;
    } catch (const std::exception &e) {
        ui::error(contesto + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return Fallita;
    }

    QString errore;
    auto lib = platform::Library::load(QStringLiteral("Zuld.dll"), &errore);
    if (!lib) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL Zuld:\r\nZuld.dll non trovata"));
        return ServizioAssente;
    }
    using Funzione = int32_t (*)(int32_t, int32_t, const char *);
    // The cast is not checked by the compiler or by the loader. The Funzione type must match the
    // exported function in parameters and result, or the call has undefined behaviour.
    auto f = reinterpret_cast<Funzione>(lib->resolve("ShowZuld11UniFormD"));
    if (!f) {
        ui::error(QStringLiteral(
            "Errore nell'accesso alla DLL Zuld:\r\nFunzione \"ShowZuld11UniFormD\" non trovata in Zuld.dll"));
        return ServizioAssente;
    }
    // Plain ASCII: everything else travels as character references.
    const QByteArray richiesta = Richiesta(modo, fileEsportazione).toLatin1();
    int esito = Fallita;
    try {
        esito = f(Utente, 0, richiesta.constData());
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL Zuld:\r\n") + QString::fromUtf8(e.what()));
        return Fallita;
    }
    // Only the two known outcomes pass through. Any other number from the library becomes Fallita,
    // so callers deal with a closed set of results.
    return esito == Eseguita || esito == Annullata ? esito : Fallita;
}

// --- the options dialog ----------------------------------------------------------

GruppoRadio::GruppoRadio(const QString &titolo, const QStringList &voci, QWidget *parent) : QGroupBox(titolo, parent)
{
    auto *lay = new QVBoxLayout(this);
    for (const QString &v : voci) {
        // Qt makes radio buttons with the same parent exclude one another. Since the group box is
        // the parent, each GruppoRadio keeps its own choice, independent of the other groups in
        // the dialog.
        auto *b = new QRadioButton(v, this);
        lay->addWidget(b);
        m_voci << b;
    }
}

// Position of the checked button in the order of the titles given to the constructor, or -1 when
// none is checked.
int GruppoRadio::ItemIndex() const
{
    for (int i = 0; i < m_voci.size(); ++i)
        if (m_voci[i]->isChecked())
            return i;
    return -1;
}

// An index out of range is ignored and leaves the current choice as it was, so -1 does not clear
// the group.
void GruppoRadio::SetItemIndex(int i)
{
    if (i >= 0 && i < m_voci.size())
        m_voci[i]->setChecked(true);
}

// Builds the dialog in code and sets its starting choices. The order of the entries in each radio
// group carries meaning, because LeggiOpzioni turns the index directly into an option. A null
// stampa is accepted, and the dialog then opens but its commands do nothing.
TStQXVGridForm::TStQXVGridForm(QWidget *ownerGrid, TQXVGridStampa *stampa) : QDialog(ownerGrid), m_stampa(stampa)
{
    setObjectName(QStringLiteral("StQXVGridForm"));
    setWindowTitle(QStringLiteral("Stampa ") + (stampa ? stampa->NomeTabella : QString()));
    // A dialog is a window of its own and does not take its parent's font by default. It is set
    // before the size is computed below, because the size hint depends on it.
    if (ownerGrid)
        setFont(ownerGrid->font());
    auto *lay = new QVBoxLayout(this);

    GroupIntestazione = new QGroupBox(QStringLiteral("Intestazione"), this);
    GroupIntestazione->setObjectName(QStringLiteral("GroupIntestazione"));
    auto *gi = new QGridLayout(GroupIntestazione);
    EditIntestazione1 = new QLineEdit(GroupIntestazione);
    EditIntestazione1->setObjectName(QStringLiteral("EditIntestazione1"));
    EditIntestazione2 = new QLineEdit(GroupIntestazione);
    EditIntestazione2->setObjectName(QStringLiteral("EditIntestazione2"));
    gi->addWidget(new QLabel(QStringLiteral("Riga 1:"), GroupIntestazione), 0, 0);
    gi->addWidget(EditIntestazione1, 0, 1);
    gi->addWidget(new QLabel(QStringLiteral("Riga 2:"), GroupIntestazione), 1, 0);
    gi->addWidget(EditIntestazione2, 1, 1);
    RadioAllineaIntestazione =
        new GruppoRadio(QStringLiteral("Allineamento"), {QStringLiteral("A sinistra"), QStringLiteral("Centrale")},
                        GroupIntestazione);
    RadioAllineaIntestazione->setObjectName(QStringLiteral("RadioAllineaIntestazione"));
    RadioAllineaIntestazione->SetItemIndex(0);
    gi->addWidget(RadioAllineaIntestazione, 0, 2, 2, 1);
    lay->addWidget(GroupIntestazione);

    GroupOpzioni = new QGroupBox(QStringLiteral("Opzioni stampa"), this);
    GroupOpzioni->setObjectName(QStringLiteral("GroupOpzioni"));
    auto *go = new QGridLayout(GroupOpzioni);
    RadioOrientamentoPagina = new GruppoRadio(QStringLiteral("Orientamento pagina"),
                                              {QStringLiteral("Verticale"), QStringLiteral("Orizzontale")}, GroupOpzioni);
    RadioOrientamentoPagina->setObjectName(QStringLiteral("RadioOrientamentoPagina"));
    RadioOrientamentoPagina->SetItemIndex(0);
    go->addWidget(RadioOrientamentoPagina, 0, 0);
    RadioDimensioneFont = new GruppoRadio(QStringLiteral("Dimensione font dati"),
                                          {QStringLiteral("Mini (Arial 6)"), QStringLiteral("Piccola (Arial 8)"),
                                           QStringLiteral("Media (Arial 10)"), QStringLiteral("Grande (Arial 12)")},
                                          GroupOpzioni);
    RadioDimensioneFont->setObjectName(QStringLiteral("RadioDimensioneFont"));
    RadioDimensioneFont->SetItemIndex(2);
    go->addWidget(RadioDimensioneFont, 0, 1);
    CheckNumeraPagine = new QCheckBox(QStringLiteral("Esponi numerazione pagine"), GroupOpzioni);
    CheckNumeraPagine->setObjectName(QStringLiteral("CheckNumeraPagine"));
    CheckTroncaTesti = new QCheckBox(QStringLiteral("Tronca testi che eccedono i bordi in griglia"), GroupOpzioni);
    CheckTroncaTesti->setObjectName(QStringLiteral("CheckTroncaTesti"));
    CheckForzaUltimaColonna = new QCheckBox(QStringLiteral("Forza esposizione ultima colonna"), GroupOpzioni);
    CheckForzaUltimaColonna->setObjectName(QStringLiteral("CheckForzaUltimaColonna"));
    CheckForzaUltimaColonna->setChecked(true);
    auto *nota = new QLabel(
        QStringLiteral("(verrà utilizzato tutto lo spazio disponibile in stampa, troncando l'ultima colonna)"),
        GroupOpzioni);
    nota->setWordWrap(true);
    go->addWidget(CheckNumeraPagine, 1, 0, 1, 2);
    go->addWidget(CheckTroncaTesti, 2, 0, 1, 2);
    go->addWidget(CheckForzaUltimaColonna, 3, 0, 1, 2);
    go->addWidget(nota, 4, 0, 1, 2);
    lay->addWidget(GroupOpzioni);

    auto *bar = new QHBoxLayout;
    bar->addStretch();
    ButtonAnteprima = new QPushButton(QStringLiteral("Anteprima"), this);
    ButtonAnteprima->setObjectName(QStringLiteral("ButtonAnteprima"));
    ButtonAnteprima->setDefault(true);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    // Without this, Enter would press Chiudi while it has the focus. With it, Enter goes to the
    // default button, Anteprima.
    ButtonChiudi->setAutoDefault(false);
    bar->addWidget(ButtonAnteprima);
    bar->addWidget(ButtonChiudi);
    lay->addLayout(bar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Aprieditazionereportassistenzatecnica1 =
        PopupMenu1->addAction(QStringLiteral("Apri editazione report (assistenza tecnica)"));
    Aprieditazionereportassistenzatecnica1->setObjectName(QStringLiteral("Aprieditazionereportassistenzatecnica1"));

    connect(ButtonAnteprima, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonAnteprimaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    connect(Aprieditazionereportassistenzatecnica1, &QAction::triggered, this,
            [this] { ui::guard([this] { Aprieditazionereportassistenzatecnica1Click(); }); });

    adjustSize();
    // The size is frozen only after all the widgets are in the layout, and the centring that
    // follows needs this final size.
    setFixedSize(sizeHint());
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Opens the menu with the report editor command. The heading's edit fields handle the event
// themselves, so a right click on them shows their own menu instead.
void TStQXVGridForm::contextMenuEvent(QContextMenuEvent *e)
{
    PopupMenu1->popup(e->globalPos());
}

// Copies the widgets into the job's options. Both commands call it before they start the job, so
// edits made between two prints from the same open dialog take effect.
void TStQXVGridForm::LeggiOpzioni()
{
    if (!m_stampa)
        return;
    OpzioniStampaGriglia &o = m_stampa->Opzioni;
    o.intestazione1 = EditIntestazione1->text();
    o.intestazione2 = EditIntestazione2->text();
    // The index is itself the alignment value written to the project, 0 for left and 1 for
    // centred. No selection gives -1, which max turns into left.
    o.allineamentoIntestazione = std::max(0, RadioAllineaIntestazione->ItemIndex());
    o.orientamento = RadioOrientamentoPagina->ItemIndex() == 1 ? QStringLiteral("ORIZZONTALE")
                                                              : QStringLiteral("VERTICALE");
    o.numeraPagine = CheckNumeraPagine->isChecked();
    o.troncaTesti = CheckTroncaTesti->isChecked();
    o.forzaUltimaColonna = CheckForzaUltimaColonna->isChecked();
    // Must stay in step with the entries of RadioDimensioneFont: index 2, Media, gives 10 points,
    // which is also the fallback when nothing is selected. The size applies to the table's titles
    // and data, not to the heading or the page number.
    static const int dimensioni[] = {6, 8, 10, 12};
    const int i = RadioDimensioneFont->ItemIndex();
    o.dimensioneFont = i >= 0 && i < 4 ? dimensioni[i] : 10;
}

void TStQXVGridForm::ButtonAnteprimaClick()
{
    LeggiOpzioni();
    if (m_stampa)
        m_stampa->Anteprima();
}

void TStQXVGridForm::Aprieditazionereportassistenzatecnica1Click()
{
    LeggiOpzioni();
    if (m_stampa)
        m_stampa->EditaReport();
}

} // namespace grid
