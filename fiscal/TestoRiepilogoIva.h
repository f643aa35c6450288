#pragma once
// What the VAT summary's composition and its consolidation share: a text
// column read as empty when NULL.

#include <QString>
#include <QVariant>

namespace fiscal::riepilogo {

inline QString testo(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace fiscal::riepilogo
