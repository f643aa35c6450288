#pragma once
// The ledger's own additions to a firm's archive (see ArchiveUpgrade.h): the
// turn table of the protocol assignment and the indexes of the registration
// writer's numbering reads.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions();

} // namespace ledger
