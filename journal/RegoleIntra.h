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
#include <QStringList>

#include <optional>

namespace ledger { class TDataModuleQuadrel; }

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
    ledger::TCausale causale;
    QString soggetto;      // supplier or customer code
    QString conto;         // the subject's CONTO
    QString contropartita; // its CONTROPARTITAABITUALE
    QString codiceIva;
    int32_t pagamento = 0; // 0: none typed
};

// The purchase registration (`cliente` false) or the customer registration
// (`cliente` true) of the document; `dm` gives the reason's template rows
// and its VAT counterpart.
void ComponiRegistrazione(const ledger::TDataModuleQuadrel &dm, const Documento &doc, const Lato &lato, bool cliente,
                          ledger::TRegistrazione &r);
// The transfer: the VAT on the supplier's account, the taxable amount taken
// back from the accounts the customer registration `registrazioneCliente`
// posted it on (its plain rows after the customer's own: the customer's
// counterpart, or the reason's template rows; the customer reason's first
// account `conto1CausaleCliente` when it has none) and the total on the
// customer's account, "D", "D", "A" for an invoice and the other way round
// for a credit note (a row the customer registration posted on the
// customer's own side is taken back on the other).
void ComponiGiro(const Documento &doc, const QString &causaleGiro, const QString &contoFornitore,
                 const ledger::TRegistrazione &registrazioneCliente, const QString &conto1CausaleCliente,
                 const QString &contoCliente, ledger::TRegistrazione &r);

// The VAT section of a reason is incomplete: no register number and either
// no VAT side or a VAT to post without a VAT account.
bool SezioneIvaIncompleta(const ledger::TDataModuleQuadrel &dm, const ledger::TCausale &causale, const platform::Importo &imposta);

// --- the checks of OK ---------------------------------------------------------------

// What the window holds when OK is pressed, as typed.
struct Digitato {
    bool tipoFattura = false; // a document kind chosen
    QString dataDocumento, dataRegistrazione;
    QString importo, imponibile, cambio;
    QString causaleFornitore, causaleCliente, causaleGiro;
    QString fornitore, cliente, ivaFornitore, ivaCliente;
    QString pagamentoFornitore, pagamentoCliente;
    QString numeroDocumento;
};

// The field a refusal puts the focus on.
enum class Campo {
    Nessuno,
    TipoFattura,
    DataDocumento,
    DataRegistrazione,
    Importo,
    Imponibile,
    Cambio,
    Fornitore,
    Cliente,
    IvaFornitore,
    IvaCliente,
    PagamentoFornitore,
    PagamentoCliente,
};

// What the checks ask of the archive, in their order.
class ArchivioIntra {
public:
    virtual ~ArchivioIntra() = default;
    virtual bool DecodificaCausale(const QString &codice, ledger::TCausale &causale) = 0;
    virtual bool SezioneIvaIncompleta(const ledger::TCausale &causale, const platform::Importo &imposta) = 0;
    // The VAT kind of a register type (TIPOREG.TIPOIVA, trimmed): "C" for the
    // input VAT of purchases, "D" for the output VAT of sales; empty when the
    // type is not there or says neither.
    virtual QString TipoIvaRegistro(const QString &tipoRegistro) = 0;
    // A subject's account, usual counterpart and (a supplier's) bank data:
    // CODICEBANCA, DESCRIZIONEBANCA, ABI, CAB, NCONTOCORRENTE, NSBANCA,
    // CODICEIBAN, CIN. None when the archive does not hold it.
    struct Soggetto {
        QString conto, contropartita;
        QStringList banca;
    };
    virtual std::optional<Soggetto> Fornitore(const QString &codice) = 0;
    virtual std::optional<Soggetto> Cliente(const QString &codice) = 0;
    virtual bool EsisteConto(const QString &codice) = 0;
    virtual bool EsisteCodiceIva(qint64 codice) = 0;
    // The rate of a VAT code; none when the code is not there.
    virtual std::optional<platform::Importo> AliquotaIva(qint64 codice) = 0;
    // The payment terms' TIPOPAGAMENTO (0 when NULL); none when no such terms.
    virtual std::optional<qint64> TipoPagamento(qint64 codice) = 0;
    // The supplier's document already stored on the reason: its number and date.
    struct Registrata {
        QString nRegistrazione;
        QDate dataRegistrazione;
    };
    virtual std::optional<Registrata> DocumentoRegistrato(const QString &fornitore, const QString &numeroDocumento,
                                                          const QDate &dataDocumento, qint64 causale) = 0;
};

// The outcome of OK's checks: the first refusal, or what the registrations
// are made of.
struct VerificaIntra {
    QString rifiuto; // empty: accepted
    Campo campo = Campo::Nessuno;
    Documento doc;   // dates, number, amounts and rate (kind and currency are the window's)
    Lato fornitore, cliente;
    ledger::TCausale giro;
    qint64 tipoPagamentoFornitore = 0;
    QStringList banca; // the supplier's bank data
    bool accettata() const { return rifiuto.isEmpty(); }
};

// OK's checks in their order; the first refusal ends them.
VerificaIntra VerificaOk(const Digitato &d, ArchivioIntra &archivio);

// The refusal of a supplier's document stored already on the reason.
QString MsgDocumentoRegistrato(const QString &fornitore, const ArchivioIntra::Registrata &r);

} // namespace journal::intra
