// Several users on one archive through a real Firebird server: protocol
// numbering under contention, row locks between users and an editing
// session's hold over its instalments.

#include "tests/support/FirebirdServer.h"
#include "tests/support/ScrittoriProtocollo.h"
#include "tests/support/TestSupport.h"

#include "ledger/AssegnazioneProtocollo.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/TScritturaScadenze.h"

#include <memory>

namespace {

class ServerArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<qt::FirebirdServer>();
        ASSERT_TRUE(server->running()) << server->error().toStdString();
        path = qt::copyTemplateForServer(*server, "demo", "archivio.fdb");
        db = attach();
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
    QVariant scalar(const QString &sql)
    {
        db::Transaction t(*db, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(*db, &t, db::Sql::Composta(sql));
        return q.scalar();
    }
    // A statement run and committed by `d`; its first value, if any.
    static QVariant esegui(db::Database &d, const QString &sql, const QVariantList &valori = {})
    {
        db::Transaction t(d, db::TransactionParams::readCommitted(false));
        t.start();
        db::Query q(d, &t, db::Sql::Composta(sql));
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        q.exec();
        const QVariant v = q.fieldCount() > 0 && !q.eof() ? q.value(0) : QVariant();
        q.close();
        t.commit();
        return v;
    }
    qt::ParametriScrittori parametri(int scrittori, int perScrittore)
    {
        qt::ParametriScrittori p;
        p.database = server->remote(path);
        p.user = qt::FirebirdServer::user();
        p.password = qt::FirebirdServer::password();
        p.scrittori = scrittori;
        p.perScrittore = perScrittore;
        return p;
    }
    std::unique_ptr<qt::FirebirdServer> server;
    QString path;
    std::unique_ptr<db::Database> db;
};

// N writers on one register and year at once: every registration gets a
// number, the numbers run 1..total without gaps or duplicates, nobody fails
// and nobody waits longer than the others need.
TEST_F(ServerArchive, ProtocolNumbersHoldUnderContention)
{
    int totale = 0;
    for (int scrittori : {2, 4, 8}) {
        SCOPED_TRACE(scrittori);
        const int perScrittore = 12;
        const qt::EsitoScrittori e = qt::scriviInParallelo(parametri(scrittori, perScrittore));
        totale += scrittori * perScrittore;
        EXPECT_TRUE(e.errori.isEmpty()) << e.errori.join("\n").toStdString();
        EXPECT_EQ(e.numerate, scrittori * perScrittore);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 "
                         "AND NPROTOCOLLO IS NULL")
                      .toInt(),
                  0);
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1")
                      .toInt(),
                  totale);
        EXPECT_EQ(scalar("SELECT MIN(NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1").toInt(), 1);
        EXPECT_EQ(scalar("SELECT MAX(NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1").toInt(),
                  totale);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), totale);
        // Registration numbers of the date, taken in the date's turn: each
        // its own, 1 to the total.
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10' "
                         "AND TIPOREGISTROIVA='V' AND NREGISTROIVA=1")
                      .toInt(),
                  totale);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10'").toInt(),
                  scalar("SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10'").toInt());
        // Bounded: far below the lock timeout of the turn.
        EXPECT_LT(e.attesaMassimaMs, 10000.0);
    }
}

// A register that has no row of its own in the turn table yet (added after
// the archive was made) gets it on its first assignments, also when several
// writers start on it at the same moment.
TEST_F(ServerArchive, FirstAssignmentsOfANewRegisterAtOnce)
{
    {
        db::Transaction t(*db);
        t.start();
        db::Query q(*db, &t, "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 7, 'Nuovo')");
        q.exec();
        db::Query d(*db, &t, "DELETE FROM PROTOCOLLOASSEGNAZIONE WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=7");
        d.exec();
        t.commit();
    }
    qt::ParametriScrittori p = parametri(8, 3);
    p.numeroRegistro = 7;
    const qt::EsitoScrittori e = qt::scriviInParallelo(p);
    EXPECT_TRUE(e.errori.isEmpty()) << e.errori.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NPROTOCOLLO) FROM PNOTA WHERE NREGISTROIVA=7").toInt(), 24);
    EXPECT_EQ(scalar("SELECT MAX(NPROTOCOLLO) FROM PNOTA WHERE NREGISTROIVA=7").toInt(), 24);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROTOCOLLOASSEGNAZIONE WHERE NREGISTROIVA=7").toInt(), 1);
}

// A user holding the register's row (the register window locks it while it
// is edited) stops every writer's assignment after a short wait, with the
// register named and no number committed; nobody waits for the lock's
// timeout. Once the row is free the numbers run from 1 without a gap.
TEST_F(ServerArchive, ARegisterHeldByAUserStopsTheAssignmentsWithNothingCommitted)
{
    auto finestra = attach();
    db::Transaction blocco(*finestra, db::TransactionParams::concurrencyNoWait());
    blocco.start();
    db::Query q(*finestra, &blocco, "UPDATE REGIVA SET CODICE=CODICE, NUMERO=NUMERO WHERE CODICE='V' AND NUMERO=1");
    q.exec();
    const QVariant prima = scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1");
    const QString numerate = "SELECT COUNT(NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 "
                             "AND DATAREGISTRAZIONE='2024-05-10'";

    qt::EsitoScrittori e = qt::scriviInParallelo(parametri(2, 1));
    EXPECT_EQ(e.scritte, 2);
    EXPECT_EQ(e.numerate, 0);
    ASSERT_EQ(e.errori.size(), 2);
    for (const QString &m : e.errori)
        EXPECT_EQ(m, "Attenzione: il registro IVA V 1 è in uso da parte di un altro utente: "
                     "il numero protocollo non è stato assegnato");
    EXPECT_LT(e.attesaMassimaMs, 15000.0);
    EXPECT_EQ(scalar(numerate).toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1"), prima);

    blocco.rollback();
    e = qt::scriviInParallelo(parametri(2, 2));
    EXPECT_TRUE(e.errori.isEmpty()) << e.errori.join("\n").toStdString();
    EXPECT_EQ(scalar(numerate).toInt(), 4);
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO) FROM (SELECT NPROTOCOLLO FROM PNOTA WHERE TIPOREGISTROIVA='V' "
                     "AND NREGISTROIVA=1 AND DATAREGISTRAZIONE='2024-05-10' AND NPROTOCOLLO IS NOT NULL ORDER BY 1)")
                  .toString(),
              "1,2,3,4");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 4);
}

// Two users and a row lock: the second user's no-wait lock on a row the
// first holds fails at once as a lock conflict; once the first lets go, the
// second takes it.
TEST_F(ServerArchive, RowLockOfOneUserStopsTheOther)
{
    auto secondo = attach();
    auto lock = [](db::Database &d, db::Transaction &t) {
        t.start();
        db::Query q(d, &t, "UPDATE PCONTI SET CODICE=CODICE WHERE CODICE='01001000001'");
        q.exec();
        return q.rowsAffected();
    };
    db::Transaction a(*db, db::TransactionParams::concurrencyNoWait());
    db::Transaction b(*secondo, db::TransactionParams::concurrencyNoWait());
    ASSERT_EQ(lock(*db, a), 1);
    try {
        lock(*secondo, b);
        ADD_FAILURE() << "the second user took a row the first one holds";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    b.rollback();
    a.rollback();
    EXPECT_EQ(lock(*secondo, b), 1);
    b.rollback();
}

// An editing session's hold between two users: a change the other user
// committed after the session's copy is counted, a writer meets the hold, a
// change not yet committed refuses it.
TEST_F(ServerArchive, TheHoldCountsTheOtherUsersChangesAndMeetsThoseNotCommitted)
{
    auto secondo = attach();
    const qint64 k1 = esegui(*db, "SELECT MIN(CODICEINTERNO) FROM SCADCLI").toLongLong();
    const qint64 k2 = esegui(*db, "SELECT MIN(CODICEINTERNO) FROM SCADCLI WHERE CODICEINTERNO>?", {k1}).toLongLong();
    ASSERT_GT(k2, k1);
    const qint64 sessione = esegui(*db, "SELECT GEN_ID(CODICESESSIONEEDITASCACOUNTER, 1) FROM RDB$DATABASE").toLongLong();
    esegui(*db,
           "INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA, PAGATO, NOTE, IMPORTORATA) "
           "SELECT ?, CODICEINTERNO, CODICEINTERNO, PAGATO, NOTE, IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO IN (?, ?)",
           {sessione, k1, k2});
    const QStringList confronta{"PAGATO", "NOTE", "IMPORTORATA"};

    // The other user marks one paid after the copy: the hold is taken and
    // counts it.
    esegui(*secondo, "UPDATE SCADCLI SET PAGATO=1, NOTE='altro utente' WHERE CODICEINTERNO=?", {k1});
    db::Transaction blocco(*db, db::TransactionParams::readCommitted(false));
    blocco.start();
    qint64 cambiate = -1;
    ASSERT_TRUE(schedule::BlocchiSessioni::Blocca(blocco, schedule::LatoScadenze::Clienti, sessione, confronta,
                                                  &cambiate));
    EXPECT_EQ(cambiate, 1);

    // Held: the other user's writer of an instalment of the session meets it.
    {
        db::Transaction t(*secondo, db::TransactionParams::concurrencyNoWait());
        t.start();
        db::Query u(*secondo, &t, "UPDATE SCADCLI SET NOTE='x' WHERE CODICEINTERNO=?");
        u.bind(0, k2);
        u.exec();
        try {
            schedule::BlocchiSessioni::RispettaChiave(t, schedule::LatoScadenze::Clienti, k2);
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
        EXPECT_FALSE(schedule::BlocchiSessioni::Blocca(blocco, schedule::LatoScadenze::Clienti, sessione, confronta,
                                                       &cambiate));
        blocco.rollback();
        t.rollback();
    }
    // Rolled back, the hold is taken again; the committed change still counts.
    blocco.start();
    EXPECT_TRUE(schedule::BlocchiSessioni::Blocca(blocco, schedule::LatoScadenze::Clienti, sessione, confronta,
                                                  &cambiate));
    EXPECT_EQ(cambiate, 1);
    blocco.rollback();
}

} // namespace
