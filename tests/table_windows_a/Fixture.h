#pragma once
// A host installation with the demo firm, one data module over a session of
// user 1 (the window's), and a second user's data module on its own
// attachment for the lock cases.

#include "platform/core/Formats.h"
#include "tests/support/DataModuleTest.h"

#include <QApplication>

namespace twtest {

class TabelleTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(false); // as the entry road sets them
        qt::DataModuleTest::SetUp();
        svuotaGiornale(); // the delete rules count the journal's rows
    }
};

} // namespace twtest
