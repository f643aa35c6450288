#pragma once

#include "withholding/LettereRitenute.h"

#include <vector>

namespace withholding::lettere {

// The preview: its lines in their order. A line typed by hand is refused
// when a line of the same supplier, payment date, invoice date and number
// is there already; from the first line typed by hand on, the preview is
// kept in that order (lines of one key keep their order among themselves).
class AnteprimaRitenute {
public:
    const std::vector<RigaAnteprimaRitenuta> &Righe() const { return m_righe; }
    void Imposta(std::vector<RigaAnteprimaRitenuta> righe);
    // False (nothing added) for a duplicate of a line's references.
    bool AggiungiManuale(const RigaAnteprimaRitenuta &riga);
    bool OrdinePrimaria() const { return m_primaria; }
    bool Vuota() const { return m_righe.empty(); }

private:
    std::vector<RigaAnteprimaRitenuta> m_righe;
    bool m_primaria = false;
};

} // namespace withholding::lettere
