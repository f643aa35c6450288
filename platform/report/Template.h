#pragma once
// Report templates: the text of a list or label project (a tree of
// sections of "key=value" lines, see TEMPLATES.md) and the model the
// renderer draws from it: page, text and line objects, one table with
// header, body and footer lines.

#include <QColor>
#include <QHash>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace report {

struct Section {
    QString name;
    std::vector<QPair<QString, QString>> keys;
    std::vector<Section> children;

    QString value(const QString &key, const QString &def = QString()) const; // case-insensitive
    bool has(const QString &key) const;
    const Section *child(const QString &name) const;
    std::vector<const Section *> childrenNamed(const QString &name) const;
};

// Parses the project text. Throws std::runtime_error with the line number
// on a broken tree.
std::vector<Section> parseProject(const QString &text);
// Reads a project file (UTF-8, or Windows-1252 when not valid UTF-8).
QString readProjectText(const QString &path, QString *error);

struct FontDef {
    QString face = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

struct TextLineDef {
    QString text; // expression
    int align = 0; // 0 left, 1 centre, 2 right
    bool wrap = true;
    FontDef font;
};

struct TextObjectDef {
    QRectF rect; // thousandths of a millimetre
    QString condition;
    std::vector<TextLineDef> lines;
    bool fill = false;
    QColor background = Qt::white;
    bool frame = false;
};

struct LineObjectDef {
    QRectF rect;
    QString condition;
    double width = 200; // thousandths of a millimetre
    bool rectangle = false;
};

struct ColumnDef {
    double width = 20000;
    int align = 0;
    bool wrap = true;
    QString text;
    // OutputFormatter: a number pattern (as FStr$'s) applied when the
    // column's value is a number; empty prints the value as it is.
    QString format;
    FontDef font;
    bool fill = false;
    QColor background = QColor(224, 224, 224);
    bool border[4] = {false, false, false, false}; // left, top, right, bottom
};

struct TableLineDef {
    QString condition;
    std::vector<ColumnDef> columns;
};

struct TableDef {
    bool present = false;
    QRectF rect;
    std::vector<TableLineDef> header, body, footer;
};

struct ReportDef {
    bool label = false;
    QSizeF paper{210000, 297000};
    QSizeF labelSize{210000, 297000};
    QPointF labelOffset;
    QSizeF labelGap;
    std::vector<TextObjectDef> texts;
    std::vector<LineObjectDef> lines;
    TableDef table;
};

// Builds the model from a parsed project; throws std::runtime_error when the
// project holds nothing the engine can print.
ReportDef buildReport(const std::vector<Section> &project, bool label);

// --- expressions ------------------------------------------------------------------

struct EvalContext {
    std::function<QVariant(const QString &)> lookup; // invalid QVariant: unknown name
    // The row's fields, looked in first when given: a name found there is
    // the value at its position (the lookup decides the others).
    const std::shared_ptr<const QHash<QString, int>> *campi = nullptr;
    const std::vector<QVariant> *valori = nullptr;
    int page = 1;
    int totalPages = 1;
};

// Evaluates an expression of the template language (TEMPLATES.md). Throws
// std::runtime_error on a syntax error or an unknown name.
QVariant evaluate(const QString &expression, const EvalContext &ctx);
// Whether the expression's value may depend on the page it is printed on
// (it calls Page(), TotalPages() or LastPage() or their text forms). An
// expression that does not compile counts as dependent.
bool usesPageNumbers(const QString &expression);
// The value as printed: numbers with the decimal comma, dates dd/MM/yyyy.
QString display(const QVariant &v);
bool truthy(const QVariant &v);
// Number pattern "#,##0.00" (Italian separators in the output; ";" sections
// for positive;negative;zero).
QString formatNumber(double value, const QString &pattern);

} // namespace report
