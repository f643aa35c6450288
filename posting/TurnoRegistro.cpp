/*
 * Opens a transaction with a bounded lock wait and keeps it open as the hold on the register's
 * row; letting go rolls it back, so what it updated is undone.
 */
#include "posting/TurnoRegistro.h"

#include "ledger/Numerazione.h"

namespace posting {

void TurnoRegistro::prendi(const QString &tipo, int numero)
{
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = m_attesa;
    m_tr = std::make_unique<db::Transaction>(m_db, tp);
    m_tr->start();
    // A first take that finds no row creates it and tries again; a second miss ends in the
    // exception.
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        if (ledger::Numerazione::PrendiTurnoRegistro(m_db, *m_tr, tipo, numero))
            return;
        ledger::Numerazione::CreaTurnoRegistro(m_db, tipo, numero, m_attesa);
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
