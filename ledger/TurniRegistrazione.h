#pragma once
// Registration numbers (PNOTA.NREGISTRAZIONE, the day's next number)
// assigned one writer at a time per date, as the VAT protocol numbers are per
// register: the date's row of REGISTRAZIONEASSEGNAZIONE is updated (to
// itself) in a waiting transaction, the turn, kept until the number the
// writer took is committed (or undone) and then let go with a rollback, so
// that the next writer of that date reads it among the committed numbers.
// Inside a caller's transaction the turns are kept until that transaction
// has ended: its uncommitted numbers are the caller's to count (see
// TScriviDBRegistrazione), and a failure undoes them with nothing left
// behind, no gap and no number given twice.
//
// A program that does not take the turn can still commit the same number
// at the same moment: a writer that commits its own number lets the turn go
// at once, then looks for another committed entry of the date with it, and
// takes the date's next number in the turn taken again when there is one.

#include "platform/db/Database.h"

#include <QDate>

#include <memory>
#include <set>

namespace ledger {

class RegolePeriodo;

class TurniRegistrazione {
public:
    // `attesaSecondi`: the longest wait for another writer of the date.
    // `trattieni`: the turns' transaction is let go with a rollback that
    // keeps its context (a new transaction at once) and ends for good only
    // with this object, so that a writer that numbers one registration after
    // another does not start a transaction for each; only for an owner
    // whose own transaction lives as long (a long-lived idle read-write
    // transaction holds the engine's garbage collection back).
    explicit TurniRegistrazione(db::Database &archivio, int attesaSecondi = 30, bool trattieni = false);
    ~TurniRegistrazione();
    TurniRegistrazione(const TurniRegistrazione &) = delete;
    TurniRegistrazione &operator=(const TurniRegistrazione &) = delete;

    // Takes the date's turn (at once when it is held already) and gives the
    // highest number committed on that date plus one, the entry `escluso`
    // left out. Errors: db::Error ("Impossibile assegnare il numero di
    // registrazione: ..."), with nothing held for that date.
    // With `chiave`, a registration key (PNOTACODICEINTERNO) drawn in the
    // same exchange when the turn is taken by it (left as it is when the
    // date's turn was held already).
    // With `regole` not yet read for its unit, the writer's period rules
    // are read in the same exchange when the turn is taken by it (left
    // unread when the date's turn was held already).
    qint64 Prossimo(const QDate &data, qint64 escluso = 0, qint64 *chiave = nullptr,
                    RegolePeriodo *regole = nullptr);
    // Refuses a day that does not exist (30/02), as Prossimo does: a writer
    // checks it before it writes anything.
    static void VerificaData(const QDate &data);
    // Whether another committed entry of the date than `codiceInterno`
    // holds `numero` (a writer that did not take the turn), read without
    // taking the date's turn: a writer asks once its number is committed
    // and the turn let go, and takes the turn again only for a new number.
    // With a turn not kept (`trattieni` false), the next Rilascia ends the
    // read's transaction.
    bool Doppio(const QDate &data, qint64 numero, qint64 codiceInterno);

    // Adds the date's row of the turns when it is not there (committed at
    // once; one added meanwhile by another writer is fine).
    void CreaTurno(const QDate &data);
    // Lets every turn go. Call it only after the transaction that wrote the
    // numbers has committed or rolled back.
    void Rilascia() noexcept;
    // Lets every turn go and ends the turns' transaction, kept or not.
    void Termina() noexcept;
    bool Vuoto() const { return m_date.empty(); }

private:
    void apri(); // the turns' transaction, started
    db::Database &m_db;
    int m_attesa;
    bool m_trattieni;
    std::unique_ptr<db::Transaction> m_turno;
    std::set<QDate> m_date;
};

} // namespace ledger
