#pragma once
// The ledger card (partitario) of one account in memory: its rows in date
// order with Dare, Avere, running balance and counter-account, shared by the
// computation, the display session, the journal window's ledger page and the
// ledger-card prints. Records are copied by value, rows included.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace ledger {

struct TPartitario_Riga {
    int32_t CodiceInternoReg = 0;        // PNOTA.CODICEINTERNO; 0 on the opening row
    QDate DataRegistrazione;             // null on the opening row
    int32_t NRegistrazione = 0;
    QString Causale;                     // the accounting reason's description
    QString DescrizioneSupplementare;    // at most 30 characters
    platform::Importo Dare;              // as stored, not rounded
    platform::Importo Avere;
    platform::Importo SaldoProg;         // Dare - Avere so far, to the cent (halves to even)
    QString ControPartita;               // counter-account's description, "DIVERSI" or "Conto sconosciuto"
    QString DescrizioneOperazione;       // at most 60 characters
    int32_t NProtocollo = 0;             // VAT protocol number, 0 when none
    QDate DataDocumento;                 // null when none
    QString NumeroDocumento;
};

// Subject kind of the card's account.
enum : uint8_t { PartitarioCliente = 0, PartitarioFornitore = 1, PartitarioNessunSoggetto = 2 };

struct TPartitario {
    QString Conto;                       // eleven digits
    uint8_t TipoSoggetto = PartitarioNessunSoggetto;
    platform::Importo TotaleDare;        // totals of the card, opening row included
    platform::Importo TotaleAvere;
    int32_t NumeroRighe = 0;
    std::vector<TPartitario_Riga> Righe;
};

// The cards of a multiple print.
using TPartitari = std::vector<TPartitario>;

} // namespace ledger
