#pragma once
// The documents' additions to a firm's archive (see ArchiveUpgrade.h), read
// from the documents script the schema runs for a new archive, and the
// summary tables' key on year, month and party where the data allow it.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace documents {

std::vector<session::ArchiveAddition> documentsAdditions();

// The serial registry's additions: the registry, its history and the web
// cart (other programs' tables, created only when missing, with their
// indexes), the web reference of customer orders and the log of the serial
// swaps with its generator.
std::vector<session::ArchiveAddition> registroSeriali();

} // namespace documents
