#pragma once
// The consolidation of the VAT summary into RIASSIVA: its stored rows read,
// compared with the computed summary and rewritten.

#include "fiscal/RiepilogoIva.h"
#include "platform/core/Interlocutore.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace fiscal {

struct RigaRiassIva {
    QString CodiceIva;
    Importo Aliquota;
    QString DescrizioneIva;
    Importo PercIndetraibilita;
    Importo Imponibile;
    Importo Imposta;
    Importo ImpostaDetraibile;     // method 1
    Importo ImpostaDetraibilePerc; // method 0
    int LiquidazioneEffettuata = 0;
    int Blocco = 0;
};

// The stored rows of a register, year and period (first month), in code
// order, read in a read-only transaction of its own.
std::vector<RigaRiassIva> LeggiRiassIva(db::Database &archivio, int chiaveRegistro, int anno, int primoMese);

// Whether the stored rows differ from the computed summary (count, a stored
// code without its entry, or any of the compared amounts; the description
// is not compared).
bool RiassIvaVariato(const std::vector<RigaRiassIva> &memorizzate, const ArrayOfDatiRiepilogoIVA &riepilogo);

class CheckRiassIva {
public:
    enum class Esito {
        Scritto,          // the summary was (re)written
        VariatoBloccato,  // changed, but locked: nothing written
        NonConfermato,    // changed, the user said No: nothing written
        Errore,           // the write failed and was undone
    };
    explicit CheckRiassIva(db::Database &archivio) : m_db(archivio) {}

    // Compares the computed summary with the stored rows of the register,
    // year and period and rewrites them in a transaction of its own, asking
    // `interlocutore` when they changed and refusing (with a notice) when
    // they are locked; a failed write is told as an error. An unchanged
    // summary is rewritten with the lock and settlement marks of its stored
    // rows.
    Esito Esegui(int chiaveRegistro, int anno, int primoMese, const ArrayOfDatiRiepilogoIVA &riepilogo,
                 const platform::Interlocutore &interlocutore);

private:
    // One attempt: nothing when the stored rows changed between the
    // decision and the write (nothing written).
    std::optional<Esito> tenta(int chiaveRegistro, int anno, int primoMese, const ArrayOfDatiRiepilogoIVA &riepilogo,
                               const platform::Interlocutore &interlocutore);
    db::Database &m_db;
};

} // namespace fiscal
