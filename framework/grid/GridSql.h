#pragma once
// SQL composition of the data grid: the ORDER BY of its data, the search
// conditions, the generic search and the sort encoding of stored layouts.
// Plain functions, no widgets: every value typed by the user travels as a
// bound parameter, never as text inside the statement.

#include <QColor>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/db/Database.h"

#include <vector>

namespace grid {

// One field of a sort: upper-case field name, its SQL expression, the grid
// column (-1 when unknown) and the direction (1 ascending, 2 descending).
struct SortEntry {
    QString field;
    QString expr;
    int column = -1;
    int direction = 1;
    bool operator==(const SortEntry &o) const
    {
        return field == o.field && expr == o.expr && direction == o.direction;
    }
};

// Sort mode of a grid.
enum SortMode { SortUndetermined = 0, SortSingle = 1, SortMulti = 2 };

// What decides the ORDER BY that the grid adds when its data opens.
struct OrderInput {
    int mode = SortUndetermined;
    SortEntry single;                 // field empty: no single sort
    std::vector<SortEntry> multi;     // the several-field sort, in order
    QSet<QString> baseOrigins;        // upper-case origins of the base SQL's fields
    QStringList personalised;         // upper-case names of personalised fields
    QString table;                    // NomeTabella
    QStringList primaryKey;           // key columns of the table, in order
};

// Lines to append to the data's SQL (empty: no order).
QStringList composeOrderBy(const OrderInput &in);

// The order a search adds when its order choice is "No": the grid's own sort,
// restricted to expressions that are origins of the base SQL's fields.
QStringList searchKeepOrder(const OrderInput &in, bool orderByOn);

// Field categories for the search.
enum class FieldCategory { Numeric, Date, DateTime, Blob, Text };
FieldCategory categoryOf(db::FieldKind kind);
inline bool isDateCategory(FieldCategory c) { return c == FieldCategory::Date || c == FieldCategory::DateTime; }

// A piece of SQL and the parameters it names.
struct SqlFragment {
    QStringList lines;
    QVariantMap params; // name (without ':') -> value
    bool isEmpty() const { return lines.isEmpty(); }
};

// Search types of the dialog.
enum SearchType { SearchGreaterEqual = 0, SearchContains = 1, SearchBeginsWith = 2 };
// Order choice of the dialog.
enum SearchOrder { OrderNone = 0, OrderAscending = 1, OrderDescending = 2 };

struct SearchInput {
    QString expr;                 // the field's SQL expression
    FieldCategory category = FieldCategory::Text;
    QString text;                 // EditStringa (apostrophes already shown as "´")
    bool upper = true;
    int type = SearchGreaterEqual;
    QDate from, to;               // date fields: first date and optional bound
    QString conjunction = QStringLiteral("WHERE");
};

// "AND" when a line of the base SQL contains WHERE (upper case), else "WHERE".
QString conjunctionFor(const QStringList &baseSql);

// The one condition line of a typed search with its parameters; empty when
// there is nothing to search (no text, no date).
SqlFragment searchCondition(const SearchInput &in);

// The order lines of a typed search for the "Cresc." and "Decres." choices.
QStringList searchOrderLines(const QString &expr, FieldCategory category, bool upper, int order);

// The generic search over every field with an origin; empty when none.
SqlFragment genericSearch(const QStringList &baseSql, const QStringList &origins, const QString &text);

// Apostrophes typed or pasted in a search text are shown and kept as "´".
QString searchText(const QString &typed);

// Sort encoding of a stored layout column: NULL (invalid) for no sort.
QVariant sortEncoding(const QString &field, int mode, const SortEntry &single,
                      const std::vector<SortEntry> &multi);

// SQL expression of a field: its personalised expression, else its origin,
// else its name.
QString fieldExpression(const QString &field, const QString &origin, const QStringList &personalised,
                        const QStringList &personalisedExpr);

// Colours stored as 32-bit values (red in the low byte; high bit set: a
// system colour by index).
class ColorValue {
public:
    static QColor toColor(qint64 value);
    static qint64 fromColor(const QColor &c);
};

} // namespace grid
