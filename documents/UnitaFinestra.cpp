#include "documents/UnitaFinestra.h"

namespace documents {

namespace {
thread_local int t_profondita = 0;
}

UnitaFinestra::UnitaFinestra(db::Database &db, db::Transaction &tr, const char *nome)
    : m_db(db), m_tr(tr), m_nome(QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(t_profondita + 1))
{
    m_tr.start();
    m_db.execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + m_nome), &m_tr);
    ++t_profondita;
}

UnitaFinestra::~UnitaFinestra()
{
    if (!m_chiusa)
        annulla();
}

void UnitaFinestra::mantieni()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    --t_profondita;
    // The savepoint let go; what it marked stays in the transaction.
    try {
        if (m_tr.active())
            m_db.execute(db::Sql::Composta(QStringLiteral("RELEASE SAVEPOINT ") + m_nome), &m_tr);
    } catch (const db::Error &) {
        // A savepoint that cannot be let go is dropped with the transaction.
    }
}

void UnitaFinestra::annulla()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    --t_profondita;
    try {
        if (m_tr.active()) {
            m_db.execute(db::Sql::Composta(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_nome), &m_tr);
            m_db.execute(db::Sql::Composta(QStringLiteral("RELEASE SAVEPOINT ") + m_nome), &m_tr);
        }
    } catch (const db::Error &) {
    }
}

} // namespace documents
