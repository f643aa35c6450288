#pragma once
// The schedule's additions to a firm's archive (see ArchiveUpgrade.h): the
// columns our bank gives the postings of unpaid bills and of the bills'
// transfer. The same as schema/archive/051_schedule_postings.sql.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace schedule {

std::vector<session::ArchiveAddition> scheduleAdditions();

} // namespace schedule
