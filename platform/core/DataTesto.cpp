/*
 * Reads and writes ten-character dates such as 07/03/2024 digit by digit, and hands whatever does
 * not fit that shape to Qt, so odd input gets Qt's own answer.
 */
#include "platform/core/DataTesto.h"

namespace fmt {

namespace {
// Value of the `quante` digits starting at `da`, or -1 at the first character outside 0-9; the
// caller must have checked the length.
int cifre(const QString &t, int da, int quante)
{
    int v = 0;
    for (int i = da; i < da + quante; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + int(c - u'0');
    }
    return v;
}
} // namespace

QDate dataDaGgMmAaaa(const QString &testo)
{
    if (testo.size() == 10 && testo.at(2) == QLatin1Char('/') && testo.at(5) == QLatin1Char('/')) {
        const int g = cifre(testo, 0, 2), m = cifre(testo, 3, 2), a = cifre(testo, 6, 4);
        // Year 0 goes on to Qt; 31/02/2024 stops here, as QDate itself comes out invalid.
        if (g >= 0 && m >= 0 && a > 0)
            return QDate(a, m, g);
    }
    return QDate::fromString(testo, QStringLiteral("dd/MM/yyyy"));
}

QString dataInGgMmAaaa(const QDate &data)
{
    const int a = data.isValid() ? data.year() : 0;
    if (a < 1 || a > 9999)
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    const int g = data.day(), m = data.month();
    const char16_t t[10] = {char16_t(u'0' + g / 10),        char16_t(u'0' + g % 10),      u'/',
                            char16_t(u'0' + m / 10),        char16_t(u'0' + m % 10),      u'/',
                            char16_t(u'0' + a / 1000),      char16_t(u'0' + a / 100 % 10), char16_t(u'0' + a / 10 % 10),
                            char16_t(u'0' + a % 10)};
    return QString(reinterpret_cast<const QChar *>(t), 10);
}

} // namespace fmt
