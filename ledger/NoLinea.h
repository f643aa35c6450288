#pragma once
// The series a document without one is stored under, in the journal's rows
// and in the instalments alike: rows of a document with a series are found
// under its series or under this one.

#include <QString>

namespace ledger {

inline const QString &NoLinea()
{
    static const QString s = QStringLiteral("NO LINEA");
    return s;
}

} // namespace ledger
