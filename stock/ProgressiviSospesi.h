#pragma once
// ProgressiviSospesi: the stock totals a save left owed. A save that changed
// an article's movements writes, in its own unit, one row for the article
// (and for the goods location whose committed quantity it changed); the
// rows are only ever inserted, so that a window's unsaved work holds no
// row another user's road must write. Whoever recalculates them clears
// them in the unit that writes the totals: a crash after the save leaves
// them for the next save or opening, never lost.

#include "platform/db/Database.h"

#include <QString>

#include <vector>

class TTabXForm;

namespace stock {

struct ProgressivoSospeso {
    qint64 id = 0;
    int magazzino = 0;
    QString codice, estensione, ubicazione;
};

class ProgressiviSospesi {
public:
    ProgressiviSospesi(TTabXForm *sessione, db::Transaction &tr);

    // One row owed, in the caller's unit. An empty location: the totals only.
    void Annota(int magazzino, const QString &codice, const QString &estensione,
                const QString &ubicazione = QString());
    // Everything owed as the caller's unit sees it, recalculated in it (the
    // totals of the opening in force today, the location's stock and
    // committed quantity) and cleared; nothing committed. A failure throws
    // and the caller's rollback keeps the rows owed. Answers what it cleared.
    std::vector<ProgressivoSospeso> Salda();

private:
    TTabXForm *m_sessione;
    db::Transaction &m_tr;
};

// What a recalculation of every owed total in a unit of its own left.
struct EsitoSospesi {
    bool riuscito = true;
    QString motivo;                         // why it failed, in Italian
    std::vector<ProgressivoSospeso> saldati; // what it recalculated
    std::vector<ProgressivoSospeso> rimasti; // what stays owed after a failure
};

// Every owed total brought up to date in a unit of its own, begun now (it
// counts what was committed before it): a totals row another user holds is
// waited for once, up to `attesaSecondi` (0: not waited for); a row another user's commit
// changed meanwhile is met once more with a fresh snapshot. A failure keeps
// everything owed.
EsitoSospesi SaldaProgressiviSospesi(TTabXForm *sessione, int attesaSecondi);

} // namespace stock
