#pragma once
// The fiscal area's own additions to a firm's archive (see ArchiveUpgrade.h):
// the VAT summaries, the histories of the definitive prints and the VAT
// code attributes they read. The same statements as schema/archive/
// 060_fiscal.sql.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace fiscale {

std::vector<session::ArchiveAddition> fiscalAdditions();
// The settlement periods' year and month turned from numbers into text.
session::ArchiveAddition conversioneIvaMesi();

} // namespace fiscale
