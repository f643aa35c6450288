#pragma once
// The even-cent rounding of the withholding amounts (every other amount
// goes through Arrotonda of framework/util/Utils.h).

#include <cmath>

namespace ledger {

// Two decimals, exact halves to the even cent.
inline double ArrotondaCentesimiPari(double valore)
{
    return double(std::nearbyint(valore / 0.01)) / 100.0;
}

} // namespace ledger
