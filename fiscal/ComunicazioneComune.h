#pragma once
// What the communication's files and the reading of the archive share: a
// month, or a quarter, as two digits.

#include <QString>

namespace fiscal::comliq::comune {

inline QString dueCifre(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace fiscal::comliq::comune
