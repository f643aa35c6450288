#include "platform/report/Render.h"

#include "platform/core/FileCompleto.h"
#include "platform/report/PaginePdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace report {

namespace {

constexpr double kPadH = 700;  // cell padding, thousandths of a millimetre
constexpr double kPadV = 350;

QString family(const QString &face)
{
    const QString f = face.trimmed();
    if (f.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0 ||
        f.compare(QStringLiteral("Helvetica"), Qt::CaseInsensitive) == 0 ||
        f.compare(QStringLiteral("Arial Narrow"), Qt::CaseInsensitive) == 0 ||
        f.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0 || f.isEmpty())
        return QStringLiteral("DejaVu Sans Condensed");
    if (f.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Serif");
    if (f.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans Mono");
    return f;
}

// Glyphs are laid out at a fixed size of this many units and scaled to the
// font's size when measured and drawn: the text engine keeps the metrics of
// glyphs of an ordinary size, and measures again every time those of a
// glyph thousands of units high (a font sized in thousandths of a
// millimetre), which made the text the slowest part of a print.
constexpr int kBasePixels = 64;

ScaledFont qfont(const FontDef &d)
{
    QFont f(family(d.face));
    f.setPixelSize(kBasePixels);
    f.setBold(d.bold);
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: the text of an exported PDF stays searchable as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    // Points to thousandths of a millimetre.
    const double size = std::max(1.0, double(std::lround(d.size * 25.4 / 72.0 * 1000.0)));
    return ScaledFont{f, size / kBasePixels};
}

int qalign(int align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QVariant lookupIn(const QString &name, const Record &row, const Values &vars)
{
    if (const QVariant *v = row.find(name))
        return *v;
    auto it = vars.constFind(name);
    if (it != vars.constEnd())
        return it.value();
    // Names are matched without regard to case as a second chance.
    if (const QVariant *v = row.findAnyCase(name))
        return *v;
    for (auto i = vars.constBegin(); i != vars.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return i.value();
    return QVariant();
}

EvalContext context(const Record &row, const Values &vars, int page, int total)
{
    EvalContext c;
    c.lookup = [&row, &vars](const QString &n) { return lookupIn(n, row, vars); };
    c.campi = &row.names;
    c.valori = &row.values;
    c.page = page;
    c.totalPages = total;
    return c;
}

QString evalText(const QString &expr, const Record &row, const Values &vars, int page, int total)
{
    return display(evaluate(expr, context(row, vars, page, total)));
}

bool evalCond(const QString &expr, const Record &row, const Values &vars, int page, int total)
{
    QString e = expr.trimmed();
    if (e.isEmpty() || e.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (e.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return truthy(evaluate(e, context(row, vars, page, total)));
}

// The text of a table cell: its expression's value, numbers through the
// column's number pattern when it has one.
QString cellText(const ColumnDef &c, const Record &row, const Values &vars, int page, int total)
{
    const QVariant v = evaluate(c.text, context(row, vars, page, total));
    if (!c.format.isEmpty() && !v.isNull() &&
        (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong))
        return formatNumber(v.toDouble(), c.format);
    return display(v);
}

double textHeight(const ScaledFont &font, const QString &text, double width, bool wrap)
{
    QFontMetricsF fm(font.font);
    if (!wrap || text.isEmpty())
        return fm.height() * font.scale;
    QRectF r = fm.boundingRect(QRectF(0, 0, std::max(width, 1.0) / font.scale, 1e9), Qt::TextWordWrap, text);
    return std::max(r.height(), fm.height()) * font.scale;
}

// Texts are drawn in the scaled coordinates of their font; the painter keeps
// that transform (and pen and font) from one text to the next, so that the
// PDF writer does not write the graphic state again for every cell. Other
// drawing goes back to the page's own transform first (plain()).
void drawText(QPainter &p, const QTransform &page, const ScaledFont &font, const QColor &color, const QRectF &r,
              int flags, const QString &text)
{
    const QTransform t = QTransform::fromScale(font.scale, font.scale) * page;
    const double k = 1.0 / font.scale;
    // The PDF writer places a plain line of text by itself, as the text
    // engine would; the engine's layout of every cell cost more than the rest.
    if (auto *pdf = dynamic_cast<PaginePdf *>(p.device()))
        if (!p.hasClipping() &&
            pdf->drawSimpleText(t, font.font, color, QRectF(r.left() * k, r.top() * k, r.width() * k, r.height() * k),
                                flags, text))
            return;
    if (p.worldTransform() != t)
        p.setWorldTransform(t);
    if (p.font() != font.font)
        p.setFont(font.font);
    const QPen pen(color);
    if (p.pen() != pen)
        p.setPen(pen);
    p.drawText(QRectF(r.left() * k, r.top() * k, r.width() * k, r.height() * k), flags, text);
}

void plain(QPainter &p, const QTransform &page)
{
    if (p.worldTransform() != page)
        p.setWorldTransform(page);
}

// Qt's PDF writer compresses each page through two buffers of 10 MB that it
// allocates and frees page after page; with the C library's default
// thresholds every free gives the memory back to the system and the next
// page faults it in again, which costs more than the compression itself.
// Buffers of that size are kept in the heap (and its top returned only
// beyond 64 MB) for the rest of the process.
void keepPageBuffers()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}


} // namespace

double larghezzaTesto(const FontDef &font, const QString &testo)
{
    const ScaledFont f = qfont(font);
    return QFontMetricsF(f.font).horizontalAdvance(testo) * f.scale;
}

double margineCella() { return kPadH; }

const QVariant *Record::find(const QString &name) const
{
    if (!names)
        return nullptr;
    auto it = names->constFind(name);
    return it != names->constEnd() && size_t(it.value()) < values.size() ? &values[size_t(it.value())] : nullptr;
}

const QVariant *Record::findAnyCase(const QString &name) const
{
    if (!names)
        return nullptr;
    for (auto it = names->constBegin(); it != names->constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && size_t(it.value()) < values.size())
            return &values[size_t(it.value())];
    return nullptr;
}

Document::Document(ReportDef def, std::vector<SectionData> sections)
    : m_def(std::move(def)), m_sections(std::move(sections))
{
}

QSizeF Document::pageSizeMm() const { return QSizeF(m_def.paper.width() / 1000.0, m_def.paper.height() / 1000.0); }

double Document::fontHeight(const FontDef &font) const
{
    auto it = m_fontHeights.constFind(&font);
    if (it != m_fontHeights.constEnd())
        return it.value();
    const ScaledFont &f = fontOf(font);
    const double h = QFontMetricsF(f.font).height() * f.scale;
    m_fontHeights.insert(&font, h);
    return h;
}

const ScaledFont &Document::fontOf(const FontDef &font) const
{
    auto it = m_fonts.find(&font);
    if (it == m_fonts.end())
        it = m_fonts.insert(&font, qfont(font));
    return it.value();
}

// The height of a line whose cells hold `texts` (wrapping cells only; the
// others are one line high whatever they hold).
double Document::cellsHeight(const TableLineDef &line, const QString *texts) const
{
    double h = 0;
    for (size_t i = 0; i < line.columns.size(); ++i) {
        const ColumnDef &c = line.columns[i];
        const QString &t = texts[i];
        h = std::max(h, c.wrap && !t.isEmpty() ? textHeight(fontOf(c.font), t, c.width - 2 * kPadH, true)
                                               : fontHeight(c.font));
    }
    return line.columns.empty() ? 0 : h + 2 * kPadV;
}

double Document::lineHeight(const TableLineDef &line, const Record &row, const Values &vars, int page,
                            bool *visible) const
{
    const bool shown = evalCond(line.condition, row, vars, page, page);
    if (visible)
        *visible = shown;
    if (!shown)
        return 0;
    // Cells that do not wrap need no text to be measured; each is still
    // evaluated once, so that a broken expression fails the layout.
    QStringList texts;
    texts.reserve(int(line.columns.size()));
    for (const ColumnDef &c : line.columns) {
        if (c.wrap || !m_checked.contains(&c)) {
            texts << cellText(c, row, vars, page, page);
            m_checked.insert(&c);
            if (!c.wrap)
                texts.last().clear();
        } else {
            texts << QString();
        }
    }
    return cellsHeight(line, texts.constData());
}

// Lays one record's body lines out: the visible ones with their texts and
// height, and those that ask for page numbers whatever they showed here.
double Document::layRow(const Record &row, const Values &vars, int page, LaidSection &laid)
{
    double h = 0;
    for (size_t i = 0; i < m_def.table.body.size(); ++i) {
        const TableLineDef &line = m_def.table.body[i];
        const bool again = m_bodyAgain[i];
        if (!evalCond(line.condition, row, vars, page, page)) {
            if (again)
                laid.lines.push_back(LaidLine{int(i), true, 0, 0});
            continue;
        }
        const size_t first = laid.texts.size();
        for (const ColumnDef &c : line.columns)
            laid.texts.push_back(cellText(c, row, vars, page, page));
        const double lh = cellsHeight(line, laid.texts.data() + first);
        h += lh;
        if (again)
            laid.texts.resize(first);
        laid.lines.push_back(LaidLine{int(i), again, lh, first});
    }
    return h;
}

double Document::footerHeight(const Record &row, const Values &vars, int page) const
{
    double h = 0;
    for (const auto &l : m_def.table.footer)
        h += lineHeight(l, row, vars, page);
    return h;
}

// Header lines see the fields of the first row printed on their page (the
// section's empty row when the page has none).
double Document::headerHeight(const Record &firstRow, const Values &vars, int page) const
{
    double h = 0;
    for (const auto &l : m_def.table.header)
        h += lineHeight(l, firstRow, vars, page);
    return h;
}

void Document::layout()
{
    m_pages.clear();
    if (m_def.label) {
        double w = m_def.labelSize.width() + m_def.labelGap.width();
        double h = m_def.labelSize.height() + m_def.labelGap.height();
        int cols = std::max(1, int((m_def.paper.width() - m_def.labelOffset.x() + m_def.labelGap.width()) / w));
        int rows = std::max(1, int((m_def.paper.height() - m_def.labelOffset.y() + m_def.labelGap.height()) / h));
        int per = cols * rows;
        for (int s = 0; s < int(m_sections.size()); ++s) {
            if (s % per == 0)
                m_pages.push_back(Page{});
            m_pages.back().labels.push_back(s);
        }
        return;
    }
    m_bodyAgain.assign(m_def.table.body.size(), false);
    for (size_t i = 0; i < m_def.table.body.size(); ++i) {
        const TableLineDef &line = m_def.table.body[i];
        bool again = usesPageNumbers(line.condition);
        for (const ColumnDef &c : line.columns)
            again = again || usesPageNumbers(c.text);
        m_bodyAgain[i] = again;
    }
    // Room for a record's texts as most records have them: one line shown.
    size_t bodyColumns = 0;
    for (const TableLineDef &line : m_def.table.body)
        bodyColumns = std::max(bodyColumns, line.columns.size());
    m_laid.assign(m_sections.size(), {});
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const SectionData &sec = m_sections[size_t(s)];
        LaidSection &laid = m_laid[size_t(s)];
        laid.first.assign(sec.rows.size() + 1, 0);
        laid.lines.reserve(sec.rows.size());
        laid.texts.reserve(sec.rows.size() * bodyColumns);
        Page page;
        page.section = s;
        if (!m_def.table.present) {
            m_pages.push_back(page);
            continue;
        }
        const double top = m_def.table.rect.top();
        const double bottom = m_def.table.rect.bottom();
        const int n = int(m_pages.size()) + 1;
        double y = top + headerHeight(sec.rows.empty() ? sec.emptyRow : sec.rows.front(), sec.vars, n);
        for (int r = 0; r < int(sec.rows.size()); ++r) {
            laid.first[size_t(r)] = int(laid.lines.size());
            const double h = layRow(sec.rows[size_t(r)], sec.vars, int(m_pages.size()) + 1, laid);
            if (y + h > bottom && !page.rows.empty()) {
                m_pages.push_back(page);
                page = Page{};
                page.section = s;
                y = top + headerHeight(sec.rows[size_t(r)], sec.vars, int(m_pages.size()) + 1);
            }
            page.rows.push_back(r);
            y += h;
        }
        laid.first[sec.rows.size()] = int(laid.lines.size());
        const Record &last = sec.rows.empty() ? sec.emptyRow : sec.rows.back();
        double fh = footerHeight(last, sec.vars, int(m_pages.size()) + 1);
        if (fh > 0 && y + fh > bottom && !page.rows.empty()) {
            m_pages.push_back(page);
            page = Page{};
            page.section = s;
        }
        page.footer = true;
        m_pages.push_back(page);
    }
}

double Document::paintLine(QPainter &p, const TableLineDef &line, double y, const Record &row, const Values &vars,
                           int page) const
{
    const int total = pageCount();
    if (!evalCond(line.condition, row, vars, page, total))
        return 0;
    QStringList texts;
    texts.reserve(int(line.columns.size()));
    for (const ColumnDef &c : line.columns)
        texts << cellText(c, row, vars, page, total);
    const double h = cellsHeight(line, texts.constData());
    paintCells(p, line, y, h, texts.constData());
    return h;
}

void Document::paintCells(QPainter &p, const TableLineDef &line, double y, double h, const QString *texts) const
{
    double x = m_def.table.rect.left();
    for (int i = 0; i < int(line.columns.size()); ++i) {
        const ColumnDef &c = line.columns[size_t(i)];
        QRectF cell(x, y, c.width, h);
        if (c.fill || c.border[0] || c.border[1] || c.border[2] || c.border[3])
            plain(p, m_page);
        if (c.fill)
            p.fillRect(cell, c.background);
        if (c.border[0] || c.border[1] || c.border[2] || c.border[3]) {
            QPen pen(Qt::black);
            pen.setWidthF(150);
            p.setPen(pen);
            if (c.border[0])
                p.drawLine(cell.topLeft(), cell.bottomLeft());
            if (c.border[1])
                p.drawLine(cell.topLeft(), cell.topRight());
            if (c.border[2])
                p.drawLine(cell.topRight(), cell.bottomRight());
            if (c.border[3])
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
        }
        const QString &t = texts[i];
        if (!t.isEmpty()) {
            QRectF inner = cell.adjusted(kPadH, kPadV, -kPadH, -kPadV);
            drawText(p, m_page, fontOf(c.font), c.font.color, inner, qalign(c.align) | Qt::AlignTop | (c.wrap ? Qt::TextWordWrap : 0), t);
        }
        x += c.width;
    }
}

void Document::paintTexts(QPainter &p, const QPointF &origin, const Values &vars, const Record &row, int page) const
{
    const int total = pageCount();
    for (const LineObjectDef &l : m_def.lines) {
        if (!evalCond(l.condition, row, vars, page, total))
            continue;
        plain(p, m_page);
        QPen pen(Qt::black);
        pen.setWidthF(l.width);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QRectF r = l.rect.translated(origin);
        if (l.rectangle)
            p.drawRect(r);
        else if (r.height() > r.width())
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
        else
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
    }
    for (const TextObjectDef &t : m_def.texts) {
        if (!evalCond(t.condition, row, vars, page, total))
            continue;
        QRectF r = t.rect.translated(origin);
        plain(p, m_page);
        if (t.fill)
            p.fillRect(r, t.background);
        double y = r.top();
        for (const TextLineDef &l : t.lines) {
            QString s = evalText(l.text, row, vars, page, total);
            const ScaledFont &f = fontOf(l.font);
            double h = textHeight(f, s, r.width(), l.wrap);
            QRectF lr(r.left(), y, r.width(), std::min(h, std::max(0.0, r.bottom() - y)));
            drawText(p, m_page, f, l.font.color, lr, qalign(l.align) | Qt::AlignTop | (l.wrap ? Qt::TextWordWrap : 0), s);
            y += h;
        }
        if (t.frame) {
            plain(p, m_page);
            QPen pen(Qt::black);
            pen.setWidthF(200);
            p.setPen(pen);
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
}

void Document::paintPage(QPainter &p, int index, const QSizeF &target) const
{
    static const Record none;
    const Page &pg = m_pages.at(size_t(index));
    const int pageNo = index + 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(target.width() / m_def.paper.width(), target.height() / m_def.paper.height());
    m_page = p.worldTransform();
    p.fillRect(QRectF(QPointF(0, 0), m_def.paper), Qt::white);

    if (m_def.label) {
        double w = m_def.labelSize.width() + m_def.labelGap.width();
        double h = m_def.labelSize.height() + m_def.labelGap.height();
        int cols = std::max(1, int((m_def.paper.width() - m_def.labelOffset.x() + m_def.labelGap.width()) / w));
        for (int i = 0; i < int(pg.labels.size()); ++i) {
            QPointF origin(m_def.labelOffset.x() + (i % cols) * w, m_def.labelOffset.y() + (i / cols) * h);
            paintTexts(p, origin, m_sections[size_t(pg.labels[size_t(i)])].vars, none, pageNo);
        }
        p.restore();
        return;
    }

    const SectionData &sec = m_sections.at(size_t(pg.section));
    const Record &lastRow = pg.rows.empty() ? sec.emptyRow : sec.rows[size_t(pg.rows.back())];
    paintTexts(p, QPointF(0, 0), sec.vars, lastRow, pageNo);
    if (m_def.table.present) {
        double y = m_def.table.rect.top();
        const Record &firstRow = pg.rows.empty() ? sec.emptyRow : sec.rows[size_t(pg.rows.front())];
        for (const auto &l : m_def.table.header)
            y += paintLine(p, l, y, firstRow, sec.vars, pageNo);
        const LaidSection &laid = m_laid[size_t(pg.section)];
        for (int r : pg.rows)
            for (int k = laid.first[size_t(r)]; k < laid.first[size_t(r) + 1]; ++k) {
                const LaidLine &l = laid.lines[size_t(k)];
                const TableLineDef &line = m_def.table.body[size_t(l.line)];
                if (l.again) {
                    y += paintLine(p, line, y, sec.rows[size_t(r)], sec.vars, pageNo);
                } else {
                    paintCells(p, line, y, l.height, laid.texts.data() + l.texts);
                    y += l.height;
                }
            }
        if (pg.footer) {
            const Record &last = sec.rows.empty() ? sec.emptyRow : sec.rows.back();
            for (const auto &l : m_def.table.footer)
                y += paintLine(p, l, y, last, sec.vars, pageNo);
        }
    }
    p.restore();
}

void Document::setUp(QPagedPaintDevice &device) const
{
    QSizeF mm = pageSizeMm();
    bool landscape = mm.width() > mm.height();
    device.setPageSize(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter));
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void Document::print(QPagedPaintDevice &device) const
{
    setUp(device);
    keepPageBuffers();
    QPainter p;
    if (!p.begin(&device))
        throw std::runtime_error("impossibile iniziare la stampa sul dispositivo");
    const QSizeF target(device.width(), device.height());
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0 && !device.newPage()) {
            p.end();
            throw std::runtime_error("impossibile aggiungere una pagina");
        }
        paintPage(p, i, target);
    }
    if (!p.end())
        throw std::runtime_error("impossibile completare la stampa");
}

void Document::writePdf(const QString &file, int dpi) const
{
    // The page as Qt's PDF writer would have it (its size rounded to whole
    // points, in pixels at `dpi`), so that both writers place everything alike.
    QBuffer none;
    QPdfWriter probe(&none);
    probe.setResolution(dpi);
    setUp(probe);
    const QSize pixels(probe.width(), probe.height());
    const QSizeF points = probe.pageLayout().fullRect(QPageLayout::Point).size();
    const QString title = QFileInfo(file).completeBaseName();
    {
        PaginePdf pdf(pixels, points, dpi);
        QPainter p;
        if (!p.begin(&pdf))
            throw std::runtime_error("impossibile iniziare la stampa sul dispositivo");
        for (int i = 0; i < pageCount() && pdf.supported(); ++i) {
            if (i > 0)
                pdf.newPage();
            paintPage(p, i, QSizeF(pixels));
        }
        p.end();
        if (pdf.supported()) {
            const QByteArray data = pdf.finish(title, QStringLiteral("Quadrel"));
            if (!data.isEmpty()) {
                platform::scriviFileCompleto(file, data);
                return;
            }
        }
    }
    // Something on the pages that only Qt's writer writes as drawn.
    platform::scriviPdfCompleto(file, title, dpi, [&](QPagedPaintDevice &d) { print(d); });
}

QImage Document::pageImage(int index, double dpi) const
{
    QSizeF mm = pageSizeMm();
    QSize px(int(mm.width() / 25.4 * dpi), int(mm.height() / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, index, QSizeF(px));
    return img;
}

} // namespace report
