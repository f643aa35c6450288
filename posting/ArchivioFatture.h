#pragma once
// The invoice posting's additions to a firm's archive (see ArchiveUpgrade.h):
// the invoice headers' amounts, VAT slots, charges and posting marks, their
// rows, the document series and types with their posting configuration,
// the exceptions of the bills' transfer reason, the collection reason of a
// set of payment terms and the reverse-charge code linked to a VAT code.
// The same as schema/archive/060_posting.sql.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace posting {

std::vector<session::ArchiveAddition> postingAdditions();

} // namespace posting
