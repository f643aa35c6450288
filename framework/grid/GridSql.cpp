/*
 * Turns the grid's sort and search choices into lines of SQL to append to the base query, and into
 * the parameters those lines name. Nothing here touches the database: the functions work on their
 * arguments alone and keep no state. Sort entries go through passes, which drops expressions the
 * base query does not offer, and then through entriesLines, which writes the ORDER BY. An empty
 * result means there is nothing to append. The rest translates between what a stored layout holds
 * and what the grid uses, for sort positions, field expressions and colours.
 */
#include "framework/grid/GridSql.h"

#include "platform/db/EngineUpper.h"

namespace grid {

namespace {

// Longest search text carried by a parameter; casting keeps the parameter
// from taking the (shorter) length of the compared column.
const QString kTextParam = QStringLiteral("CAST(:%1 AS VARCHAR(1000))");

// An entry without an expression never passes. A personalised field passes by its name when the
// caller allows it; otherwise the expression itself must be an origin of the base query, compared
// in upper case.
bool passes(const SortEntry &e, const OrderInput &in, bool allowPersonalised)
{
    if (e.expr.isEmpty())
        return false;
    if (allowPersonalised && in.personalised.contains(e.field.toUpper()))
        return true;
    return in.baseOrigins.contains(e.expr.toUpper());
}

// Gives one line per entry, with the comma at the head of the later ones: A ascending and B
// descending become "ORDER BY A" and ",B DESC". No entries give no lines, so a bare ORDER BY is
// never written.
QStringList entriesLines(const std::vector<SortEntry> &entries)
{
    QStringList out;
    for (const SortEntry &e : entries) {
        QString line = (out.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(",")) + e.expr;
        if (e.direction == 2)
            line += QStringLiteral(" DESC");
        out << line;
    }
    return out;
}

} // namespace

// The sort of the current mode wins, even when passes rejects it: the result is then no order, not
// the key order. The primary key is used only when neither a single nor a several-field sort is
// set.
QStringList composeOrderBy(const OrderInput &in)
{
    const bool noSort = in.single.field.isEmpty() && in.multi.empty();
    if (in.mode == SortSingle && !in.single.field.isEmpty()) {
        if (!passes(in.single, in, true))
            return {};
        return entriesLines({in.single});
    }
    if (in.mode == SortMulti && !in.multi.empty()) {
        std::vector<SortEntry> ok;
        // A rejected field is left out and the others keep their order, so the second field leads
        // when the first is dropped.
        for (const SortEntry &e : in.multi)
            if (passes(e, in, true))
                ok.push_back(e);
        return entriesLines(ok);
    }
    if (noSort && !in.table.isEmpty()) {
        QStringList cols;
        // Table T with key columns "A" and "B " gives "ORDER BY T.A,T.B": spaces are stripped, and
        // names that were only spaces are skipped.
        for (const QString &c : in.primaryKey) {
            QString name = c;
            name.remove(QLatin1Char(' '));
            if (!name.isEmpty())
                cols << in.table + QLatin1Char('.') + name;
        }
        if (!cols.isEmpty())
            return {QStringLiteral("ORDER BY ") + cols.join(QLatin1Char(','))};
    }
    return {};
}

// Unlike composeOrderBy, it refuses personalised fields unless their expression is a base origin,
// and never falls back to the primary key. orderByOn counts only for a several-field sort.
QStringList searchKeepOrder(const OrderInput &in, bool orderByOn)
{
    if (in.mode == SortMulti) {
        if (!orderByOn)
            return {};
        std::vector<SortEntry> ok;
        for (const SortEntry &e : in.multi)
            if (passes(e, in, false))
                ok.push_back(e);
        return entriesLines(ok);
    }
    if (!in.single.field.isEmpty() && passes(in.single, in, false))
        return entriesLines({in.single});
    return {};
}

FieldCategory categoryOf(db::FieldKind kind)
{
    using db::FieldKind;
    switch (kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::BigInt:
    case FieldKind::Decimal:
    case FieldKind::Float:
        return FieldCategory::Numeric;
    case FieldKind::Date:
        return FieldCategory::Date;
    case FieldKind::Timestamp:
        return FieldCategory::DateTime;
    case FieldKind::Blob:
        return FieldCategory::Blob;
    default:
        return FieldCategory::Text;
    }
}

// The test ignores case and looks at one line at a time, so "where" written in lower case also
// gives AND.
QString conjunctionFor(const QStringList &baseSql)
{
    for (const QString &l : baseSql)
        if (l.toUpper().contains(QStringLiteral("WHERE")))
            return QStringLiteral("AND");
    return QStringLiteral("WHERE");
}

// Dates come first and ignore the text: without a first date there is no condition, even if the
// last one is set. Other categories need a text. The conjunction is written as received, so the
// caller picks it with conjunctionFor or its own rule.
SqlFragment searchCondition(const SearchInput &in)
{
    SqlFragment out;
    if (isDateCategory(in.category)) {
        if (!in.from.isValid())
            return out;
        QString line = in.conjunction + QStringLiteral("(") + in.expr + QStringLiteral(" >= CAST(:QXVS1 AS DATE))");
        out.params.insert(QStringLiteral("QXVS1"), in.from);
        if (in.to.isValid()) {
            // A date-time on the last day is later than that day's midnight:
            // the range ends before the next day begins.
            line += in.category == FieldCategory::DateTime
                        ? QStringLiteral("AND(") + in.expr + QStringLiteral(" < CAST(:QXVS2 AS DATE) + 1)")
                        : QStringLiteral("AND(") + in.expr + QStringLiteral(" <= CAST(:QXVS2 AS DATE))");
            out.params.insert(QStringLiteral("QXVS2"), in.to);
        }
        out.lines << line;
        return out;
    }
    if (in.text.isEmpty())
        return out;
    QString expr = in.expr;
    QString value = in.text;
    // Column and text are both upper-cased, or a text typed in lower case would miss. Only the
    // Text category does this; numbers and blobs are compared as they are.
    if (in.upper && in.category == FieldCategory::Text) {
        expr = QStringLiteral("UPPER(") + expr + QStringLiteral(")");
        value = db::engineUpper(value);
    }
    int type = in.type;
    // "Begins with" on a number becomes >=, while "contains" stays a LIKE: 12 is then bound as
    // "%12%".
    if (in.category == FieldCategory::Numeric && type == SearchBeginsWith)
        type = SearchGreaterEqual;
    QString op;
    switch (type) {
    case SearchContains:
        op = QStringLiteral(" LIKE ");
        value = QStringLiteral("%") + value + QStringLiteral("%");
        break;
    case SearchBeginsWith:
        op = QStringLiteral(" LIKE ");
        value = value + QStringLiteral("%");
        break;
    default:
        op = QStringLiteral(" >= ");
        break;
    }
    out.lines << in.conjunction + QStringLiteral("(") + expr + op + kTextParam.arg(QStringLiteral("QXVS1")) +
                     QStringLiteral(")");
    out.params.insert(QStringLiteral("QXVS1"), value);
    return out;
}

// UPPER is applied under the same rule as in searchCondition, so the rows are ordered by the
// expression they were searched on.
QStringList searchOrderLines(const QString &expr, FieldCategory category, bool upper, int order)
{
    if (order != OrderAscending && order != OrderDescending)
        return {};
    const bool up = upper && category == FieldCategory::Text;
    QString line = up ? QStringLiteral("ORDER BY UPPER(") + expr + QStringLiteral(")")
                      : QStringLiteral("ORDER BY ") + expr;
    if (order == OrderDescending)
        line += QStringLiteral(" DESC");
    return {line};
}

// Origins A and B on a query without WHERE give "WHERE(", "(A CONTAINING ...)", "OR(B CONTAINING
// ...)" and ")". The outer brackets hold the ORs together, so that they do not loosen the base
// query's own conditions. All fields share the one parameter QXVG.
SqlFragment genericSearch(const QStringList &baseSql, const QStringList &origins, const QString &text)
{
    SqlFragment out;
    QStringList conds;
    for (const QString &o : origins) {
        if (o.isEmpty())
            continue;
        conds << (conds.isEmpty() ? QStringLiteral("(") : QStringLiteral("OR(")) + o + QStringLiteral(" CONTAINING ") +
                     kTextParam.arg(QStringLiteral("QXVG")) + QStringLiteral(")");
    }
    if (conds.isEmpty())
        return out;
    const bool hasWhere = baseSql.join(QString()).toUpper().contains(QStringLiteral("WHERE"));
    out.lines << (hasWhere ? QStringLiteral("AND(") : QStringLiteral("WHERE("));
    out.lines << conds;
    out.lines << QStringLiteral(")");
    out.params.insert(QStringLiteral("QXVG"), db::engineUpper(text));
    return out;
}

QString searchText(const QString &typed)
{
    QString s = typed;
    s.replace(QLatin1Char('\''), QChar(0x00B4));
    return s;
}

QVariant sortEncoding(const QString &field, int mode, const SortEntry &single, const std::vector<SortEntry> &multi)
{
    const QString up = field.toUpper();
    if (mode == SortMulti) {
        // The position counts from 1 in steps of ten and the sign carries the direction: the
        // second field, descending, is -20. A single sort is written as 1 or 2 instead.
        for (size_t k = 0; k < multi.size(); ++k)
            if (multi[k].field == up)
                return QVariant(qlonglong(multi[k].direction == 2 ? -10 * qlonglong(k + 1) : 10 * qlonglong(k + 1)));
        return QVariant();
    }
    if (!single.field.isEmpty() && single.field == up)
        return QVariant(qlonglong(single.direction == 2 ? 2 : 1));
    return QVariant();
}

QString fieldExpression(const QString &field, const QString &origin, const QStringList &personalised,
                        const QStringList &personalisedExpr)
{
    const int i = personalised.indexOf(field.toUpper());
    // The two lists run in parallel; a personalised name with no expression at its index falls
    // back to the origin.
    if (i >= 0 && i < personalisedExpr.size())
        return personalisedExpr[i];
    if (!origin.isEmpty())
        return origin;
    return field;
}

QColor ColorValue::toColor(qint64 value)
{
    // The cut to 32 bits lets a system colour stored as a negative number be recognised:
    // -2147483643 is 0x80000005, so index 5, white. A plain 255 is pure red.
    const quint32 v = quint32(value);
    if (v & 0x80000000u) {
        switch (v & 0xFF) {
        case 1: // desktop background
            return QColor(0x3A, 0x6E, 0xA5);
        case 5: // window
            return QColor(Qt::white);
        default:
            return QColor(Qt::lightGray);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The high bit is never set here: a system colour read by toColor and written back becomes a fixed
// colour.
qint64 ColorValue::fromColor(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

} // namespace grid
