/*
 * Turns dates and numbers into text and reads them back, with the separators and default patterns
 * kept in one settings object that the whole program shares, so a change there alters later
 * results everywhere. Dates are laid out by one scanner of pattern letters. A number's pattern is
 * split at ";" into positive, negative and zero sections; the chosen one is parsed and the rounded
 * digits are laid out by it. formatDecimal rounds integers exactly and formatFloat rounds doubles,
 * but both choose the section by the same steps, which must stay in line.
 */
#include "platform/core/Formats.h"
#include "platform/core/ImportoDigitato.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdint>

namespace fmt {

namespace {
Settings systemSettings()
{
    Settings s;
    QLocale loc = QLocale::system();
    // Each separator is a single character, so the first of the locale's text is taken; a locale
    // that gives none falls back to "." and, for thousands, ",".
    s.decimalSeparator = loc.decimalPoint().isEmpty() ? QChar('.') : loc.decimalPoint().at(0);
    s.thousandSeparator = loc.groupSeparator().isEmpty() ? QChar(',') : loc.groupSeparator().at(0);
    QString df = loc.dateFormat(QLocale::ShortFormat);
    s.dateSeparator = QChar('/');
    // The system's separator when its short date has one of the usual ones;
    // a format written with blanks or words keeps "/".
    for (QChar c : df)
        if (c == '/' || c == '-' || c == '.') {
            s.dateSeparator = c;
            break;
        }
    s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    s.timeSeparator = QChar(':');
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}
} // namespace

// Filled from the system at the first call, then changed in place: callers get a reference, so
// they also see what setEntryFormats and resetToSystem write later.
Settings &settings()
{
    static Settings s = systemSettings();
    return s;
}

// With `allSix` false the date separator, the time separator and the long time format stay as they
// were.
void setEntryFormats(bool allSix)
{
    Settings &s = settings();
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    if (allSix) {
        s.dateSeparator = '/';
        s.timeSeparator = ':';
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
    }
}

void resetToSystem() { settings() = systemSettings(); }

namespace {
// Walks the pattern by runs of the same letter, ignoring case, and the run's length picks the
// form: for 7 March, "d/m" gives 7/3 and "dd mmmm" gives the day as 07 and the month's full
// Italian name. An empty pattern means the short date format. Quoted text is copied without its
// quotes, up to the end if the quote is never closed.
QString formatParts(const QDate &d, const QTime &t, const QString &patternIn)
{
    const Settings &s = settings();
    QString pattern = patternIn.isEmpty() ? s.shortDateFormat : patternIn;
    QString out;
    bool afterHour = false;
    const int n = pattern.size();
    for (int i = 0; i < n;) {
        QChar c = pattern[i];
        QChar lc = c.toLower();
        if (c == '\'' || c == '"') {
            int j = pattern.indexOf(c, i + 1);
            if (j < 0)
                j = n;
            out += pattern.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        int run = 1;
        while (i + run < n && pattern[i + run].toLower() == lc)
            ++run;
        if (lc == 'd') {
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += QString::asprintf("%02d", d.day());
            else if (run == 3) out += QLocale(QLocale::Italian).dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += QLocale(QLocale::Italian).dayName(d.dayOfWeek(), QLocale::LongFormat);
        } else if (lc == 'm') {
            // "m" means minutes once an hour has been written, and the flag drops after one use:
            // in "dd/mm/yyyy hh:mm" the first "mm" is the month, the second the minutes. "n" is
            // always minutes.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
                afterHour = false;
            } else if (run == 1) out += QString::number(d.month());
            else if (run == 2) out += QString::asprintf("%02d", d.month());
            else if (run == 3) out += QLocale(QLocale::Italian).monthName(d.month(), QLocale::ShortFormat);
            else out += QLocale(QLocale::Italian).monthName(d.month(), QLocale::LongFormat);
        } else if (lc == 'y') {
            if (run <= 2) out += QString::asprintf("%02d", d.year() % 100);
            else out += QString::asprintf("%04d", d.year());
        } else if (lc == 'h') {
            out += run == 1 ? QString::number(t.hour()) : QString::asprintf("%02d", t.hour());
            afterHour = true;
        } else if (lc == 'n') {
            out += run == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
        } else if (lc == 's') {
            out += run == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
        } else if (lc == 'z') {
            out += run >= 3 ? QString::asprintf("%03d", t.msec()) : QString::number(t.msec());
        } else if (c == '/') {
            out += QString(s.dateSeparator).repeated(run);
        } else if (c == ':') {
            out += QString(s.timeSeparator).repeated(run);
        } else {
            out += QString(c).repeated(run);
        }
        i += run;
    }
    return out;
}

} // namespace

QString formatDateTime(const QDateTime &dt, const QString &pattern) { return formatParts(dt.date(), dt.time(), pattern); }

// A date alone needs no local-time conversion (which reads the time zone
// every time).
QString formatDate(const QDate &d, const QString &pattern)
{
    // An invalid date goes with an invalid time, so its hours do not pass for midnight.
    return formatParts(d, d.isValid() ? QTime(0, 0) : QTime(), pattern);
}

QString dateToStr(const QDate &d) { return formatDate(d); }

// Day, month, year, in that order whatever the short date format says. Exactly three numeric parts
// are needed; an inner blank, a letter, an empty part or an impossible day gives a null date, the
// same answer as empty text.
QDate strToDate(const QString &textIn)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return QDate();
    QStringList parts;
    QString cur;
    for (QChar c : text) {
        if (c.isDigit())
            cur += c;
        else if (c == settings().dateSeparator || c == '/' || c == '-' || c == '.') {
            parts << cur;
            cur.clear();
        } else
            return QDate();
    }
    parts << cur;
    if (parts.size() != 3)
        return QDate();
    bool ok1, ok2, ok3;
    int day = parts[0].toInt(&ok1);
    int month = parts[1].toInt(&ok2);
    int year = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || parts[2].isEmpty())
        return QDate();
    // Decided by the digits typed, not the value: "49" is 2049, "50" is 1950, while "0049" stays
    // year 49.
    if (parts[2].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

// ---------------------------------------------------------------------------
namespace {
struct Section {
    QString prefix, suffix;
    int minInt = 0;        // count of '0' in the integer part
    int minDec = 0, maxDec = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// Only the first run of number characters is the number: text before it is the prefix, and
// whatever follows, even a later "0" or ",", is suffix. "#,##0.0#" gives grouping, minInt 1,
// minDec 1 and maxDec 2.
Section parseSection(const QString &p)
{
    Section s;
    int i = 0;
    const int n = p.size();
    bool inNumber = false, afterPoint = false, numberDone = false;
    for (; i < n; ++i) {
        QChar c = p[i];
        if (c == '\'' || c == '"') {
            int j = p.indexOf(c, i + 1);
            if (j < 0)
                j = n;
            QString lit = p.mid(i + 1, j - i - 1);
            if (inNumber)
                numberDone = true;
            (numberDone || inNumber ? s.suffix : s.prefix) += lit;
            // Stops on the closing quote; the loop's own increment steps past it.
            i = j;
            continue;
        }
        bool numChar = (c == '0' || c == '#' || c == ',' || c == '.') && !numberDone;
        if (numChar) {
            inNumber = true;
            s.hasDigits = true;
            if (c == '.')
                afterPoint = true;
            else if (c == ',')
                s.grouping = true;
            else if (afterPoint) {
                ++s.maxDec;
                // The last "0" sets the minimum, so "0.#0" requires both decimals.
                if (c == '0')
                    s.minDec = s.maxDec;
            } else if (c == '0')
                ++s.minInt;
        } else {
            if (inNumber)
                numberDone = true;
            (numberDone ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

// Takes bare digits, no sign: a separator follows each digit that leaves a multiple of three after
// it, so 1234567 becomes 1.234.567 with "." as separator.
QString group(const QString &digits, QChar sep)
{
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int rest = n - i - 1;
        if (rest > 0 && rest % 3 == 0)
            out += sep;
    }
    return out;
}

// A ";" inside quotes does not split. The quotes stay in the text because parseSection still has
// to read them. There is always at least one section, possibly empty.
QStringList splitSections(const QString &pattern)
{
    QStringList secs;
    QString cur;
    QChar q;
    for (QChar c : pattern) {
        if (!q.isNull()) {
            if (c == q)
                q = QChar();
            cur += c;
        } else if (c == '\'' || c == '"') {
            q = c;
            cur += c;
        } else if (c == ';') {
            secs << cur;
            cur.clear();
        } else
            cur += c;
    }
    secs << cur;
    return secs;
}

// Lays out the non-negative value written "123.4500" (the section's
// maximum of decimals) by the section.
QString assemble(const Section &sec, const QString &txt, bool neg)
{
    const Settings &st = settings();
    QString ip = txt, dp;
    int dot = txt.indexOf('.');
    if (dot >= 0) {
        ip = txt.left(dot);
        dp = txt.mid(dot + 1);
    }
    // Drops only the zeros the pattern leaves optional: "12.50" becomes 12,5 under "0.##" and
    // stays 12,50 under "0.00".
    while (dp.size() > sec.minDec && dp.endsWith('0'))
        dp.chop(1);
    // Under "#.##" a half is written ",5", without the leading zero.
    if (ip == "0" && sec.minInt == 0)
        ip.clear();
    while (ip.size() < sec.minInt)
        ip.prepend('0');
    // Grouped after the padding, so the added zeros count too: 12 under "0,000" gives 0.012 with
    // "." as separator.
    if (sec.grouping)
        ip = group(ip, st.thousandSeparator);
    QString out = ip;
    if (!dp.isEmpty())
        out += st.decimalSeparator + dp;
    // No minus on a value whose digits are all zero: -0.004 under "0.00" is plain zero. The sign
    // goes after the section's prefix, next to the digits.
    if (neg && (out.contains(QRegularExpression(QStringLiteral("[1-9]")))))
        out.prepend('-');
    return sec.prefix + out + sec.suffix;
}

// |mantissa| / 10^scale with `dec` decimals, halves up, as "123.4500".
QString exactDigits(std::int64_t mantissa, int scale, int dec)
{
    using u128 = unsigned __int128;
    // Negated as unsigned, since the lowest 64-bit value has no positive counterpart.
    const std::uint64_t a = mantissa < 0 ? std::uint64_t(0) - std::uint64_t(mantissa) : std::uint64_t(mantissa);
    QString digits;
    if (dec >= scale) {
        digits = QString::number(a) + QString(dec - scale, QLatin1Char('0'));
    } else {
        // 12345 at scale 3 with 2 decimals: d is 10, q is 1234, and the remainder 5 doubled
        // reaches 10, so q becomes 1235 and the text "12.35". The wide type leaves room for large
        // powers of ten.
        u128 d = 1;
        for (int i = 0; i < scale - dec; ++i)
            d *= 10;
        u128 q = a / d;
        if ((a % d) * 2 >= d)
            ++q;
        // q < 2^64 here: it is at most a rounded up.
        digits = QString::number(std::uint64_t(q));
    }
    if (dec == 0)
        return digits;
    // Gives the point a digit on its left: 5 with 2 decimals becomes "005", then "0.05".
    if (digits.size() < dec + 1)
        digits = digits.rightJustified(dec + 1, QLatin1Char('0'));
    return digits.left(digits.size() - dec) + QLatin1Char('.') + digits.right(dec);
}
} // namespace

// The value is mantissa / 10^scale. Zero is judged after rounding with the positive section's
// decimals, so -4 at scale 3 under "0.00;(0.00);nil" takes the third section. A missing or empty
// section falls back to the positive one.
QString formatDecimal(const QString &pattern, std::int64_t mantissa, int scale)
{
    const QStringList secs = splitSections(pattern);
    const Section pos = parseSection(secs.value(0));
    Section sec = pos;
    bool negSection = false;
    const QString posDigits = exactDigits(mantissa, scale, pos.maxDec);
    const bool roundsToZero = !posDigits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (roundsToZero && secs.size() >= 3 && !secs[2].isEmpty()) {
        sec = parseSection(secs[2]);
        mantissa = 0;
    } else if (mantissa < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        sec = parseSection(secs[1]);
        // The section shows the sign in its own way, so no minus is added: -1234 at scale 2 under
        // "0.00;(0.00)" gives (12,34).
        negSection = true;
    }
    // A section of literals alone replaces the number altogether; an empty pattern gives empty
    // text.
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    return assemble(sec, exactDigits(mantissa, scale, sec.maxDec), mantissa < 0 && !negSection);
}

QString formatFloat(const QString &pattern, double value)
{
    const QStringList secs = splitSections(pattern);
    Section pos = parseSection(secs.value(0));
    Section sec = pos;
    bool negSection = false;
    double v = value;
    // Round with the positive section's decimals first, to pick the section.
    auto roundTo = [](double x, int dec) {
        long double m = std::pow(10.0L, dec);
        long double r = std::fabs((long double)x) * m;
        // Halves go away from zero, as the magnitude is rounded. The small addition catches
        // decimals stored just below a half: 1.005 times 100 is 100.49999..., and without it would
        // give 1.00 instead of 1.01.
        r = std::floor(r + 0.5L + 1e-9L);
        return double((x < 0 ? -r : r) / m);
    };
    double rounded = roundTo(v, pos.maxDec);
    if (rounded == 0 && secs.size() >= 3 && !secs[2].isEmpty()) {
        sec = parseSection(secs[2]);
        v = 0;
    } else if (v < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        sec = parseSection(secs[1]);
        negSection = true;
        v = -v;
    }
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    // Rounds the original value again, not `rounded`, because the chosen section may have a
    // different number of decimals.
    double r = roundTo(v, sec.maxDec);
    bool neg = r < 0 && !negSection;
    r = std::fabs(r);
    return assemble(sec, QString::number(r, 'f', sec.maxDec), neg);
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 gives 0,3 with "," as separator. Where
// that form would need an exponent, ten fixed decimals are written instead, zeros included:
// 0.00001 becomes 0,0000100000. Thousands are not grouped.
QString floatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (s.contains('e') || s.contains('E'))
        s = QString::number(value, 'f', 10);
    return s.replace('.', settings().decimalSeparator);
}

double strToFloat(const QString &text, bool *ok)
{
    // As the amount boxes read a typed text, with every decimal it has: a
    // separator stands for the thousands only in a group's place.
    const std::optional<QString> t = platform::canonicalTyped(text, platform::LonePoint::GroupWhereInPlace);
    bool good = t.has_value();
    // The conversion can still clear `good` on text accepted above. A failure returns 0, so only
    // `ok` tells it from a typed zero.
    const double v = good ? t->toDouble(&good) : 0.0;
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

} // namespace fmt
