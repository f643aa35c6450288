#pragma once
// How the rows of an editing session that is still open are told from the
// rows a program left when it ended without resetting its session (killed,
// its computer switched off, its connection lost).
//
// While a session has rows, its program holds the session's presence: the
// session's code inserted into EDITASCAPRESENZA by a transaction of its own
// that stays open and is never committed. Another transaction that inserts
// the same code meets that row as a duplicate while its transaction lives,
// in this process or another, through the embedded engine or a server; once
// the transaction is gone (rolled back when the session is reset, or undone
// by the engine when its attachment or process ended) the insert goes
// through. Every kind of session holds it (live, history, print, bank file)
// for as long as it has rows, which the hold of a live session's
// instalments (schedule/BlocchiSessioni.h), let go and taken again while
// the session works, does not tell.

#include "platform/db/Database.h"

namespace schedule {

class PresenzaSessione {
public:
    // Takes the presence of `sessione` on `archivio`, in a transaction of
    // its own. Throws db::Error (taken by another: the session code is in
    // use).
    PresenzaSessione(db::Database &archivio, qint64 sessione);
    // Lets it go.
    ~PresenzaSessione();
    PresenzaSessione(const PresenzaSessione &) = delete;
    PresenzaSessione &operator=(const PresenzaSessione &) = delete;

    qint64 sessione() const { return m_sessione; }

    // In `prova`, a no-wait transaction of the caller: takes the presence of
    // `sessione` when nobody holds it and returns true (the caller removes
    // what the session left and then Lascia in the same transaction); false
    // when a program still holds it. Other failures throw db::Error.
    static bool PrendiSeAbbandonata(db::Transaction &prova, qint64 sessione);
    // Removes the presence PrendiSeAbbandonata took in `prova`.
    static void Lascia(db::Transaction &prova, qint64 sessione);

private:
    qint64 m_sessione;
    db::Transaction m_tenuta;
};

} // namespace schedule
