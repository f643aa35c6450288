#pragma once
// Importo: the module's one type for amounts. An exact decimal with four
// decimals, held as a 64-bit integer count of ten-thousandths (the way the
// database stores NUMERIC(18,4)). Sums and differences are exact; products
// and quotients are computed on 128-bit intermediates and rounded once, to
// the decimals and with the rounding the caller states. Going past the
// range is an error (ImportoOverflow), never a wrap.
//
// Text goes through the library's number format settings (platform/core/
// Formats.h): "1.234,56" with the Italian separators.

#include <QMetaType>
#include <QString>

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// An amount or a result that does not fit the type.
class ImportoOverflow : public std::overflow_error {
public:
    explicit ImportoOverflow(const char *what) : std::overflow_error(what) {}
};

// How a result with more digits than asked is cut.
enum class Rounding {
    HalfAwayFromZero, // 2.675 -> 2.68, -2.675 -> -2.68 (Arrotonda)
    HalfEven,         // 1.015 -> 1.02, 1.025 -> 1.02 (the even cent)
    TowardZero,       // the digits past the last one are dropped
};

class Importo {
public:
    static constexpr int Decimals = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Importo() = default;
    // Whole units (euros), implicitly: `Importo x = 100;`, `x > 0`. A real
    // never converts by itself: fromDouble says how.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Importo(T units) : m_v(checkedUnits(static_cast<std::int64_t>(units)))
    {
    }
    template <std::floating_point T> Importo(T) = delete;

    // From the count of ten-thousandths (a NUMERIC(18,4) as stored).
    static constexpr Importo fromScaled(std::int64_t tenThousandths)
    {
        Importo r;
        r.m_v = tenThousandths;
        return r;
    }
    // From a value held as `mantissa` / 10^scale (scale 0 to 18), rounded to
    // four decimals when it has more.
    static Importo fromDecimal(std::int64_t mantissa, int scale,
                               Rounding rounding = Rounding::HalfAwayFromZero);
    // Whole units (euros).
    static Importo fromInt(std::int64_t units);
    // From a cent count.
    static Importo fromCents(std::int64_t cents);
    // The decimal a double stands for: its shortest text that reads back as
    // the same double, taken to eight decimals (past them a real holds only
    // the error of its arithmetic: 1.0249999999999999 is 1.025), then
    // rounded once to `decimals` (0 to 4). 0.1 + 0.2 gives 0.3, 2.675 gives
    // 2.675, and with two decimals halves away from zero 2.68. Not finite or
    // out of range: ImportoOverflow.
    static Importo fromDouble(double value, int decimals = Decimals,
                              Rounding rounding = Rounding::HalfAwayFromZero);

    constexpr std::int64_t scaled() const { return m_v; }
    double toDouble() const;
    // Whole units, the decimals dropped (toward zero).
    constexpr std::int64_t units() const { return m_v / Scale; }

    constexpr bool isZero() const { return m_v == 0; }
    constexpr bool isNegative() const { return m_v < 0; }
    constexpr int sign() const { return (m_v > 0) - (m_v < 0); }
    Importo abs() const;

    // Exact, ImportoOverflow past the range.
    Importo operator+(const Importo &o) const;
    Importo operator-(const Importo &o) const;
    Importo operator-() const;
    Importo &operator+=(const Importo &o) { return *this = *this + o; }
    Importo &operator-=(const Importo &o) { return *this = *this - o; }
    // Multiplication by an integer count (a quantity), exact.
    Importo operator*(std::int64_t n) const;

    constexpr auto operator<=>(const Importo &) const = default;
    constexpr bool operator==(const Importo &) const = default;

    // Rounded to `decimals` (0 to 4).
    Importo rounded(int decimals, Rounding rounding = Rounding::HalfAwayFromZero) const;

    // this x factor, one rounding to `decimals` (0 to 4).
    Importo times(const Importo &factor, int decimals = Decimals,
                  Rounding rounding = Rounding::HalfAwayFromZero) const;
    // this x (mantissa / 10^scale): a rate with more decimals than an
    // amount holds (an exchange rate of six decimals), one rounding.
    Importo timesDecimal(std::int64_t mantissa, int scale, int decimals = Decimals,
                         Rounding rounding = Rounding::HalfAwayFromZero) const;
    // this x percent / 100, one rounding: (20.3).percent(5, 2, HalfEven).
    Importo percent(const Importo &percent, int decimals = Decimals,
                    Rounding rounding = Rounding::HalfAwayFromZero) const;
    // this / divisor, one rounding; a zero divisor throws std::domain_error.
    Importo dividedBy(const Importo &divisor, int decimals = Decimals,
                      Rounding rounding = Rounding::HalfAwayFromZero) const;
    Importo dividedBy(std::int64_t divisor, int decimals = Decimals,
                      Rounding rounding = Rounding::HalfAwayFromZero) const;
    // this x numerator / denominator, one rounding (a share in proportion).
    Importo proportion(const Importo &numerator, const Importo &denominator,
                       int decimals = Decimals,
                       Rounding rounding = Rounding::HalfAwayFromZero) const;

    // `n` shares to the cent: each share is this / n cut to the cent toward
    // zero, and the share numbered `remainderAt` (0 to n-1) takes what is
    // left, so the shares always add up to this. n < 1 or remainderAt out of
    // range: std::invalid_argument.
    std::vector<Importo> split(int n, int remainderAt) const;

    // Text with the library's number format settings.
    // With a number pattern ("#,##0.00", sections ";" as fmt::formatFloat),
    // exact at every size.
    QString format(const QString &pattern) const;
    // Decimal separator of the settings, no grouping, no trailing zeros.
    QString toString() const;
    // Reads a typed amount: optional sign, digits with the thousands
    // separator anywhere in the integer part, the decimal separator of the
    // settings; blanks around are ignored. Digits past the fourth decimal
    // round halves away from zero. Empty, malformed or out of range:
    // nothing.
    static std::optional<Importo> parse(const QString &text);
    // Reads an amount typed in an amount edit of any window: the decimal
    // separator of the settings, or a "." (the keypad's) standing for it when
    // the text has no decimal separator and at most one "." that is not
    // followed by exactly three digits (those are thousands: "1.000" is a
    // thousand, "0.250" and "1234.567" are refused, "12.5" is 12,5); the thousands
    // separator counts only in its places (groups of three digits of the
    // integer part after a first that does not start with a 0). Anything
    // else (letters, exponents, "1..2", "12.34,5" or "0.123,5" with a
    // misplaced group) is refused: nothing.
    static std::optional<Importo> parseTyped(const QString &text);
    // The same typed text in the canonical form ("-1234.567891"), with every
    // decimal it has: for a number typed as an amount that holds more
    // decimals than an amount keeps (an exchange rate, a query's value).
    static std::optional<QString> canonicalTyped(const QString &text);

    // Locale-free form "-1234.5" (point, no grouping, no trailing zeros) and
    // its reading (which also takes a comma for the point).
    QString toCanonical() const;
    static std::optional<Importo> fromCanonical(const QString &text);

    // Largest and smallest values.
    static constexpr Importo max() { return fromScaled(INT64_MAX); }
    static constexpr Importo min() { return fromScaled(-INT64_MAX); }

private:
    static constexpr std::int64_t checkedUnits(std::int64_t units)
    {
        if (units > INT64_MAX / Scale || units < -(INT64_MAX / Scale))
            throw ImportoOverflow("Importo: amount out of range");
        return units * Scale;
    }
    std::int64_t m_v = 0;
};

// Registers Importo's conversions with QVariant (to double, to text, to a
// whole number), so that a QVariant holding one reads with toDouble(),
// toString() and toLongLong() as one holding a double would. Safe to
// call any number of times; the database layer calls it.
void registerImportoMetaType();

} // namespace platform

Q_DECLARE_METATYPE(platform::Importo)
