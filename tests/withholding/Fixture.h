#pragma once
// The demo firm with a session of user 1 and its accounting data module,
// for the withholding windows.

#include "platform/core/Formats.h"
#include "tests/support/Attesa.h"
#include "tests/support/DataModuleTest.h"

namespace rit {

using qt::attendi;

class RitenuteTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        qt::DataModuleTest::SetUp();
    }
    QString testo(const QString &s, const QVariantList &p = {})
    {
        const QVariant v = scalar(s, p);
        return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
    }
};

} // namespace rit
