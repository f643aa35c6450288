#pragma once
// Waiting, in tests of several users, for a writer to be stopped by a row
// that another transaction holds: the engine's monitoring tables show its
// statement running; no time is guessed.

#include "platform/db/Database.h"

#include <QElapsedTimer>
#include <QString>

#include <thread>

namespace qt {

// Waits until an attachment other than `d`'s own runs a statement on `d`'s
// database whose text names `testo` (the table of the turn it waits for), or
// until `finito` holds (the writer got through) or `limiteMs` have passed.
// True when the statement was seen running while `finito` did not hold.
template <typename F>
bool attendiStatementInAttesa(db::Database &d, const QString &testo, F finito, int limiteMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limiteMs) {
        if (finito())
            return false;
        // The monitoring tables are read once per transaction: a new one each look.
        db::Transaction tr(d, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(d, &tr,
                    "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE=1 AND "
                    "MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ?");
        q.bind(0, testo);
        const bool visto = q.scalar().toLongLong() > 0;
        tr.commit();
        if (visto)
            return !finito();
        std::this_thread::yield();
    }
    return false;
}

} // namespace qt
