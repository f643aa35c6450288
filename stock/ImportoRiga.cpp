#include "stock/ImportoRiga.h"

#include <array>
#include <cstdint>

namespace stock {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// An unsigned 256-bit number, least significant limb first.
struct U256 {
    std::array<u64, 4> l{};

    // *= m; false when the product needs more than 256 bits.
    bool per(u64 m)
    {
        u128 riporto = 0;
        for (u64 &x : l) {
            const u128 p = u128(x) * m + riporto;
            x = u64(p);
            riporto = p >> 64;
        }
        return riporto == 0;
    }
    // /= d, the remainder returned.
    u64 diviso(u64 d)
    {
        u128 resto = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 cur = (resto << 64) | l[i];
            l[i] = u64(cur / d);
            resto = cur % d;
        }
        return u64(resto);
    }
    bool sopra63bit() const { return l[3] || l[2] || l[1] || (l[0] >> 63); }
};

} // namespace

platform::Importo importoRiga(const platform::Importo &prezzo, const platform::Importo &quantita,
                              const platform::Importo &sconto1, const platform::Importo &sconto2,
                              const platform::Importo &sconto3, int decimali)
{
    using platform::Importo;
    if (decimali < 0)
        decimali = 0;
    if (decimali > Importo::Decimals)
        decimali = Importo::Decimals;
    // Five factors, each in ten-thousandths: price, quantity and the three
    // (100 - discount). The product is the amount x 10^26 (10^20 of the
    // factors' scale and 100^3 of the percentages).
    const std::int64_t cento = 100 * Importo::Scale;
    const std::int64_t fattori[] = {prezzo.scaled(), quantita.scaled(), cento - sconto1.scaled(),
                                    cento - sconto2.scaled(), cento - sconto3.scaled()};
    bool negativo = false;
    U256 n;
    n.l[0] = 1;
    for (std::int64_t f : fattori) {
        if (f == 0)
            return Importo();
        negativo ^= f < 0;
        const u64 m = f < 0 ? u64(0) - u64(f) : u64(f);
        if (!n.per(m))
            return Importo();
    }
    // Down to `decimali` decimals: every digit but the last dropped, the
    // last one decides (5 or more: away from zero).
    const int togli = 26 - decimali;
    for (int i = 0; i < togli - 1; ++i)
        n.diviso(10);
    const u64 ultima = n.diviso(10);
    if (ultima >= 5) {
        u128 riporto = 1;
        for (u64 &x : n.l) {
            const u128 s = u128(x) + riporto;
            x = u64(s);
            riporto = s >> 64;
        }
    }
    // Back to ten-thousandths.
    for (int i = decimali; i < Importo::Decimals; ++i)
        if (!n.per(10))
            return Importo();
    if (n.sopra63bit())
        return Importo();
    const std::int64_t v = std::int64_t(n.l[0]);
    return Importo::fromScaled(negativo ? -v : v);
}

} // namespace stock
