#pragma once

#include "platform/db/Database.h"

namespace db {

// Closes a query's cursor however the read that opened it ends: for a
// statement kept on the connection, which outlives the read.
class CursoreChiuso {
public:
    explicit CursoreChiuso(Query &q) : m_q(q) {}
    ~CursoreChiuso()
    {
        try {
            m_q.close();
        } catch (...) {
        }
    }
    CursoreChiuso(const CursoreChiuso &) = delete;
    CursoreChiuso &operator=(const CursoreChiuso &) = delete;

private:
    Query &m_q;
};

} // namespace db
