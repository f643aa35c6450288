#pragma once
// A host installation with the demo firm and one data module over a session
// of user 1; `altro()` gives a second user's data module on its own
// attachment to the same archive.

#include "tests/support/DataModuleTest.h"

namespace ledgertest {

using ContabilitaTest = qt::DataModuleTest;

} // namespace ledgertest
