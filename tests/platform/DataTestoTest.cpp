/*
 * Checks fmt::dataDaGgMmAaaa and fmt::dataInGgMmAaaa against QDate's own fromString and toString,
 * which supply the expected values: each text is read both ways, and each valid date is then
 * written both ways.
 */
#include "platform/core/DataTesto.h"

#include <gtest/gtest.h>

namespace {

// The direct reading and writing of day/month/year dates give what Qt's
// "dd/MM/yyyy" gives, for every shape a caller may hand them.
TEST(DataTesto, ReadsAndWritesAsQtsDayMonthYear)
{
    const QString formato = QStringLiteral("dd/MM/yyyy");
    QStringList testi{"",           "28/02/2027", "29/02/2028", "29/02/2027", "31/04/2026", "00/01/2026",
                      "01/00/2026", "01/13/2026", "01/01/0000", "01/01/0001", "31/12/9999", "1/02/2027",
                      "01/2/2027",  "01/02/27",   " 1/02/2027", "01-02-2027", "01/02/2027 ", "aa/bb/cccc",
                      "01/02/20270", "٠١/٠٢/٢٠٢٧"};
    // Months 0 to 13 and days 0 to 32 go one past each end, giving 6 * 14 * 33 = 2772 texts.
    for (int a : {1, 999, 1900, 2000, 2026, 2028})
        for (int m = 0; m <= 13; ++m)
            for (int g = 0; g <= 32; ++g)
                testi << QStringLiteral("%1/%2/%3").arg(g, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(a, 4, 10, QLatin1Char('0'));
    for (const QString &t : testi) {
        SCOPED_TRACE(t.toStdString());
        const QDate attesa = QDate::fromString(t, formato);
        EXPECT_EQ(fmt::dataDaGgMmAaaa(t), attesa);
        if (attesa.isValid())
            EXPECT_EQ(fmt::dataInGgMmAaaa(attesa), attesa.toString(formato));
    }
    // The null date, the negative year and the five-digit year are written only here.
    for (const QDate &d : {QDate(), QDate(1, 1, 1), QDate(-5, 3, 4), QDate(10000, 1, 1), QDate(2026, 12, 18)})
        EXPECT_EQ(fmt::dataInGgMmAaaa(d), d.toString(formato));
}

} // namespace
