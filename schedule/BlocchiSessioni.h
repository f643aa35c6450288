#pragma once
// How an editing session holds its instalments. An open session holds one
// row of EDITASCABLOCCO in its data module's lock transaction (an update
// never committed) in place of every instalment copied into it, so that
// opening a session over 50,000 instalments writes one row, not 50,000.
//
// The row stands for the instalments because every writer of instalments of
// this module meets it: after its own statement, and before its caller
// commits, the writer touches in a short transaction of its own (rolled
// back) the row of each session that has one of the instalments it wrote;
// an open session's row refuses it at once (a session holds its row until
// it closes: no writer waits that out, nor holds its own write meanwhile
// against the session's posting of the same instalment). The
// writer's own transaction never writes a session's row, so two writers of
// different instalments never meet each other there.
//
// A session, once it holds its row, touches the rows of the other sessions
// that have any of its instalments and reads its instalments in a way that
// meets a change not yet committed as a conflict. A writer looks after its
// write, a session after its hold: whichever comes first, the two never both
// go through, and neither do two sessions over the same instalments.

#include "platform/db/Database.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace schedule {

enum class LatoScadenze; // schedule/TScritturaScadenze.h

class BlocchiSessioni {
public:
    // After a write in `scrittura` of the instalment `chiave` of the live
    // instalments of the side `lato` (the orders' have no sessions): the open sessions
    // that have it refuse the write at once with the engine's lock conflict
    // (db::Error), as a lock on the instalment did, whether `scrittura` waits
    // or not. `propria`, when given, is the session the
    // write is made for, which keeps its lock through the write: its own
    // row is not looked at.
    static void RispettaChiave(db::Transaction &scrittura, LatoScadenze lato, qint64 chiave,
                               qint64 propria = 0);
    // The same for the instalments `condizione` selects (a condition over
    // the table's own columns, its parameters `valori` bound in order),
    // read as they were before the write: it suits a write that deleted them
    // or changed the columns the condition reads.
    static void RispettaCondizione(db::Transaction &scrittura, LatoScadenze lato, const QString &condizione,
                                   const QVariantList &valori);
    // RispettaChiave of every row of the session `propria` that `scrittura`
    // itself has written (its marks of a posting), by one read of the other
    // sessions for them all, made in `scrittura` so that it sees those rows.
    // On a refusal `tenute`, when given, gets the keys of those rows that
    // the refusing session has, before the conflict goes on.
    static void RispettaScritte(db::Transaction &scrittura, LatoScadenze lato, qint64 propria,
                                QSet<qint64> *tenute = nullptr);
    // The same for every instalment of the editing session `sessione`,
    // whose own row counts too (a write of the session's instalments is
    // made with its lock let go); with `propria` false it does not (the
    // session's write-back made while the session itself holds its row).
    static void RispettaSessione(db::Transaction &scrittura, LatoScadenze lato, qint64 sessione,
                                 bool propria = true);

    // Takes the hold of the session `sessione` over its instalments of the
    // side `lato` in `blocco`, a read-committed no-wait transaction just
    // started that the caller ends to let it go. The session's row is made
    // (committed on its own) on its first hold. False when another holds
    // the row, when another open session has one of its instalments, or
    // when one of them carries a change not yet committed (a writer's, a
    // row lock's); the caller then ends `blocco`. Other failures throw
    // db::Error. With `confronta`, `*cambiate` is set to the count of the
    // session's instalments whose live value of one of those columns is
    // no longer the session's (read in the same pass).
    static bool Blocca(db::Transaction &blocco, LatoScadenze lato, qint64 sessione,
                       const QStringList &confronta = {}, qint64 *cambiate = nullptr);

    // Deletes the session's row in `scrittura`, left as it is while a lock
    // transaction holds it (its session reset before its lock was let go).
    static void Elimina(db::Transaction &scrittura, qint64 sessione);
    // The same for a session left by its program: a row held is the
    // engine's lock conflict (db::Error), for the caller to undo its work.
    static void EliminaLasciata(db::Transaction &scrittura, qint64 sessione);
};

} // namespace schedule
