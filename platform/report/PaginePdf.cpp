#include "platform/report/PaginePdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <charconv>
#include <array>
#include <cmath>
#include <algorithm>
#include <mutex>
#include <vector>

namespace report {

namespace {

quint16 u16(const QByteArray &t, int at)
{
    return at + 2 <= t.size() ? quint16((uchar(t[at]) << 8) | uchar(t[at + 1])) : 0;
}

qint16 s16(const QByteArray &t, int at) { return qint16(u16(t, at)); }

// A number as PDF writes it: fixed point, at most `decimals` decimals
// (three: a thousandth of a point), no trailing zeros.
void number(QByteArray &out, double v, int decimals = 3)
{
    char buf[48];
    // Half a unit of the last decimal, worked out once.
    static const std::array<double, 16> mezzaUnita = [] {
        std::array<double, 16> m{};
        for (size_t d = 0; d < m.size(); ++d)
            m[d] = 0.5 * std::pow(10.0, -double(d));
        return m;
    }();
    const double mezza = decimals >= 0 && size_t(decimals) < mezzaUnita.size() ? mezzaUnita[size_t(decimals)]
                                                                              : 0.5 * std::pow(10.0, -decimals);
    if (std::fabs(v) < mezza)
        v = 0;
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    char *end = r.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    out.append(buf, int(end - buf));
}

double round3(double v) { return std::round(v * 1000) / 1000; }
// A text's size and stretch: what the rounding of a size would add up to
// along a line of glyphs is kept below a thousandth of a point.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

void numbers(QByteArray &out, std::initializer_list<double> vs)
{
    for (double v : vs) {
        number(out, v);
        out.append(' ');
    }
}

void hex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    char b[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(b, 4);
}

// Compresses stream after stream with one state: the state's buffers,
// allocated for every page, cost more than compressing it. The fastest level:
// the pages are repetitive text and compress well anyway. A null result
// is a failure.
class Compressore {
public:
    Compressore() { m_ok = deflateInit(&m_z, Z_BEST_SPEED) == Z_OK; }
    ~Compressore()
    {
        if (m_ok)
            deflateEnd(&m_z);
    }
    Compressore(const Compressore &) = delete;
    Compressore &operator=(const Compressore &) = delete;

    QByteArray operator()(const QByteArray &data)
    {
        if (!m_ok || deflateReset(&m_z) != Z_OK)
            return QByteArray();
        // Into a kept buffer, then copied at its size: a stream held until the
        // file is written takes no more room than it needs.
        const size_t bound = deflateBound(&m_z, uLong(data.size()));
        if (m_out.size() < bound)
            m_out.resize(bound);
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        m_z.avail_in = uInt(data.size());
        m_z.next_out = m_out.data();
        m_z.avail_out = uInt(m_out.size());
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(m_out.data()), qsizetype(m_z.total_out));
    }

private:
    std::vector<Bytef> m_out;
    z_stream m_z{};
    bool m_ok = false;
};

// A text string of the document's information, in UTF-16 with its mark.
QByteArray textString(const QString &s)
{
    QByteArray out("<FEFF");
    for (QChar c : s)
        hex4(out, c.unicode());
    out.append('>');
    return out;
}

// The tables a TrueType font needs to be drawn. Its layout tables are of no
// use inside a PDF, and its hinting is left out as Qt's writer leaves it.
const char *const kTabelle[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "OS/2", "post"};

// What a font's file gives the writer, read once per thread and shared by
// the documents written after: the metrics, the glyph of each character
// and the whole file for subsets (reading the tables out of the font and
// building the file again cost more than the subsets themselves).
struct Faccia {
    QRawFont raw;
    bool ok = false;
    QByteArray psName; // empty when the file names none
    int upem = 1000;
    std::vector<quint16> advances; // by glyph, font units
    double ascent = 0, height = 0; // as the text engine has them, pixels
    QByteArray head, hhea, os2, post;
    // The tables to embed until the file is built from them (faccia()).
    std::vector<std::pair<const char *, QByteArray>> tables;
    hb_face_t *file = nullptr;
    // Characters of the first plane met so far: glyph + 1 (0 unknown yet).
    std::vector<quint32> glyphs;
    QHash<char32_t, quint32> others;

    Faccia() = default;
    Faccia(const Faccia &) = delete;
    Faccia &operator=(const Faccia &) = delete;
    ~Faccia()
    {
        if (file)
            hb_face_destroy(file);
    }

    quint32 glyph(char32_t c)
    {
        if (c < 0x10000) {
            if (glyphs.empty())
                glyphs.assign(0x10000, 0);
            quint32 &g = glyphs[c];
            if (g == 0)
                g = lookup(c) + 1;
            return g - 1;
        }
        auto it = others.constFind(c);
        if (it == others.constEnd())
            it = others.insert(c, lookup(c));
        return it.value();
    }

    quint32 lookup(char32_t c) const
    {
        QChar cs[2];
        int n = 0;
        if (QChar::requiresSurrogates(c)) {
            cs[0] = QChar::highSurrogate(c);
            cs[1] = QChar::lowSurrogate(c);
            n = 2;
        } else {
            cs[0] = QChar(char16_t(c));
            n = 1;
        }
        quint32 g[2] = {0, 0};
        int count = 2;
        if (!raw.glyphIndexesForChars(cs, n, g, &count) || count != 1)
            return 0;
        return g[0];
    }

    // The font file to subset, built from its tables on first use.
    hb_face_t *faccia()
    {
        if (file)
            return file;
        hb_face_t *builder = hb_face_builder_create();
        for (const auto &[tag, t] : tables) {
            hb_blob_t *b = hb_blob_create(t.constData(), unsigned(t.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
            hb_face_builder_add_table(builder, HB_TAG(tag[0], tag[1], tag[2], tag[3]), b);
            hb_blob_destroy(b);
        }
        hb_blob_t *whole = hb_face_reference_blob(builder);
        hb_face_destroy(builder);
        file = hb_face_create(whole, 0);
        hb_blob_destroy(whole);
        tables.clear();
        tables.shrink_to_fit();
        return file;
    }
};

// Reads a font's file: `ok` false when this writer cannot draw with it.
std::shared_ptr<Faccia> leggiFaccia(const QFont &f)
{
    auto n = std::make_shared<Faccia>();
    n->raw = QRawFont::fromFont(f);
    if (!n->raw.isValid())
        return n;
    for (const char *tag : kTabelle) {
        QByteArray t = n->raw.fontTable(tag);
        if (!t.isEmpty())
            n->tables.emplace_back(tag, std::move(t));
    }
    auto table = [&](const char *tag) {
        for (const auto &[k, t] : n->tables)
            if (qstrcmp(k, tag) == 0)
                return t;
        return QByteArray();
    };
    n->head = table("head");
    n->hhea = table("hhea");
    n->os2 = table("OS/2");
    n->post = table("post");
    const QByteArray hmtx = table("hmtx"), maxp = table("maxp"), glyf = table("glyf");
    if (n->head.size() < 54 || n->hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty())
        return n;
    // A style the file lacks is drawn by Qt from another face's outlines
    // (made bold or slanted); the glyphs embedded here would look otherwise.
    const quint16 macStyle = u16(n->head, 44);
    const quint16 weightClass = n->os2.size() >= 6 ? u16(n->os2, 4) : 400;
    const quint16 selection = n->os2.size() >= 64 ? u16(n->os2, 62) : 0;
    const bool boldFile = (macStyle & 1) || (selection & 0x20) || weightClass >= 600;
    const bool italicFile = (macStyle & 2) || (selection & 0x201);
    if ((f.weight() >= QFont::DemiBold && !boldFile) || (f.style() != QFont::StyleNormal && !italicFile))
        return n;
    n->upem = u16(n->head, 18);
    const int glyphs = u16(maxp, 4);
    const int metrics = u16(n->hhea, 34);
    if (n->upem == 0 || metrics == 0 || hmtx.size() < metrics * 4)
        return n;
    n->advances.resize(size_t(glyphs));
    n->ascent = n->raw.ascent();
    n->height = n->raw.ascent() + n->raw.descent();
    for (int g = 0; g < glyphs; ++g)
        n->advances[size_t(g)] = u16(hmtx, 4 * std::min(g, metrics - 1));
    // The PostScript name, from the name table (Windows or Mac Roman record).
    const QByteArray name = table("name");
    const int count = u16(name, 2), strings = u16(name, 4);
    for (int i = 0; i < count && n->psName.isEmpty(); ++i) {
        const int rec = 6 + 12 * i;
        if (u16(name, rec + 6) != 6)
            continue;
        const int platform = u16(name, rec), len = u16(name, rec + 8), off = strings + u16(name, rec + 10);
        if (off + len > name.size())
            continue;
        QByteArray s = name.mid(off, len);
        if (platform == 3 || platform == 0) {
            QByteArray a;
            for (int k = 1; k < s.size(); k += 2)
                a.append(s[k]);
            s = a;
        }
        n->psName = s;
    }
    for (char &ch : n->psName)
        if (uchar(ch) <= 32 || uchar(ch) > 126 || QByteArray("()<>[]{}/%#").contains(ch))
            ch = '-';
    n->ok = true;
    return n;
}

// The fonts read on this thread, by the font the painter had (a print uses
// a handful; the list is emptied should anything else fill it). The main
// thread's are let go with the application, while the font engines they
// hold are still there.
std::vector<std::pair<QFont, std::shared_ptr<Faccia>>> &facceLette()
{
    thread_local std::vector<std::pair<QFont, std::shared_ptr<Faccia>>> lette;
    return lette;
}

std::shared_ptr<Faccia> faccia(const QFont &f)
{
    static std::once_flag rilascio;
    std::call_once(rilascio, [] { qAddPostRoutine([] { facceLette().clear(); }); });
    auto &lette = facceLette();
    for (const auto &[font, file] : lette)
        if (font == f)
            return file;
    if (lette.size() >= 16)
        lette.clear();
    lette.emplace_back(f, leggiFaccia(f));
    return lette.back().second;
}

// A font as the text engine used it, and what of it the pages show.
struct Carattere {
    QFont font; // as the painter had it
    std::shared_ptr<Faccia> file;
    QRawFont raw;
    QByteArray psName;
    int upem = 1000;
    std::vector<QString> used; // by glyph: the text it shows, null when unused
    double ascent = 0, height = 0; // as the text engine has them, pixels
    int object = 0;                  // the Type0 font's object number
    bool ok = false;

    size_t glyphCount() const { return file->advances.size(); }
    quint16 advance(quint32 g) const { return file->advances[g]; }
    quint32 glyph(char32_t c) { return file->glyph(c); }
};

} // namespace

class PaginePdfEngine : public QPaintEngine {
public:
    PaginePdfEngine(const QSizeF &pagePoints, int dpi)
        : QPaintEngine(QPaintEngine::AllFeatures), m_pagePoints(pagePoints), m_scale(72.0 / dpi)
    {
    }

    bool begin(QPaintDevice *) override
    {
        m_transform = QTransform();
        m_pen = QPen();
        m_brush = QBrush();
        m_clip = false;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags f = state.state();
        if (f & DirtyTransform)
            m_transform = state.transform();
        if (f & DirtyPen)
            m_pen = state.pen();
        if (f & DirtyBrush)
            m_brush = state.brush();
        if (f & DirtyClipEnabled)
            m_clip = state.isClipEnabled() && !m_clipRect.isNull();
        if (f & DirtyClipPath) {
            const QPainterPath &p = state.clipPath();
            if (state.clipOperation() == Qt::NoClip)
                setClip(Qt::NoClip, QRectF());
            else if (isRect(p))
                setClip(state.clipOperation(), m_transform.mapRect(p.boundingRect()));
            else
                unsupported();
        }
        if (f & DirtyClipRegion) {
            const QRegion &r = state.clipRegion();
            if (state.clipOperation() == Qt::NoClip)
                setClip(Qt::NoClip, QRectF());
            else if (r.rectCount() <= 1)
                setClip(state.clipOperation(), m_transform.mapRect(QRectF(r.boundingRect())));
            else
                unsupported();
        }
        if (f & (DirtyBackground | DirtyBackgroundMode | DirtyOpacity | DirtyCompositionMode))
            if ((f & DirtyOpacity && state.opacity() < 1) ||
                (f & DirtyCompositionMode && state.compositionMode() != QPainter::CompositionMode_SourceOver) ||
                (f & DirtyBackgroundMode && state.backgroundMode() == Qt::OpaqueMode))
                unsupported();
    }

    void drawRects(const QRectF *rects, int count) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if ((fill && m_brush.style() != Qt::SolidPattern) || (stroke && m_pen.style() != Qt::SolidLine) ||
            !axisAligned()) {
            unsupported();
            return;
        }
        if (!fill && !stroke)
            return;
        endText();
        beginClip();
        if (fill)
            fillColor(m_brush.color());
        if (stroke)
            strokeStyle();
        for (int i = 0; i < count; ++i) {
            const QRectF r = m_transform.mapRect(rects[i]);
            numbers(m_page, {x(r.left()), y(r.bottom()), r.width() * m_scale, r.height() * m_scale});
            m_page.append(fill && stroke ? "re B\n" : fill ? "re f\n" : "re S\n");
        }
        endClip();
    }

    void drawLines(const QLineF *lines, int count) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        if (m_pen.style() != Qt::SolidLine || m_transform.type() > QTransform::TxScale) {
            unsupported();
            return;
        }
        endText();
        beginClip();
        strokeStyle();
        for (int i = 0; i < count; ++i) {
            const QLineF l = m_transform.map(lines[i]);
            numbers(m_page, {x(l.x1()), y(l.y1())});
            m_page.append("m ");
            numbers(m_page, {x(l.x2()), y(l.y2())});
            m_page.append("l S\n");
        }
        endClip();
    }

    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        const QTransform &t = m_transform;
        if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0 ||
            (ti.renderFlags() & (QTextItem::RightToLeft | QTextItem::Overline | QTextItem::StrikeOut))) {
            unsupported();
            return;
        }
        Carattere *c = carattere(ti.font());
        if (!c)
            return;
        const QString text = ti.text();
        if (!glyphsOf(*c, text, false)) {
            // Qt took a character from another font, or drew none for it:
            // only its own writer knows what it did.
            unsupported();
            return;
        }
        beginClip();
        show(*c, t, t.map(p), m_pen.color());
        if (ti.renderFlags() & QTextItem::Underline) {
            // As Qt draws it: a rule of the font's thickness at its
            // underline position.
            endText();
            const double kx = t.m11() * m_scale, ky = t.m22() * m_scale;
            const QPointF at = t.map(p);
            const double width = m_advance * c->raw.pixelSize() / c->upem * kx;
            const double thick = std::max(c->raw.lineThickness(), 1.0) * ky;
            const double below = (c->raw.underlinePosition() + c->raw.lineThickness() / 2) * ky;
            numbers(m_page, {x(at.x()), y(at.y()) - below - thick / 2, width, thick});
            m_page.append("re f\n");
        }
        endClip();
    }

    // One line of text placed as Qt's text engine would place it (see the
    // header), without the engine; false when the text needs it.
    bool simpleText(const QTransform &t, const QFont &f, const QColor &color, const QRectF &r, int flags,
                    const QString &text)
    {
        if (!m_supported || m_clip || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0 ||
            (flags & ~(Qt::AlignHorizontal_Mask | Qt::TextWordWrap)) != Qt::AlignTop || f.underline() ||
            f.strikeOut() || f.overline() || f.letterSpacing() != 0 || f.wordSpacing() != 0 ||
            f.capitalization() != QFont::MixedCase)
            return false;
        Carattere *c = carattere(f);
        if (!c || !glyphsOf(*c, text, true))
            return false;
        const double pixels = c->raw.pixelSize();
        const double width = m_advance * pixels / c->upem;
        // A text wider or taller than its box is wrapped or cut by the engine.
        if (width > r.width() || c->height > r.height())
            return false;
        const int h = flags & Qt::AlignHorizontal_Mask;
        const double left = h & Qt::AlignRight ? r.right() - width
                            : h & Qt::AlignHCenter ? r.left() + (r.width() - width) / 2
                                                   : r.left();
        if (h & ~(Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter))
            return false;
        show(*c, t, t.map(QPointF(left, r.top() + c->ascent)), color);
        return true;
    }

    // What this writer does not draw as Qt would.
    void drawPath(const QPainterPath &) override { unsupported(); }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { unsupported(); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { unsupported(); }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        unsupported();
    }
    void drawEllipse(const QRectF &) override { unsupported(); }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { unsupported(); }

    bool supported() const { return m_supported; }

    void endPage()
    {
        endText();
        if (m_supported) {
            m_pages.push_back(m_deflate(m_page));
            if (m_pages.back().isNull())
                unsupported();
        }
        m_page.truncate(0); // keeps its room for the next page
        forgetState();
    }

    QByteArray finish(const QString &title, const QString &creator);

private:
    static bool isRect(const QPainterPath &p)
    {
        if (p.elementCount() != 5)
            return false;
        const QRectF b = p.boundingRect();
        for (int i = 0; i < 5; ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            if ((e.x != b.left() && e.x != b.right()) || (e.y != b.top() && e.y != b.bottom()))
                return false;
        }
        return true;
    }

    // After a restore, or on a new page: the graphic state is the default.
    void forgetState()
    {
        m_fill = QColor();
        m_lineWidth = -1;
        m_font = -1;
        m_size = -1;
        m_stretch = 100;
    }

    bool axisAligned() const { return m_transform.type() <= QTransform::TxScale; }
    void unsupported() { m_supported = false; }
    double x(double dx) const { return dx * m_scale; }
    double y(double dy) const { return m_pagePoints.height() - dy * m_scale; }

    void setClip(Qt::ClipOperation op, const QRectF &r)
    {
        if (op == Qt::NoClip) {
            m_clip = false;
            m_clipRect = QRectF();
            return;
        }
        if (op == Qt::IntersectClip && m_clip)
            m_clipRect = m_clipRect.intersected(r);
        else
            m_clipRect = r;
        m_clip = true;
        if (!axisAligned())
            unsupported();
    }

    // A clipped drawing is its own saved graphic state.
    void beginClip()
    {
        if (!m_clip)
            return;
        endText();
        m_page.append("q ");
        numbers(m_page, {x(m_clipRect.left()), y(m_clipRect.bottom()), m_clipRect.width() * m_scale,
                         m_clipRect.height() * m_scale});
        m_page.append("re W n\n");
    }

    void endClip()
    {
        if (!m_clip)
            return;
        endText();
        m_page.append("Q\n");
        forgetState();
    }

    void fillColor(const QColor &c)
    {
        if (c.alpha() != 255)
            unsupported();
        if (c == m_fill)
            return;
        m_fill = c;
        numbers(m_page, {c.redF(), c.greenF(), c.blueF()});
        m_page.append("rg\n");
    }

    void strokeStyle()
    {
        const QColor c = m_pen.color();
        if (c.alpha() != 255)
            unsupported();
        double w = m_pen.widthF();
        if (m_pen.isCosmetic())
            w = std::max(w, 1.0) * m_scale;
        else
            w *= std::sqrt(std::fabs(m_transform.determinant())) * m_scale;
        const int cap = m_pen.capStyle() == Qt::FlatCap ? 0 : m_pen.capStyle() == Qt::RoundCap ? 1 : 2;
        if (w != m_lineWidth || c != m_stroke || cap != m_cap) {
            numbers(m_page, {c.redF(), c.greenF(), c.blueF()});
            m_page.append("RG ");
            number(m_page, w);
            m_page.append(" w ");
            m_page.append(QByteArray::number(cap));
            m_page.append(" J\n");
            m_lineWidth = w;
            m_stroke = c;
            m_cap = cap;
        }
    }

    // The glyphs of `text` into m_glyphs (and their advance, font units,
    // into m_advance); false when a character has none in the font or, for
    // `simple`, needs more than one glyph after another.
    bool glyphsOf(Carattere &c, const QString &text, bool simple)
    {
        m_glyphs.clear();
        m_advance = 0;
        const int n = int(text.size());
        for (int i = 0; i < n; ++i) {
            char32_t u = text.at(i).unicode();
            int len = 1;
            if (simple) {
                // Controls, soft hyphens, combining marks and the scripts
                // written right to left or shaped are the text engine's.
                if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || (u >= 0x300 && u < 0x370) ||
                    (u >= 0x590 && !(u >= 0x1E00 && u < 0x1F00) && !(u >= 0x2010 && u < 0x2028) &&
                     !(u >= 0x2030 && u < 0x205F) && !(u >= 0x20A0 && u < 0x20D0) && !(u >= 0x2100 && u < 0x2300)))
                    return false;
            } else if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                len = 2;
            }
            const quint32 g = c.glyph(u);
            if (g == 0 || g >= c.glyphCount())
                return false;
            if (c.used[g].isNull())
                c.used[g] = text.mid(i, len);
            m_glyphs.push_back(quint16(g));
            m_advance += c.advance(g);
            i += len - 1;
        }
        return true;
    }

    // Shows m_glyphs with the baseline's start at `at` (device pixels).
    // Texts follow each other in one text object, each placed from the one
    // before, and the font is named again only when it changes.
    void show(const Carattere &c, const QTransform &t, const QPointF &at, const QColor &color)
    {
        // The page's scale may differ a little across and down (a page of
        // whole pixels): the glyphs are scaled as Qt scales them.
        const double size = round6(c.raw.pixelSize() * t.m22() * m_scale);
        const double stretch = round6(100 * t.m11() / t.m22());
        if (!m_inText) {
            m_page.append("BT\n");
            m_inText = true;
            m_tx = m_ty = 0;
        }
        fillColor(color);
        if (c.object != m_font || size != m_size) {
            m_page.append("/F");
            m_page.append(QByteArray::number(c.object));
            m_page.append(' ');
            number(m_page, size, 6);
            m_page.append(" Tf\n");
            m_font = c.object;
            m_size = size;
        }
        if (stretch != m_stretch) {
            number(m_page, stretch, 6);
            m_page.append(" Tz\n");
            m_stretch = stretch;
        }
        const double dx = round3(x(at.x()) - m_tx), dy = round3(y(at.y()) - m_ty);
        numbers(m_page, {dx, dy});
        m_tx += dx;
        m_ty += dy;
        m_page.append("Td (");
        for (quint16 g : m_glyphs)
            for (const char b : {char(g >> 8), char(g & 0xFF)}) {
                if (b == '(' || b == ')' || b == '\\')
                    m_page.append('\\');
                if (b == '\r')
                    m_page.append("\\r");
                else
                    m_page.append(b);
            }
        m_page.append(") Tj\n");
    }

    void endText()
    {
        if (!m_inText)
            return;
        m_page.append("ET\n");
        m_inText = false;
    }

    Carattere *carattere(const QFont &f);
    QByteArray fontObjects(Carattere &c, int &next, std::vector<std::pair<int, QByteArray>> &objects);

    QSizeF m_pagePoints;
    double m_scale; // points per device pixel
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_clip = false;
    QRectF m_clipRect;
    bool m_supported = true;
    QByteArray m_page;
    QColor m_fill;
    QColor m_stroke;
    double m_lineWidth = -1;
    int m_cap = -1;
    std::vector<QByteArray> m_pages;
    Compressore m_deflate;
    std::vector<quint16> m_glyphs;
    qint64 m_advance = 0;
    bool m_inText = false;
    double m_tx = 0, m_ty = 0; // where the last text started, points
    int m_font = -1;
    double m_size = -1;
    double m_stretch = 100;
    std::vector<std::unique_ptr<Carattere>> m_fonts;
    Carattere *m_last = nullptr;
};

Carattere *PaginePdfEngine::carattere(const QFont &f)
{
    if (m_last && m_last->font == f)
        return m_last->ok ? m_last : nullptr;
    for (auto &c : m_fonts)
        if (c->font == f) {
            m_last = c.get();
            return c->ok ? c.get() : nullptr;
        }
    auto c = std::make_unique<Carattere>();
    c->font = f;
    c->file = faccia(f);
    c->object = int(m_fonts.size()) + 1;
    m_last = c.get();
    m_fonts.push_back(std::move(c));
    Carattere &n = *m_last;
    if (!n.file->ok) {
        unsupported();
        return nullptr;
    }
    n.raw = n.file->raw;
    n.upem = n.file->upem;
    n.ascent = n.file->ascent;
    n.height = n.file->height;
    n.used.resize(n.glyphCount());
    n.psName = n.file->psName.isEmpty() ? "Font" + QByteArray::number(n.object) : n.file->psName;
    n.ok = true;
    return &n;
}

// The font's four objects (Type0, its CID font, descriptor, embedded
// subset) and the map of its glyphs back to text, numbered from `next`.
QByteArray PaginePdfEngine::fontObjects(Carattere &c, int &next, std::vector<std::pair<int, QByteArray>> &objects)
{
    hb_face_t *face = c.file->faccia();
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    QByteArray file;
    if (input) {
        hb_set_t *glyphs = hb_subset_input_glyph_set(input);
        hb_set_t *unicodes = hb_subset_input_unicode_set(input);
        hb_set_add(glyphs, 0);
        for (quint32 g = 0; g < c.used.size(); ++g)
            if (!c.used[g].isNull()) {
                hb_set_add(glyphs, g);
                const auto u = c.used[g].toUcs4();
                if (u.size() == 1)
                    hb_set_add(unicodes, u.front());
            }
        // The glyphs keep their numbers, which the pages' strings use.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        if (hb_face_t *sub = hb_subset_or_fail(face, input)) {
            hb_blob_t *b = hb_face_reference_blob(sub);
            unsigned len = 0;
            const char *data = hb_blob_get_data(b, &len);
            file = QByteArray(data, int(len));
            hb_blob_destroy(b);
            hb_face_destroy(sub);
        }
        hb_subset_input_destroy(input);
    }
    if (file.isEmpty())
        return QByteArray();

    // A subset's name starts with a tag of six capitals, here from the glyphs it holds.
    quint32 h = 2166136261u;
    for (quint32 g = 0; g < c.used.size(); ++g)
        if (!c.used[g].isNull())
            h = (h ^ g) * 16777619u;
    h ^= quint32(c.object) * 2654435761u;
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag.append(char('A' + h % 26));
        h /= 26;
    }
    const QByteArray base = tag + '+' + c.psName;
    const double k = 1000.0 / c.upem;
    const QByteArray &head = c.file->head, &hhea = c.file->hhea, &os2 = c.file->os2, &post = c.file->post;

    const int type0 = c.object, cid = next++, descriptor = next++, fontFile = next++, toUnicode = next++;
    QByteArray o;
    o = "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" +
        QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>";
    objects.emplace_back(type0, o);

    o = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [";
    quint32 prev = 0;
    bool open = false;
    for (quint32 g = 0; g < c.used.size(); ++g) {
        if (c.used[g].isNull())
            continue;
        if (!open || g != prev + 1) {
            if (open)
                o.append("] ");
            o.append(QByteArray::number(g));
            o.append(" [");
            open = true;
        } else {
            o.append(' ');
        }
        number(o, c.advance(g) * k);
        prev = g;
    }
    if (open)
        o.append(']');
    o.append("] >>");
    objects.emplace_back(cid, o);

    const double ascent = s16(hhea, 4) * k, descent = s16(hhea, 6) * k;
    const double capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) * k : ascent;
    const double italicAngle = post.size() >= 8 ? s16(post, 4) + u16(post, 6) / 65536.0 : 0;
    const bool fixed = post.size() >= 16 && (u16(post, 12) || u16(post, 14));
    int flags = 32; // not symbolic
    if (fixed)
        flags |= 1;
    if (italicAngle != 0)
        flags |= 64;
    o = "<< /Type /FontDescriptor /FontName /" + base + " /Flags " + QByteArray::number(flags) + " /FontBBox [";
    numbers(o, {s16(head, 36) * k, s16(head, 38) * k, s16(head, 40) * k, s16(head, 42) * k});
    o.append("] /ItalicAngle ");
    number(o, italicAngle);
    o.append(" /Ascent ");
    number(o, ascent);
    o.append(" /Descent ");
    number(o, descent);
    o.append(" /CapHeight ");
    number(o, capHeight);
    o.append(" /StemV 80 /FontFile2 " + QByteArray::number(fontFile) + " 0 R >>");
    objects.emplace_back(descriptor, o);

    const QByteArray packed = m_deflate(file);
    o = "<< /Length " + QByteArray::number(packed.size()) + " /Length1 " + QByteArray::number(file.size()) +
        " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";
    objects.emplace_back(fontFile, o);

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<quint32> shown;
    for (quint32 g = 0; g < c.used.size(); ++g)
        if (!c.used[g].isNull())
            shown.push_back(g);
    for (size_t from = 0; from < shown.size(); from += 100) {
        const size_t to = std::min(shown.size(), from + 100);
        cmap.append(QByteArray::number(qsizetype(to - from)) + " beginbfchar\n");
        for (size_t i = from; i < to; ++i) {
            cmap.append('<');
            hex4(cmap, shown[i]);
            cmap.append("> <");
            for (QChar ch : c.used[shown[i]])
                hex4(cmap, ch.unicode());
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const QByteArray packedMap = m_deflate(cmap);
    if (packed.isNull() || packedMap.isNull())
        return QByteArray();
    o = "<< /Length " + QByteArray::number(packedMap.size()) + " /Filter /FlateDecode >>\nstream\n" + packedMap +
        "\nendstream";
    objects.emplace_back(toUnicode, o);
    return base;
}

QByteArray PaginePdfEngine::finish(const QString &title, const QString &creator)
{
    if (!m_supported)
        return QByteArray();
    // Objects: 1 catalogue, 2 page tree, 3 information, 4 resources, then
    // the fonts (their Type0 objects first, 5...), then the pages.
    std::vector<std::pair<int, QByteArray>> objects;
    const int fonts = int(m_fonts.size());
    for (auto &f : m_fonts)
        f->object += 4;
    int next = 5 + fonts;
    QByteArray resources = "<< /ProcSet [/PDF /Text] /Font <<";
    for (auto &f : m_fonts) {
        if (!f->ok || std::all_of(f->used.begin(), f->used.end(), [](const QString &t) { return t.isNull(); })) {
            // Never drawn with: an empty object keeps the numbering.
            objects.emplace_back(f->object, QByteArray("null"));
            continue;
        }
        if (fontObjects(*f, next, objects).isEmpty())
            return QByteArray();
        resources.append(" /F" + QByteArray::number(f->object - 4) + ' ' + QByteArray::number(f->object) + " 0 R");
    }
    resources.append(" >> >>");
    objects.emplace_back(4, resources);

    QByteArray box = "[0 0 ";
    numbers(box, {m_pagePoints.width()});
    number(box, m_pagePoints.height());
    box.append(']');
    // The pages' streams go straight into the file, after the fonts and
    // before the catalogue, page tree and information.
    const int firstPage = next;
    next += 2 * int(m_pages.size());
    QByteArray kids;
    for (int i = 0; i < int(m_pages.size()); ++i)
        kids.append(QByteArray::number(firstPage + 2 * i) + " 0 R ");
    std::vector<std::pair<int, QByteArray>> tail;
    tail.emplace_back(1, QByteArray("<< /Type /Catalog /Pages 2 0 R >>"));
    tail.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(m_pages.size())) +
                             " >>");
    tail.emplace_back(3, "<< /Title " + textString(title) + " /Creator " + textString(creator) + " /Producer " +
                             textString(creator) + " /CreationDate (D:" +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                             "Z) >>");

    std::vector<qint64> offsets(size_t(next), 0);
    qsizetype total = 64;
    for (const auto &o : objects)
        total += o.second.size() + 32;
    for (const auto &o : tail)
        total += o.second.size() + 32;
    for (const QByteArray &content : m_pages)
        total += content.size() + box.size() + 160;
    QByteArray out;
    out.reserve(total + 20 * next + 128);
    out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    auto write = [&](int n, const QByteArray &body) {
        offsets[size_t(n)] = out.size();
        out.append(QByteArray::number(n) + " 0 obj\n");
        out.append(body);
        out.append("\nendobj\n");
    };
    for (const auto &[n, body] : objects)
        write(n, body);
    for (int i = 0; i < int(m_pages.size()); ++i) {
        const QByteArray &content = m_pages[size_t(i)];
        const int page = firstPage + 2 * i, stream = page + 1;
        write(page, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /MediaBox " + box + " /Contents " +
                        QByteArray::number(stream) + " 0 R >>");
        offsets[size_t(stream)] = out.size();
        out.append(QByteArray::number(stream) + " 0 obj\n<< /Length " + QByteArray::number(content.size()) +
                   " /Filter /FlateDecode >>\nstream\n");
        out.append(content);
        out.append("\nendstream\nendobj\n");
    }
    for (const auto &[n, body] : tail)
        write(n, body);
    const qint64 xref = out.size();
    out.append("xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n");
    for (int i = 1; i < next; ++i) {
        out.append(QByteArray::number(offsets[size_t(i)]).rightJustified(10, '0'));
        out.append(" 00000 n \n");
    }
    out.append("trailer\n<< /Size " + QByteArray::number(next) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n");
    return out;
}

PaginePdf::PaginePdf(const QSize &pixels, const QSizeF &points, int dpi)
    : m_pixels(pixels), m_points(points), m_dpi(dpi), m_engine(std::make_unique<PaginePdfEngine>(points, dpi))
{
}

PaginePdf::~PaginePdf() = default;

QPaintEngine *PaginePdf::paintEngine() const { return m_engine.get(); }

void PaginePdf::newPage() { m_engine->endPage(); }

bool PaginePdf::drawSimpleText(const QTransform &t, const QFont &font, const QColor &color, const QRectF &r,
                               int flags, const QString &text)
{
    return m_engine->simpleText(t, font, color, r, flags, text);
}

bool PaginePdf::supported() const { return m_engine->supported(); }

QByteArray PaginePdf::finish(const QString &title, const QString &creator)
{
    m_engine->endPage();
    return m_engine->finish(title, creator);
}

int PaginePdf::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_pixels.width();
    case PdmHeight: return m_pixels.height();
    case PdmWidthMM: return qRound(m_points.width() * 25.4 / 72);
    case PdmHeightMM: return qRound(m_points.height() * 25.4 / 72);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

} // namespace report
