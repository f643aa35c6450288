#pragma once
// Typed amounts read with a choice of what a lone "." stands for (the one
// "." of a text without the decimal separator). Importo::parseTyped reads it
// as `LonePoint::Decimal`.

#include "platform/core/Importo.h"

#include <optional>

namespace platform {

// `Decimal`: the keypad's decimal point ("12.34" is 12,34, "1.5" is 1,5),
// except before exactly three digits, where it is a thousands point in its
// place ("1.234" is 1234) and refused elsewhere ("0.250", "1234.567"). `GroupWhereInPlace`: the one thousands
// separator of a text without decimals is a thousands separator where it
// stands in one's place, between one to three digits (not starting with a
// 0) and three ("1.234" is 1234), the decimal point anywhere else ("12.34"
// is 12,34, "1.5" is 1,5, "0.250" is 0,25; with "," for the thousands,
// "1,5" is 1.5), for the boxes whose "." have always been thousands
// separators. Never a separator dropped where it cannot separate groups.
// `AlwaysDecimal`: the keypad's decimal point before any number of digits
// ("1.082" is 1,082), for the numbers never shown grouped (an exchange rate,
// "1.450,25" still has its groups).
enum class LonePoint { Decimal, GroupWhereInPlace, AlwaysDecimal };

// Importo::parseTyped, the lone "." read as `lone` says.
std::optional<Importo> parseTyped(const QString &text, LonePoint lone);
// Importo::canonicalTyped, the lone "." read as `lone` says.
std::optional<QString> canonicalTyped(const QString &text, LonePoint lone);

} // namespace platform
