#pragma once
// The balance of a row list. Dare counts positive, any other side negative.

#include <QString>

#include "ledger/TPNotaMov.h"
#include "platform/core/Importo.h"

namespace ledger {

struct TQuadratura {
    platform::Importo TotaleMovimenti; // signed sum of the plain rows
    platform::Importo TotaleIva;       // signed sum of the tax of VAT rows that carry an account
    platform::Importo Differenza;      // TotaleMovimenti + TotaleIva
    QString Sezione;              // "A" when the difference is positive, "D" when negative, else empty
    platform::Importo TotaleSezioneIva; // signed sum of taxable amount plus tax of all VAT rows
};

// The balance of the rows (the data module's CalcolaQuadratura).
TQuadratura CalcolaQuadratura(const TMovimenti &movimenti);
} // namespace ledger
