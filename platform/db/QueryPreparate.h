#pragma once
// The statements a writer runs again and again inside one transaction,
// prepared on first use and kept for the writer's life: a bulk run pays the
// preparation once per statement, not once per row.
//
//   db::QueryPreparate preparate(database, transazione);
//   db::Query &q = preparate("marca", []() -> db::Sql { return u"UPDATE ..."; });

#include "platform/db/Database.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace db {

class QueryPreparate {
public:
    QueryPreparate(Database &database, Transaction &transazione) : m_db(database), m_tr(&transazione) {}

    // The statements kept, carried into `transazione` (a caller that writes
    // a long run in one transaction a unit).
    void sposta(Transaction &transazione)
    {
        m_tr = &transazione;
        for (const auto &q : std::as_const(m_query))
            q->setTransaction(m_tr);
    }

    // The statement kept under `chiave`; `sql` gives it the first time.
    Query &operator()(const QString &chiave, const std::function<Sql()> &sql)
    {
        auto it = m_query.find(chiave);
        if (it == m_query.end()) {
            auto q = std::make_shared<Query>(m_db, m_tr, sql());
            q->prepare();
            it = m_query.insert(chiave, q);
        }
        return *it.value();
    }

private:
    Database &m_db;
    Transaction *m_tr;
    QHash<QString, std::shared_ptr<Query>> m_query;
};

} // namespace db
