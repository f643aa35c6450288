#pragma once
// How the next number of a series and the reading of a period's numbers
// weigh a document number: by the value of its leading digits.

#include <QString>

namespace stock::numerazione {

inline int cifreIniziali(const QString &n)
{
    int i = 0;
    while (i < n.size() && n[i] >= QLatin1Char('0') && n[i] <= QLatin1Char('9'))
        ++i;
    return i;
}

// The value of the leading digits as text without leading zeros ("" for 0).
inline QString valore(const QString &n)
{
    QString v = n.left(cifreIniziali(n));
    int z = 0;
    while (z < v.size() && v[z] == QLatin1Char('0'))
        ++z;
    return v.mid(z);
}

inline bool maggiore(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

} // namespace stock::numerazione
