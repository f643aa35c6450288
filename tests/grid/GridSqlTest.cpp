/*
 * Checks the functions that compose the grid's SQL, and those that compare layouts, convert
 * colours and display values, by calling them directly without opening a database. The SQL tests
 * fill an input structure and compare the lines and the named parameters that come back, so typed
 * text must turn up among the parameters and not in the SQL. Most checks run from tables of cases
 * whose name or expected text is printed on failure.
 */
#include "framework/grid/GridSql.h"
#include "framework/grid/GridStore.h"
#include "framework/grid/QXVGridModel.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace grid;

using namespace Qt::StringLiterals;

namespace {

// dir is 1 for ascending and 2 for descending. expr is the SQL expression that is sorted on, while
// field is the name by which personalised fields are recognised.
SortEntry entry(const char *field, const char *expr, int dir)
{
    SortEntry e;
    e.field = field;
    e.expr = expr;
    e.direction = dir;
    return e;
}

// The input is held by value, so a test may go on changing its own copy after adding a case. An
// empty expected list means no ORDER BY at all.
struct OrderCase {
    const char *name;
    OrderInput in;
    QStringList expected;
};

TEST(GridSql, OrderByComposition)
{
    // The columns the base SQL offers, as table and field. A sort expression has to be one of
    // these unless its field is personalised.
    const QSet<QString> origins{"CAUSALI.CODICE", "CAUSALI.DESCRIZIONE", "CAUSALI.TIPO"};
    auto base = [&] {
        OrderInput in;
        in.baseOrigins = origins;
        in.table = "CAUSALI";
        in.primaryKey = {"CODICE"};
        return in;
    };
    std::vector<OrderCase> cases;
    {
        OrderInput in = base();
        in.mode = SortSingle;
        cases.push_back({"no sort: primary key", in, {"ORDER BY CAUSALI.CODICE"}});
    }
    {
        OrderInput in = base();
        in.mode = SortUndetermined;
        // The key fields are qualified with the table name and trimmed. They are not looked up
        // among the origins: ANNO and NUMERO are not listed there and are still used.
        in.primaryKey = {"ANNO ", "NUMERO"};
        cases.push_back({"composite key, blanks removed", in, {"ORDER BY CAUSALI.ANNO,CAUSALI.NUMERO"}});
    }
    {
        OrderInput in = base();
        in.primaryKey = {};
        cases.push_back({"no key: no order", in, {}});
    }
    {
        OrderInput in = base();
        in.mode = SortSingle;
        // The chosen sort takes the place of the primary key instead of being put before it.
        in.single = entry("DESCRIZIONE", "CAUSALI.DESCRIZIONE", 1);
        cases.push_back({"single ascending", in, {"ORDER BY CAUSALI.DESCRIZIONE"}});
        in.single.direction = 2;
        cases.push_back({"single descending", in, {"ORDER BY CAUSALI.DESCRIZIONE DESC"}});
    }
    {
        OrderInput in = base();
        in.mode = SortSingle;
        in.single = entry("GONE", "CAUSALI.GONE", 1);
        cases.push_back({"stored expression not in the base SQL: nothing, not even the key", in, {}});
        in.single = entry("X", "1=1); DELETE FROM CAUSALI; --", 1);
        cases.push_back({"stored text that is no origin never reaches the SQL", in, {}});
    }
    {
        OrderInput in = base();
        in.mode = SortSingle;
        // A personalised field is accepted by its name, and its expression, which is no origin,
        // goes into the SQL as it stands.
        in.personalised = {"TOTALE"};
        in.single = entry("TOTALE", "(A.X+A.Y)", 2);
        cases.push_back({"personalised field", in, {"ORDER BY (A.X+A.Y) DESC"}});
    }
    {
        OrderInput in = base();
        in.mode = SortMulti;
        // Entries keep their order, one line each, and the comma opens the later line. Skipping
        // GONE must not leave a stray comma between TIPO and CODICE.
        in.multi = {entry("TIPO", "CAUSALI.TIPO", 2), entry("GONE", "CAUSALI.GONE", 1),
                    entry("CODICE", "CAUSALI.CODICE", 1)};
        cases.push_back({"multi, invalid entries skipped", in, {"ORDER BY CAUSALI.TIPO DESC", ",CAUSALI.CODICE"}});
    }
    for (const auto &c : cases)
        EXPECT_EQ(composeOrderBy(c.in), c.expected) << c.name;

    // The order a search keeps ("No"): only origins, multi only with OrderBy.
    OrderInput in = base();
    in.mode = SortMulti;
    in.multi = {entry("TIPO", "CAUSALI.TIPO", 1)};
    EXPECT_EQ(searchKeepOrder(in, true), QStringList{"ORDER BY CAUSALI.TIPO"});
    EXPECT_TRUE(searchKeepOrder(in, false).isEmpty());
    in.mode = SortSingle;
    in.personalised = {"TOTALE"};
    // The same personalised sort that composeOrderBy accepted above is not kept by a search.
    in.single = entry("TOTALE", "(A.X+A.Y)", 1);
    EXPECT_TRUE(searchKeepOrder(in, true).isEmpty());
}

struct SearchCase {
    const char *name;
    SearchInput in;
    QString line;
    QVariantMap params;
};

TEST(GridSql, SearchConditions)
{
    // Types are 0 for >=, 1 for contains and 2 for begins with. The conjunction is passed in
    // because it depends on whether the base SQL already has a WHERE.
    auto text = [](FieldCategory c, const QString &t, bool upper, int type, const char *conj = "WHERE") {
        SearchInput in;
        in.expr = "T.F";
        in.category = c;
        in.text = t;
        in.upper = upper;
        in.type = type;
        in.conjunction = conj;
        return in;
    };
    // The cast gives the parameter a text type of its own, so its length and type do not follow
    // the column: "%12%" can be bound against a number.
    const QString p = "CAST(:QXVS1 AS VARCHAR(1000))";
    std::vector<SearchCase> cases{
        {">= upper", text(FieldCategory::Text, "ros", true, 0), "WHERE(UPPER(T.F) >= " + p + ")", {{"QXVS1", "ROS"}}},
        {"contains", text(FieldCategory::Text, "ros", true, 1, "AND"), "AND(UPPER(T.F) LIKE " + p + ")",
         {{"QXVS1", "%ROS%"}}},
        // In capitals as the archive's UPPER makes them: accented letters
        // too, and ß stays one letter (not SS, which UPPER(T.F) never holds).
        {"accented, as the engine", text(FieldCategory::Text, u"caffè straße"_s, true, 1, "AND"),
         "AND(UPPER(T.F) LIKE " + p + ")", {{"QXVS1", u"%CAFFÈ STRAßE%"_s}}},
        {"begins, no upper", text(FieldCategory::Text, "ros", false, 2), "WHERE(T.F LIKE " + p + ")",
         {{"QXVS1", "ros%"}}},
        {"numeric never upper", text(FieldCategory::Numeric, "12", true, 1), "WHERE(T.F LIKE " + p + ")",
         {{"QXVS1", "%12%"}}},
        {"blob never upper", text(FieldCategory::Blob, "ab", true, 0), "WHERE(T.F >= " + p + ")", {{"QXVS1", "ab"}}},
        {"quotes stay in the value", text(FieldCategory::Text, "x') OR (1=1", false, 0), "WHERE(T.F >= " + p + ")",
         {{"QXVS1", "x') OR (1=1"}}},
    };
    // For a date the text, Upper and the search type have no effect; from and to decide. Both ends
    // are included, and with the two set both conditions stand on one line, bound as QXVS1 and
    // QXVS2.
    SearchInput d = text(FieldCategory::Date, QString(), true, 2, "AND");
    d.from = QDate(2024, 1, 31);
    cases.push_back({"date from", d, "AND(T.F >= CAST(:QXVS1 AS DATE))", {{"QXVS1", QDate(2024, 1, 31)}}});
    d.to = QDate(2024, 2, 29);
    cases.push_back({"date range", d, "AND(T.F >= CAST(:QXVS1 AS DATE))AND(T.F <= CAST(:QXVS2 AS DATE))",
                     {{"QXVS1", QDate(2024, 1, 31)}, {"QXVS2", QDate(2024, 2, 29)}}});
    for (const auto &c : cases) {
        const SqlFragment f = searchCondition(c.in);
        // Has to stop the test on failure, since the first line is read next.
        ASSERT_EQ(f.lines.size(), 1) << c.name;
        EXPECT_EQ(f.lines[0], c.line) << c.name;
        EXPECT_EQ(f.params, c.params) << c.name;
    }
    // Nothing to search for gives no condition: an empty text, or a date column with neither end
    // set, even if some text is present.
    EXPECT_TRUE(searchCondition(text(FieldCategory::Text, "", true, 0)).isEmpty());
    EXPECT_TRUE(searchCondition(text(FieldCategory::Date, "x", true, 0)).isEmpty());

    // An existing where is found whatever its case, and the search is then joined with AND.
    EXPECT_EQ(conjunctionFor({"SELECT *", "FROM T", "where X=1"}), "AND");
    EXPECT_EQ(conjunctionFor({"SELECT *", "FROM T"}), "WHERE");
    EXPECT_EQ(searchOrderLines("T.F", FieldCategory::Text, true, OrderDescending),
              QStringList{"ORDER BY UPPER(T.F) DESC"});
    EXPECT_EQ(searchOrderLines("T.F", FieldCategory::Numeric, true, OrderAscending), QStringList{"ORDER BY T.F"});
    EXPECT_TRUE(searchOrderLines("T.F", FieldCategory::Text, true, OrderNone).isEmpty());
    EXPECT_EQ(searchText(QStringLiteral("l'anno")), QString::fromUtf8("l´anno"));

    // The empty expression is skipped, and the fields share the one parameter QXVG. The outer
    // brackets hold the ORs together, so that they cannot mix with other conditions of the
    // statement.
    const SqlFragment g = genericSearch({"SELECT *", "FROM T"}, {"T.A", "", "T.B"}, "ROS");
    EXPECT_EQ(g.lines, (QStringList{"WHERE(", "(T.A CONTAINING CAST(:QXVG AS VARCHAR(1000)))",
                                    "OR(T.B CONTAINING CAST(:QXVG AS VARCHAR(1000)))", ")"}));
    EXPECT_EQ(g.params.value("QXVG"), "ROS");
    EXPECT_EQ(genericSearch({"SELECT *", "FROM T"}, {"T.A"}, u"straße"_s).params.value("QXVG"), u"STRAßE"_s);
}

TEST(GridSql, SortEncodingAndLayoutComparison)
{
    SortEntry single = entry("A", "T.A", 2);
    // A single sort is stored as its direction, and field names match without regard to case. A
    // field that is not sorted gives null.
    EXPECT_EQ(sortEncoding("a", SortSingle, single, {}).toLongLong(), 2);
    EXPECT_TRUE(sortEncoding("B", SortSingle, single, {}).isNull());
    std::vector<SortEntry> multi{entry("A", "T.A", 2), entry("B", "T.B", 1), entry("C", "T.C", 1)};
    // In a multiple sort the number is the place times ten and the sign is the direction: A, first
    // and descending, gives -10; B, second and ascending, gives 20.
    EXPECT_EQ(sortEncoding("A", SortMulti, single, multi).toLongLong(), -10);
    EXPECT_EQ(sortEncoding("B", SortMulti, single, multi).toLongLong(), 20);
    EXPECT_EQ(sortEncoding("C", SortMulti, single, multi).toLongLong(), 30);

    // Leaving out ord makes it null, meaning the column is not sorted.
    auto row = [](const char *n, int pos, int w, QVariant ord = {}) {
        LayoutRow r;
        r.nomeCampo = n;
        r.posizione = pos;
        r.larghezza = w;
        r.ordinamento = ord;
        return r;
    };
    const std::vector<LayoutRow> stored{row("A", 0, 50, 1), row("B", 1, 60)};
    EXPECT_FALSE(GridLayoutStore::differs(stored, {row("A", 0, 50, 1), row("B", 1, 60)}));
    auto titled = stored;
    titled[1].nomeColonna = "Other caption"; // captions are the window's business
    EXPECT_FALSE(GridLayoutStore::differs(stored, titled));
    EXPECT_TRUE(GridLayoutStore::differs(stored, {row("A", 0, 51, 1), row("B", 1, 60)}));
    // Same columns and widths with the places exchanged: moving a column counts as a change, as do
    // a new width, another sort and a missing column.
    EXPECT_TRUE(GridLayoutStore::differs(stored, {row("B", 0, 60), row("A", 1, 50, 1)}));
    EXPECT_TRUE(GridLayoutStore::differs(stored, {row("A", 0, 50, 2), row("B", 1, 60)}));
    EXPECT_TRUE(GridLayoutStore::differs(stored, {row("A", 0, 50), row("B", 1, 60, 1)}));
    EXPECT_TRUE(GridLayoutStore::differs(stored, {row("A", 0, 50, 1)}));

    // Red is in the lowest byte, then green, then blue: 243 + 180*256 + 180*65536 = 11842803.
    EXPECT_EQ(ColorValue::toColor(11842803), QColor(243, 180, 180));
    EXPECT_EQ(ColorValue::toColor(7841023), QColor(255, 164, 119));
    EXPECT_EQ(ColorValue::fromColor(QColor(243, 180, 180)), 11842803);
}

} // namespace

// How the grid shows stored values: the library's separators, amounts with
// two decimals and the further ones only when present.
TEST(GridDisplay, ValuesReadAsAnAccountantWritesThem)
{
    fmt::setEntryFormats(true);
    db::FieldInfo amount;
    amount.kind = db::FieldKind::Decimal;
    // Up to four decimals, yet 3.5 shows as 3,50: zeros past the second decimal are dropped.
    // fromScaled counts ten-thousandths, so -1250 is -0,125 and keeps its sign before the zero. A
    // Decimal brings its own scale: with 6 decimals, -123456789 shows all six, more than the field
    // declares.
    amount.scale = -4;
    db::FieldInfo plain;
    struct {
        QVariant value;
        const db::FieldInfo *field;
        const char *shown;
    } cases[] = {
        {3.5, &amount, "3,50"},
        {1234567.891, &amount, "1.234.567,891"},
        // Exact amounts, digits past what a double holds included.
        {QVariant::fromValue(platform::Importo::fromScaled(9223372036854775807LL)), &amount,
         "922.337.203.685.477,5807"},
        {QVariant::fromValue(platform::Importo::fromScaled(-1250)), &amount, "-0,125"},
        {QVariant::fromValue(db::Decimal{-123456789, 6}), &amount, "-123,456789"},
        {-0.125, &amount, "-0,125"},
        {0.0, &amount, "0,00"},
        {QDate(2024, 3, 5), &plain, "05/03/2024"},
        {QVariant(), &amount, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QXVGridModel::displayText(c.value, *c.field), QString::fromUtf8(c.shown)) << c.shown;
}
