#pragma once
// The withholding area's own additions to a firm's archive (see
// ArchiveUpgrade.h): the tax code, the kind of payee and the transfer reason
// of the withholding reasons. The same statements as schema/archive/
// 070_withholding.sql.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace withholding {

std::vector<session::ArchiveAddition> withholdingAdditions();

} // namespace withholding
