#pragma once
// Rounding used by the accounting core.

#include <cmath>
#include <cstdint>

namespace ledger {

// Halves away from zero, with the tiny excess that absorbs the binary
// representation error (2.675 -> 2.68).
inline double ArrotondaLocale(int decimali, long double valore)
{
    int64_t m = 1;
    for (int i = 0; i < decimali; ++i)
        m *= 10;
    long double x = valore * m;
    int64_t t = x >= 0 ? int64_t(x + 0.5000001L) : int64_t(x - 0.5000001L);
    return double(static_cast<long double>(t) / m);
}

// Two decimals, exact halves to the even cent.
inline double ArrotondaCentesimiPari(double valore)
{
    return double(std::nearbyint(valore / 0.01)) / 100.0;
}

} // namespace ledger
