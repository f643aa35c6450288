#pragma once

#include <QString>

namespace stock {

// Reading a period's numbers longest first once their leading zeros are
// dropped, then by that text descending in code point order (SQL:
// `ORDER BY CHAR_LENGTH(TRIM(LEADING '0' FROM NDOCUMENTO)) DESC,
// TRIM(LEADING '0' FROM NDOCUMENTO) DESC` on a binary collation), the
// numbers that can decide the next one all come before the first number
// for which `fine` answers true: it and every number after it are below
// the highest number read before it. `prossimoNumero` on the numbers read
// before it gives what it gives on them all.
class LetturaNumeri {
public:
    bool fine(const QString &numero);

private:
    bool m_trovato = false;
    QString m_migliore; // the highest value so far, without leading zeros
};

} // namespace stock
