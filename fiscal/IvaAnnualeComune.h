#pragma once
// What the annual computation and the count of consolidated periods share:
// their read-only transaction and the filter of the year and month range
// over the consolidated summary, every value bound.

#include "fiscal/IvaAnnuale.h"
#include "platform/db/Database.h"

#include <QString>

namespace fiscal::ivaann::comune {

inline db::TransactionParams lettura()
{
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    return p;
}

inline QString dueCifre(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The filter of the year and range; binds from `primo`.
inline QString filtro(const Intervallo &i) { return i.attivo ? QStringLiteral(" AND A.MESE >= ? AND A.MESE <= ?") : QString(); }
inline void lega(db::Query &q, int primo, int anno, const Intervallo &i)
{
    q.bind(primo, QString::number(anno));
    if (i.attivo) {
        q.bind(primo + 1, dueCifre(i.meseIniziale));
        q.bind(primo + 2, dueCifre(i.meseFinale));
    }
}

} // namespace fiscal::ivaann::comune
