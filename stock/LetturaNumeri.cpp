#include "stock/LetturaNumeri.h"

#include "stock/NumeriDocumento.h"

namespace stock {

using namespace numerazione;

bool LetturaNumeri::fine(const QString &numero)
{
    if (m_trovato) {
        // Without its leading zeros a number has at least as many
        // characters as its value has digits.
        int z = 0;
        while (z < numero.size() && numero[z] == QLatin1Char('0'))
            ++z;
        const QString senzaZeri = numero.mid(z);
        if (senzaZeri.size() < m_migliore.size())
            return true;
        // As long, and below the highest in text: either all digits and a
        // lower value, or fewer leading digits; so is every one after it.
        if (senzaZeri.size() == m_migliore.size() && senzaZeri < m_migliore)
            return true;
    }
    if (cifreIniziali(numero) > 0) {
        const QString v = valore(numero);
        if (!m_trovato || maggiore(v, m_migliore)) {
            m_trovato = true;
            m_migliore = v;
        }
    }
    return false;
}

} // namespace stock
