#pragma once
// The documents' additions to a firm's archive (see ArchiveUpgrade.h), read
// from the documents script the schema runs for a new archive, and the
// summary tables' key on year, month and party where the data allow it.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace documents {

std::vector<session::ArchiveAddition> documentsAdditions();

} // namespace documents
