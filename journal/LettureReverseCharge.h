#pragma once
// What the reverse-charge completion of a purchase reads from the archive:
// the setting that names the supplier's column of its transitory customer
// (checked against the catalogue), the purchase entry, the subjects'
// accounts and whether the completion was made already.

#include "journal/Regole.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace journal {

// The column of FORNITO named by the setting CampoRifCliRevChar, checked
// against the archive's catalogue: the column's name as the catalogue has
// it, empty when the text names no column of FORNITO.
QString CampoRifCliVerificato(ledger::TDataModuleQuadrel *dm, const QString &impostazione);

// True when the purchase of `fornitore` with the reference text has been
// completed already: an entry with the supplier's code and that text, or
// the compensating sales entry (sales reason, transitory customer, text).
bool ReverseChargePresente(ledger::TDataModuleQuadrel *dm, const QString &fornitore, const QString &riferimento,
                           const QString &causaleVendita, const QString &cliente);
// True when the purchase of `fornitore`, document `nDocumento` of
// `dataDocumento` registered on `data`, has been completed already: an entry
// with the supplier's code and the reference text, or one of its completion
// entries (CompletamentoReverseCharge: the transfer counts also when its
// compensating sale was deleted alone).
bool ReverseChargePresente(ledger::TDataModuleQuadrel *dm, const QString &fornitore, const QString &riferimento,
                           const QString &causaleVendita, const QString &cliente, const QString &causaleGiro,
                           const QDate &data, const QString &contoFornitore, const QString &nDocumento,
                           const QDate &dataDocumento);

// The completion entries of the reverse-charge purchase of `fornitore`,
// with its reference text: the compensating sale (sales reason, the
// supplier's transitory customer `cliente`, the purchase's document
// `nDocumento` of `dataDocumento`: the text, cut to 30 characters, may have
// lost the document's date or the end of its number; where suppliers share
// the customer, a sale whose transfer, numbered right after it, names
// another supplier, or names nobody and moves no row of `contoFornitore`,
// is that other supplier's; a sale without its transfer stays held by
// each supplier it may be of)
// and the transfer (transfer reason, on the purchase's registration date
// `data`, naming the supplier, with the purchase's document). A transfer an
// earlier version wrote names no supplier: it is told by its Dare row on
// the supplier's account `contoFornitore` and the document, and one without
// a document only where the text was not cut. Each as "n° " + number +
// " del " + date, in the order of their keys. Empty when there are none,
// and for a supplier without a transitory customer (never completed).
QStringList CompletamentoReverseCharge(db::Database &archivio, db::Transaction &tr, const QString &fornitore,
                                       const QString &riferimento, const QDate &data, const QString &causaleVendita,
                                       const QString &cliente, const QString &causaleGiro,
                                       const QString &contoFornitore, const QString &nDocumento,
                                       const QDate &dataDocumento);

// The VAT codes' rates and, where the archive has the column, the code each
// reverse-charge code stands for.
CodiciIvaReverseCharge LeggiCodiciIvaReverseCharge(db::Database &archivio, db::Transaction &tr);

// True when `codice` (a reason's VAT code) names a row of the VAT codes.
bool CodiceIvaCodificato(ledger::TDataModuleQuadrel *dm, const QString &codice);
// The refusal of a compensating sales reason whose VAT code is none or not
// coded, told by the menu road and by the window alike.
QString MsgCausaleVenditaSenzaIva(const QString &causale);
// True when the register type is one of input VAT (TIPOREG.TIPOIVA "C", the
// purchases'): the compensating sale, output VAT, does not go there.
bool RegistroIvaAcquisti(ledger::TDataModuleQuadrel *dm, const QString &tipoRegistro);
// The refusal of a compensating sales reason on such a register, told by the
// menu road and by the window alike.
QString MsgCausaleVenditaSuAcquisti(const QString &causale);
// The refusal of a purchase stored without its total or its taxable amount:
// the completion's output VAT is the one less the other.
QString MsgAcquistoSenzaImporti();

// The completion entries (CompletamentoReverseCharge) of the entry with
// these header values when it is a reverse-charge purchase: the reason the
// settings name, a supplier, a document number and date; empty otherwise.
// Read in a short transaction of its own.
QStringList CompletamentoAcquisto(TTabXForm *sessione, ledger::TDataModuleQuadrel *dm, const QString &causale,
                                  const QString &fornitore, const QString &nDocumento, const QDate &dataDocumento,
                                  const QDate &dataRegistrazione);

// The account of a supplier (or customer) and whether the chart has it as a
// sottoconto (a mastro or conto takes no postings).
struct ContoSoggetto {
    bool trovato = false;
    QString conto;      // trimmed
    bool codificato = false;
};
ContoSoggetto LeggiContoSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore, const QString &codice);

// The supplier's transitory customer, read from the column `campoRifCli`
// (checked by CampoRifCliVerificato), with the supplier's account.
struct FornitoreReverseCharge {
    QString cliente; // trimmed, empty when none
    ContoSoggetto conto;
};
std::optional<FornitoreReverseCharge> LeggiFornitoreReverseCharge(db::Database &archivio, db::Transaction &tr,
                                                                  const QString &campoRifCli,
                                                                  const QString &fornitore);

// Whether the purchase entry `codiceInterno` is a credit note, told by
// what it is: the side its supplier's account moves (Dare: a credit note),
// else the side of its VAT rows (Avere: a credit note), else the side its
// reason gives the supplier (a supplier reason's DACLIFOR). Empty when
// nothing tells it: no road builds from such a purchase.
std::optional<bool> NotaCreditoAcquisto(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno);
// The refusal of a purchase that does not tell whether it is an invoice or
// a credit note.
QString MsgTipoDocumentoIgnoto();

// The purchase entry `codiceInterno` with its supplier's name and transitory
// customer (from the checked column `campoRifCli`, none when it is empty);
// empty when the entry or its supplier is not there.
struct AcquistoLetto {
    AcquistoReverseCharge acquisto;
    QString ragSocFornitore;
    bool importiImpostati = false; // both IMPORTO and IMPONIBILE stored
    bool tipoNoto = false;         // NotaCreditoAcquisto told invoice or credit note
};
std::optional<AcquistoLetto> LeggiAcquistoReverseCharge(db::Database &archivio, db::Transaction &tr,
                                                        const QString &campoRifCli, qint64 codiceInterno);

} // namespace journal
