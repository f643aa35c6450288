/*
 * Runs a caller's write in the very transaction that holds a row lock, so that one commit ends
 * both. A lock transaction found inactive means the lock is gone, and the row is locked again
 * before the write starts. scriviSottoBloccoPNota lets the callback's result decide the commit,
 * while scriviSottoBlocco commits whenever the callback returns.
 */
#include "ledger/ScritturaSottoBlocco.h"

#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/WriteScope.h"

namespace ledger {

bool scriviSottoBloccoPNota(TDataModuleQuadrel &dm, const QString &chiave, const QString &messaggioInUso,
                            const std::function<bool(db::Transaction &)> &scrittura)
{
    db::Transaction *tr = dm.TransazioneBlocco(TabellaBloccata::PNota);
    if (!tr)
        throw db::Error(QStringLiteral("Archivio non connesso"));
    if (!tr->active() && !dm.CheckLockPNota(chiave, true))
        throw db::Error(messaggioInUso);
    try {
        // Whatever the callback wrote before returning false stays pending in the open
        // transaction, and a later successful call would commit it too.
        if (!scrittura(*tr))
            return false;
        tr->commit();
        return true;
    } catch (...) {
        if (tr->active()) {
            // A failing rollback is swallowed so that the caller gets the original exception.
            try {
                tr->rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

namespace {

bool bloccaRiga(TDataModuleQuadrel &dm, TabellaBloccata t, const QStringList &k)
{
    // value() yields an empty string for a missing position, so a short key list does not go out
    // of range.
    const QString chiave = k.value(0);
    switch (t) {
    case TabellaBloccata::PNota: return dm.CheckLockPNota(chiave, true);
    case TabellaBloccata::TipoReg: return dm.CheckLockTipoReg(chiave, true);
    case TabellaBloccata::RegIva: return dm.CheckLockRegIva(chiave, k.value(1), true);
    case TabellaBloccata::Causali: return dm.CheckLockCausali(chiave, true);
    case TabellaBloccata::PConti: return dm.CheckLockPConti(chiave, true);
    case TabellaBloccata::IniFtInt: return dm.CheckLockIniFtInt(chiave, true);
    case TabellaBloccata::CauPagC: return dm.CheckLockCauPagC(chiave, true);
    case TabellaBloccata::CauPagF: return dm.CheckLockCauPagF(chiave, true);
    case TabellaBloccata::CauRita: return dm.CheckLockCauRita(chiave, true);
    case TabellaBloccata::FattRa: return dm.CheckLockFattRa(chiave, true);
    }
    return false;
}

} // namespace

void scriviSottoBlocco(TDataModuleQuadrel &dm, TabellaBloccata tabella, const QStringList &chiave,
                       const QString &messaggioInUso, const std::function<void(db::Transaction &)> &scrittura)
{
    db::Transaction *tr = dm.TransazioneBlocco(tabella);
    if (!tr)
        throw db::Error(QStringLiteral("Archivio non connesso"));
    // Read before the scope is built: if the scope started the transaction, a lost lock would no
    // longer show.
    const bool bloccoPerso = !tr->active();
    db::WriteScope scrivi(*tr);
    // A failed write before ended the lock: take it again.
    if (bloccoPerso && !bloccaRiga(dm, tabella, chiave))
        throw db::Error(messaggioInUso);
    scrittura(*tr);
    scrivi.commit(); // the write is done: the lock ends with it
}

} // namespace ledger
