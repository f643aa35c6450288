#pragma once
// A write of several statements as one unit: the scope commits when asked to
// and rolls back otherwise, whatever way the block is left (an exception, an
// early return). In place of hand-written rollbacks and scope guards:
//
//   db::WriteScope w(database);            // a transaction of its own
//   db::Query q(database, &w.transaction(), "UPDATE ...");
//   ...
//   w.commit();                            // nothing committed before this
//
// Over a transaction that another object owns (a table's lock transaction)
// the scope starts it when needed and ends it the same way: commit when
// asked, rollback otherwise.

#include "platform/db/Database.h"

#include <memory>

namespace db {

class WriteScope {
public:
    explicit WriteScope(Database &database, TransactionParams params = {})
        : m_own(std::make_unique<Transaction>(database, params)), m_tr(m_own.get())
    {
        m_tr->start();
    }
    explicit WriteScope(Transaction &transaction) : m_tr(&transaction) { m_tr->start(); }
    ~WriteScope() { rollback(); }

    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    Transaction &transaction() { return *m_tr; }
    bool committed() const { return m_committed; }

    // Commits the work; a failure throws db::Error, and the scope then rolls
    // back what it can when it ends.
    void commit()
    {
        m_tr->commit();
        m_committed = true;
    }
    // Undoes the work now (also what the scope does when it ends without a
    // commit). Never throws: a rollback that fails leaves nothing to keep.
    void rollback() noexcept
    {
        if (m_committed)
            return;
        try {
            if (m_tr->active())
                m_tr->rollback();
        } catch (...) {
        }
    }

private:
    std::unique_ptr<Transaction> m_own;
    Transaction *m_tr;
    bool m_committed = false;
};

} // namespace db
