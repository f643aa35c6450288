#pragma once
// Rounding used by the accounting core.

#include <cmath>

namespace ledger {

// Two decimals, exact halves to the even cent.
inline double ArrotondaCentesimiPari(double valore)
{
    return double(std::nearbyint(valore / 0.01)) / 100.0;
}

} // namespace ledger
