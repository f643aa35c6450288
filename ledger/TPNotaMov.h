#pragma once
// One journal row (PNOTAMOV) in memory, and the growable row list of a
// registration. A row with a VAT code is a VAT row (taxable amount and tax);
// any other row is a plain row (total amount).

#include <QString>

#include "platform/core/Importo.h"

#include <vector>

namespace ledger {

struct TPNotaMov {
    QString Conto;             // CONTO, 11 digits
    QString DescrizioneConto;  // for display only
    QString DareAvere;         // "D" or "A"
    platform::Importo Imponibile;    // taxable amount of a VAT row
    QString CodiceIva;         // CODICEIVA
    QString DescrizioneIva;    // for display only
    platform::Importo AliquotaIva;   // rate in percent, for display and computation
    platform::Importo Imposta;       // tax of a VAT row
    platform::Importo ImportoTotale; // amount of a plain row
    QString DescrizioneSupplementare;
};

// Rows in order; the writer numbers them 1, 2, 3 ... in this order.
using TMovimenti = std::vector<TPNotaMov>;

} // namespace ledger
