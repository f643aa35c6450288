// The exact amount type: rounding, products and quotients, shares,
// overflow, text.

#include "framework/util/Utils.h"
#include "ledger/Arrotondamento.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace platform {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Importo. Without it a failed comparison would not show the amounts as canonical text.
void PrintTo(const Importo &v, std::ostream *os) { *os << v.toCanonical().toStdString(); }
} // namespace platform

using platform::Importo;
using platform::ImportoOverflow;
using platform::Rounding;

namespace {

// Amounts written as text: most of them a double cannot hold exactly.
Importo I(const char *text)
{
    // EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A bad literal is reported with its text and the test goes on with
    // zero.
    auto v = Importo::fromCanonical(QString::fromLatin1(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(Importo());
}

// The separators are process-wide settings, so the fixture sets them before each test and puts the
// system's back afterwards. Tests that read or compare text with "," for decimals and "." for
// groups need it.
class ItalianFormats : public ::testing::Test {
protected:
    void SetUp() override { fmt::setEntryFormats(true); }
    void TearDown() override { fmt::resetToSystem(); }
};

TEST(Importo, RoundingHalvesAwayFromZeroAndToTheEvenCent)
{
    // One value with its result under both ways of breaking a tie. The modes part on an exact half
    // after an even digit: 1.025 gives 1.03 away from zero and 1.02 to the even cent, while 1.015
    // gives 1.02 both ways.
    struct Case {
        const char *value;
        int decimals;
        const char *awayFromZero, *halfEven;
    };
    const Case cases[] = {
        {"2.675", 2, "2.68", "2.68"},
        {"-2.675", 2, "-2.68", "-2.68"},
        {"1.005", 2, "1.01", "1"},
        {"1.015", 2, "1.02", "1.02"},
        {"1.025", 2, "1.03", "1.02"},
        {"-1.025", 2, "-1.03", "-1.02"},
        {"0.125", 2, "0.13", "0.12"},
        {"0.135", 2, "0.14", "0.14"},
        {"1.0149", 2, "1.01", "1.01"},
        {"1.0151", 2, "1.02", "1.02"},
        {"2.5", 0, "3", "2"},
        {"-2.5", 0, "-3", "-2"},
        {"3.5", 0, "4", "4"},
        {"0", 2, "0", "0"},
        {"12.34565", 4, "12.3457", "12.3457"}, // read at four decimals first
        // 17 significant digits: beyond what a double holds.
        {"123456789012.345", 2, "123456789012.35", "123456789012.34"},
        {"-922337203685.4775", 3, "-922337203685.478", "-922337203685.478"},
    };
    for (const Case &c : cases) {
        // Expected values are compared as amounts, not as text, so "1" stands for 1.00. The call
        // without a mode must round halves away from zero.
        const Importo v = I(c.value);
        EXPECT_EQ(v.rounded(c.decimals), I(c.awayFromZero)) << c.value;
        EXPECT_EQ(v.rounded(c.decimals, Rounding::HalfEven), I(c.halfEven)) << c.value;
        // ArrotondaCentesimiPari takes no number of decimals: it rounds to cents, so the rows at
        // 0, 3 and 4 decimals do not apply to it.
        if (c.decimals == 2) {
            EXPECT_EQ(ledger::ArrotondaCentesimiPari(v), I(c.halfEven)) << c.value;
        }
    }
    // Truncation drops the last digit whatever its size: 1.019 becomes 1.01, where both other
    // modes would give 1.02. The negative case shows it goes toward zero, not down.
    EXPECT_EQ(I("1.019").rounded(2, Rounding::TowardZero), I("1.01"));
    EXPECT_EQ(I("-1.019").rounded(2, Rounding::TowardZero), I("-1.01"));
}

TEST(Importo, TheEvenCentIsTheSameHoweverTheAmountWasComputed)
{
    // Each row: amount x percent computed two ways, and the even cent.
    struct Case {
        const char *a;
        const char *pa;
        const char *b;
        const char *pb;
        const char *cent;
    };
    // Both products of a row are the same exact half cent: 50.75 x 2% and 20.3 x 5% are both
    // 1.015, which goes to the even 1.02. A half is where an error in the last bit of a real would
    // tip the cent one way or the other.
    const Case cases[] = {
        {"50.75", "2", "20.3", "5", "1.02"},
        {"0.625", "20", "0.25", "50", "0.12"},
        {"10.05", "50", "5.025", "100", "5.02"},
        {"1234.45", "10", "246.89", "50", "123.44"},
        {"0.35", "50", "0.7", "25", "0.18"},
    };
    for (const Case &c : cases) {
        const Importo x = I(c.a).percent(I(c.pa), 2, Rounding::HalfEven);
        const Importo y = I(c.b).percent(I(c.pb), 2, Rounding::HalfEven);
        EXPECT_EQ(x, I(c.cent)) << c.a << " x " << c.pa << "%";
        EXPECT_EQ(y, I(c.cent)) << c.b << " x " << c.pb << "%";
        // A caller still computing in reals gets the same cent both ways.
        const double ra = ledger::ArrotondaCentesimiPari(I(c.a).toDouble() / 100 * I(c.pa).toDouble());
        const double rb = ledger::ArrotondaCentesimiPari(I(c.b).toDouble() / 100 * I(c.pb).toDouble());
        EXPECT_EQ(ra, I(c.cent).toDouble()) << c.a;
        EXPECT_EQ(rb, I(c.cent).toDouble()) << c.b;
    }
    // The real rounding keeps the digits past the fourth decimal.
    EXPECT_EQ(ledger::ArrotondaCentesimiPari(1.01499), 1.01);
    // 0.125 is exact in binary, so this is a true tie: the even cent is 0.12, and the sign does
    // not change the choice.
    EXPECT_EQ(ledger::ArrotondaCentesimiPari(-0.125), -0.12);
}

TEST(Importo, ArrotondaOnAmountsAndOnReals)
{
    struct Case {
        int decimals;
        const char *value;
        const char *expected;
    };
    // Six decimals are more than an amount holds: Arrotonda then leaves 1.2345 as it is, unlike
    // rounded, which throws when asked for five.
    const Case cases[] = {
        {2, "1.005", "1.01"}, {0, "2.5", "3"},      {0, "-2.5", "-3"},       {2, "0", "0"},
        {2, "2.675", "2.68"}, {2, "-2.675", "-2.68"}, {2, "0.125", "0.13"}, {3, "1.2345", "1.235"},
        {6, "1.2345", "1.2345"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Arrotonda(c.decimals, I(c.value)), I(c.expected)) << c.value;
        // The long double argument exercises the rounding of reals on the same rows. 1.005 has no
        // exact binary form, yet it must still go up to 1.01 like the exact amount.
        EXPECT_EQ(Arrotonda(c.decimals, (long double)I(c.value).toDouble()), I(c.expected).toDouble()) << c.value;
    }
}

// The trailing number is the decimals of the result. timesDecimal takes its factor as an integer
// plus a count of decimals, so 1084567 with 6 is 1.084567, and 1000 times that is 1084.567,
// rounded to 1084.57.
TEST(Importo, ProductsAndQuotientsRoundOnceOnWideIntermediates)
{
    // VAT at 22% of 45.37: 9.9814 -> 9.98.
    EXPECT_EQ(I("45.37").percent(I("22"), 2), I("9.98"));
    // With no decimals given the result keeps the four an amount can hold.
    EXPECT_EQ(I("45.37").percent(I("22")), I("9.9814"));
    // One rounding only: 1.0149 x 1 at two decimals is 1.01, never 1.02.
    EXPECT_EQ(I("10.149").percent(I("10"), 2, Rounding::HalfEven), I("1.01"));
    // Products far past 64 bits before the division.
    EXPECT_EQ(I("900000000000").times(I("1.2345"), 2), I("1111050000000"));
    // Counted in ten-thousandths the factors are 9e15 and 220000. Their product, 1.98e21, is far
    // above the 9.2e18 a signed 64-bit integer reaches, although the final result fits easily.
    EXPECT_EQ(I("900000000000").percent(I("22"), 2), I("198000000000"));
    // proportion multiplies by the second amount and divides by the third, with one rounding at
    // the end. This third is exact at four decimals.
    EXPECT_EQ(I("123456789012.3456").proportion(I("1"), I("3"), 4), I("41152263004.1152"));
    // Exchange rate with six decimals.
    EXPECT_EQ(I("1000").timesDecimal(1084567, 6, 2), I("1084.57"));
    EXPECT_EQ(I("100").dividedBy(I("3"), 2), I("33.33"));
    EXPECT_EQ(I("-100").dividedBy(I("3"), 2), I("-33.33"));
    EXPECT_EQ(I("2").dividedBy(I("3"), 4), I("0.6667"));
    // 0.05 / 2 is 0.025, a tie: 0.03 by default, 0.02 to the even cent. The cast selects the
    // overload that divides by a plain integer instead of by an amount.
    EXPECT_EQ(I("0.05").dividedBy(std::int64_t(2), 2), I("0.03"));
    EXPECT_EQ(I("0.05").dividedBy(std::int64_t(2), 2, Rounding::HalfEven), I("0.02"));
    EXPECT_EQ(I("1.5") * 3, I("4.5"));
    EXPECT_EQ(I("0.1") + I("0.2"), I("0.3"));
    EXPECT_LT(I("-0.0001"), Importo());
    EXPECT_GT(I("10.01"), I("10.009"));
    // A zero divisor is a domain_error in both overloads, distinct from the ImportoOverflow raised
    // for results out of range.
    EXPECT_THROW(I("1").dividedBy(Importo(), 2), std::domain_error);
    EXPECT_THROW(I("1").dividedBy(std::int64_t(0)), std::domain_error);
    // Four is the finest precision of an amount, so asking for a fifth decimal is a caller's
    // mistake and not a request that does nothing.
    EXPECT_THROW(I("1").rounded(5), std::invalid_argument);
}

TEST(Importo, SplitIntoSharesToTheCent)
{
    // Shares are the total divided by n and cut toward zero to the cent; the one at remainderAt
    // takes all that is left. For 0.05 in three, 0.0166 is cut to 0.01 twice and the chosen share
    // gets 0.03. For 10.0001 in two, the part below the cent also ends in that share.
    struct Case {
        const char *total;
        int n, remainderAt;
        std::vector<const char *> shares;
    };
    const Case cases[] = {
        {"100", 3, 0, {"33.34", "33.33", "33.33"}},
        {"100", 3, 2, {"33.33", "33.33", "33.34"}},
        {"-100", 3, 0, {"-33.34", "-33.33", "-33.33"}},
        {"0.05", 3, 1, {"0.01", "0.03", "0.01"}},
        {"0.02", 3, 2, {"0", "0", "0.02"}},
        {"10.0001", 2, 1, {"5", "5.0001"}},
        {"7", 1, 0, {"7"}},
    };
    for (const Case &c : cases) {
        const auto got = I(c.total).split(c.n, c.remainderAt);
        // This check must stop the test on a mismatch, because the loop below indexes the expected
        // shares by the position in the result.
        ASSERT_EQ(got.size(), c.shares.size()) << c.total;
        Importo sum;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], I(c.shares[i])) << c.total << " share " << i;
            sum += got[i];
        }
        // The rule callers rely on: the shares add up exactly to the total, with no cent lost or
        // gained.
        EXPECT_EQ(sum, I(c.total));
    }
    EXPECT_THROW(I("1").split(0, 0), std::invalid_argument);
    // remainderAt counts from zero, so with two shares the valid positions are 0 and 1.
    EXPECT_THROW(I("1").split(2, 2), std::invalid_argument);
}

TEST(Importo, OverflowIsAnErrorNeverAWrap)
{
    const Importo top = Importo::max();
    EXPECT_THROW(top + I("0.0001"), ImportoOverflow);
    EXPECT_THROW(Importo::min() - I("0.0001"), ImportoOverflow);
    // The range is symmetric, so changing the sign of any amount stays inside it.
    EXPECT_EQ(-Importo::min(), top);
    EXPECT_THROW(top * 2, ImportoOverflow);
    EXPECT_THROW(top.times(I("1.0001")), ImportoOverflow);
    EXPECT_THROW(top.percent(I("200")), ImportoOverflow);
    // Each division by 0.0001 multiplies by 10000: 1e4, 1e8, 1e12, then 1e16, which is past the
    // maximum of about 9.2e14.
    EXPECT_THROW(I("1").dividedBy(I("0.0001")).dividedBy(I("0.0001")).dividedBy(I("0.0001")).dividedBy(I("0.0001"))
                     .dividedBy(I("0.0001")),
                 ImportoOverflow);
    EXPECT_THROW(top.rounded(0), ImportoOverflow); // rounds up past the range
    // 1e15 fits a 64-bit integer but not an amount, whose four decimals use up part of the range.
    EXPECT_THROW(Importo::fromInt(1000000000000000LL), ImportoOverflow);
    EXPECT_THROW(Importo::fromDouble(1e300), ImportoOverflow);
    // NaN is no amount at all, and is reported with the same exception as a value too large.
    EXPECT_THROW(Importo::fromDouble(std::nan("")), ImportoOverflow);
    // Reading text does not throw: one ten-thousandth above the maximum gives an empty result, and
    // the maximum itself is accepted.
    EXPECT_FALSE(Importo::fromCanonical("922337203685477.5808").has_value());
    EXPECT_TRUE(Importo::fromCanonical("922337203685477.5807").has_value());
    // The product of two large values is right, not wrapped.
    EXPECT_EQ(I("30370004.9976").times(I("30370004.9976"), 2), I("922337203554248.98"));
}

TEST(Importo, FromAndToReals)
{
    // In doubles 0.1 + 0.2 is 0.30000000000000004; rounding to four decimals on the way in removes
    // the tail.
    EXPECT_EQ(Importo::fromDouble(0.1 + 0.2), I("0.3"));
    EXPECT_EQ(Importo::fromDouble(2.675), I("2.675"));
    EXPECT_EQ(Importo::fromDouble(-19.99 * 3), I("-59.97"));
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. The conversion must round the decimal value it stands for.
    EXPECT_EQ(Importo::fromDouble(2.675, 2), I("2.68"));
    EXPECT_EQ(Importo::fromDouble(1.00005), I("1.0001"));
    EXPECT_EQ(I("0.3").toDouble(), 0.3);
    EXPECT_EQ(I("-59.97").toDouble(), -59.97);
    EXPECT_EQ(Importo::max().toDouble(), 922337203685477.5807);
    // QVariant can convert an amount to a number or a text once these conversions are registered,
    // so this comes before the checks below.
    platform::registerImportoMetaType();
    const QVariant v = QVariant::fromValue(I("1234.5"));
    EXPECT_EQ(v.toDouble(), 1234.5);
    EXPECT_EQ(v.toString(), QStringLiteral("1234.5"));
}

TEST_F(ItalianFormats, TextRoundTripWithTheLibrarysSeparators)
{
    struct Case {
        const char *value;
        const char *text; // "#,##0.00##"
    };
    const Case cases[] = {
        {"1234567.89", "1.234.567,89"},
        {"-1234567.8912", "-1.234.567,8912"},
        {"0", "0,00"},
        {"0.5", "0,50"},
        {"-0.0001", "-0,0001"},
        {"922337203685477.5807", "922.337.203.685.477,5807"},
        {"123456789012.345", "123.456.789.012,345"},
    };
    for (const Case &c : cases) {
        // In the pattern "," and "." are fixed marks for groups and decimals; the text written
        // uses the separators in force. Each form, formatted, plain and canonical, must read back
        // to the same amount.
        const Importo v = I(c.value);
        EXPECT_EQ(v.format(QStringLiteral("#,##0.00##")), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(Importo::parse(QString::fromUtf8(c.text)), v) << c.text;
        EXPECT_EQ(Importo::parse(v.toString()), v) << c.value;
        EXPECT_EQ(Importo::fromCanonical(v.toCanonical()), v) << c.value;
    }
    // toString uses the decimal separator in force but writes no group separators; toCanonical
    // keeps the point whatever the settings.
    EXPECT_EQ(I("1234.5").toString(), QStringLiteral("1234,5"));
    EXPECT_EQ(I("1234.5").toCanonical(), QStringLiteral("1234.5"));
    // The pattern rounds halves away from zero, exactly.
    EXPECT_EQ(I("2.675").format(QStringLiteral("0.00")), QStringLiteral("2,68"));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(I("-0.004").format(QStringLiteral("#,##0.00")), QStringLiteral("0,00"));
    EXPECT_EQ(I("-5").format(QStringLiteral("#,##0.00;(#,##0.00);zero")), QStringLiteral("(5,00)"));
    // The pattern's sections are for positive, negative and zero. The choice is made on the
    // rounded value: 0.001 shows as 0.00, so it takes the zero section.
    EXPECT_EQ(I("0.001").format(QStringLiteral("#,##0.00;(#,##0.00);zero")), QStringLiteral("zero"));

    struct Parse {
        const char *text;
        const char *value; // nullptr: not an amount
    };
    // Decimals past the fourth are rounded, halves away from zero: -1,23455 gives -1.2346. Spaces
    // around the number are ignored but one inside it is refused, and so is a number out of range.
    const Parse parses[] = {
        {"1.234,56", "1234.56"}, {" -0,5 ", "-0.5"}, {"+3", "3"},        {",25", "0.25"},
        {"1,23456", "1.2346"},   {"-1,23455", "-1.2346"}, {"12.", "12"}, {"", nullptr},
        {"abc", nullptr},        {"1,2,3", nullptr},  {"-", nullptr},    {"1 000", nullptr},
        {"99999999999999999", nullptr},
    };
    for (const Parse &p : parses) {
        const auto got = Importo::parse(QString::fromUtf8(p.text));
        if (!p.value)
            EXPECT_FALSE(got.has_value()) << p.text;
        else
            EXPECT_EQ(got, I(p.value)) << p.text;
    }

    // Typed as in an amount edit (the keypad's "." for the comma, groups only
    // in their places), every decimal kept in the canonical text.
    const Parse digitati[] = {
        {"1.083456", "1.083456"}, {"1.234,567891", "1234.567891"}, {"-0,5", "-0.5"},  {",25", "0.25"},
        {"+3", "3"},              {"161.234567", "161.234567"},     {"12.34,5", nullptr}, {"1..2", nullptr},
        {"1e3", nullptr},         {"", nullptr},
    };
    for (const Parse &p : digitati) {
        const auto got = Importo::canonicalTyped(QString::fromUtf8(p.text));
        if (!p.value)
            EXPECT_FALSE(got.has_value()) << p.text;
        else
            EXPECT_EQ(got, QString::fromLatin1(p.value)) << p.text;
        // parseTyped is checked here for acceptance alone: an amount holds four decimals, so
        // 1.083456 could not equal the value in the table.
        if (p.value)
            EXPECT_EQ(Importo::parseTyped(QString::fromUtf8(p.text)).has_value(), true) << p.text;
    }
}

// A lone "." before exactly three digits is a thousands point wherever an
// amount is typed, never the keypad's decimal point: "1.000" is a thousand
// (never 1,00) and, where it cannot stand in a group's place, refused. Any
// other lone "." stays the keypad's decimal point.
TEST_F(ItalianFormats, ALonePointBeforeThreeDigitsIsNeverADecimalPoint)
{
    struct Caso {
        const char *testo;
        const char *valore; // nullptr: refused
    };
    // In "0.250", "1234.567" and ".500" the point stands before three digits, but what precedes it
    // is a lone zero, four digits or nothing, which cannot open a grouped number. "1.0000" has
    // four digits after the point, so it is a decimal.
    const Caso casi[] = {
        {"1.000", "1000"},       {"-1.000", "-1000"},     {"+1.000", "1000"},     {"12.500", "12500"},
        {"250.000", "250000"},   {" 1.234 ", "1234"},     {"1.234,56", "1234.56"}, {"1.000,5", "1000.5"},
        {"-1.234,56", "-1234.56"}, {"1.234.567", "1234567"}, {"12.5", "12.5"},     {"12,50", "12.5"},
        {"12.34", "12.34"},      {"1.5", "1.5"},          {"-12.5", "-12.5"},     {"1.2345", "1.2345"},
        {"617.285", "617285"},   {"0.250", nullptr},      {"1234.567", nullptr},  {"-0.500", nullptr},
        {".500", nullptr},       {"1.00", "1"},           {"1.0000", "1"},        {"12.", "12"},
    };
    for (const Caso &c : casi) {
        const QString testo = QString::fromUtf8(c.testo);
        const auto letto = Importo::parseTyped(testo);
        const auto canonico = Importo::canonicalTyped(testo);
        if (!c.valore) {
            EXPECT_FALSE(letto.has_value()) << c.testo;
            EXPECT_FALSE(canonico.has_value()) << c.testo;
            continue;
        }
        EXPECT_EQ(letto, I(c.valore)) << c.testo;
        // The text is dereferenced next, so a missing one has to end the test here.
        ASSERT_TRUE(canonico.has_value()) << c.testo;
        EXPECT_EQ(Importo::fromCanonical(*canonico), I(c.valore)) << c.testo;
    }
}

// Quantities and prices typed as reals: a separator is a thousands separator
// only where it stands in a group's place, the decimal point elsewhere
// ("12.34" is never 1234); a text it cannot be either way is refused. Every
// decimal typed is kept.
TEST(Formats, RealsReadAGroupSeparatorOnlyInItsPlace)
{
    struct Caso {
        const char *testo;
        std::optional<double> valore; // nothing: refused
    };
    const auto leggi = [](const std::vector<Caso> &casi, const char *formati) {
        for (const Caso &c : casi) {
            // The flag starts as the opposite of the expected answer, so strToFloat has to set it
            // both when it accepts and when it refuses.
            bool ok = !c.valore;
            const double v = fmt::strToFloat(QString::fromUtf8(c.testo), &ok);
            EXPECT_EQ(ok, c.valore.has_value()) << formati << " \"" << c.testo << "\"";
            // A refused text must also return 0, not a part of the number read so far.
            EXPECT_DOUBLE_EQ(v, c.valore.value_or(0)) << formati << " \"" << c.testo << "\"";
        }
    };

    fmt::setEntryFormats(false);
    // Reals are more lenient than typed amounts: "0.250" is 0.25 here, since a point that cannot
    // mark a group is taken as the decimal one.
    leggi({{"1.234,5", 1234.5},      {"1.234.567,891", 1234567.891}, {"1.234", 1234},  {"-1.234", -1234},
           {"1.234.567", 1234567},   {"12.34", 12.34},               {"1.5", 1.5},     {"-1.5", -1.5},
           {"1.2345", 1.2345},       {"0.250", 0.25},                {".5", 0.5},      {"2,5", 2.5},
           {" 1,23456789 ", 1.23456789}, {"0.0000001", 0.0000001},   {"+3", 3},        {"1..2", {}},
           {"1.2.3", {}},            {"12.34,5", {}},                {"1.23.456", {}}, {"0.123.456", {}},
           {"1,2,3", {}},            {"1e3", {}},                    {"inf", {}},      {"0x10", {}},
           {"1 234", {}},            {"", {}},                       {"-", {}},        {"abc", {}}},
          "italiani");

    // The same rules with the two separators swapped: "1,234" is now a thousand and more, and
    // "12,34" falls back to 12.34.
    fmt::settings().decimalSeparator = '.';
    fmt::settings().thousandSeparator = ',';
    leggi({{"1,234.5", 1234.5}, {"1,234", 1234}, {"1,234,567.25", 1234567.25}, {"1.5", 1.5},
           {"1,5", 1.5},        {"12,34", 12.34}, {"0,250", 0.25},           {"1,2345", 1.2345},
           {"1,,2", {}},        {"1,2,3", {}},    {"1.2.3", {}},             {"12,34.5", {}}},
          "C");
    // This test has no fixture to restore the shared settings. The checks above do not stop on
    // failure, so this line is reached even when a row is wrong.
    fmt::resetToSystem();
}

} // namespace
