#pragma once
// The demo firm with a session of user 1 and its accounting data module,
// for the withholding windows.

#include "platform/core/Formats.h"
#include "tests/support/Attesa.h"
#include "tests/support/DataModuleTest.h"

namespace rit {


class RitenuteTest : public qt::DataModuleTest {
protected:
    // A road that writes entries: the books hold after each test.
    RitenuteTest() { controllaInvarianti = true; }

protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        qt::DataModuleTest::SetUp();
    }
    // The archive as the windows' tests start from it: the demo
    // professional's one row, the agent's year of the letters set aside and
    // the key generator where that row leaves it.
    void soloRigaDelProfessionista()
    {
        sql("DELETE FROM FATTRA WHERE FORNITORE='F004'");
        sql("SET GENERATOR IDFATTRACOUNTER TO 1");
    }
    QString testo(const QString &s, const QVariantList &p = {})
    {
        const QVariant v = scalar(s, p);
        return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
    }
};

} // namespace rit
