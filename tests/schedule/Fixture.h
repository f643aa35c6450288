#pragma once
// The schedule's data-module fixture: the demo firm, a schedule data module
// over the session of user 1 and, on demand, a second user's one on its own
// attachment to the same archive.

#include "platform/core/Formats.h"
#include "schedule/TDataModuleScadPagF.h"
#include "tests/support/DataModuleTest.h"

#include <memory>

class ScheduleTest : public qt::DataModuleTest {
protected:
    // A road that writes entries: the books hold after each test.
    ScheduleTest() { controllaInvarianti = true; }

protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        // The schedule's cases work on the demo's own instalments, without
        // those of the invoices waiting to be posted (series FT and VM, FCAR
        // and AM).
        sql("DELETE FROM SCADCLI WHERE LINEADOCUMENTO IN ('FT', 'VM')");
        sql("DELETE FROM SCADFOR WHERE LINEADOCUMENTO IN ('FCAR', 'AM')");
        scad = std::make_unique<schedule::TDataModuleScadPagF>(nullptr, sessione.get());
        ASSERT_TRUE(scad->Connesso());
    }
    void TearDown() override
    {
        scad2.reset();
        scad.reset();
        qt::DataModuleTest::TearDown();
    }
    schedule::TDataModuleScadPagF &scadAltro()
    {
        if (!scad2) {
            altro();
            scad2 = std::make_unique<schedule::TDataModuleScadPagF>(nullptr, sessione2.get());
        }
        return *scad2;
    }
    // One stored instalment; returns its key.
    int rata(const QString &tabella, const QDate &data, const QString &numero, const QString &linea, int n,
             const QString &persona = QStringLiteral("C001"), const QVariant &importo = 100.0)
    {
        const int id = scalar(QStringLiteral("SELECT GEN_ID(CODICEINTERNO%1COUNTER,1) FROM RDB$DATABASE").arg(tabella)).toInt();
        sql(QStringLiteral("INSERT INTO %1 (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                           "CODICEPERSONA, DATASCADENZA, IMPORTORATA) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(tabella),
            {id, data, numero, linea, n, persona, data.addMonths(n), importo});
        return id;
    }

    std::unique_ptr<schedule::TDataModuleScadPagF> scad, scad2;
};

// The schedule's window and posting cases: the entry points' number and
// date formats and, at the end, nothing said to the user that the case did
// not expect.
class ScheduleFinestreTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        fmt::setEntryFormats(true);
    }
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        fmt::resetToSystem();
        ScheduleTest::TearDown();
    }
};
