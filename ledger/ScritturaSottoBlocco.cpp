#include "ledger/ScritturaSottoBlocco.h"

#include "ledger/TDataModuleQuadrel.h"

namespace ledger {

bool scriviSottoBloccoPNota(TDataModuleQuadrel &dm, const QString &chiave, const QString &messaggioInUso,
                            const std::function<bool(db::Transaction &)> &scrittura)
{
    db::Transaction *tr = dm.TransactionLockPNota.get();
    if (!tr)
        throw db::Error(QStringLiteral("Archivio non connesso"));
    if (!tr->active() && !dm.CheckLockPNota(chiave, true))
        throw db::Error(messaggioInUso);
    try {
        if (!scrittura(*tr))
            return false;
        tr->commit();
        return true;
    } catch (...) {
        if (tr->active()) {
            try {
                tr->rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace ledger
