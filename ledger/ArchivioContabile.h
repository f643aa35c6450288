#pragma once
// The ledger's own additions to a firm's archive (see ArchiveUpgrade.h): the
// withdrawal of the counter-account upkeep that earlier versions added, the
// turn tables of the protocol assignment and of the registration numbers,
// the indexes of the registration writer's numbering reads, and the key that
// ties every journal row (PNOTAMOV) to its header (PNOTA), added only to an
// archive that has no row without a header.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions();

// Whether the archive's catalogue has a foreign key from
// PNOTAMOV.CODICEREGISTRAZIONE to PNOTA's key (under any name): then no
// journal row lacks its header.
bool RigheConTestataGarantite(db::Database &archivio);

} // namespace ledger
