#pragma once
// The history of the journal book's definitive prints (STGIORN), from which
// the next range, page and number are proposed.

#include <QDate>

#include <optional>
#include <utility>
#include <vector>

namespace db {
class Database;
}

namespace fiscal {

// One row of STGIORN.
struct StampaDefinitivaGiornale {
    QDate DataIniziale, DataFinale, DataStampa;
    int PrimaPagina = 0, UltimaPagina = 0;
    std::optional<int> PrimaRegistrazione; // NULL: numbered from 1
    int UltimaRegistrazione = 0;
    // Where the range begins and ends in the middle of a day: the journal's
    // registration numbers (NREGISTRAZIONE) of its first and last day, as
    // the print selected them; none: the whole day.
    std::optional<int> NRegIniziale, NRegFinale;
};

// Whether two ranges of the journal book share a registration: each runs
// from its start (day, number; no number: the day's first) to its end (day,
// number; no number: the day's last).
bool RangeSiSovrappongono(const StampaDefinitivaGiornale &a, const StampaDefinitivaGiornale &b);

class StoricoLibroGiornale {
public:
    explicit StoricoLibroGiornale(db::Database &archivio) : m_db(archivio) {}
    // The newest definitive print by its end (date, then number: a whole
    // day after any part of it).
    std::optional<StampaDefinitivaGiornale> UltimaStampa();
    // The definitive print that began on this date and registration number
    // (none: at the day's start): a reprint takes its numbers.
    std::optional<StampaDefinitivaGiornale> StampaDalGiorno(const QDate &dataIniziale,
                                                            std::optional<int> nRegIniziale = std::nullopt);
    // The latest registration date of the journal (null when empty).
    QDate UltimaDataRegistrazione();
    // Records a definitive print in a transaction of its own, with the mark
    // of each printed registration (`stampate`: its key and its number in
    // the book; see ledger::ScritturaRegistrazioni::SegnaStampaGiornale);
    // false, with nothing written, when a definitive print already recorded
    // covers a registration of its range, judged by date and registration
    // number (asked in that transaction: another user may have printed the
    // range while this print was being made); a print that goes on from the
    // middle of the day the last one ended on does not overlap it.
    bool Registra(const StampaDefinitivaGiornale &stampa, const std::vector<std::pair<qint64, int>> &stampate = {});
    // The end of the definitive print of the journal book whose range holds
    // `data` (the latest, when several do); null when none does.
    QDate StampatoFino(const QDate &data);

private:
    db::Database &m_db;
};

// What the window proposes.
struct PropostaGiornale {
    QDate DataIniziale;          // null: empty
    std::optional<int> NRegIniziale; // "N° Registrazione iniziale"; none: empty
    bool InizioModificabile = true;  // the start date and number
    QDate DataFinale;            // null: empty
    QDate DataUltimaStampa;
    std::optional<int> UltimaPagina, UltimaRegistrazione;
    int ProssimaPagina = 1, ProssimaRegistrazione = 1;
};
// From the newest definitive print (none: from 1 January of `anno`) and the
// latest journal date: the day after it ended, or, when it ended in the
// middle of a day, the next registration of that day; a range that starts in
// a later year than that print ended starts the book afresh at page 1 and
// number 1.
PropostaGiornale ProponiGiornale(const std::optional<StampaDefinitivaGiornale> &ultima, const QDate &ultimaData,
                                 int anno, bool definitiva);

} // namespace fiscal
