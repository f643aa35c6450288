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

#include <functional>

class TDataModuleQuadrel;

namespace ledger {

bool scriviSottoBloccoPNota(TDataModuleQuadrel &dm, const QString &chiave, const QString &messaggioInUso,
                            const std::function<bool(db::Transaction &)> &scrittura);

} // namespace ledger
