#pragma once
// Every addition the module makes to a firm's archive: the framework's, then
// each area's in the overview's order. An area with additions of its own adds
// them here.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace entry {

std::vector<session::ArchiveAddition> moduleArchiveAdditions();

} // namespace entry
