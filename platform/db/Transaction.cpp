// Transactions: their parameters, start, commit and rollback (with or
// without keeping the context), and the cursors they close as they end.

#include "platform/db/AfterCommit.h"
#include "platform/db/Interno.h"

using namespace Firebird;

namespace db {

using namespace interno;

// Names are read in order and the last of a kind wins; unknown ones are ignored and leave the
// defaults. "isc_tpb_NOWAIT" is lowered, loses its 8-character prefix and sets wait to false.
TransactionParams TransactionParams::fromNames(const QStringList &names)
{
    TransactionParams p;
    for (QString n : names) {
        n = n.trimmed().toLower();
        if (n.startsWith("isc_tpb_"))
            n = n.mid(8);
        if (n == "concurrency")
            p.isolation = Isolation::Concurrency;
        else if (n == "consistency")
            p.isolation = Isolation::Consistency;
        else if (n == "read_committed")
            p.isolation = Isolation::ReadCommitted;
        else if (n == "rec_version")
            p.recVersion = true;
        else if (n == "no_rec_version")
            p.recVersion = false;
        else if (n == "nowait")
            p.wait = false;
        else if (n == "wait")
            p.wait = true;
        else if (n == "read")
            p.readOnly = true;
        else if (n == "write")
            p.readOnly = false;
    }
    return p;
}

int attesaBlocchi(const Database &database) { return database.impl()->attesaBlocchi; }

// Read by start(), so a new value holds for the transactions started afterwards.
void impostaAttesaBlocchi(Database &database, int secondi) { database.impl()->attesaBlocchi = secondi < 1 ? 1 : secondi; }

Transaction::Transaction(Database &db, TransactionParams params)
    : m_db(&db), m_params(params), d(std::make_unique<Impl>())
{
    m_db->attachTransaction(this);
}

Transaction::~Transaction()
{
    // Work queued for a commit is dropped, not run. A failing rollback is swallowed because a
    // destructor must not throw.
    d->afterCommit.clear();
    if (active()) {
        try {
            rollback();
        } catch (const Error &) {
        }
    }
    if (m_db)
        m_db->detachTransaction(this);
}

// Forgets the handle without calling the engine. From here active() is false, start() throws and
// the destructor skips the detach.
void Transaction::databaseGone()
{
    d->afterCommit.clear();
    d->tra = nullptr;
    m_db = nullptr;
}

bool Transaction::active() const { return d->tra != nullptr; }

// The flag is lowered at each start, commit and rollback, the retaining forms included, so it
// speaks of the work since the last of them.
bool Transaction::mayHaveWritten() const { return d->tra != nullptr && d->scritto; }

void Transaction::start()
{
    // A second start is harmless and keeps the running transaction. If the engine refuses the
    // start, `tra` stays null and the object inactive.
    if (d->tra)
        return;
    if (!m_db || !m_db->connected())
        throw Error(QStringLiteral("Database non connesso"));
    d->tra = guarded([&](ThrowStatusWrapper &status) {
        IXpbBuilder *tpb = util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        const Disposto<IXpbBuilder> libera{tpb};
        switch (m_params.isolation) {
        case TransactionParams::Isolation::Concurrency:
            tpb->insertTag(&status, isc_tpb_concurrency);
            break;
        case TransactionParams::Isolation::Consistency:
            tpb->insertTag(&status, isc_tpb_consistency);
            break;
        case TransactionParams::Isolation::ReadCommitted:
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, m_params.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            break;
        }
        tpb->insertTag(&status, m_params.wait ? isc_tpb_wait : isc_tpb_nowait);
        // A wait is always bounded: another user who keeps a row (a window
        // left open on it) would otherwise freeze this one's road for as
        // long as he keeps it, with no message.
        if (m_params.wait)
            tpb->insertInt(&status, isc_tpb_lock_timeout,
                           m_params.lockTimeout > 0 ? m_params.lockTimeout : m_db->impl()->attesaBlocchi);
        tpb->insertTag(&status, m_params.readOnly ? isc_tpb_read : isc_tpb_write);
        return m_db->impl()->att->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    });
    d->scritto = false;
}

static void closeCursors(Transaction::Impl *d)
{
    // Goes through a copy, so the loop holds even if close() alters the list.
    auto cursors = d->cursors;
    for (Query *q : cursors)
        q->close();
    d->cursors.clear();
}

namespace {
// The work waiting for the commit, run once it stands.
void eseguiDopoCommit(Transaction::Impl &d)
{
    // The list is emptied before the work runs: a work that queues another adds it for the next
    // commit instead of disturbing this loop. Exceptions stop here, since the commit already
    // stands.
    std::vector<std::function<void()>> lavori;
    lavori.swap(d.afterCommit);
    for (auto &lavoro : lavori) {
        try {
            lavoro();
        } catch (const std::exception &) {
        }
    }
}
} // namespace

void afterCommit(Transaction &tr, std::function<void()> work)
{
    tr.impl()->afterCommit.push_back(std::move(work));
}

// The handle is dropped after the engine has accepted the commit. If that throws, the transaction
// is still active with its queued work, and the caller can still roll it back.
void Transaction::commit()
{
    if (!d->tra)
        return;
    closeCursors(d.get());
    guarded([&](ThrowStatusWrapper &status) { d->tra->commit(&status); });
    d->tra = nullptr;
    d->scritto = false;
    eseguiDopoCommit(*d);
}

// Keeps the same handle and leaves the cursors open, yet the queued work runs as after a full
// commit.
void Transaction::commitRetaining()
{
    if (!d->tra)
        return;
    guarded([&](ThrowStatusWrapper &status) { d->tra->commitRetaining(&status); });
    d->scritto = false;
    eseguiDopoCommit(*d);
}

void Transaction::rollback()
{
    // Cleared before the check, so queued work goes even when no transaction is active.
    d->afterCommit.clear();
    if (!d->tra)
        return;
    closeCursors(d.get());
    ITransaction *t = d->tra;
    // The handle is given up before the call, so the object is inactive even when the rollback
    // fails.
    d->tra = nullptr;
    d->scritto = false;
    try {
        guarded([&](ThrowStatusWrapper &status) { t->rollback(&status); });
    } catch (const Error &) {
        // A successful rollback releases the interface by itself; after a failure the reference is
        // still held and must be released here.
        t->release();
        throw;
    }
}

void Transaction::rollbackRetaining()
{
    d->afterCommit.clear();
    if (!d->tra)
        return;
    guarded([&](ThrowStatusWrapper &status) { d->tra->rollbackRetaining(&status); });
    d->scritto = false;
}

// Uncommitted work is lost, along with what waited for the commit; the new transaction has the
// same parameters.
void Transaction::restart()
{
    if (active())
        rollback();
    start();
}

} // namespace db
