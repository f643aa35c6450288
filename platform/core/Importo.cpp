/*
 * Does exact decimal arithmetic and text conversion on a 64-bit count of ten-thousandths. Products
 * and quotients widen to 128 bits, pass once through divRound, and come back through fromUnits,
 * which checks the range before narrowing. Typed text first goes through testoDigitato, which
 * settles what each separator means; parseWith then splits it into digits and fromDigits builds
 * the amount. The separators are read from fmt::settings() at each call, so the same text can read
 * differently after they change; the canonical forms use a fixed point instead.
 */
#include "platform/core/Importo.h"
#include "platform/core/ImportoDigitato.h"

#include "platform/core/Formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

using i128 = __int128;

// The index is the exponent, 0 to 18; 10^18 is the largest power of ten a 64-bit integer holds.
// Nothing checks the index here, so callers validate scale or decimals first.
constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// Serves exponents past the table: timesDecimal can need 10^22 (4 + 18 - 0).
i128 pow10(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Has to run before decimals is used: 5 would make the index Decimals - decimals negative.
void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > Importo::Decimals)
        throw std::invalid_argument("Importo: decimals must be 0 to 4");
}

// num / den rounded to an integer as asked.
i128 divRound(i128 num, i128 den, Rounding rounding)
{
    if (den == 0)
        throw std::domain_error("Importo: division by zero");
    // With the divisor positive, the sign of num alone gives the direction in which to round.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    i128 rem = num % den;
    if (rem == 0 || rounding == Rounding::TowardZero)
        return q;
    // Comparing twice the remainder with the divisor finds the half without fractions. 1.025 to
    // the cent is 10250 / 100: quotient 102, remainder 50, a tie. HalfAwayFromZero gives 103,
    // HalfEven keeps the even 102.
    const i128 twice = 2 * (rem < 0 ? -rem : rem);
    // The sign comes from num because the quotient may be 0: -0.005 to the cent is -50 / 100,
    // quotient 0, and must still become -1.
    const int s = num < 0 ? -1 : 1;
    if (rounding == Rounding::HalfAwayFromZero) {
        if (twice >= den)
            q += s;
    } else if (twice > den || (twice == den && (q % 2 != 0))) {
        q += s;
    }
    return q;
}

Importo fromWide(i128 v)
{
    // INT64_MIN is refused too, which keeps the range symmetric: whatever passes here can be
    // negated.
    if (v > INT64_MAX || v < -INT64_MAX)
        throw ImportoOverflow("Importo: amount out of range");
    return Importo::fromScaled(std::int64_t(v));
}

// q counts units of 10^-decimals; back to ten-thousandths.
Importo fromUnits(i128 q, int decimals)
{
    const i128 f = kPow10[Importo::Decimals - decimals];
    // The limit is divided by f so that q is tested before it is scaled up. With two decimals f is
    // 100, and 268 cents become 26800.
    if (q > INT64_MAX / f || q < -INT64_MAX / f)
        throw ImportoOverflow("Importo: amount out of range");
    return Importo::fromScaled(std::int64_t(q * f));
}

// Reads sign, integer digits and decimal digits already split; more than
// four decimals round halves away from zero. Nothing when out of range.
std::optional<Importo> fromDigits(bool negative, const QString &intDigits, const QString &decDigits)
{
    i128 v = 0;
    for (QChar c : intDigits) {
        v = v * 10 + (c.unicode() - '0');
        // Tested at each digit, so a text of any length stops long before the 128-bit value could
        // overflow.
        if (v > INT64_MAX)
            return std::nullopt;
    }
    // Missing decimals count as zeros: "12" and "5" give 125000, that is 12.5.
    for (int i = 0; i < Importo::Decimals; ++i)
        v = v * 10 + (i < decDigits.size() ? decDigits[i].unicode() - '0' : 0);
    // The fifth decimal alone decides, since 5 or more there is already at least half a unit. The
    // value is still unsigned at this point, so halves move away from zero for negative amounts
    // too.
    if (decDigits.size() > Importo::Decimals && decDigits[Importo::Decimals].unicode() >= '5')
        v += 1;
    // Checked again because the four decimals and the rounding can carry the value past the limit.
    if (v > INT64_MAX)
        return std::nullopt;
    return Importo::fromScaled(std::int64_t(negative ? -v : v));
}

// ASCII digits only. QChar::isDigit also takes digits of other scripts, which the subtraction of
// '0' in fromDigits would turn into wrong values.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// "sign digits [sep digits]" with optional grouping characters in the
// integer part.
std::optional<Importo> parseWith(const QString &textIn, QChar decimalSep, QChar altDecimalSep, QChar groupSep)
{
    const QString text = textIn.trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Once the decimal separator is met, only digits may follow. Grouping characters before it are
    // skipped wherever they stand; testoDigitato is what checks their places.
    QString intDigits, decDigits;
    bool inDecimals = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c))
            (inDecimals ? decDigits : intDigits) += c;
        else if (!inDecimals && (c == decimalSep || (!altDecimalSep.isNull() && c == altDecimalSep)))
            inDecimals = true;
        else if (!inDecimals && !groupSep.isNull() && c == groupSep && c != decimalSep)
            continue;
        else
            return std::nullopt;
    }
    // Refuses a lone sign or separator, while ",5" and "5," are accepted with a comma as decimal
    // separator.
    if (intDigits.isEmpty() && decDigits.isEmpty())
        return std::nullopt;
    return fromDigits(negative, intDigits, decDigits);
}

} // namespace

Importo Importo::fromDecimal(std::int64_t mantissa, int scale, Rounding rounding)
{
    if (scale < 0 || scale > 18)
        throw std::invalid_argument("Importo: scale must be 0 to 18");
    // Up to four decimals the value is scaled up exactly; beyond that it is divided once. 1234567
    // with scale 6 is divided by 100 and gives 12346, that is 1.2346.
    if (scale <= Decimals)
        return fromWide(i128(mantissa) * kPow10[Decimals - scale]);
    return fromWide(divRound(mantissa, kPow10[scale - Decimals], rounding));
}

Importo Importo::fromInt(std::int64_t units) { return fromWide(i128(units) * Scale); }

Importo Importo::fromCents(std::int64_t cents) { return fromWide(i128(cents) * 100); }

Importo Importo::fromDouble(double value, int decimals, Rounding rounding)
{
    checkDecimals(decimals);
    // The finite test is needed for NaN, which compares false with any limit. The bound is coarse:
    // values just under 1e15 still exceed the type and are refused by fromUnits.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        throw ImportoOverflow("Importo: real value out of range");
    // The shortest text that reads back as the same double ...
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        throw ImportoOverflow("Importo: real value out of range");
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // ... to eight decimals, halves away from zero: what the arithmetic of
    // reals added past them is noise (1.0249999999999999 is 1.025) ...
    constexpr int snap = 8;
    // 1.0249999999999999 collects 102499999, and its ninth decimal, 9, lifts it to 102500000.
    // Rounded to cents, half away from zero, that is 1.03; rounding the digits directly would give
    // 1.02.
    i128 v = 0;
    for (; p < res.ptr && *p != '.'; ++p)
        v = v * 10 + (*p - '0');
    if (p < res.ptr)
        ++p;
    for (int i = 0; i < snap; ++i)
        v = v * 10 + (p < res.ptr ? *p++ - '0' : 0);
    if (p < res.ptr && *p >= '5')
        ++v;
    // ... then one rounding to the decimals asked.
    return fromUnits(divRound(negative ? -v : v, pow10(snap - decimals), rounding), decimals);
}

double Importo::toDouble() const
{
    // The nearest double to the decimal: below 2^53 both operands are exact
    // and the one IEEE division rounds correctly; above, through the text.
    constexpr std::int64_t exact = std::int64_t(1) << 53;
    // 2^53 ten-thousandths is about 900 billion units. Past it, converting m_v could round once
    // and the division a second time, so from_chars does a single rounding from the text.
    if (m_v > -exact && m_v < exact)
        return double(m_v) / double(Scale);
    const QByteArray t = toCanonical().toLatin1();
    double d = 0;
    std::from_chars(t.constData(), t.constData() + t.size(), d);
    return d;
}

Importo Importo::abs() const { return m_v < 0 ? -*this : *this; }

Importo Importo::operator+(const Importo &o) const
{
    std::int64_t r;
    // The result INT64_MIN fits 64 bits without a reported overflow, but lies below min(), so it
    // is refused separately.
    if (__builtin_add_overflow(m_v, o.m_v, &r) || r == INT64_MIN)
        throw ImportoOverflow("Importo: sum out of range");
    return fromScaled(r);
}

Importo Importo::operator-(const Importo &o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_v, o.m_v, &r) || r == INT64_MIN)
        throw ImportoOverflow("Importo: difference out of range");
    return fromScaled(r);
}

Importo Importo::operator-() const
{
    // fromScaled takes any count unchecked, so INT64_MIN can get in, and negating it would
    // overflow.
    if (m_v == INT64_MIN)
        throw ImportoOverflow("Importo: amount out of range");
    return fromScaled(-m_v);
}

Importo Importo::operator*(std::int64_t n) const { return fromWide(i128(m_v) * n); }

Importo Importo::rounded(int decimals, Rounding rounding) const
{
    // Rounding away from zero can leave the range: max() rounded to 0 decimals throws.
    checkDecimals(decimals);
    return fromUnits(divRound(m_v, kPow10[Decimals - decimals], rounding), decimals);
}

Importo Importo::times(const Importo &factor, int decimals, Rounding rounding) const
{
    // The factor's own count is its mantissa with scale 4: 1.5 goes in as 15000.
    return timesDecimal(factor.m_v, Decimals, decimals, rounding);
}

Importo Importo::timesDecimal(std::int64_t mantissa, int scale, int decimals, Rounding rounding) const
{
    checkDecimals(decimals);
    if (scale < 0 || scale > 18)
        throw std::invalid_argument("Importo: scale must be 0 to 18");
    // Product in units of 10^-(4 + scale), to units of 10^-decimals.
    const i128 p = i128(m_v) * mantissa;
    // 100 at a rate of 1.085 (1085000, scale 6) to two decimals: 1000000 x 1085000 / 10^8 = 10850
    // cents, that is 108.50.
    return fromUnits(divRound(p, pow10(Decimals + scale - decimals), rounding), decimals);
}

Importo Importo::percent(const Importo &pct, int decimals, Rounding rounding) const
{
    checkDecimals(decimals);
    // Product in units of 10^-8, divided by 100: units of 10^-10.
    const i128 p = i128(m_v) * pct.m_v;
    // 5 percent of 20.5 to two decimals: 205000 x 50000 / 10^8 = 102.5 cents, which gives 1.03, or
    // 1.02 with HalfEven.
    return fromUnits(divRound(p, pow10(2 * Decimals + 2 - decimals), rounding), decimals);
}

Importo Importo::dividedBy(const Importo &divisor, int decimals, Rounding rounding) const
{
    checkDecimals(decimals);
    // Both counts are ten-thousandths, so the scales cancel and only the wanted decimals are
    // multiplied in: 10 / 3 to the cent is 100000 x 100 / 30000 = 333.
    return fromUnits(divRound(i128(m_v) * kPow10[decimals], divisor.m_v, rounding), decimals);
}

Importo Importo::dividedBy(std::int64_t divisor, int decimals, Rounding rounding) const
{
    checkDecimals(decimals);
    // A plain integer has no scale to cancel, so the surplus decimals go into the divisor: 10 / 3
    // to the cent is 100000 / 300 = 333.
    return fromUnits(divRound(m_v, i128(divisor) * kPow10[Decimals - decimals], rounding), decimals);
}

Importo Importo::proportion(const Importo &numerator, const Importo &denominator, int decimals,
                            Rounding rounding) const
{
    checkDecimals(decimals);
    // Multiplying before dividing leaves a single rounding: 100 x 1 / 3 to the cent gives 3333,
    // that is 33.33.
    return fromUnits(divRound(i128(m_v) * numerator.m_v,
                              i128(denominator.m_v) * kPow10[Decimals - decimals], rounding),
                     decimals);
}

std::vector<Importo> Importo::split(int n, int remainderAt) const
{
    if (n < 1 || remainderAt < 0 || remainderAt >= n)
        throw std::invalid_argument("Importo: split into n shares, remainder at 0 to n-1");
    std::int64_t share = m_v / n;
    // 100 in 3 shares: 333333 is cut to 333300, or 33.33, and the remainder share gets 1000000 -
    // 666600 = 333400, or 33.34. Any digits below the cent also end up in that share.
    share -= share % 100; // to the cent, toward zero
    std::vector<Importo> out(size_t(n), fromScaled(share));
    out[size_t(remainderAt)] = fromScaled(m_v - share * (n - 1));
    return out;
}

QString Importo::format(const QString &pattern) const
{
    return fmt::formatDecimal(pattern, m_v, Decimals);
}

QString Importo::toCanonical() const
{
    const bool neg = m_v < 0;
    // Unsigned magnitude: safe for every value.
    const std::uint64_t a = neg ? std::uint64_t(0) - std::uint64_t(m_v) : std::uint64_t(m_v);
    QString s = QString::number(a / Scale);
    std::uint64_t frac = a % Scale;
    if (frac != 0) {
        // The zeros on the left keep the place value: 1.005 has the fraction 50, which must read
        // "0050" before the trailing zeros go.
        QString d = QString::number(frac).rightJustified(Decimals, QLatin1Char('0'));
        while (d.endsWith(QLatin1Char('0')))
            d.chop(1);
        s += QLatin1Char('.') + d;
    }
    return neg ? QLatin1Char('-') + s : s;
}

QString Importo::toString() const
{
    QString s = toCanonical();
    s.replace(QLatin1Char('.'), fmt::settings().decimalSeparator);
    return s;
}

std::optional<Importo> Importo::parse(const QString &text)
{
    const fmt::Settings &st = fmt::settings();
    // Groups are not checked here: with the Italian separators "1.5" reads as 15. parseTyped is
    // the stricter reading.
    return parseWith(text, st.decimalSeparator, QChar(), st.thousandSeparator);
}

namespace {

// True when `intero` (digits, no sign) is written in thousands groups with
// `group`: a first group of one to three digits that does not start with a
// 0, then groups of three.
bool gruppiAlPosto(const QString &intero, QChar group)
{
    // split keeps empty parts, so a doubled or trailing separator yields an empty group and fails.
    // Digits without any separator form one group and fail when longer than three, so callers test
    // for the separator first.
    const QStringList gruppi = intero.split(group);
    for (int k = 0; k < gruppi.size(); ++k) {
        const QString &g = gruppi[k];
        if (g.isEmpty() || g.size() > 3 || (k > 0 && g.size() != 3) || (k == 0 && g[0] == '0'))
            return false;
        for (QChar c : g)
            if (!isDigit(c))
                return false;
    }
    return true;
}

// A text typed in an amount edit, with the keypad's "." made the decimal
// separator and its thousands separators checked in their places; nothing
// when they are misplaced.
std::optional<QString> testoDigitato(const QString &textIn, QChar dec, QChar group, LonePoint lone)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Skips the sign, which would otherwise count as a character of the first group.
    int i = 0;
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    const bool raggruppa = !group.isNull() && group != dec;
    if (!text.contains(dec)) {
        // With "." for thousands and "," for decimals, "12.34" becomes "12,34", while "1.234"
        // stays a thousand.
        if (lone == LonePoint::GroupWhereInPlace && raggruppa && text.count(group) == 1) {
            // The one thousands separator of a text without decimals: where it
            // cannot separate groups it is the decimal point.
            if (!gruppiAlPosto(text.mid(i), group))
                text.replace(group, dec);
        } else if (dec != QChar('.') && text.count(QChar('.')) == 1) {
            // The keypad's "." for the decimal separator, except before
            // exactly three digits: "1.000" is the thousand it shows on every
            // Italian screen, never 1,00. Such a point is a thousands point
            // where it stands in a group's place, and refused elsewhere.
            const QString dopo = text.mid(text.indexOf(QChar('.')) + 1);
            const bool treCifre = dopo.size() == 3 && std::all_of(dopo.begin(), dopo.end(), isDigit);
            // Three digits after a "." that is also the thousands separator are left as they are;
            // the group check below then keeps "1.000" and refuses "0.250" and "1234.567".
            if (!treCifre || lone == LonePoint::AlwaysDecimal)
                text.replace(QChar('.'), dec);
            else if (group != QChar('.'))
                return std::nullopt;
        }
    }
    const int fine = text.indexOf(dec) < 0 ? int(text.size()) : int(text.indexOf(dec));
    const QString intero = text.mid(i, fine - i);
    // Covers the integer part only; a group separator among the decimals is refused by the reading
    // loops that follow.
    if (raggruppa && intero.contains(group) && !gruppiAlPosto(intero, group))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<Importo> Importo::parseTyped(const QString &text)
{
    // The qualified name is needed: inside the class, parseTyped alone would find this member and
    // not the two-argument function.
    return platform::parseTyped(text, LonePoint::Decimal);
}

std::optional<Importo> parseTyped(const QString &textIn, LonePoint lone)
{
    const fmt::Settings &st = fmt::settings();
    const std::optional<QString> text = testoDigitato(textIn, st.decimalSeparator, st.thousandSeparator, lone);
    if (!text)
        return std::nullopt;
    return parseWith(*text, st.decimalSeparator, QChar(), st.thousandSeparator);
}

std::optional<QString> Importo::canonicalTyped(const QString &text)
{
    return platform::canonicalTyped(text, LonePoint::Decimal);
}

std::optional<QString> canonicalTyped(const QString &textIn, LonePoint lone)
{
    const fmt::Settings &st = fmt::settings();
    const QChar dec = st.decimalSeparator, group = st.thousandSeparator;
    const std::optional<QString> text = testoDigitato(textIn, dec, group, lone);
    if (!text)
        return std::nullopt;
    // As parseWith reads it: a sign, digits with their groups, one decimal
    // separator, digits.
    QString segno, intDigits, decDigits;
    // This loop accepts the same forms as parseWith, so a change to one belongs in both. It keeps
    // the digits as text, with no rounding or range limit.
    bool inDecimals = false;
    int i = 0;
    // Indexing the first character relies on testoDigitato never returning an empty text.
    if ((*text)[0] == '-' || (*text)[0] == '+') {
        if ((*text)[0] == '-')
            segno = QStringLiteral("-");
        ++i;
    }
    for (; i < text->size(); ++i) {
        const QChar c = (*text)[i];
        if (isDigit(c))
            (inDecimals ? decDigits : intDigits) += c;
        else if (!inDecimals && c == dec)
            inDecimals = true;
        else if (!inDecimals && !group.isNull() && c == group && c != dec)
            continue;
        else
            return std::nullopt;
    }
    if (intDigits.isEmpty() && decDigits.isEmpty())
        return std::nullopt;
    // ",5" becomes "0.5" and "5," becomes "5"; zeros typed at either end are kept.
    return segno + (intDigits.isEmpty() ? QStringLiteral("0") : intDigits) +
           (decDigits.isEmpty() ? QString() : QStringLiteral(".") + decDigits);
}

std::optional<Importo> Importo::fromCanonical(const QString &text)
{
    // With no grouping character, a comma can only be the decimal point: "1,234" is 1.234, and
    // "1,234.5" is refused.
    return parseWith(text, QChar('.'), QChar(','), QChar());
}

void registerImportoMetaType()
{
    // Qt refuses a second converter for the same pair of types, so the registration runs once,
    // even with several threads calling.
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<Importo, double>(&Importo::toDouble);
        // The canonical text is used, so a QVariant's toString() shows a point whatever the
        // current separators are.
        QMetaType::registerConverter<Importo, QString>(&Importo::toCanonical);
        // Whole numbers as a real converts: halves away from zero.
        QMetaType::registerConverter<Importo, qlonglong>(
            [](const Importo &v) { return qlonglong(v.rounded(0).units()); });
        // rounded(0) comes first because units() alone drops the decimals: 2.5 gives 3, not 2.
        QMetaType::registerConverter<Importo, int>([](const Importo &v) { return int(v.rounded(0).units()); });
    });
}

} // namespace platform
