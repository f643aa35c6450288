#pragma once
// An accounting reason (CAUSALI) in memory: the posting template from which
// journal rows are generated.

#include <QString>

#include <array>
#include <cstdint>

namespace ledger {

struct TCausale {
    // Number of template rows ("Contro partite" 1 to 7).
    static constexpr int NumeroRighe = 7;

    QString Codice;
    QString Descrizione;
    int16_t TipoMovimento = 0;
    QString TipoRegistroIva;
    int16_t NRegistroIva = 0;
    bool NumeroProtocollo = false;
    bool Divisa = false;
    bool CodicePagamento = false;
    bool DataDocumento = false;
    bool NumeroDocumento = false;
    bool NumeroFattura = false;
    uint8_t Soggetto = 2;          // 0 customer, 1 supplier, 2 none
    QString IvaAutomazioni;        // VAT code of generated VAT rows
    QString DaCliFor;              // side of the subject's row, "D" or "A"
    bool DescrizioneAggiuntiva = false;
    bool ControlloImporti = false;
    bool Imponibile = false;
    // Template rows: index 0 is row 1 (CONTO1, DA1, TIPOIMPORTO1), ...
    std::array<QString, NumeroRighe> Conto;
    std::array<QString, NumeroRighe> Da;
    std::array<int16_t, NumeroRighe> TipoImporto{};
    int16_t MovimentaCPartita = 0; // 0 none, 1 with the taxable amount, 2 with the total
    QString DescrizioneSintetica;
    bool CliForMovPrincipale = false;
    QString PulsanteScadenzario;
    bool AutoCompDescrSint = false;
    bool AutoCompNumDoc = false;
    QString AutoCompSepNumData;
    bool AutoCompDataDoc = false;
};

} // namespace ledger

// Amount types of a template row.
namespace tipoimporto {
enum : int16_t {
    Nessuno = 0,
    ManualeMov = 1,       // "MANUALE MOV"
    ManualeIva = 2,       // "MANUALE IVA"
    Imponibile = 3,       // "IMPONIBILE"
    Iva = 4,              // "IVA"
    IvaImponibile = 5,    // "IVA IMPONIBILE"
    Totale = 6,           // "TOTALE"
    Mov50Deduc = 7,       // "MOV 50 Deduc."
    Mov50Indeduc = 8,     // "MOV 50 Indeduc."
    MovIvaDet = 9,        // "MOV Iva det."
    MovImpIvaInd = 10,    // "MOV Imp+IvaInd"
    MovTotMenoImp = 11,   // "MOV TOT-IMP"
};
}
