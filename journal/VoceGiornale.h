#pragma once
// The journal entry being typed in the journal window, as a value: what the
// edit page holds (header as typed, plain rows, VAT rows, the withholding
// payment date the store writes) with the amounts in the exact amount type
// (the schedule makes its instalments request, schedule::RichiestaScadenze).
// The page maps its controls to it and back; the store's checks
// (journal/RegoleMemorizzazione.h) read it and the registration writer
// stores what RegistrazioneDaScrivere makes of it.

#include "ledger/TCausale.h"
#include "ledger/TPNotaMov.h"
#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <optional>

namespace journal {

// An amount as typed in an edit: the text, and its exact value when the
// text reads as one (decimal comma, "." taken as ",").
struct ImportoDigitato {
    QString testo;
    std::optional<platform::Importo> valore; // none: empty or not a number

    static ImportoDigitato Da(const QString &testo);
    bool Vuoto() const { return testo.isEmpty(); }
    // Empty, or a number.
    bool Valido() const { return Vuoto() || valore.has_value(); }
    // The value, 0 when empty.
    platform::Importo OZero() const { return valore.value_or(platform::Importo()); }
};

// One row of either table as typed (texts as the cells hold them).
struct RigaDigitata {
    QString conto, dareAvere, descrizioneConto, descrizione;
    platform::Importo importo;                         // plain rows
    QString codiceIva, descrizioneIva;                 // VAT rows
    platform::Importo aliquota, imponibile, imposta;   // VAT rows
    int riga = 0;                                      // its row in the table
    // The amount cells whose text reads as no number (their column in the
    // table and its title), in column order: such a row is never stored.
    struct CellaNonNumerica {
        int colonna = 0;
        QString titolo;
    };
    std::vector<CellaNonNumerica> nonNumeriche;
};

struct VoceGiornale {
    qint64 codiceInterno = 0;
    // A stored entry opened for editing (not a new entry's placeholder).
    bool modifica = false;
    // Header, as typed.
    QString dataRegistrazione, nRegistrazione;
    bool esercizioPrecedente = false;
    QString causale;                 // the reason edit
    ledger::TCausale causaleAgganciata;      // the hooked reason; Codice empty: none decoded
    bool fornitore = false;          // the subject kind the page shows
    QString soggetto;
    QString tipoRegIva, nRegIva, nProtocollo;
    QString dataDocumento, nDocumento;
    ImportoDigitato importo, imponibile, cambio;
    QString pagamento;
    QString divisa;                  // the chosen currency's code, empty: none
    QString annoCompLiqIva, meseCompLiqIva;
    QString descrizioneSupplementare, note;
    // Rows, each table in its order, its empty rows left out.
    std::vector<RigaDigitata> righe, righeIva;
    // The withholding payment date the store writes (the FATTRA row and
    // the date), empty when none is pending.
    QString fattRaId;
    QDate fattRaDataPagamento;
    // The entry's stored columns the page does not show.
    ledger::TPNota memorizzata;
};

// The rows as one list, as the registration writer and the balance take
// them: the plain rows, then the VAT rows, texts trimmed.
ledger::TMovimenti Movimenti(const VoceGiornale &voce);

// The entry as the registration writer rewrites it (its typed form: see
// TPNotaDigitata), from a value that passed the store's checks.
ledger::TRegistrazione RegistrazioneDaScrivere(const VoceGiornale &voce);

} // namespace journal
