// An editing session's hold over its instalments between two users of one
// archive through a real Firebird server: a change the other user committed
// after the session's copy is counted, a writer meets the hold, a change not
// yet committed refuses it.

#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include "schedule/BlocchiSessioni.h"

#include <memory>

namespace {

class SessioniServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<qt::FirebirdServer>();
        ASSERT_TRUE(server->running()) << server->error().toStdString();
        path = qt::copyTemplateForServer(*server, "demo", "archivio.fdb");
        primo = attach();
        secondo = attach();
    }
    std::unique_ptr<db::Database> attach()
    {
        auto d = std::make_unique<db::Database>();
        db::ConnectParams cp;
        cp.database = server->remote(path);
        cp.user = qt::FirebirdServer::user();
        cp.password = qt::FirebirdServer::password();
        d->connect(cp);
        return d;
    }
    static QVariant esegui(db::Database &d, const QString &sql, const QVariantList &valori = {})
    {
        db::Transaction t(d, db::TransactionParams::readCommitted(false));
        t.start();
        db::Query q(d, &t, sql);
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        q.exec();
        const QVariant v = q.fieldCount() > 0 && !q.eof() ? q.value(0) : QVariant();
        q.close();
        t.commit();
        return v;
    }
    std::unique_ptr<qt::FirebirdServer> server;
    QString path;
    std::unique_ptr<db::Database> primo, secondo;
};

TEST_F(SessioniServer, TheHoldCountsTheOtherUsersChangesAndMeetsThoseNotCommitted)
{
    const qint64 k1 = esegui(*primo, "SELECT MIN(CODICEINTERNO) FROM SCADCLI").toLongLong();
    const qint64 k2 = esegui(*primo, "SELECT MIN(CODICEINTERNO) FROM SCADCLI WHERE CODICEINTERNO>?", {k1}).toLongLong();
    ASSERT_GT(k2, k1);
    const qint64 sessione = esegui(*primo, "SELECT GEN_ID(CODICESESSIONEEDITASCACOUNTER, 1) FROM RDB$DATABASE").toLongLong();
    esegui(*primo,
           "INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA, PAGATO, NOTE, IMPORTORATA) "
           "SELECT ?, CODICEINTERNO, CODICEINTERNO, PAGATO, NOTE, IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO IN (?, ?)",
           {sessione, k1, k2});
    const QStringList confronta{"PAGATO", "NOTE", "IMPORTORATA"};

    // The other user marks one paid after the copy: the hold is taken and
    // counts it.
    esegui(*secondo, "UPDATE SCADCLI SET PAGATO=1, NOTE='altro utente' WHERE CODICEINTERNO=?", {k1});
    db::Transaction blocco(*primo, db::TransactionParams::readCommitted(false));
    blocco.start();
    qint64 cambiate = -1;
    ASSERT_TRUE(schedule::BlocchiSessioni::Blocca(blocco, "SCADCLI", sessione, confronta, &cambiate));
    EXPECT_EQ(cambiate, 1);

    // Held: the other user's writer of an instalment of the session meets it.
    {
        db::Transaction t(*secondo, db::TransactionParams::concurrencyNoWait());
        t.start();
        db::Query u(*secondo, &t, "UPDATE SCADCLI SET NOTE='x' WHERE CODICEINTERNO=?");
        u.bind(0, k2);
        u.exec();
        try {
            schedule::BlocchiSessioni::RispettaChiave(t, "SCADCLI", k2);
            ADD_FAILURE() << "written past the session's hold";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        t.rollback();
    }

    // Let go, a change the other user has not committed refuses the hold.
    blocco.rollback();
    {
        db::Transaction t(*secondo, db::TransactionParams::concurrencyNoWait());
        t.start();
        db::Query u(*secondo, &t, "UPDATE SCADCLI SET IMPORTORATA=IMPORTORATA+1 WHERE CODICEINTERNO=?");
        u.bind(0, k2);
        u.exec();
        blocco.start();
        EXPECT_FALSE(schedule::BlocchiSessioni::Blocca(blocco, "SCADCLI", sessione, confronta, &cambiate));
        blocco.rollback();
        t.rollback();
    }
    // Rolled back, the hold is taken again; the committed change still counts.
    blocco.start();
    EXPECT_TRUE(schedule::BlocchiSessioni::Blocca(blocco, "SCADCLI", sessione, confronta, &cambiate));
    EXPECT_EQ(cambiate, 1);
    blocco.rollback();
}

} // namespace
