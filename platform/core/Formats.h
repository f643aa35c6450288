#pragma once
// The library's own number and date format settings. They are set by the
// entry points and used by every conversion between text and numbers or
// dates in the module; the process locale is never touched.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace fmt {

struct Settings {
    QChar decimalSeparator;
    QChar thousandSeparator;
    QString shortDateFormat;
    QChar dateSeparator;
    QChar timeSeparator;
    QString longTimeFormat;
};

// Current settings (initially the system's own values).
Settings &settings();
// What the entry points set: the first three, or all six.
void setEntryFormats(bool allSix);
// Back to the system's values (tests).
void resetToSystem();

// Delphi-style patterns. In date patterns "/" stands for the date separator
// and ":" for the time separator; d, dd, m, mm (month, or minutes after an
// hour), yy, yyyy, h, hh, n, nn, s, ss, z, zzz; text in quotes is literal.
QString formatDate(const QDate &d, const QString &pattern = QString());
QString formatDateTime(const QDateTime &dt, const QString &pattern);
QString dateToStr(const QDate &d);
// Reads a date typed day, month, year with the current date separator (any
// of "/", "-", "." is accepted); a two-digit year is completed into the
// century window of the system (00-49 -> 20xx). Invalid QDate when wrong.
QDate strToDate(const QString &text);

// Number patterns: "0" digit, "#" optional digit, "," thousands grouping,
// "." decimal point, ";" sections (positive;negative;zero), quoted text.
// Rounds half away from zero.
QString formatFloat(const QString &pattern, double value);
// The same patterns for an exact decimal, mantissa / 10^scale (scale 0 to
// 18): no binary rounding at any size; rounds halves away from zero.
QString formatDecimal(const QString &pattern, std::int64_t mantissa, int scale);
// Plain conversions with the current separators.
QString floatToStr(double value);
// A typed quantity or price, every decimal kept: read as the amount boxes
// read it (platform::LonePoint::GroupWhereInPlace), so that a separator
// stands for the thousands only in a group's place ("12.34" is never 1234);
// a text that is no number, or ambiguous ("1..2", "1.2.3"), is refused
// (ok false, 0).
double strToFloat(const QString &text, bool *ok = nullptr);

} // namespace fmt
