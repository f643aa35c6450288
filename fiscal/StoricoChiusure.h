#pragma once

#include "fiscal/ChiusuraConti.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Database;
class Transaction;
} // namespace db
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::chiusura {

// The steps of an undo, in their order, told to the caller as they start
// with their number of PassiAnnullamento.
enum class PassoAnnullamento { Eliminazione, SaldiAnnoPrecedente, Progressivi };
inline constexpr int PassiAnnullamento = 3;

// The history of the closings: undoing the latest one with its
// registrations, recalculating the open period's running totals, and a log
// row written by hand.
class StoricoChiusure {
public:
    explicit StoricoChiusure(ledger::TDataModuleQuadrel &dataModule);

    // The statement of the history's grid: every log row.
    static db::Sql SqlElenco();

    // What an undo removes: the latest closing D (opening O, null when
    // none) and the internal codes of its registrations, distinct, in the
    // order met. A closing that recorded its registrations takes those
    // alone: another entry on its reasons and dates (one the user posted on
    // the opening day) is named in `estranee` and stays. A closing logged
    // before the registrations were recorded is found by its reasons and
    // dates. A log row that no closing's registration goes with (written
    // by hand, `manuale`) is taken back alone.
    struct Annullamento {
        QDate chiusura, apertura;
        std::vector<int> codici;
        // For each code, the warning of the reason that found it.
        std::vector<QString> mancanti;
        // The other entries met on the closing's reasons and dates, named
        // ("n° 3 del 01/01/2027").
        QStringList estranee;
        bool manuale = false;
    };
    // Steps 1 to 3 of the undo: the warning that stops it, or empty (then
    // `a` is filled and the question may be asked).
    QString PreparaAnnullamento(Annullamento &a);
    // The question before the undo: the closing's, naming the entries it
    // leaves; for a row written by hand, whether to take it back.
    static QString Domanda(const Annullamento &a);
    // Deletes the registrations (through the journal's writer, whose rules
    // hold for them) and the log rows of D, and recalculates the
    // previous-year totals and the running totals, all in one unit: empty
    // once it is committed. A failure or a process killed at any step
    // leaves the closing as it was, totals included. When a registration of
    // the list is gone (another user undid the closing meanwhile) nothing is
    // deleted nor recalculated: the warning of its reason; a period rule
    // that refuses one of them: its message. `passo(p, numero, titolo)` tells
    // each of the steps.
    // One at a time with the closings: while a closing or another undo runs
    // nothing is done (ErroreChiusura with the closing's message for it);
    // when a later closing was logged since D was read, nothing is done
    // either: its warning.
    // Throws ErroreChiusura (never `scritto`: nothing of a failed undo is
    // kept).
    QString Annulla(const Annullamento &a,
                    const std::function<void(PassoAnnullamento, int, const QString &)> &passo = {},
                 const std::function<void(int)> &avanzamento = {});
    // The running totals from the day after the latest closing.
    void RicalcolaProgressivi(const std::function<void(int)> &avanzamento = {});
    // One log row as the closing writes it; a null opening is stored NULL.
    void InserisciManuale(const QDate &chiusura, const QDate &apertura);
    // The same row inside the caller's transaction, with the internal codes
    // of the registrations the closing wrote: the closing writes them with
    // its registrations so that all commit or none.
    static void InserisciLog(db::Database &a, db::Transaction &t, int operatore, const QDate &chiusura,
                             const QDate &apertura, const std::vector<qint64> &registrazioni = {});
    // The manual dialog's checks over the two texts: the warning, or empty.
    static QString ControllaManuale(const QString &chiusura, const QString &apertura, QDate &dc, QDate &da);

private:
    ledger::TDataModuleQuadrel &m_dm;
};

} // namespace fiscal::chiusura
