#pragma once
// The records of the payment schedule: a customer, a supplier, a bank and a
// set of payment terms as the schedule reads them, one instalment in memory,
// and the description of a document whose instalments a window edits.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

using platform::Importo;

namespace schedule {

struct TCliente {
    QString Codice;
    QString RagSoc;
    QString PI;
    QString CF;
    QString Indirizzo;
    QString Citta;
    int32_t CodiceBanca = 0;
    QString DescrizioneBanca;
    QString CodiceBancaABI;
    QString CodiceSportelloCAB;
    QString CodiceIBAN;
    int32_t CodicePagamento = 0;
    QString CIN;
    QString Info10; // the alternative payer of the customer's instalments
    QString NContoCorrente;
    int32_t NsBanca = 0;
};

struct TFornitore {
    QString Codice;
    QString RagSoc;
    QString PI;
    QString CF;
    QString Indirizzo;
    QString Citta;
    int32_t CodiceBanca = 0;
    QString DescrizioneBanca;
    QString CodiceBancaABI;
    QString CodiceSportelloCAB;
    QString CodiceIBAN;
    int32_t CodicePagamento = 0;
    QString CIN;
    QString NContoCorrente;
    int32_t NsBanca = 0;
};

struct TBanca {
    int32_t Codice = 0;
    QString Descrizione;
    QString CodiceBancaABI;
    QString CodiceSportelloCAB;
    QString Agenzia;
    QString CodiceCIN;
    QString NsNumContoCorrente;
};

// How the start date of the terms follows from the document date.
enum DecorrenzaPagamento : int16_t {
    DecorrenzaDataDocumento = 0,
    DecorrenzaFineMese = 1,
    DecorrenzaGiornoFisso = 2,
};

struct TPagamento {
    int32_t Codice = 0;
    QString Descrizione;
    int16_t TipoPagamento = 0;
    int16_t Decorrenza = -1; // -1: no terms read
    int16_t GiornoDecorrenza = 0;
    bool RichiedeNContoCorrente = false;
    Importo ValoreMinimoRata;
    int32_t NumeroRate = 0;
    int32_t MeseEscluso[3] = {0, 0, 0};     // 1-12, 0 none
    int32_t TipoEsclusione[3] = {0, 0, 0};  // see CalcoloScadenze.h
    int32_t GiornoPosticipo[3] = {0, 0, 0};
    int32_t DiffGgRata1DaDecorr = 0;
    int32_t IntervalloMesiTraRate = 0;
    bool IvaSuPrimaRata = false;
    bool PrimaRataSoloIva = false;
    QString CondizioniPagamento;
    QString ModalitaPagamento; // "MP12": a RiBa payment
};

// Collection states of an instalment (PAGATO).
enum class StatoPagamento : int16_t {
    DaPagare = 0,
    Pagato = 1,
    Insoluto = 2,
    InsolutoPagato = 3,
};

struct TScadenza {
    int16_t NumeroRata = 0;
    QDate DataScadenza; // null when not set
    platform::Importo Importo;
    int32_t CodiceInterno = 0; // 0: not stored yet
    int32_t CodiceNsBanca = 0;
    bool EmessaRichiestaPagamento = false;
    int16_t Pagato = int16_t(StatoPagamento::DaPagare);
    bool Contabilizzato = false;
    int32_t ID_Contabilizzato = 0;
    bool Contabilizzato_Ins = false;
    int32_t ID_Contabilizzato_Ins = 0;
    bool Contabilizzato_PagIns = false;
    int32_t ID_Contabilizzato_PagIns = 0;
    QString Note;
    int32_t ID_Giro_Effetto_A_Banca = 0; // customer instalments only
};

using ArrayOfScadenze = std::vector<TScadenza>;
using ArrayOfInteger = std::vector<int32_t>;

// The four instalment tables.
enum TipoScadenzario : uint8_t {
    ScadenzeClienti = 0,        // SCADCLI
    ScadenzeFornitori = 1,      // SCADFOR
    ScadenzeOrdiniClienti = 2,  // SCADCLIO
    ScadenzeOrdiniFornitori = 3 // SCADFORO
};

// A document and the columns every row of its instalments repeats: what the
// instalments window shows and the instalments' writer stores.
struct TDocumentoScadenze {
    uint8_t Tipo = ScadenzeClienti;
    QDate DataDocumento;
    QString NumeroDocumento;
    QString LineaDocumento; // empty: the document has no series (stored "NO LINEA")
    int32_t IDDocumento = 0;
    QString CodicePersona; // the party whose instalments they are: a document without one has none
    int32_t CodicePagamento = 0;
    int32_t CodiceTipoPagamento = 0;
    Importo TotaleImposta;
    Importo TotaleDocumento; // 0.009 or less: NULL
    int32_t CodiceBanca = 0;
    QString DescrizioneBanca; // free text: its apostrophes are stored as "´"
    QString ABI, CAB, NContoCorrente, CIN, CodiceIBAN;
    QString CodicePersonaAlternativo; // customer tables only
    QDate DecorrenzaPagamento;        // null: computed from the document date
    int32_t CodiceNsBanca = 0;
    int TipoDoc = 0;            // 0 invoice, 1 credit note
    bool SceltaTipoDoc = false; // the window lets the user choose between the two
    // The document's rows are only those of its kind (TipoDoc; a row with
    // none is an invoice's): an invoice and a credit note may share date,
    // number, series and person. Off: the kind is not known, rows of either.
    bool PerTipoDoc = false;
};

// Table names by kind.
inline QString TabellaScadenze(uint8_t tipo)
{
    switch (tipo) {
    case ScadenzeFornitori: return QStringLiteral("SCADFOR");
    case ScadenzeOrdiniClienti: return QStringLiteral("SCADCLIO");
    case ScadenzeOrdiniFornitori: return QStringLiteral("SCADFORO");
    default: return QStringLiteral("SCADCLI");
    }
}
inline QString GeneratoreScadenze(uint8_t tipo)
{
    return QStringLiteral("CODICEINTERNO%1COUNTER").arg(TabellaScadenze(tipo));
}
inline bool ScadenzeDiFornitore(uint8_t tipo) { return tipo == ScadenzeFornitori || tipo == ScadenzeOrdiniFornitori; }
// A document's instalments are its party's: without one they are refused.
inline QString MsgPersonaObbligatoria(uint8_t tipo)
{
    return ScadenzeDiFornitore(tipo) ? QStringLiteral("Attenzione: il codice fornitore è obbligatorio")
                                     : QStringLiteral("Attenzione: il codice cliente è obbligatorio");
}

} // namespace schedule
