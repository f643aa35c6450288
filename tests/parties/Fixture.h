#pragma once
// The demo firm with a session of user 1, its accounting data module and the
// parties' service data module; settings written here are seen at once.

#include "parties/TDataModuleCliForF.h"
#include "tests/support/Attesa.h"
#include "tests/support/DataModuleTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace parti {


class PartiTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        cf = std::make_unique<parties::TDataModuleCliForF>(nullptr, sessione.get());
    }
    void TearDown() override
    {
        cf.reset();
        qt::DataModuleTest::TearDown();
    }
    // A company-wide setting (replaced), seen by the session at once.
    void imposta(const QString &nome, const QString &valore)
    {
        sql("DELETE FROM TABX WHERE NOME = ?", {nome});
        if (!valore.isNull())
            sql("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)", {nome, valore});
        sessione->IBTransaction1.restart();
    }
    std::unique_ptr<parties::TDataModuleCliForF> cf;
};

} // namespace parti
