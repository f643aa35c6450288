#pragma once
// A registration built in memory before it is written: the header with the
// columns of PNOTA and its rows.

#include "ledger/TPNotaMov.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace ledger {

// What an entry typed by hand in the journal window stores as it was typed,
// where the writer's rules for generated entries would store it otherwise:
// the notes apart from the description, amounts and exchange rate NULL only
// when their edit was empty (a typed 0 is stored as 0, the rate whole), the
// VAT code of a plain row as 0 and the rows' descriptions as typed.
struct TPNotaDigitata {
    QString Note;             // NOTE, apostrophes stored as "´"; NULL when empty
    bool ImportoVuoto = true;
    bool ImponibileVuoto = true;
    bool CambioVuoto = true;
};

struct TPNota {
    QDate DataRegistrazione;            // null = 0
    int32_t NRegistrazione = 0;         // 0 = assign
    QString Esercizio;                  // generated entries use "C"
    QString Causale;
    QString DescrizioneSupplementare;   // DESCRIZIONESUPPLEMENTARE (cut) and NOTE (whole)
    QString NDocumento;
    QDate DataDocumento;                // null = none
    QString LineaDocumento;
    int32_t IdDocumento = 0;
    QString TipoRegistroIva;
    int16_t NRegistroIva = 0;
    int32_t NProtocollo = 0;
    QString CodiceCliente;
    QString CodiceFornitore;
    platform::Importo Importo;
    platform::Importo Imponibile;
    int16_t Divisa = 0;
    double Cambio = 0;                  // stored in single precision, as it always was
    int16_t Pagamento = 0;
    int32_t NRigaBollato = 0;
    int32_t CodiceInterno = 0;          // the key; 0 = assign
    uint8_t FlagCliFor = 2;             // 0 customer, 1 supplier, 2 none
    QString NumeroPartita;
    int32_t AnnoCompLiqIva = 0;
    int32_t MeseCompLiqIva = 0;
    std::optional<TPNotaDigitata> Digitata; // set by the journal window only
};

struct TRegistrazione {
    TPNota PNota;
    TMovimenti Movimenti;
};

} // namespace ledger
