/*
 * Picks the counter-account of one ledger-card row from its entry's rows, all held in memory.
 * ContropartitaDi scans outwards from the row, one direction at a time, and StessoTesto decides
 * which sides and accounts count as equal.
 */
#include "journal/partitario/RegolaContropartita.h"

namespace partitario {

namespace {

std::string_view senzaBlanchiFinali(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

bool StessoTesto(bool nulloA, std::string_view a, bool nulloB, std::string_view b)
{
    // Two missing values are equal; a missing value and an empty text are not.
    if (nulloA || nulloB)
        return nulloA == nulloB;
    return senzaBlanchiFinali(a) == senzaBlanchiFinali(b);
}

Contropartita ContropartitaDi(const std::vector<RigaRegistrazione> &righe, size_t indice, std::string_view conto)
{
    Contropartita c;
    if (indice >= righe.size())
        return c;
    const RigaRegistrazione &r = righe[indice];
    const auto candidata = [&](const RigaRegistrazione &x) {
        return !StessoTesto(x.latoNullo, x.lato, r.latoNullo, r.lato) && !StessoTesto(x.contoNullo, x.conto, false, conto);
    };
    const bool dare = !r.latoNullo && StessoTesto(false, r.lato, false, "D");
    // A Dare row gives {true, false}, forwards then backwards; the others the reverse.
    for (const bool avanti : {dare, !dare}) {
        // The first candidate in this direction, then the next one.
        const auto prossima = [&](size_t da) -> size_t {
            if (avanti) {
                for (size_t j = da + 1; j < righe.size(); ++j)
                    if (candidata(righe[j]))
                        return j;
            } else {
                for (size_t j = da; j-- > 0;)
                    if (candidata(righe[j]))
                        return j;
            }
            // The size stands for "none found", as no row has that index.
            return righe.size();
        };
        const size_t prima = prossima(indice);
        if (prima == righe.size())
            continue;
        c.tipo = Contropartita::UnConto;
        c.riga = prima;
        const size_t seconda = prossima(prima);
        if (seconda != righe.size()) {
            const RigaRegistrazione &p = righe[prima], &s = righe[seconda];
            // Rows 2 and 3 after Dare row 1, on different accounts and without VAT, give Diversi;
            // rows 2 and 4 give UnConto.
            const bool accanto = s.nRiga == p.nRiga + (avanti ? 1 : -1);
            if (accanto && !StessoTesto(s.contoNullo, s.conto, p.contoNullo, p.conto) && s.codiceIva == 0)
                c.tipo = Contropartita::Diversi;
        }
        return c;
    }
    return c;
}

} // namespace partitario
