#pragma once
// The books' period rules, in the registration writer every road passes:
// no entry is stored, rewritten or removed on or before the block date
// (settings AbilitaBloccoData, DataLimiteBlocco), on or before the last
// year-end closing, or over what the journal book printed definitively
// while the journal-print lock (BloccaReg) is on; and no entry carries a
// VAT settlement period that is no month or year. The journal window shows
// the same texts from the same functions; the writer adds which entry it
// refused.
//
// The settings, the last closing and the journal prints are read once per
// unit of work, in one statement, at the first entry that needs them, read
// committed (what another user committed before the unit is seen): through
// the connection's kept read transaction, or, for a new entry that takes
// its date's turn, in the exchange that takes the turn (a block date moved
// while the entry waited for the turn included), so that such a unit pays
// no statement of its own for them.

#include "ledger/TPNota.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace ledger {

// A write refused by one of the rules: the whole unit is undone and the
// message (the rule's text and the entry) is the user's.
class ErroreRegola : public db::Error {
public:
    using db::Error::Error;
};

// --- the texts of the rules ------------------------------------------------------

// A date being stored (new, or moved to): on or before the block date
// (null: none), then on or before the last closing (null: none).
QString RifiutoDataBlocco(const QDate &data, const QDate &blocco);
QString RifiutoUltimaChiusura(const QDate &data, const QDate &ultimaChiusura);
// A date being stored inside the journal book's definitive print that ends
// on `fino` (null: none), at its registration `nFino` when it ended in the
// middle of that day.
QString RifiutoGiornaleStampatoFino(const QDate &fino, std::optional<int> nFino = std::nullopt);

// A definitive print of the journal book as the lock reads it: its first
// and last day, and the registration numbers it began and ended at on them
// (none: the whole day).
struct StampaGiornaleDefinitiva {
    QDate inizio, fine;
    std::optional<int> nInizio, nFine;
};
// Whether the print holds the registration `numero` of `data`; none: an
// entry not numbered yet, which takes the day's next number, after every
// registration of the day.
bool StampaGiornaleContiene(const StampaGiornaleDefinitiva &s, const QDate &data, std::optional<int> numero);

// A stored entry (edited or deleted): dated on or before the block date,
// printed definitively (`modo` the setting BloccaReg: 0 none, 1 journal
// only, 2 VAT registers only, 3 both; `nRigaBollato` the entry's print
// mark), dated on or before the last closing.
QString GuardiaDataBlocco(const QDate &dataBlocco, const QDate &dataRegistrazione);
bool StampataInDefinitiva(int modo, qint64 nRigaBollato);
QString GuardiaStampaGiornale(int modo, qint64 nRigaBollato);
QString GuardiaChiusura(const QDate &ultimaChiusura, const QDate &dataRegistrazione);
// Whether BloccaReg locks what the journal book printed (1 and 3).
bool BloccoGiornale(int modo);

// The VAT settlement period: a month is 1 to 12, a year 1900 to 2099 (0:
// none, the registration date's).
bool MeseCompetenzaValido(qint64 mese);
bool AnnoCompetenzaValido(qint64 anno);
QString MessaggioMeseCompetenza();
QString MessaggioAnnoCompetenza();
// Empty when the header's period passes.
QString RifiutoCompetenzaIva(const TPNota &p);

// The entry as the writer's refusals name it.
QString NomeVoce(const TPNota &p);

class RegolePeriodo {
public:
    // `transazione` is the unit's; the rules are read committed all the
    // same (through the connection's kept read transaction), so that a
    // writer whose transaction keeps one snapshot for several units (commit
    // retaining) still sees what other users committed since.
    RegolePeriodo(db::Database &archivio, db::Transaction &transazione);

    // The next entry belongs to a new unit: the rules are read again.
    void NuovaUnita() { m_letto = false; }
    // Whether this unit has read them.
    bool Letto() const { return m_letto; }

    // The rules' reading, for an EXECUTE BLOCK of another statement that
    // reads them in the same exchange: its output columns (after its own),
    // the PSQL that sets them, then the PSQL that returns the journal
    // book's definitive prints, one more row each (SUSPEND), after the
    // block's own row.
    static QString ColonneLettura();
    static QString PsqlLettura();
    static QString PsqlStampe();
    // Takes the rules from such a statement, open on its first row, the
    // rules' columns from `colonna` on; the remaining rows are read (the
    // prints).
    void Leggi(db::Query &q, int colonna);
    // The year-end closing's own unit (its entries and its reopening) and
    // its undo: entries dated on the closing or on the reopening date pass
    // the last-closing rule.
    void EccezioneChiusura(const QDate &chiusura, const QDate &apertura);

    // What a stored entry is, as the rules read it.
    struct Memorizzata {
        TPNota p; // date, number, document, reason and print mark
        bool segnaposto = false; // a header begun in the journal window and never stored
    };

    // Each gives the refusal's message (the rule and the entry), empty when
    // the write passes. A header without rows (a placeholder) holds nothing
    // of the books and passes.
    QString RifiutoNuova(const TPNota &p, bool conRighe);
    QString RifiutoRiscrittura(const TPNota &p, bool conRighe, const Memorizzata &m);
    QString RifiutoEliminazione(const Memorizzata &m);

    // The rules as read for this unit.
    QDate DataBlocco();
    QDate DataUltimaChiusura();
    int ModoBlocco();
    // The definitive journal print that holds registration `numero` of
    // `data` (none: the day's next one) and ends last, while the
    // journal-print lock is on; none otherwise.
    std::optional<StampaGiornaleDefinitiva> StampaGiornale(const QDate &data, std::optional<int> numero);

private:
    void leggi();
    QString rifiutoData(const QDate &data, std::optional<int> numero);
    bool esente(const QDate &data) const;

    db::Database &m_db;
    bool m_letto = false;
    QDate m_blocco, m_chiusura;
    int m_modo = 0;
    std::vector<StampaGiornaleDefinitiva> m_stampe;
    QDate m_eccChiusura, m_eccApertura;
};

} // namespace ledger
