#pragma once
// The rules of the journal-entry window that need no screen: the three
// guards of a stored entry, the search criteria of the entry list, the side
// proposed for a new plain row, the VAT of a row and the taxable amount
// proposed from a total, and the text form of amounts typed with the
// decimal comma.

#include "ledger/TCausale.h"
#include "ledger/TPNotaMov.h"
#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace journal {

// --- guards ---------------------------------------------------------------------
// Each returns the warning that refuses the entry, or an empty text.

// Block date (null: none): refused when the entry is dated on or before it.
QString GuardiaDataBlocco(const QDate &dataBlocco, const QDate &dataRegistrazione);
// Journal-print lock: `modo` is the setting BloccaReg (0 none, 1 journal only,
// 2 VAT registers only, 3 both), `nRigaBollato` the entry's print mark.
bool StampataInDefinitiva(int modo, qint64 nRigaBollato);
QString GuardiaStampaGiornale(int modo, qint64 nRigaBollato);
// Last year-end closing (null: none): refused when the entry is not after it.
QString GuardiaChiusura(const QDate &ultimaChiusura, const QDate &dataRegistrazione);

// --- search criteria ------------------------------------------------------------

// The ten criteria of the search page as typed. Empty, non-date or
// non-integer criteria add nothing.
struct CriteriRicerca {
    QString dataRegistrazione, nRegistrazione;
    QString dataDocumento, nDocumento;
    QString tipoRegIva, nRegIva;
    QString nProtocollo;
    QString causale;
    QString descrizioneSupplementare;
    QString codiceInterno;

    // Appends "  AND" and one condition per criterion, in this order, to the
    // statement lines; every value is a bound parameter put into `params`.
    // Returns the description of the criteria ("" when none applies).
    QString AggiungiSql(QStringList &righe, QVariantMap &params) const;
};

// --- rows -----------------------------------------------------------------------

// The side of a plain row hooked without one: "D" for the first row (which
// then becomes the remembered first side), the opposite of a first "D"
// afterwards, "D" after a first row of any other side.
QString SegnoProposto(QString &segnoPrimoMovimento);

// VAT of a row: taxable / 100 x rate, rounded to the cent (halves away from
// zero).
platform::Importo ImpostaDiRiga(const platform::Importo &imponibile, const platform::Importo &aliquota);
// The taxable amount proposed from a total and a rate: total / (rate/100 + 1)
// rounded to the cent; false (nothing proposed) for a rate up to 0.009.
bool ImponibileDaTotale(const platform::Importo &totale, const platform::Importo &aliquota,
                        platform::Importo &imponibile);

// Amounts typed with the decimal comma ("." taken as ","): true when the
// text reads as a number, exactly. An empty text reads as 0 only when
// `vuotoZero`.
bool LeggiImporto(const QString &testo, platform::Importo &valore, bool vuotoZero = true);
// A money amount is kept in cents: true when `valore` carries a fraction of
// a cent, which no row built from it could take whole.
bool OltreIlCentesimo(const platform::Importo &valore);
// The refusal of such an amount typed in a field (`campo` with its article:
// "l'importo", "l'imponibile").
QString MsgPiuDiDueDecimali(const QString &campo);
// An exchange rate typed as an amount is (same separators), every decimal
// kept: an amount holds four, the archive's rates six. A rate is never
// shown grouped: its lone "." is the decimal point even before three digits
// ("1.082" is 1,082, "1.450,25" is 1450,25). 0 when the text is empty or not
// a number.
double LeggiCambio(const QString &testo);
// Whether a typed rate is empty or reads as LeggiCambio reads it.
bool CambioValido(const QString &testo);
// An amount written as a plain number with the decimal comma, to the cent
// ("800" or "800,5").
QString ImportoInTesto(const platform::Importo &valore);
// A stored amount as its edit shows it, with all its own decimals and no
// trailing zeros ("800", "800,5", "1,015"): stored back unchanged, it is
// what it was.
QString ImportoMemorizzatoInTesto(const platform::Importo &valore);
// A stored amount as an amount edit of the entry shows it: grouped by
// thousands, to the cent and with the further decimals it holds
// ("3.806,40", "1,015"); read back it is what it was.
QString ImportoMemorizzatoMostrato(const platform::Importo &valore);

// --- withholding check of a supplier payment ---------------------------------------

// The entry's amount against the amount to pay of the invoice `riferimento`
// ("number del dd/mm/yyyy") in the withholding archive: the notice to show
// and, when no amount was typed, the amount the entry takes.
struct ControlloRitenuta {
    QString avviso;
    std::optional<platform::Importo> importoProposto;
};
ControlloRitenuta ControllaImportoRitenuta(const QString &riferimento, const platform::Importo &importo,
                                           const platform::Importo &daPagare);
// No invoice of the entry's document, or none of the supplier to pay.
QString AvvisoFatturaRitenutaMancante();
QString AvvisoNessunaFatturaRitenuta();

// --- instalments of an entry's document -----------------------------------------

// The document kind of an invoice entry: the side of its first VAT row
// decides ("D" for a customer, "A" for a supplier means a credit note "NC";
// anything else, also no VAT row, an invoice "FT").
QString TipoDocumentoScadenze(bool fornitore, const ledger::TMovimenti &movimenti);
// The totals the instalments are computed on: document = IMPORTO, VAT =
// IMPORTO - IMPONIBILE, both less the tax of every VAT row whose code is one
// of the codes the setting CodIVAAcqReverse lists, separated by commas,
// semicolons or blanks (reverse-charge VAT).
void TotaliScadenze(const platform::Importo &importo, const platform::Importo &imponibile,
                    const ledger::TMovimenti &movimenti, const QString &codIvaReverse, platform::Importo &totaleDocumento,
                    platform::Importo &totaleImposta);

// --- customs-bill transfer ------------------------------------------------------------

// The transfer entry of a customs bill: dated and numbered like the bill,
// on the transfer reason, with the bill's first two plain rows (VAT rows are
// never taken) on the opposite side, and the bill's document number and
// date whole, by which a second run finds it (its description is cut to the
// writer's width). Its amount is to the cent. Key and number left 0 for
// the writer.
void ComponiGiroBolla(const ledger::TPNota &bolla, const ledger::TMovimenti &movimenti, const QString &causaleGiro,
                      ledger::TRegistrazione &giro);
// True when the rows have a Dare and an Avere total that agree (and there
// is at least one row); the totals are given back for the message.
bool GiroQuadrato(const ledger::TMovimenti &righe, platform::Importo &dare, platform::Importo &avere);

// --- reverse-charge completion -----------------------------------------------------

// One VAT row of the purchase: its code, taxable amount and tax (negative
// for a row on the other side than the first).
struct IvaAcquisto {
    QString codice;
    platform::Importo imponibile, imposta;
};

// The purchase to complete, as the completion window reads it.
struct AcquistoReverseCharge {
    QDate dataRegistrazione;
    QString nDocumento;
    QString dataDocumento; // as text, dd/MM/yyyy
    QString lineaDocumento;
    qint32 idDocumento = 0;
    QString fornitore;
    QString cliente;       // the transitory customer, empty when none
    platform::Importo importo, imponibile;
    // The VAT period the purchase is settled in (ANNOCOMPLIQIVA,
    // MESECOMPLIQIVA), 0 when it has none of its own.
    int32_t annoCompLiqIva = 0, meseCompLiqIva = 0;
    // Its VAT rows, in their order.
    std::vector<IvaAcquisto> righeIva;
    // A credit note: its first VAT row is on the Avere side.
    bool notaCredito = false;
};

// The reference text both generated entries carry: "Rif.Ft.Rev.Ch." +
// number + "-" + document date, its first 30 characters.
QString RiferimentoReverseCharge(const QString &nDocumento, const QString &dataDocumento);
// The output-VAT account of the compensating sales reason: the account of
// the first template row that has one and amount type "IVA IMPONIBILE";
// empty when there is none.
QString ContoIvaVendita(const ledger::TCausale &vendita);
// The VAT codes as the completion reads them: each code's rate and, for a
// reverse-charge code (CODICECOLLEGATOREVERSE), the code it stands for.
struct CodiciIvaReverseCharge {
    QHash<QString, platform::Importo> aliquota;
    QHash<QString, QString> collegato;
};

// The compensating sales entry (transitory customer Dare the total, revenue
// Avere the taxable amount, output VAT Avere as VAT rows) and the transfer
// entry (customer Avere the total, revenue Dare the taxable amount,
// supplier Dare the VAT, with the purchase's document; every side the other
// way round for a credit note). Every amount is
// taken to the cent. The output VAT follows the purchase's VAT rows row by
// row (the sales reason's code for a purchase without any), each on a code
// whose rate gives its tax: the purchase's own, the code it stands for, or
// the sales reason's, in this order. Keys and numbers left 0 for the
// writer. Returns the refusal (empty when both are built): the VAT rows not
// adding up to the total less the taxable amount, or a tax no code gives.
QString ComponiReverseCharge(const AcquistoReverseCharge &acquisto, const ledger::TCausale &vendita,
                             const CodiciIvaReverseCharge &codiciIva, const QString &contoIvaVendita,
                             const ledger::TCausale &giro, const QString &contoRicavi, const QString &contoCliente,
                             const QString &contoFornitore, ledger::TRegistrazione &venditaOut,
                             ledger::TRegistrazione &giroOut);

// Integer typed as text: true when the whole (trimmed) text is one.
bool LeggiIntero(const QString &testo, qint64 &valore);
// A whole number typed for a column that holds [minimo, massimo]: Fuori
// when the text is all digits (a sign first at most) but the column cannot
// hold it, so no row has it and it is never bound (the engine would answer
// with its overflow).
enum class InteroColonna { NonIntero, Fuori, Valido };
InteroColonna LeggiInteroColonna(const QString &testo, qint64 minimo, qint64 massimo, qint64 &valore);
inline constexpr qint64 MinimoInteger = -2147483648LL, MassimoInteger = 2147483647LL;
inline constexpr qint64 MinimoSmallint = -32768, MassimoSmallint = 32767;

// Removes the new-entry placeholders whose window ended without storing or
// cancelling them (a window killed, a computer switched off): entry headers
// that hold only what "new" writes (date, number, exercise, reason) and no
// row. A placeholder that a live window is typing is held by that window's
// row lock and stays; so do a year-end closing's registrations that have no
// row (same look: a closing's reason on a logged closing day, the
// reopening's on a logged reopening day).
// Returns how many were removed.
int RimuoviSegnapostiAbbandonati(db::Database &database);

} // namespace journal
