#pragma once
// The even-cent rounding of the withholding amounts and of a ledger card's
// running balance (every other amount goes through Arrotonda of
// framework/util/Utils.h).

#include "platform/core/Importo.h"

#include <cmath>

namespace ledger {

// Two decimals, exact halves to the even cent.
inline platform::Importo ArrotondaCentesimiPari(const platform::Importo &valore)
{
    return valore.rounded(2, platform::Rounding::HalfEven);
}

// For a caller holding a real: the decimal the real stands for (its
// shortest text), then the same rounding, so that 50.75 / 100 * 2 and
// 20.3 / 100 * 5 give the same cent.
inline double ArrotondaCentesimiPari(double valore)
{
    if (!std::isfinite(valore) || std::fabs(valore) >= 1e14)
        return double(std::nearbyint(valore * 100)) / 100.0;
    return platform::Importo::fromDouble(valore, 2, platform::Rounding::HalfEven).toDouble();
}

} // namespace ledger
