#include "posting/TurnoRegistro.h"

#include "platform/db/WriteScope.h"

namespace posting {

void TurnoRegistro::prendi(const QString &tipo, int numero)
{
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = m_attesa;
    m_tr = std::make_unique<db::Transaction>(m_db, tp);
    m_tr->start();
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        db::Query &u = m_db.keptStatement(QStringLiteral("UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
                                                         "  NREGISTROIVA=NREGISTROIVA\nWHERE\n"
                                                         "  TIPOREGISTROIVA=?\n  AND NREGISTROIVA=?"),
                                          *m_tr);
        u.bind(0, tipo);
        u.bind(1, numero);
        u.exec();
        if (u.rowsAffected() > 0)
            return;
        // The register's first turn on this archive: its row is added
        // and committed at once (another one adding it meanwhile makes
        // this insert fail on the key: the row is there).
        try {
            db::TransactionParams cp = db::TransactionParams::readCommitted(true);
            cp.lockTimeout = m_attesa;
            db::WriteScope crea(m_db, cp);
            db::Query i(m_db, &crea.transaction(),
                        "INSERT INTO PROTOCOLLOASSEGNAZIONE(TIPOREGISTROIVA,NREGISTROIVA) VALUES(?,?)");
            i.bind(0, tipo);
            i.bind(1, numero);
            i.exec();
            crea.commit();
        } catch (const db::Error &e) {
            if (!e.hasCode(db::code::uniqueKeyViolation) && !e.hasCode(db::code::noDup))
                throw;
        }
    }
    throw db::Error(QStringLiteral("il turno del registro %1 %2 non si trova").arg(tipo).arg(numero));
}

void TurnoRegistro::rilascia() noexcept
{
    try {
        if (m_tr && m_tr->active())
            m_tr->rollback();
    } catch (...) {
    }
    m_tr.reset();
}

} // namespace posting
