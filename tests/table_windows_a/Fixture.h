#pragma once
// A host installation with the demo firm, one data module over a session of
// user 1 (the window's), and a second user's data module on its own
// attachment for the lock cases.

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <memory>

namespace twtest {

class TabelleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(false); // as the entry road sets them
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleQuadrel>(nullptr, sessione.get());
        ASSERT_TRUE(dm->Connesso());
    }
    void TearDown() override
    {
        dm2.reset();
        sessione2.reset();
        dm.reset();
        sessione.reset();
    }
    TDataModuleQuadrel &altro()
    {
        if (!dm2) {
            sessione2 = std::make_unique<TTabXForm>();
            sessione2->SetUserPerNum(1);
            dm2 = std::make_unique<TDataModuleQuadrel>(nullptr, sessione2.get());
        }
        return *dm2;
    }
    void sql(const QString &s, const QVariantList &params = {})
    {
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query q(dm->Archivio(), &tr, s);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        q.exec();
        tr.commit();
    }
    QVariant scalar(const QString &s, const QVariantList &params = {})
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, s);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        return q.scalar();
    }
    // Statements run by another user, on its own attachment; false when
    // refused by a lock.
    bool sqlAltro(const QString &s, const QVariantList &params = {})
    {
        TDataModuleQuadrel &b = altro();
        db::Transaction tr(b.Archivio(), db::TransactionParams::concurrencyNoWait());
        tr.start();
        try {
            db::Query q(b.Archivio(), &tr, s);
            for (int i = 0; i < params.size(); ++i)
                q.bind(i, params[i]);
            q.exec();
            tr.commit();
            return true;
        } catch (const db::Error &e) {
            if (e.isLockConflict())
                return false;
            throw;
        }
    }

    qt::TestInstallation inst{"demo"};
    ui::ScriptedInteraction script;
    std::unique_ptr<TTabXForm> sessione, sessione2;
    std::unique_ptr<TDataModuleQuadrel> dm, dm2;
};

} // namespace twtest
