#pragma once
// Lays out and paints a report: the template's model over the data handed
// to the engine (one section per header with its rows), split into pages.
// Coordinates are the template's thousandths of a millimetre.

#include "platform/report/Template.h"

#include <QFont>
#include <QHash>
#include <QTransform>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QImage;

namespace report {

using Values = QHash<QString, QVariant>;

// The width of a text in a template's font as the engine lays it out (the
// face mapped as it prints it), in thousandths of a millimetre; and the
// blank a cell keeps on each side of its text.
double larghezzaTesto(const FontDef &font, const QString &testo);
double margineCella();

// A template font as the text engine gets it: glyphs of an ordinary size,
// scaled by `scale` to the template's units.
struct ScaledFont {
    QFont font;
    double scale = 1;
};

// One record's fields: the names, shared by the records that have the same
// ones, and the values in the names' order.
struct Record {
    std::shared_ptr<const QHash<QString, int>> names;
    std::vector<QVariant> values;

    // The value of a field (exact name), or nullptr.
    const QVariant *find(const QString &name) const;
    // The same, names compared without regard to case.
    const QVariant *findAnyCase(const QString &name) const;
};

struct SectionData {
    Values vars;
    std::vector<Record> rows;
    Record emptyRow; // every field name known at the header, all null
};

class Document {
public:
    Document(ReportDef def, std::vector<SectionData> sections);

    // Splits the data into pages; throws std::runtime_error when an
    // expression of the template cannot be evaluated.
    void layout();
    int pageCount() const { return int(m_pages.size()); }
    QSizeF pageSizeMm() const;
    // Paints one page; the painter's coordinates are set up by the caller so
    // that the page spans `target` device pixels.
    void paintPage(QPainter &p, int index, const QSizeF &targetPixels) const;
    // Writes every page to the device (PDF writer or printer), which is
    // given the page size first. Throws on failure.
    void print(QPagedPaintDevice &device) const;
    // Writes every page to a PDF file at `dpi`, whole or not at all (an old
    // file of that name is replaced only by a complete one). Throws with the
    // reason on failure.
    void writePdf(const QString &file, int dpi) const;
    QImage pageImage(int index, double dpi) const;

private:
    void setUp(QPagedPaintDevice &device) const;
    struct Page {
        int section = 0;
        std::vector<int> rows;
        bool footer = false;
        std::vector<int> labels; // label projects: sections on this page
    };
    double lineHeight(const TableLineDef &line, const Record &row, const Values &vars, int page,
                      bool *visible = nullptr) const;
    double cellsHeight(const TableLineDef &line, const QString *texts) const;
    double fontHeight(const FontDef &font) const;
    const ScaledFont &fontOf(const FontDef &font) const;
    // A body line as the layout found it for one record: its cells' texts
    // and its height, kept for the paint so that each cell is evaluated and
    // measured once. A line that asks for page numbers (`again`) is
    // evaluated again when painted, on its final page.
    struct LaidLine {
        int line = 0;
        bool again = false;
        double height = 0;
        size_t texts = 0; // the first of its cells' texts in LaidSection::texts
    };
    struct LaidSection {
        std::vector<LaidLine> lines;
        std::vector<QString> texts;
        std::vector<int> first; // record r's lines: [first[r], first[r + 1])
    };
    double layRow(const Record &row, const Values &vars, int page, LaidSection &laid);
    double footerHeight(const Record &row, const Values &vars, int page) const;
    double headerHeight(const Record &firstRow, const Values &vars, int page) const;
    // `visible`: 1 or 0 as the layout found, -1 to evaluate the condition.
    double paintLine(QPainter &p, const TableLineDef &line, double y, const Record &row, const Values &vars,
                     int page) const;
    void paintCells(QPainter &p, const TableLineDef &line, double y, double height, const QString *texts) const;
    void paintTexts(QPainter &p, const QPointF &origin, const Values &vars, const Record &row, int page) const;

    ReportDef m_def;
    std::vector<SectionData> m_sections;
    std::vector<Page> m_pages;
    mutable QHash<const FontDef *, double> m_fontHeights; // line height of each font used
    mutable QHash<const FontDef *, ScaledFont> m_fonts;
    // Body lines of each record, by section, as the layout found them.
    std::vector<LaidSection> m_laid;
    // Body lines whose condition or cells ask for page numbers.
    std::vector<bool> m_bodyAgain;
    mutable QSet<const ColumnDef *> m_checked; // cells evaluated at least once
    mutable QTransform m_page; // the page's transform while a page is painted
};

} // namespace report
