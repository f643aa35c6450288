/*
 * Decides which column kinds count as numeric: the integer kinds, floating point and decimal.
 */
#include "querytool/windows/TDialogoQuery.h"

namespace querytool {

bool TipoNumericoDialoghi(db::FieldKind k)
{
    return k == db::FieldKind::SmallInt || k == db::FieldKind::Integer || k == db::FieldKind::BigInt ||
           k == db::FieldKind::Float || k == db::FieldKind::Decimal;
}

} // namespace querytool
