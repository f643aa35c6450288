/*
 * Takes a period's row lock by updating the row in a no-wait transaction, then lends that same
 * transaction to the caller's writes.
 */
#include "fiscal/BloccoPeriodo.h"

#include "fiscal/StoricoLiquidazioni.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

namespace fiscal::liq {

QString TestoPeriodoInUso()
{
    return QStringLiteral("Attenzione: la liquidazione IVA del periodo è in uso da un altro utente.\r"
                          "Riprovare più tardi.");
}

BloccoPeriodo::BloccoPeriodo(db::Database &archivio, qint64 id) : m_db(archivio), m_id(id)
{
    m_scope = std::make_unique<db::WriteScope>(archivio, db::TransactionParams::concurrencyNoWait());
    try {
        // A count other than 1 means the row is gone; PeriodoInUso is not a db::Error, so it
        // passes the handler below.
        if (StoricoLiquidazioni::BloccaRiga(archivio, m_scope->transaction(), id) != 1)
            throw PeriodoInUso(TestoPeriodoInUso());
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            throw PeriodoInUso(TestoPeriodoInUso());
        throw;
    }
}

// Defined here because unique_ptr needs the complete WriteScope to destroy it.
BloccoPeriodo::~BloccoPeriodo() = default;

db::Transaction &BloccoPeriodo::transazione()
{
    return m_scope->transaction();
}

void BloccoPeriodo::commit()
{
    m_scope->commit();
}

} // namespace fiscal::liq
