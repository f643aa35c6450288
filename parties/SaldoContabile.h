#pragma once
// The accounting balance of a customer's account as the info page shows it,
// by either road the setting ModoContabScad chooses: the archive's own
// accounts ("1"), or the chart and journal of the accounting kept before,
// stored as desktop-database tables in the folder of the session value
// "LavoroDir" (read by parties/ContabilitaStorica.h).

#include "platform/core/Importo.h"

#include <QString>

#include <vector>

namespace parties {

// One journal row of the old tables: side "D" (debit) or other (credit),
// VAT code, VAT amount and row amount.
struct MovimentoStorico {
    QString dareAvere;
    int codiceIva = 0;
    platform::Importo imposta, importoTotale;
};

struct Saldo {
    platform::Importo importo; // never negative
    QString lato;              // "Dare", "Avere", or empty when the totals are equal
};

// Debit rows add to the debit total, the others to the credit total; a row
// with a VAT code above 0 counts its VAT amount, any other its amount.
Saldo SaldoDaMovimenti(const std::vector<MovimentoStorico> &righe);

// The label: the amount "###,###,##0.00", then " in " and the side when
// there is one.
QString TestoSaldo(const platform::Importo &importo, const QString &lato);

} // namespace parties
