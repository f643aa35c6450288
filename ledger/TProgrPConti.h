#pragma once
// One account's totals over a date range.

#include "platform/core/Importo.h"

#include <QString>

namespace ledger {

struct TProgrPConti {
    QString Conto;
    platform::Importo TotaleDare;
    platform::Importo TotaleAvere;
    platform::Importo SaldoDare;   // TotaleDare - TotaleAvere when positive, else 0
    platform::Importo SaldoAvere;  // TotaleAvere - TotaleDare when positive, else 0
};

} // namespace ledger
