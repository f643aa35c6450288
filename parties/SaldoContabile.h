#pragma once
// The accounting balance of a customer's account as the info page shows it,
// by either road the setting ModoContabScad chooses: the archive's own
// accounts ("1"), or the chart and journal of the accounting kept before,
// stored as desktop-database tables in the folder of the session value
// "LavoroDir" (PCONTI/PCONTI.DB, PNOTA/PNOTA.DB, PNOTA/PNOTAMOV/PNOTAMOV.DB).
//
// The old tables are read through a small interface: an installation that
// has a reader for those files registers it; without one the road says it
// is not available. A folder that is not set is never read (no guess at the
// current folder).

#include "platform/core/Importo.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace parties {

// One journal row of the old tables: side "D" (debit) or other (credit),
// VAT code, VAT amount and row amount.
struct MovimentoStorico {
    QString dareAvere;
    int codiceIva = 0;
    platform::Importo imposta, importoTotale;
};

// The reader of the old tables of one folder.
class ContabilitaStorica {
public:
    virtual ~ContabilitaStorica() = default;
    // Opens the chart of accounts of `cartella`; false with the reason.
    virtual bool ApriPianoConti(const QString &cartella, QString &errore) = 0;
    // True when the opened chart holds the account (key field Codice).
    virtual bool EsisteConto(const QString &conto) = 0;
    // The rows of the account in the current year (Esercizio 'C'), in the
    // order of registration date and number; throws std::exception when
    // the tables cannot be read.
    virtual std::vector<MovimentoStorico> Movimenti(const QString &cartella, const QString &conto) = 0;
};

using FabbricaContabilitaStorica = std::function<std::unique_ptr<ContabilitaStorica>()>;
// The reader of this installation (empty: none). Tests register a fake.
void RegistraContabilitaStorica(FabbricaContabilitaStorica fabbrica);
std::unique_ptr<ContabilitaStorica> CreaContabilitaStorica();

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
