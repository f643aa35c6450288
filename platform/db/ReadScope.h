#pragma once
// A short read of its own: a read-only, read-committed transaction started
// when the scope begins and ended when it ends, whatever way the block is
// left. For the checks and lookups that must see what others committed
// without sharing the session's main transaction:
//
//   db::ReadScope lettura(database);
//   db::Query q(database, &lettura.transaction(), "SELECT ...");
//
// It never writes: nothing is committed, and ending it keeps nothing back.

#include "platform/db/Database.h"

namespace db {

class ReadScope {
public:
    explicit ReadScope(Database &database) : m_tr(database, parametri()) { m_tr.start(); }
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

    Transaction &transaction() { return m_tr; }

    static TransactionParams parametri()
    {
        TransactionParams p = TransactionParams::readCommitted();
        p.readOnly = true;
        return p;
    }

private:
    Transaction m_tr; // rolled back (nothing to keep) when it ends
};

} // namespace db
