#pragma once
// The rules of the intra-EU supplier invoice that need no screen: how the
// typed codes are padded, and the three registrations one invoice (or credit
// note) generates: the supplier's purchase, the same document on the
// customer side, and the transfer between the two.
//
// The accounts are taken as the reasons and the subjects hold them; the
// window normalises them through DecodificaConto before writing.

#include "ledger/TCausale.h"
#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

class TDataModuleQuadrel;

namespace journal::intra {

// A code typed in a subject edit on Enter: right-aligned in `larghezza`
// characters (longer codes keep their first `larghezza`), every blank
// becomes "0".
QString CodiceRiempito(const QString &codice, int larghezza);
// The padding width of a setting: the integer it holds, 4 when it is missing
// or not a positive number.
int LarghezzaRiempimento(const QString &impostazione);

// "D" for "A", "A" for "D" (after upper-casing), otherwise empty.
QString SegnoOpposto(const QString &segno);

// What the window holds when OK is pressed, already checked.
struct Documento {
    QDate dataRegistrazione;
    QDate dataDocumento;
    QString numeroDocumento;
    platform::Importo importo;    // document total
    platform::Importo imponibile; // taxable amount
    double cambio = 0;            // 0 when not typed
    bool notaCredito = false;
    bool divisaScelta = false;
    int16_t divisa = 0;           // the chosen currency's code (0 when not a number)
    platform::Importo Imposta() const { return importo - imponibile; }
};

// One side (supplier or customer) of the invoice.
struct Lato {
    TCausale causale;
    QString soggetto;      // supplier or customer code
    QString conto;         // the subject's CONTO
    QString contropartita; // its CONTROPARTITAABITUALE
    QString codiceIva;
    int16_t pagamento = 0; // 0: none typed
};

// The purchase registration (`cliente` false) or the customer registration
// (`cliente` true) of the document; `dm` gives the reason's template rows
// and its VAT counterpart.
void ComponiRegistrazione(const TDataModuleQuadrel &dm, const Documento &doc, const Lato &lato, bool cliente,
                          TRegistrazione &r);
// The transfer: the VAT on the supplier's account, the taxable amount on the
// customer reason's first account and the total on the customer's account,
// "D", "D", "A" for an invoice and the other way round for a credit note.
void ComponiGiro(const Documento &doc, const QString &causaleGiro, const QString &contoFornitore,
                 const QString &conto1CausaleCliente, const QString &contoCliente, TRegistrazione &r);

// The VAT section of a reason is incomplete: no register number and either
// no VAT side or a VAT to post without a VAT account.
bool SezioneIvaIncompleta(const TDataModuleQuadrel &dm, const TCausale &causale, const platform::Importo &imposta);

} // namespace journal::intra
