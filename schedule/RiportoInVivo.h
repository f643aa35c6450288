#pragma once

#include "schedule/SessioniScadenze.h"
#include "schedule/TScritturaScadenze.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db {
class Transaction;
}

namespace schedule {

// Session rows written into the live table within a caller's transaction
// by the instalments' writer (TScritturaScadenze::RiportaRigaSessione): each
// row refused when its live instalment already carries the guard's mark
// ("già contabilizzata"), the members of a group
// head written with it, unguarded, so that the live table learns the group.
// The session keeps its own lock through the write, which never meets its
// row: another open session that has one of the instalments refuses it.
class RiportoInVivo {
public:
    RiportoInVivo(db::Transaction &tr, const ModoScadenze &modo, qint64 sessione, MarcaScadenza guardia);
    ~RiportoInVivo();
    void Riporta(qint64 chiave, bool capogruppo);
    // Riporta of each (key, group head) pair, whose session rows are the
    // ones the transaction has written, by one statement for them all; a
    // refusal names the instalment as Riporta does.
    void RiportaMarcate(const std::vector<std::pair<qint64, bool>> &righe);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace schedule
