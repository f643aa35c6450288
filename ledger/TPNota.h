#pragma once
// The header of a registration, with the columns of PNOTA.

#include "ledger/TPNotaDigitata.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace ledger {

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
    int32_t Pagamento = 0;
    int32_t NRigaBollato = 0;
    int32_t CodiceInterno = 0;          // the key; 0 = assign
    int16_t FlagCliFor = 2;             // 0 customer, 1 supplier, 2 none
    QString NumeroPartita;
    int32_t AnnoCompLiqIva = 0;
    int32_t MeseCompLiqIva = 0;
    std::optional<TPNotaDigitata> Digitata; // set by the journal window only
};

} // namespace ledger
