#include "withholding/AnteprimaRitenute.h"

#include "ledger/NumeroDocumento.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace withholding::lettere {

namespace {

auto chiavePrimaria(const RigaAnteprimaRitenuta &r)
{
    // A null date sorts before every date, as in an index.
    const auto giorno = [](const QDate &d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); };
    // The number as the journal spells it: a line typed with an apostrophe
    // names the invoice an archive line stores with "´".
    return std::make_tuple(r.Fornitore, giorno(r.DataPagamento), giorno(r.DataFattura),
                           ledger::NumeroDocumento(r.NumeroFattura));
}

} // namespace

void AnteprimaRitenute::Imposta(std::vector<RigaAnteprimaRitenuta> righe)
{
    m_righe = std::move(righe);
    if (m_primaria)
        std::stable_sort(m_righe.begin(), m_righe.end(),
                         [](const auto &a, const auto &b) { return chiavePrimaria(a) < chiavePrimaria(b); });
}

bool AnteprimaRitenute::AggiungiManuale(const RigaAnteprimaRitenuta &riga)
{
    const auto chiave = chiavePrimaria(riga);
    if (std::any_of(m_righe.begin(), m_righe.end(), [&](const auto &r) { return chiavePrimaria(r) == chiave; }))
        return false;
    m_primaria = true;
    m_righe.push_back(riga);
    std::stable_sort(m_righe.begin(), m_righe.end(),
                     [](const auto &a, const auto &b) { return chiavePrimaria(a) < chiavePrimaria(b); });
    return true;
}

} // namespace withholding::lettere
