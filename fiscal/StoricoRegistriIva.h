#pragma once
// The history of the definitive prints of the VAT registers (STREGIVA), from
// which the next period and page are proposed.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace fiscal {

// One row of STREGIVA.
struct StampaDefinitivaRegistro {
    QString Anno;
    QString Mese;        // two digits
    QString Periodicita; // "M" or "T"
    QDate DataStampa;
    int PrimaPagina = 0;
    int UltimaPagina = 0;
};

// The history of the definitive prints of the VAT registers.
class StoricoRegistriIva {
public:
    explicit StoricoRegistriIva(db::Database &archivio) : m_db(archivio) {}

    // The register's latest definitive print of the year or a later year
    // (by year and month, then periodicity descending); none when the year
    // has none, so a year starts from page 1.
    std::optional<StampaDefinitivaRegistro> UltimaStampa(int chiaveRegistro, int anno);
    // The period after a print: its month advanced by its own periodicity
    // ("M" one month, December to January; "T" one quarter from 1, 4, 7,
    // 10; other months unchanged).
    static int MeseSuccessivo(int mese, const QString &periodicita);
    // Whether a definitive print of the register covers month `mese` of the
    // year: a monthly print of that month, or a quarterly one whose quarter
    // holds it.
    bool GiaStampato(int chiaveRegistro, int anno, int mese);
    // The definitive print of exactly this period (periodicity "M" or "T",
    // first month), whose pages a reprint takes; none when not printed.
    std::optional<StampaDefinitivaRegistro> StampaDelPeriodo(int chiaveRegistro, int anno, int mese,
                                                           const QString &periodicita);
    // The register whose latest definitive print of the year or later is
    // the oldest (among registers still in REGIVA); 0 when none.
    int RegistroDaProporre(int anno);
    // Whether a definitive print of the register in the year took a page
    // from `prima` to `ultima` (the pages of a year are the register's own
    // once: a window whose proposal was read before another user's print
    // would number its pages again).
    bool PagineUsate(int chiaveRegistro, int anno, int prima, int ultima);
    enum class Esito { Registrata, PeriodoStampato, PagineUsate };
    // Records a definitive print in a transaction of its own, with the mark
    // of each printed registration (`stampate`: their keys; see
    // ledger::ScritturaRegistrazioni::SegnaStampaRegistroIva); nothing is
    // written when a definitive print already covers its first month
    // (GiaStampato) or took one of its pages (PagineUsate), both asked again
    // in that transaction. Database errors pass (db::Error).
    Esito Registra(int chiaveRegistro, const StampaDefinitivaRegistro &stampa,
                   const std::vector<qint64> &stampate = {});

private:
    db::Database &m_db;
};

} // namespace fiscal
