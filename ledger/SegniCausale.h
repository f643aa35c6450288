#pragma once
// The sides of an accounting reason's rows, as the roads that post from it
// need them.

#include "ledger/TCausale.h"

#include <QString>

namespace ledger {

// Why a reason would give a journal row without its side: a template row
// with an account or an amount type whose side is neither "D" nor "A"
// ("ha la riga 2 (conto 12002000002) senza segno D/A"), or, when the road
// posts the customer's or supplier's row (`rigaSoggetto`), a subject's side
// that is neither ("non ha il segno D/A del cliente/fornitore"); empty when
// the reason's sides are sound. Roads refuse such a reason naming it
// ("La causale contabile \"84\" " + this).
QString SegnoMancanteCausale(const TCausale &causale, bool rigaSoggetto);

} // namespace ledger
