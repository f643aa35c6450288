#include "schedule/PresenzaSessione.h"

namespace schedule {

namespace {

const db::Sql kInserisci = u"INSERT INTO EDITASCAPRESENZA (CODICESESSIONE)\nVALUES (?)";

void inserisci(db::Transaction &t, qint64 sessione)
{
    db::Query q(t.database(), &t, kInserisci);
    q.bind(0, sessione);
    q.exec();
}

} // namespace

PresenzaSessione::PresenzaSessione(db::Database &archivio, qint64 sessione)
    : m_sessione(sessione), m_tenuta(archivio, db::TransactionParams::readCommitted(false))
{
    m_tenuta.start();
    inserisci(m_tenuta, sessione);
}

PresenzaSessione::~PresenzaSessione()
{
    // Never committed: the rollback is what lets the presence go (the
    // transaction's destructor makes it, and bears a connection gone).
}

bool PresenzaSessione::PrendiSeAbbandonata(db::Transaction &prova, qint64 sessione)
{
    try {
        inserisci(prova, sessione);
    } catch (const db::Error &e) {
        // The row of a live holder: a duplicate not yet committed (or, as
        // some engines say it, a lock conflict).
        if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup) || e.isLockConflict())
            return false;
        throw;
    }
    return true;
}

void PresenzaSessione::Lascia(db::Transaction &prova, qint64 sessione)
{
    db::Query q(prova.database(), &prova,
                u"DELETE FROM EDITASCAPRESENZA\nWHERE\n  CODICESESSIONE=?");
    q.bind(0, sessione);
    q.exec();
}

} // namespace schedule
