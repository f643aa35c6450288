#pragma once
// The stock ledger's additions to a firm's archive (see ArchiveUpgrade.h),
// read from the stock script the schema runs for a new archive. An existing
// PROGMAG, whose layout other programs of the suite keep (older archives
// have another), is left as it is.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace stock {

std::vector<session::ArchiveAddition> stockAdditions();

} // namespace stock
