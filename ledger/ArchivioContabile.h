#pragma once
// The ledger's own additions to a firm's archive (see ArchiveUpgrade.h): the
// withdrawal of the counter-account upkeep that earlier versions added, the
// turn tables of the protocol assignment and of the registration numbers,
// the indexes of the registration writer's numbering reads (the highest
// registration number of a date, the highest protocol of a register in a
// year), the index of new-entry placeholders (PNOTA_SEGNAPOSTO), and the key
// that
// ties every journal row (PNOTAMOV) to its header (PNOTA), added only to an
// archive that has no row without a header.

#include "framework/session/ArchiveUpgrade.h"
#include "ledger/IndiciContabili.h"

#include <vector>

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions();

} // namespace ledger
