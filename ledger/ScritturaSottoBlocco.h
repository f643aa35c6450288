#pragma once
// A write under a journal entry's row lock, asked of the data module instead
// of reaching into its lock transaction: the write runs in the transaction
// that holds the lock (taken again first when an earlier failed write ended
// it, refused with `messaggioInUso` when another user holds the entry), so the lock lasts until the write is done. True from `scrittura`:
// the whole commits and the lock ends with it. False: nothing is committed
// or undone, and the lock stays while the user corrects. An exception undoes
// the write and goes on to the caller.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

bool scriviSottoBloccoPNota(TDataModuleQuadrel &dm, const QString &chiave, const QString &messaggioInUso,
                            const std::function<bool(db::Transaction &)> &scrittura);

// The tables whose rows the accounting data module locks (CheckLockXxx).
enum class TabellaBloccata { PNota, TipoReg, RegIva, Causali, PConti, IniFtInt, CauPagC, CauPagF, CauRita, FattRa };

// A write under the row lock the data module took on the table, as the
// table windows ask it: `scrittura` runs in the lock's own transaction,
// which then commits, so that the lock lasts until the write is done and
// ends with it. An exception undoes the write, ends the lock and passes on.
// When an earlier failed write ended the lock, the row of `chiave` (its key
// values: REGIVA's code and number, one value elsewhere) is locked again
// first; held by another user, db::Error with `messaggioInUso` and nothing
// written.
void scriviSottoBlocco(TDataModuleQuadrel &dm, TabellaBloccata tabella, const QStringList &chiave,
                       const QString &messaggioInUso, const std::function<void(db::Transaction &)> &scrittura);

} // namespace ledger
