#pragma once
// Amounts as the ledger card reads them: a column value, a total of the
// account-totals calculator.

#include "platform/core/Importo.h"

#include <QVariant>

namespace journal::partitario {

// NULL is 0; a NUMERIC column read exactly, a floating value by the decimal
// it stands for.
inline platform::Importo importoPartitario(const QVariant &v)
{
    using platform::Importo;
    if (v.isNull())
        return Importo();
    if (v.metaType() == QMetaType::fromType<Importo>())
        return v.value<Importo>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Importo::fromInt(v.toLongLong());
    case QMetaType::QString:
        return Importo::fromCanonical(v.toString()).value_or(Importo());
    default:
        return Importo::fromDouble(v.toDouble());
    }
}
inline platform::Importo importoPartitario(double v) { return platform::Importo::fromDouble(v); }
inline platform::Importo importoPartitario(const platform::Importo &v) { return v; }

// An amount as a statement parameter.
inline QVariant valoreDb(const platform::Importo &v) { return QVariant::fromValue(v); }

} // namespace journal::partitario
