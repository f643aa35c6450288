#pragma once
// Records and kinds shared by the accounting data module's small services:
// print headings, closing dates and the kinds of the ready-made searches.

#include <QDate>
#include <QString>

#include <cstdint>

namespace ledger {

// The two heading lines of a print (INTSTMP.INTESTAZIONE1/2).
struct TIntestazioneStampa {
    QString Intestazione1;
    QString Intestazione2;
};

// Print-heading kinds (INTSTMP.TIPOSTAMPA).
namespace tipostampa {
enum : uint8_t {
    RegistriIva = 1,      // "REGISTRI IVA"
    Bilanci = 2,          // "BILANCI"
    LibroGiornale = 3,    // "LIBRO GIORNALE"
    LiquidazioneIva = 4,  // "LIQUIDAZIONE IVA"
    Partitari = 5,        // "PARTITARI"
    IvaAnnuale = 6,       // "IVAANNUALE"
};
}

// A year-end closing: its closing and reopening dates, null when absent.
struct TChiusuraApertura {
    QDate DataChiusura;
    QDate DataApertura;
};

// Account levels in memory (PCONTI.TIPO is the level + 1).
namespace tipoconto {
enum : int { Mastro = 0, Conto = 1, Sottoconto = 2, Qualsiasi = 3 };
}

// The ready-made searches of the data module.
enum class TipoRicerca {
    Conto,
    Causale,
    Pagamento,
    Cliente,
    Fornitore,
    RegIva,
    CodiceIva,
    CauPagC,
    CauPagF,
    IvaMesi,
};

} // namespace ledger
