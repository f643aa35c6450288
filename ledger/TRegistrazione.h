#pragma once
// A registration built in memory before it is written: the header with the
// columns of PNOTA and its rows.

#include "ledger/TPNota.h"
#include "ledger/TPNotaMov.h"

namespace ledger {

struct TRegistrazione {
    TPNota PNota;
    TMovimenti Movimenti;
};

} // namespace ledger
