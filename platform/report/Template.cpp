/*
 * Turns the text of a report template into the model that is laid out and printed, and evaluates
 * the expressions and number patterns the template holds. The text is split into a tree of
 * sections, and buildReport() reads that tree into a ReportDef in which conditions and cell texts
 * are still plain strings. At print time evaluate() compiles such a string into a tree, or finds
 * it in a cache, and walks it against the fields and page numbers of an EvalContext; truthy(),
 * display() and formatNumber() turn results into decisions and text. The caches belong to the
 * thread, so trees and patterns are not shared between threads. Errors in a template or an
 * expression leave as std::runtime_error with an Italian message.
 */
#include "platform/report/Template.h"
#include "platform/core/Importo.h"
#include "platform/core/Testo.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace report {

namespace {
// The [[noreturn]] lets functions such as primary() and call() end on a failure without a return
// value.
[[noreturn]] void fail(const QString &msg) { throw std::runtime_error(msg.toStdString()); }
} // namespace

// --- sections -------------------------------------------------------------------

QString Section::value(const QString &key, const QString &def) const
{
    // With a duplicated key the first one in the file wins. The value comes back with the blanks
    // that followed the "=", so callers trim it where blanks do not count.
    for (const auto &kv : keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    return def;
}

// Tells a key written with an empty value from one that is absent, which value() with its default
// cannot do.
bool Section::has(const QString &key) const
{
    for (const auto &kv : keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Gives the first child of that name. The pointer leads into the children vector and lasts only as
// long as that vector is neither changed nor destroyed.
const Section *Section::child(const QString &n) const
{
    for (const auto &c : children)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Keeps file order, which becomes the order of lines and columns in the model. The pointers have
// the same lifetime as those of child().
std::vector<const Section *> Section::childrenNamed(const QString &n) const
{
    std::vector<const Section *> out;
    for (const auto &c : children)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            out.push_back(&c);
    return out;
}

// Walks the lines with a stack of open sections: the bottom entry is the current top-level
// section, which has no braces, and the entries above it are blocks waiting for their "}". Errors
// carry the line number counted from 1, blank lines included.
std::vector<Section> parseProject(const QString &text)
{
    std::vector<Section> top;
    std::vector<Section *> stack; // open sections, innermost last
    // "\r\n" comes first in the alternation so that it counts as one line end; otherwise the line
    // numbers in the messages would double.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Returns lines.size() when only blank lines are left, so the result has to be checked before
    // it is used as an index.
    auto nextNonEmpty = [&](int from) {
        for (int j = from; j < lines.size(); ++j)
            if (!lines[j].trimmed().isEmpty())
                return j;
        return int(lines.size());
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines[i].trimmed();
        if (l.isEmpty())
            continue;
        if (l.startsWith('[') && l.endsWith(']')) {
            QString name = l.mid(1, l.size() - 2);
            int j = nextNonEmpty(i + 1);
            // Only the "{" on the next non-empty line tells a sub-section from a new top-level
            // section; the headers themselves look the same.
            if (j < lines.size() && lines[j].trimmed() == QStringLiteral("{")) {
                if (stack.empty())
                    fail(QStringLiteral("riga %1: sotto-sezione \"%2\" fuori da una sezione").arg(i + 1).arg(name));
                // Growing this vector may move the earlier siblings, but those are closed and no
                // longer on the stack, so the stacked pointers stay valid.
                stack.back()->children.push_back(Section{name, {}, {}});
                stack.push_back(&stack.back()->children.back());
                // Moves on to the "{" line, which the loop's increment then passes; read on its
                // own it would be refused below.
                i = j;
            } else {
                // One entry on the stack is just the previous top-level section, which ends here
                // by itself; more than one means a block still lacks its "}".
                if (stack.size() > 1)
                    fail(QStringLiteral("riga %1: sezione \"%2\" dentro un blocco non chiuso").arg(i + 1).arg(name));
                // Adding to `top` may move the sections already there, so the stack is emptied and
                // refilled with the new address.
                top.push_back(Section{name, {}, {}});
                stack.clear();
                stack.push_back(&top.back());
            }
            continue;
        }
        if (l == QStringLiteral("}")) {
            // The bottom entry is not closed by a brace, so a "}" needs at least two entries.
            if (stack.size() < 2)
                fail(QStringLiteral("riga %1: \"}\" senza blocco aperto").arg(i + 1));
            stack.pop_back();
            continue;
        }
        if (l == QStringLiteral("{"))
            fail(QStringLiteral("riga %1: \"{\" senza sezione").arg(i + 1));
        // The first "=" divides key and value, so a value may hold others: "Text=a=b" gives the
        // key "Text" and the value "a=b". An "=" in first place would leave the key empty and is
        // refused.
        int eq = l.indexOf('=');
        if (eq <= 0)
            fail(QStringLiteral("riga %1: riga non valida \"%2\"").arg(i + 1).arg(l.left(60)));
        if (stack.empty())
            fail(QStringLiteral("riga %1: chiave fuori da una sezione").arg(i + 1));
        // The key is trimmed, while the value keeps its leading blanks; the trailing ones went
        // when the line was trimmed.
        stack.back()->keys.emplace_back(l.left(eq).trimmed(), l.mid(eq + 1));
    }
    if (stack.size() > 1)
        fail(QStringLiteral("blocco \"%1\" non chiuso").arg(stack.back()->name));
    return top;
}

// When the file cannot be opened the result is a null string and `error`, if given, gets the
// reason. On success `error` is left as it was, so the caller must not read an old message from
// it.
QString readProjectText(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return QString();
    }
    QByteArray raw = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The bytes are decoded during the conversion to QString, so hasError() means something only
    // after this assignment.
    QString text = utf8(raw);
    // One invalid sequence is enough to decode the whole file again as windows-1252, not just the
    // bytes in question. Latin-1 steps in where Qt has no such decoder.
    if (utf8.hasError()) {
        QStringDecoder cp("windows-1252");
        text = cp.isValid() ? cp(raw) : QString::fromLatin1(raw);
    }
    return text;
}

// --- model ------------------------------------------------------------------------

namespace {

// A missing, empty or unreadable number gives `def`. The conversion follows the C locale: "12.5"
// is read, "12,5" falls back to `def`.
double num(const Section &s, const QString &key, double def)
{
    bool ok = false;
    double v = s.value(key).trimmed().toDouble(&ok);
    return ok ? v : def;
}

// Only an empty or missing value gives `def`. Any other text than "TRUE" or "1" is false, even
// where `def` is true.
bool flag(const Section &s, const QString &key, bool def)
{
    QString v = s.value(key).trimmed();
    if (v.isEmpty())
        return def;
    return v.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("1");
}

// The pattern may stand anywhere in the text, so "RGB(255, 0, 0)" is found with other words around
// it. Text without it gives `def`.
QColor color(const QString &text, const QColor &def)
{
    static const QRegularExpression re(QStringLiteral("RGB\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(text);
    if (!m.hasMatch())
        return def;
    return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// Takes off one outer pair of quotes; quotes further inside stay.
QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Starts from `def` and replaces only what the section states, so `def` works as the font
// inherited from the level above. A null section gives `def` unchanged.
FontDef font(const Section *s, const FontDef &def)
{
    FontDef f = def;
    if (!s)
        return f;
    if (s->has(QStringLiteral("FaceName")))
        f.face = unquote(s->value(QStringLiteral("FaceName")));
    f.size = num(*s, QStringLiteral("Size"), f.size);
    f.bold = flag(*s, QStringLiteral("Bold"), f.bold);
    f.italic = flag(*s, QStringLiteral("Italic"), f.italic);
    f.underline = flag(*s, QStringLiteral("Underline"), f.underline);
    f.color = color(s->value(QStringLiteral("Color")), f.color);
    return f;
}

// "Position/Left" and the others are plain key names that contain a slash, not nested sections. A
// missing one counts as 0.
QRectF position(const Section &o)
{
    return QRectF(num(o, QStringLiteral("Position/Left"), 0), num(o, QStringLiteral("Position/Top"), 0),
                  num(o, QStringLiteral("Position/Width"), 0), num(o, QStringLiteral("Position/Height"), 0));
}

// An absent or blank condition becomes the constant "True", because evaluate() turns a blank
// expression into empty text, which truthy() takes as false.
QString condition(const Section &o, const QString &key)
{
    QString c = o.value(key).trimmed();
    return c.isEmpty() ? QStringLiteral("True") : c;
}

// [Body], [Header] or [Footer] of a table: [Lines] of [Line] with [Columns].
std::vector<TableLineDef> tableLines(const Section *block, const FontDef &defFont)
{
    // A missing block or a missing [Lines] gives no lines at all; buildReport() refuses that for
    // the body only.
    std::vector<TableLineDef> out;
    if (!block)
        return out;
    const Section *lines = block->child(QStringLiteral("Lines"));
    if (!lines)
        return out;
    for (const Section *line : lines->childrenNamed(QStringLiteral("Line"))) {
        TableLineDef tl;
        tl.condition = condition(*line, QStringLiteral("LCondition"));
        // A line without [Columns] is still added, with no cells, so the line count follows the
        // template.
        const Section *cols = line->child(QStringLiteral("Columns"));
        if (cols) {
            for (const Section *c : cols->childrenNamed(QStringLiteral("Column"))) {
                ColumnDef cd;
                cd.width = num(*c, QStringLiteral("Width"), cd.width);
                cd.align = int(num(*c, QStringLiteral("Align"), 0));
                cd.wrap = num(*c, QStringLiteral("LineWrap"), 1) != 0;
                cd.text = c->value(QStringLiteral("Text"));
                cd.format = c->value(QStringLiteral("OutputFormatter")).trimmed();
                cd.fill = flag(*c, QStringLiteral("bFill"), false);
                cd.background = color(c->value(QStringLiteral("BkColor")), cd.background);
                const Section *f = c->child(QStringLiteral("Font"));
                // A [Font] marked Default=TRUE is passed over whatever else it says. Otherwise the
                // column's font starts from the table's and changes only what it states.
                cd.font = (f && !flag(*f, QStringLiteral("Default"), false)) ? font(f, defFont) : defFont;
                if (const Section *fr = c->child(QStringLiteral("Frame"))) {
                    // This order fixes the meaning of the border indexes: 0 left, 1 top, 2 right,
                    // 3 bottom. A side without its section keeps the value ColumnDef starts with.
                    const char *names[4] = {"Left", "Top", "Right", "Bottom"};
                    for (int k = 0; k < 4; ++k)
                        if (const Section *b = fr->child(QString::fromLatin1(names[k])))
                            cd.border[k] = flag(*b, QStringLiteral("Line"), false);
                }
                tl.columns.push_back(cd);
            }
        }
        out.push_back(tl);
    }
    return out;
}

FontDef parseDefFont(const QString &text, const FontDef &def)
{
    // {(r,g,b),charset,height,...,Face}: the size in points is the second
    // number after the colour, the face the last item.
    FontDef f = def;
    QString t = text.trimmed();
    // Text that does not open with a brace, a missing key included, leaves the inherited font
    // whole.
    if (!t.startsWith('{'))
        return f;
    // Drops the first and the last character, which are taken to be the two braces.
    t = t.mid(1, t.size() - 2);
    int close = t.indexOf(')');
    if (close < 0)
        return f;
    // Prefixing "RGB" brings the colour into the form color() reads: "(0,0,255)" becomes
    // "RGB(0,0,255)".
    f.color = color(QStringLiteral("RGB") + t.left(close + 1), f.color);
    // Skips the closing bracket and the comma after it, so that rest[0] is the first item after
    // the colour.
    QStringList rest = t.mid(close + 2).split(',');
    if (rest.size() > 1) {
        bool ok = false;
        double size = rest[0].toDouble(&ok);
        if (ok && size > 0)
            f.size = size;
    }
    // The sixth item decides bold from 600 up: 700 is bold, 400 is not. It is read only when a
    // seventh item follows, so that the face name is not taken for it; shorter lists keep the
    // inherited weight.
    if (rest.size() > 6)
        f.bold = rest[5].toInt() >= 600;
    if (!rest.isEmpty() && !rest.last().trimmed().isEmpty())
        f.face = rest.last().trimmed();
    return f;
}

} // namespace

// Reads the [Layout] first, since its font and sizes are the defaults for what follows, then the
// [Object] sections in file order. Throws when the template cannot give a printable report.
ReportDef buildReport(const std::vector<Section> &project, bool label)
{
    ReportDef r;
    r.label = label;
    const Section *layout = nullptr;
    // The loop does not stop at a match, so of several [Layout] sections the last one counts,
    // unlike child(), which takes the first.
    for (const auto &s : project)
        if (s.name.compare(QStringLiteral("Layout"), Qt::CaseInsensitive) == 0)
            layout = &s;
    if (!layout)
        fail(QStringLiteral("manca la sezione [Layout]"));
    FontDef defFont = parseDefFont(layout->value(QStringLiteral("DefFont")), FontDef());
    // In thousandths of a millimetre these defaults are a page of 210 by 297 mm.
    double xs = num(*layout, QStringLiteral("xSize"), 210000), ys = num(*layout, QStringLiteral("ySize"), 297000);
    // The paper falls back to the layout's own size, so without the two P1 keys the paper and the
    // label size are equal.
    r.paper = QSizeF(num(*layout, QStringLiteral("P1.xPaperSize"), xs), num(*layout, QStringLiteral("P1.yPaperSize"), ys));
    r.labelSize = QSizeF(xs, ys);
    r.labelOffset = QPointF(num(*layout, QStringLiteral("xOffset"), 0), num(*layout, QStringLiteral("yOffset"), 0));
    r.labelGap = QSizeF(num(*layout, QStringLiteral("xGap"), 0), num(*layout, QStringLiteral("yGap"), 0));
    // Missing keys have already taken positive values, so this stops sizes written as zero or
    // less.
    if (r.paper.width() <= 0 || r.paper.height() <= 0 || xs <= 0 || ys <= 0)
        fail(QStringLiteral("dimensioni della pagina non valide"));

    for (const auto &o : project) {
        if (o.name.compare(QStringLiteral("Object"), Qt::CaseInsensitive) != 0)
            continue;
        // The name decides the kind, and the number is looked at only when the name is empty.
        // Lines and rectangles have no number here, and objects of other kinds are passed over
        // without an error.
        QString kind = o.value(QStringLiteral("ObjectName")).trimmed();
        int id = int(num(o, QStringLiteral("ObjectID"), 0));
        if (kind.compare(QStringLiteral("Table"), Qt::CaseInsensitive) == 0 || (kind.isEmpty() && id == 6)) {
            if (r.table.present)
                fail(QStringLiteral("il report contiene più di una tabella"));
            r.table.present = true;
            r.table.rect = position(o);
            // Fonts are inherited in steps: the layout's font, then the table's over it, then the
            // column's over that.
            FontDef tf = parseDefFont(o.value(QStringLiteral("DefaultFont")), defFont);
            const Section *tables = o.child(QStringLiteral("@Tables"));
            const Section *tabs = tables ? tables->child(QStringLiteral("Tables")) : nullptr;
            // Of several [Table] sections inside, the first is the one read.
            const Section *table = tabs ? tabs->child(QStringLiteral("Table")) : nullptr;
            if (!table)
                fail(QStringLiteral("la tabella non ha la sezione [Table]"));
            r.table.header = tableLines(table->child(QStringLiteral("Header")), tf);
            r.table.body = tableLines(table->child(QStringLiteral("Body")), tf);
            r.table.footer = tableLines(table->child(QStringLiteral("Footer")), tf);
        } else if (kind.compare(QStringLiteral("Text"), Qt::CaseInsensitive) == 0 || (kind.isEmpty() && id == 1)) {
            TextObjectDef t;
            t.rect = position(o);
            t.condition = condition(o, QStringLiteral("Condition"));
            t.fill = flag(o, QStringLiteral("bFill"), false);
            t.background = color(o.value(QStringLiteral("BkColor")), Qt::white);
            // The bottom side alone decides whether the object has a frame.
            t.frame = flag(o, QStringLiteral("Frame/Bottom/Line"), false);
            const Section *at = o.child(QStringLiteral("@Lines"));
            const Section *ls = at ? at->child(QStringLiteral("Lines")) : nullptr;
            if (ls) {
                for (const Section *l : ls->childrenNamed(QStringLiteral("Line"))) {
                    TextLineDef tl;
                    tl.text = l->value(QStringLiteral("Text"));
                    tl.align = int(num(*l, QStringLiteral("Align"), 0));
                    tl.wrap = num(*l, QStringLiteral("LineWrap"), 1) != 0;
                    // Lines of a text object start from Arial 12, not from the layout's font as
                    // the table's do.
                    tl.font = font(l->child(QStringLiteral("Font")), FontDef{QStringLiteral("Arial"), 12});
                    t.lines.push_back(tl);
                }
            }
            r.texts.push_back(t);
        } else if (kind.compare(QStringLiteral("Line"), Qt::CaseInsensitive) == 0 ||
                   kind.compare(QStringLiteral("Rectangle"), Qt::CaseInsensitive) == 0) {
            LineObjectDef l;
            l.rect = position(o);
            l.condition = condition(o, QStringLiteral("Condition"));
            l.width = num(o, QStringLiteral("Width"), 200);
            l.rectangle = kind.compare(QStringLiteral("Rectangle"), Qt::CaseInsensitive) == 0;
            r.lines.push_back(l);
        }
    }
    // Lines and rectangles do not count as something to print: a report holding nothing else is
    // refused. A label project may be empty.
    if (!label && !r.table.present && r.texts.empty())
        fail(QStringLiteral("il report non contiene oggetti da stampare"));
    if (r.table.present && r.table.body.empty())
        fail(QStringLiteral("la tabella non ha righe di dati ([Body])"));
    return r;
}

// --- expressions ---------------------------------------------------------------------
//
// An expression's text is compiled once into a tree (kept per text) and the
// tree is evaluated for every record. Every part of an expression is
// evaluated, both sides of "and"/"or" and every argument of a function, so
// that an unknown name anywhere in it fails the print whatever the data.

namespace {

// One token. `s` holds the contents of a text without its quotes, a name, or an operator's
// characters; `n` is meant for Num alone; brackets and commas need no more than the kind.
struct Tok {
    enum K { End, Num, Str, Id, Op, LPar, RPar, Comma } k = End;
    QString s;
    double n = 0;
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div };

enum class Fn {
    Page, PageText, TotalPages, TotalPagesText, LastPage, Today, FStr, Str, Date, Upper, Lower, Trim, Left, Right,
    Len, Empty, Cond, Unknown
};

// Matches without regard to case, with the "$" as part of the name: "LEFT$" is found, "left" is
// not. An Unknown result is kept in the tree and fails when the call is evaluated, not when it is
// parsed.
Fn function(const QString &name)
{
    static const QHash<QString, Fn> table{
        {QStringLiteral("page"), Fn::Page},          {QStringLiteral("page$"), Fn::PageText},
        {QStringLiteral("totalpages"), Fn::TotalPages}, {QStringLiteral("totalpages$"), Fn::TotalPagesText},
        {QStringLiteral("lastpage"), Fn::LastPage},  {QStringLiteral("today"), Fn::Today},
        {QStringLiteral("fstr$"), Fn::FStr},         {QStringLiteral("str$"), Fn::Str},
        {QStringLiteral("date$"), Fn::Date},         {QStringLiteral("upper$"), Fn::Upper},
        {QStringLiteral("lower$"), Fn::Lower},       {QStringLiteral("trim$"), Fn::Trim},
        {QStringLiteral("alltrim$"), Fn::Trim},      {QStringLiteral("left$"), Fn::Left},
        {QStringLiteral("right$"), Fn::Right},       {QStringLiteral("len"), Fn::Len},
        {QStringLiteral("empty"), Fn::Empty},        {QStringLiteral("cond"), Fn::Cond},
        {QStringLiteral("if"), Fn::Cond}};
    return table.value(name.toLower(), Fn::Unknown);
}

// One step of a compiled expression. Neg and Not have one kid, Or, And and Binary have two, and
// Call has one per argument; eval() indexes the kids on that promise.
struct Node {
    enum Kind { Const, Name, Neg, Not, Or, And, Binary, Call } kind = Const;
    QVariant value; // Const
    QString name;   // Name; Call: the function's name as written
    Op op = Op::Add;
    Fn fn = Fn::Unknown;
    std::vector<std::unique_ptr<Node>> kids;
    // Name: where the name stood among the fields of the last row names it
    // was looked up in (-1: not there). Held weakly, those names are never
    // taken for others made later where they stood. Trees are per thread
    // (see compiled).
    mutable std::weak_ptr<const QHash<QString, int>> campiVisti;
    mutable int posizione = -1;
};

std::unique_ptr<Node> node(Node::Kind k)
{
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
}

// Recursive descent with one token of look-ahead. Each rule starts with m_tok on its first token
// and leaves m_tok on the first one it did not use. From loosest to tightest the order is or, and,
// comparisons, + and -, * and /, then the signs and "not", so "a or b and c" groups as a or (b and
// c).
class Parser {
public:
    // Reads the first token at once, so constructing a parser can already throw.
    explicit Parser(const QString &src) : m_src(src) { advance(); }

    std::unique_ptr<Node> parse()
    {
        auto n = orExpr();
        // The rules stop at a token they cannot use, so anything left over is an error: "1 2" ends
        // here with the 2 unread.
        if (m_tok.k != Tok::End)
            fail(QStringLiteral("espressione non valida: \"%1\"").arg(m_src));
        return n;
    }

private:
    void advance()
    {
        while (m_pos < m_src.size() && m_src[m_pos].isSpace())
            ++m_pos;
        // Clears what the previous token left in `s` and `n`; at the end of the text this empty
        // token is the End one.
        m_tok = Tok();
        if (m_pos >= m_src.size())
            return;
        QChar c = m_src[m_pos];
        if (c == '"') {
            // A doubled quote inside the text stands for one quote.
            QString text;
            int i = m_pos + 1;
            for (;;) {
                // For the six characters "a""b" the first search stops at 2, finds a quote at 3,
                // adds a" and goes on from 4; the next stops at 5, and the text is a"b.
                int end = m_src.indexOf('"', i);
                if (end < 0)
                    fail(QStringLiteral("testo non chiuso in \"%1\"").arg(m_src));
                text += m_src.mid(i, end - i);
                if (end + 1 < m_src.size() && m_src[end + 1] == '"') {
                    text += '"';
                    i = end + 2;
                    continue;
                }
                m_pos = end + 1;
                break;
            }
            m_tok.k = Tok::Str;
            m_tok.s = text;
        } else if (c.isDigit()) {
            // The decimal mark here is the point, since the comma separates arguments. A sign is
            // not part of the number: unary() handles it.
            int s = m_pos;
            while (m_pos < m_src.size() && (m_src[m_pos].isDigit() || m_src[m_pos] == '.'))
                ++m_pos;
            m_tok.k = Tok::Num;
            m_tok.n = m_src.mid(s, m_pos - s).toDouble();
        } else if (c.isLetter() || c == '_' || c == '@') {
            int s = m_pos;
            while (m_pos < m_src.size() &&
                   (m_src[m_pos].isLetterOrNumber() || m_src[m_pos] == '_' || m_src[m_pos] == '.' || m_src[m_pos] == '@'))
                ++m_pos;
            // Names may hold points and "@", but a "$" only as their last character, so "page$" is
            // one token.
            if (m_pos < m_src.size() && m_src[m_pos] == '$')
                ++m_pos;
            m_tok.k = Tok::Id;
            m_tok.s = m_src.mid(s, m_pos - s);
        } else if (c == '(') {
            m_tok.k = Tok::LPar;
            ++m_pos;
        } else if (c == ')') {
            m_tok.k = Tok::RPar;
            ++m_pos;
        } else if (c == ',') {
            m_tok.k = Tok::Comma;
            ++m_pos;
        } else {
            // The two-character operators must stay ahead of the others: with "<" first, "<="
            // would be read as "<" and then "=".
            static const QStringList ops{"<>", "<=", ">=", "==", "+", "-", "*", "/", "=", "<", ">"};
            for (const QString &op : ops) {
                if (m_src.mid(m_pos, op.size()) == op) {
                    m_tok.k = Tok::Op;
                    m_tok.s = op;
                    m_pos += int(op.size());
                    return;
                }
            }
            fail(QStringLiteral("carattere non valido \"%1\" in \"%2\"").arg(c).arg(m_src));
        }
    }

    // "and", "or" and "not" are ordinary name tokens, recognised as words only where the grammar
    // looks for them, in any mix of case.
    bool isWord(const char *w) const
    {
        return m_tok.k == Tok::Id && m_tok.s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char *o) const { return m_tok.k == Tok::Op && m_tok.s == QLatin1String(o); }

    // `op` has a meaning for Binary nodes only; Or and And leave the default, which eval() does
    // not read.
    static std::unique_ptr<Node> pair(Node::Kind k, std::unique_ptr<Node> l, std::unique_ptr<Node> r, Op op = Op::Add)
    {
        auto n = node(k);
        n->op = op;
        n->kids.push_back(std::move(l));
        n->kids.push_back(std::move(r));
        return n;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto l = andExpr();
        while (isWord("or")) {
            advance();
            l = pair(Node::Or, std::move(l), andExpr());
        }
        return l;
    }
    std::unique_ptr<Node> andExpr()
    {
        auto l = cmpExpr();
        while (isWord("and")) {
            advance();
            l = pair(Node::And, std::move(l), cmpExpr());
        }
        return l;
    }
    // Looping makes comparisons chain from the left: "3 > 2 = 1" compares the result of 3 > 2 with
    // 1, and holds because a true value counts as 1.
    std::unique_ptr<Node> cmpExpr()
    {
        auto l = addExpr();
        for (;;) {
            Op op;
            if (isOp("=") || isOp("=="))
                op = Op::Eq;
            else if (isOp("<>"))
                op = Op::Ne;
            else if (isOp("<"))
                op = Op::Lt;
            else if (isOp(">"))
                op = Op::Gt;
            else if (isOp("<="))
                op = Op::Le;
            else if (isOp(">="))
                op = Op::Ge;
            else
                return l;
            advance();
            l = pair(Node::Binary, std::move(l), addExpr(), op);
        }
    }
    // Each turn wraps what was read so far as the left operand, so 10 - 3 - 2 is (10 - 3) - 2,
    // that is 5.
    std::unique_ptr<Node> addExpr()
    {
        auto l = mulExpr();
        while (isOp("+") || isOp("-")) {
            const Op op = isOp("+") ? Op::Add : Op::Sub;
            advance();
            l = pair(Node::Binary, std::move(l), mulExpr(), op);
        }
        return l;
    }
    std::unique_ptr<Node> mulExpr()
    {
        auto l = unary();
        while (isOp("*") || isOp("/")) {
            const Op op = isOp("*") ? Op::Mul : Op::Div;
            advance();
            l = pair(Node::Binary, std::move(l), unary(), op);
        }
        return l;
    }
    std::unique_ptr<Node> unary()
    {
        // Calls itself so that signs can follow one another. "not" binds as tightly as a minus, so
        // "not a = b" compares (not a) with b; brackets are needed to negate the comparison.
        if (isOp("-") || isWord("not")) {
            // The kind is chosen before advance(), which replaces the token it is read from.
            auto n = node(isOp("-") ? Node::Neg : Node::Not);
            advance();
            n->kids.push_back(unary());
            return n;
        }
        return primary();
    }
    std::unique_ptr<Node> primary()
    {
        if (m_tok.k == Tok::Num || m_tok.k == Tok::Str) {
            auto n = node(Node::Const);
            n->value = m_tok.k == Tok::Num ? QVariant(m_tok.n) : QVariant(m_tok.s);
            advance();
            return n;
        }
        // Brackets start again from the loosest rule and leave no node of their own; the shape of
        // the tree keeps the grouping.
        if (m_tok.k == Tok::LPar) {
            advance();
            auto n = orExpr();
            expect(Tok::RPar);
            return n;
        }
        if (m_tok.k == Tok::Id) {
            QString name = m_tok.s;
            advance();
            // A name followed by a bracket is a call, even with blanks between them, and this is
            // tested before the constants True and False.
            if (m_tok.k == Tok::LPar) {
                advance();
                auto n = node(Node::Call);
                n->name = name;
                n->fn = function(name);
                if (m_tok.k != Tok::RPar) {
                    n->kids.push_back(orExpr());
                    while (m_tok.k == Tok::Comma) {
                        advance();
                        n->kids.push_back(orExpr());
                    }
                }
                expect(Tok::RPar);
                return n;
            }
            if (name.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
                name.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
                auto n = node(Node::Const);
                n->value = name.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
                return n;
            }
            auto n = node(Node::Name);
            n->name = name;
            return n;
        }
        // The end of the text arrives here too, as in "1 +", where the right operand is missing.
        fail(QStringLiteral("espressione non valida: \"%1\"").arg(m_src));
    }
    void expect(Tok::K k)
    {
        if (m_tok.k != k)
            fail(QStringLiteral("espressione non valida: \"%1\"").arg(m_src));
        advance();
    }

    QString m_src;
    int m_pos = 0;
    Tok m_tok;
};

// Null counts as 0, a date as the days since 30 December 1899 (1 January 1900 is 2). Text is read
// in the Italian form: "1.234,50" loses the point, the comma becomes one, and 1234.5 comes out.
// Text that is no number gives 0.
double toNum(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDate)
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.remove('.').replace(',', '.');
        return s.toDouble();
    }
    return v.toDouble();
}
bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }

QVariant eval(const Node &n, const EvalContext &ctx);

// The types of the operands choose the operation. One text is enough to make "+" join, so "1" + 2
// is "12", while a date plus or minus a number stays a date, moved by whole days.
QVariant binary(Op op, const QVariant &l, const QVariant &r)
{
    switch (op) {
    case Op::Add:
    case Op::Sub:
        if (op == Op::Add && (isText(l) || isText(r)))
            return display(l) + display(r);
        if (l.typeId() == QMetaType::QDate && !isText(r))
            return l.toDate().addDays(qint64(op == Op::Add ? toNum(r) : -toNum(r)));
        return op == Op::Add ? toNum(l) + toNum(r) : toNum(l) - toNum(r);
    case Op::Mul:
        return toNum(l) * toNum(r);
    case Op::Div: {
        // Dividing by zero gives 0, so a row with an empty divisor still prints.
        const double b = toNum(r);
        return b == 0 ? 0.0 : toNum(l) / b;
    }
    default: {
        int c;
        // One text makes the comparison go by the displayed characters, with case: 5 = "5" holds,
        // and "10" < "9" holds as well because "1" comes before "9".
        if (isText(l) || isText(r))
            c = QString::compare(display(l), display(r));
        else {
            double a = toNum(l), b = toNum(r);
            c = a < b ? -1 : (a > b ? 1 : 0);
        }
        // `c` is negative, zero or positive as the left side is less, equal or greater; the
        // default is Eq, the one comparison not listed.
        switch (op) {
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        default: return c == 0;
        }
    }
    }
}

// Evaluates the arguments first, then picks the function. arg() gives a null for an argument that
// was not written, so upper$() is empty text and len() is 0; functions that cannot do without an
// argument ask need() beforehand.
QVariant call(const Node &n, const EvalContext &ctx)
{
    std::vector<QVariant> a;
    a.reserve(n.kids.size());
    for (const auto &k : n.kids)
        a.push_back(eval(*k, ctx));
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : QVariant(); };
    auto need = [&](size_t k) {
        if (a.size() < k)
            fail(QStringLiteral("argomenti mancanti in %1()").arg(n.name));
    };
    switch (n.fn) {
    // Numbers are doubles, as in parsed constants, and the "$" forms are text: on page 3, page() +
    // 1 is 4 and page$() + 1 is "31".
    case Fn::Page: return double(ctx.page);
    case Fn::PageText: return QString::number(ctx.page);
    case Fn::TotalPages: return double(ctx.totalPages);
    case Fn::TotalPagesText: return QString::number(ctx.totalPages);
    // Right only when the context carries the final page count, which is why usesPageNumbers()
    // lists this function as well.
    case Fn::LastPage: return ctx.page == ctx.totalPages;
    case Fn::Today: return QDate::currentDate();
    case Fn::FStr:
        need(2);
        // A null prints as nothing; passed on, toNum() would make it a zero.
        if (arg(0).isNull())
            return QString();
        return formatNumber(toNum(arg(0)), display(arg(1)));
    case Fn::Str: {
        need(1);
        // The width is the second argument and the decimals the third: str$(3.14159, 8, 2) gives
        // "3,14" with four blanks before it. Without the third the number is rounded to an
        // integer, and a text longer than the width is not cut.
        int dec = a.size() > 2 ? int(toNum(arg(2))) : 0;
        QString s = QString::number(toNum(arg(0)), 'f', dec).replace('.', ',');
        if (a.size() > 1)
            s = s.rightJustified(int(toNum(arg(1))), ' ');
        return s;
    }
    case Fn::Date: {
        need(1);
        QVariant d = arg(0);
        if (d.isNull())
            return QString();
        // The inverse of the day count in toNum(): date$(2) gives "01/01/1900".
        QDate date = d.typeId() == QMetaType::QDate ? d.toDate() : QDate(1899, 12, 30).addDays(qint64(toNum(d)));
        return date.toString(a.size() > 1 ? display(arg(1)) : QStringLiteral("dd/MM/yyyy"));
    }
    case Fn::Upper: return display(arg(0)).toUpper();
    case Fn::Lower: return display(arg(0)).toLower();
    case Fn::Trim: return display(arg(0)).trimmed();
    case Fn::Left:
        need(2);
        return platform::primiCaratteri(display(arg(0)), qsizetype(toNum(arg(1))));
    case Fn::Right:
        need(2);
        return display(arg(0)).right(int(toNum(arg(1))));
    case Fn::Len: return double(display(arg(0)).size());
    // Text made of blanks is empty, but the number 0 is not, since it displays as "0".
    case Fn::Empty: return arg(0).isNull() || display(arg(0)).trimmed().isEmpty();
    case Fn::Cond:
        need(2);
        // Without a third argument a false condition gives empty text.
        return truthy(arg(0)) ? arg(1) : (a.size() > 2 ? arg(2) : QVariant(QString()));
    case Fn::Unknown: break;
    }
    fail(QStringLiteral("funzione sconosciuta %1()").arg(n.name));
}

// Walks the tree from the top, the kids before their parent. A name is looked for among the row's
// fields first and only then through ctx.lookup, so a field hides a variable of the same name.
QVariant eval(const Node &n, const EvalContext &ctx)
{
    switch (n.kind) {
    case Node::Const:
        return n.value;
    case Node::Name: {
        // A field of the row, by the position found for the same names the
        // last time: every row of a section shares its names.
        if (ctx.campi && *ctx.campi && ctx.valori) {
            const std::shared_ptr<const QHash<QString, int>> &campi = *ctx.campi;
            // Neither side ordering before the other means that both have the same owner, which
            // can be tested without locking the weak pointer. The hash is searched only when the
            // names change, not for each row.
            if (n.campiVisti.owner_before(campi) || campi.owner_before(n.campiVisti)) {
                // The match is exact, case included; a name written otherwise goes on to
                // ctx.lookup.
                const auto it = campi->constFind(n.name);
                n.posizione = it == campi->constEnd() ? -1 : it.value();
                n.campiVisti = campi;
            }
            // A value never defined is left to the lookup, which reports it.
            if (n.posizione >= 0 && size_t(n.posizione) < ctx.valori->size() &&
                (*ctx.valori)[size_t(n.posizione)].isValid())
                return (*ctx.valori)[size_t(n.posizione)];
        }
        // An invalid QVariant is how the lookup says that a name is unknown. A known name without
        // a value must come back as a valid null, or the print fails here.
        QVariant v = ctx.lookup ? ctx.lookup(n.name) : QVariant();
        if (!v.isValid())
            fail(QStringLiteral("nome sconosciuto \"%1\"").arg(n.name));
        return v;
    }
    case Node::Neg:
        return -toNum(eval(*n.kids[0], ctx));
    case Node::Not:
        return !truthy(eval(*n.kids[0], ctx));
    case Node::Or:
    case Node::And: {
        // Both sides go into variables first, since || and && applied to the calls would skip the
        // right one.
        const bool l = truthy(eval(*n.kids[0], ctx));
        const bool r = truthy(eval(*n.kids[1], ctx));
        return n.kind == Node::Or ? l || r : l && r;
    }
    case Node::Binary: {
        // C++ leaves the order of a call's arguments open; evaluating the left side beforehand
        // means that of two unknown names the left one is reported.
        const QVariant l = eval(*n.kids[0], ctx);
        return binary(n.op, l, eval(*n.kids[1], ctx));
    }
    case Node::Call:
        return call(n, ctx);
    }
    return QVariant();
}

// The compiled trees, by text. Templates hold a few hundred expressions at
// most; the cache is emptied should anything else fill it.
std::shared_ptr<const Node> compiled(const QString &expression)
{
    // A template asks for the same few texts over and over, the very same
    // strings: the last ones asked for are found by their storage first.
    // Each slot keeps its string, so its storage stays that text's while
    // the slot holds it.
    struct Recente {
        QString testo;
        std::shared_ptr<const Node> albero;
    };
    thread_local std::array<Recente, 64> recenti;
    // The low four bits of such addresses vary little, so they are dropped before a slot is
    // chosen. Two texts that fall on the same slot just replace each other and are found in the
    // hash below.
    Recente &r = recenti[(quintptr(expression.constData()) >> 4) % recenti.size()];
    // A null `testo` marks a slot not yet used. Storage and length must both agree, as strings of
    // different length can start at the same address.
    if (!r.testo.isNull() && r.testo.constData() == expression.constData() && r.testo.size() == expression.size())
        return r.albero;
    thread_local QHash<QString, std::shared_ptr<const Node>> cache;
    auto it = cache.constFind(expression);
    std::shared_ptr<const Node> n;
    if (it != cache.constEnd()) {
        n = it.value();
    } else {
        // Parsing throws before anything is stored, so an invalid expression is parsed again, and
        // fails again, each time it is asked for.
        n = Parser(expression).parse();
        // Trees held by a slot or by a caller outlive the clearing, as they are held through
        // shared pointers.
        if (cache.size() >= 4096)
            cache.clear();
        cache.insert(expression, n);
    }
    r.testo = expression;
    r.albero = n;
    return n;
}

bool blank(const QString &s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// Looks at the functions called, not at their results: a page() in a branch that is not taken
// counts too.
bool pageNumbersIn(const Node &n)
{
    if (n.kind == Node::Call && (n.fn == Fn::Page || n.fn == Fn::PageText || n.fn == Fn::TotalPages ||
                                 n.fn == Fn::TotalPagesText || n.fn == Fn::LastPage))
        return true;
    for (const auto &k : n.kids)
        if (pageNumbersIn(*k))
            return true;
    return false;
}

} // namespace

QVariant evaluate(const QString &expression, const EvalContext &ctx)
{
    // A blank expression gives empty text instead of the parser's error.
    if (blank(expression))
        return QString();
    // The temporary shared pointer keeps the tree alive until eval() has returned, even if a cache
    // drops it meanwhile.
    return eval(*compiled(expression), ctx);
}

bool usesPageNumbers(const QString &expression)
{
    if (blank(expression))
        return false;
    try {
        return pageNumbersIn(*compiled(expression));
    } catch (const std::exception &) {
        // An expression that does not parse counts as using page numbers, so this question does
        // not throw; the error itself comes out of evaluate().
        return true;
    }
}

// Text is true only as "True" in any case or as "1", while a number is true whenever it is not
// zero: the text "2" is false, the number 2 is true.
bool truthy(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v.toString() == "1";
    return v.toDouble() != 0;
}

QString display(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        double d = v.toDouble();
        // Ten decimals hide the noise of binary reals: 0.1 + 0.2 shows as "0,3".
        QString s = QString::number(d, 'f', 10);
        // Stops once the point is gone, so the zeros of an integer stay: 100 goes from
        // "100.0000000000" to "100." and then "100".
        while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
            s.chop(1);
        return s.replace('.', ',');
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

namespace {

// One section of a number pattern, read once.
struct NumberSection {
    bool literal = false; // no digit placeholder: the text prints as it is
    QString text;         // the section as written (for `literal`)
    QString prefix, suffix;
    // `decimals` counts "0" and "#" after the point and is the most that print; `minDec` and
    // `minInt` count the "0" alone and are the fewest.
    int decimals = 0, minDec = 0, minInt = 0;
    double scale = 1;
    bool group = false;
};

// A whole pattern, "positive;negative;zero". `sections` is the number as written, so that an empty
// section can be told from one left out.
struct NumberPattern {
    int sections = 0;
    NumberSection positive, negative;
    QString zero;
};

// For "#,##0.00 EUR" the placeholders run from 0 to 7, leaving the suffix " EUR"; the integer part
// "#,##0" gives grouping and one digit at least, the "00" two fixed decimals. 1234.5 then prints
// as "1.234,50 EUR".
NumberSection numberSection(const QString &pattern)
{
    NumberSection n;
    n.text = pattern;
    // Literal text before the first and after the last digit placeholder.
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '0' || pattern[i] == '#' || pattern[i] == ',' || pattern[i] == '.') {
            if (first < 0)
                first = i;
            last = i;
        }
    // An empty pattern ends here too, and prints nothing.
    if (first < 0) {
        n.literal = true;
        return n;
    }
    n.prefix = pattern.left(first).remove('"');
    n.suffix = pattern.mid(last + 1).remove('"');
    const QString core = pattern.mid(first, last - first + 1);
    // Patterns are written with the point for decimals and the comma for groups; formatSection()
    // prints them the other way round.
    const int dot = int(core.indexOf('.'));
    const QString intPart = dot >= 0 ? core.left(dot) : core;
    const QString decPart = dot >= 0 ? core.mid(dot + 1) : QString();
    n.decimals = int(decPart.count('0') + decPart.count('#'));
    n.minDec = int(decPart.count('0'));
    n.minInt = int(intPart.count('0'));
    n.group = intPart.contains(',');
    n.scale = std::pow(10.0, n.decimals);
    return n;
}

// A template uses a handful of patterns for thousands of cells: each is
// read once per thread (the cache is emptied should anything else fill it).
const NumberPattern &numberPattern(const QString &pattern)
{
    thread_local QHash<QString, NumberPattern> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return it.value();
    if (cache.size() >= 256)
        cache.clear();
    const QStringList secs = pattern.split(';');
    NumberPattern p;
    p.sections = int(secs.size());
    p.positive = numberSection(secs.value(0));
    // An empty second section leaves `negative` without text, the sign by which formatNumber()
    // goes back to the positive one.
    if (secs.size() > 1 && !secs[1].isEmpty())
        p.negative = numberSection(secs[1]);
    if (secs.size() > 2)
        p.zero = secs[2];
    // The reference leads into the cache and may be invalid after the next new pattern on this
    // thread, so it must be used at once and not kept.
    return cache.insert(pattern, p).value();
}

// Works on the absolute value; `neg` alone decides whether a minus may be printed.
QString formatSection(const NumberSection &n, double value, bool neg)
{
    if (n.literal)
        return n.text;
    const double a = std::fabs(value);
    // An amount reaches a print as the nearest real: rounded from the
    // decimal that real stands for, as the books round it (a half cent over
    // a million lies below the half as a real, 1234567.005 is
    // 1234567.00499..., and a nudge of the real itself no longer reaches it).
    double rounded;
    // Very large amounts, or more decimals than Importo carries, are rounded half up on the real
    // itself: with a scale of 100000, 0.123456 becomes 12346 / 100000.
    if (n.decimals <= platform::Importo::Decimals && a < 1e15)
        rounded = platform::Importo::fromDouble(a, n.decimals).toDouble();
    else
        rounded = std::floor(a * n.scale + 0.5 + 1e-9) / n.scale;
    const QString digits = QString::number(rounded, 'f', n.decimals);
    QString ip = digits, dp;
    if (n.decimals > 0) {
        const qsizetype dot = digits.indexOf('.');
        ip = digits.left(dot);
        dp = digits.mid(dot + 1);
        // Drops the zeros that only a "#" allowed: 2.5 under "0.0##" goes from "500" to "5" and
        // prints "2,5".
        while (dp.size() > n.minDec && dp.endsWith('0'))
            dp.chop(1);
    }
    // Without a "0" before the point a zero integer part is left out, so 0.5 under "#.00" prints
    // ",50".
    if (ip == QStringLiteral("0") && n.minInt == 0)
        ip.clear();
    while (ip.size() < n.minInt)
        ip.prepend('0');
    QString out;
    out.reserve(n.prefix.size() + ip.size() + ip.size() / 3 + dp.size() + n.suffix.size() + 2);
    out += n.prefix;
    // Tests the rounded value, so -0.001 at two decimals prints "0,00" without a minus. The sign
    // stands after the prefix.
    if (neg && rounded != 0)
        out += '-';
    if (n.group) {
        for (qsizetype i = 0; i < ip.size(); ++i) {
            // Counts the digits still to come, so groups form from the right: in 1234567 the
            // points fall before positions 1 and 4. Padding zeros are grouped too: 7 under "0,000"
            // gives "0.007".
            if (i > 0 && (ip.size() - i) % 3 == 0)
                out += '.';
            out += ip[i];
        }
    } else {
        out += ip;
    }
    // The comma goes with the decimals: 3 under "0.##" prints "3".
    if (!dp.isEmpty()) {
        out += ',';
        out += dp;
    }
    out += n.suffix;
    return out;
}

} // namespace

QString formatNumber(double value, const QString &pattern)
{
    const NumberPattern &p = numberPattern(pattern);
    if (value == 0 && p.sections > 2)
        return p.zero;
    // A negative section brings its own marks, so no minus is added: -5 is "(5)" under "0;(0)",
    // but "-5" under "0" or "0;".
    if (value < 0 && p.sections > 1 && !p.negative.text.isEmpty())
        return formatSection(p.negative, -value, false);
    return formatSection(p.positive, value, value < 0);
}

} // namespace report
