#pragma once
// A stored entry's rows as a comparable text (account, side and amount of
// each row, in a fixed order): two entries with the same rows give the same
// text. `riaperta`: as a year's reopening writes a closing's rows back,
// sides reversed and the closing balance's account replaced by the opening
// balance's. The closing's undo and the journal's delete both tell by it
// the closing's own entries from the user's.

#include "platform/db/Database.h"

#include <QString>

namespace ledger {

QString FirmaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codice, bool riaperta,
                           const QString &contoChiusura, const QString &contoApertura);

} // namespace ledger
