#pragma once
// The moving average of the stock progressives: the price after each load,
// weighted by the stock before it, restarting at a movement's price when the
// stock comes back from below zero. The arithmetic is the stock ledger's own,
// to the digit: quantities and the running price in double precision, and,
// in the weighted product, the movement's price at single precision when
// asked (the progressive recalculation does; the data module's own routine
// does not).

#include <cmath>
#include <vector>

namespace stock {

struct MovimentoMedia {
    double prezzo = 0; // the movement's PREZZO
    double q = 0;      // QUANTITA x MOVIMENTAQPRESENTE
};

struct RisultatoMedia {
    double prezzo = 0;
    bool negativo = false; // the stock went below zero in the range
};

class MediaMobile {
public:
    // p0, q0: the opening movement's price and quantity.
    MediaMobile(double p0, double q0, bool prezzoSingolaPrecisione)
        : m_prezzo(p0), m_progressivo(q0), m_singola(prezzoSingolaPrecisione), m_negativo(q0 < 0)
    {
    }
    void aggiungi(double prezzo, double q)
    {
        // The stock is a sum of quantities of four decimals: kept at six,
        // so that the binary fractions' error does not build up into a
        // stock below zero (0.3 - 0.1 - 0.2 is zero).
        const double dopo = std::round((m_progressivo + q) * 1e6) / 1e6;
        if (dopo < 0) {
            m_negativo = true;
        } else if (m_progressivo < 0) {
            m_prezzo = prezzo;
            m_negativo = true;
        } else if (q > 0.01) {
            const double p = m_singola ? double(float(prezzo)) : prezzo;
            m_prezzo = (q * p + m_prezzo * m_progressivo) / (q + m_progressivo);
        }
        m_progressivo = dopo;
    }
    RisultatoMedia risultato() const { return {m_prezzo, m_negativo}; }

private:
    double m_prezzo, m_progressivo;
    bool m_singola, m_negativo;
};

inline RisultatoMedia mediaMobile(double p0, double q0, const std::vector<MovimentoMedia> &movimenti,
                                  bool prezzoSingolaPrecisione = true)
{
    MediaMobile m(p0, q0, prezzoSingolaPrecisione);
    for (const MovimentoMedia &x : movimenti)
        m.aggiungi(x.prezzo, x.q);
    return m.risultato();
}

} // namespace stock
