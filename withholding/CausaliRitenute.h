#pragma once
// The withholding reasons (CAURITA): the reads their window makes of them
// and of what points at them or what they point at. Each read is a short
// read-committed one of its own: the window sees what other users stored.

#include "platform/db/Sql.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace withholding {

class CausaliRitenute {
public:
    explicit CausaliRitenute(db::Database &archivio);

    // The window's list: every reason.
    static db::Sql TestoQuery();

    // The code proposed for a new reason: the highest plus one (1 on an
    // empty table).
    qint64 CodiceProposto() const;

    // Whether the accounting reason (the transfer's template) exists.
    bool EsisteCausaleContabile(qint64 codice) const;

    // Whether a supplier's withholding data name the reason.
    bool UsataDaFornitori(qint64 codice) const;

private:
    db::Database &m_archivio;
};

} // namespace withholding
