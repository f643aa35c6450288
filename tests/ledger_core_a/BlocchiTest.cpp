/*
 * Checks the data module's row locks from two sides: `dm`, the first user, and `altro()`, a second
 * user on the same archive. A `CheckLock...` call with true takes a row and answers whether it got
 * it; with false it lets go of what the module holds on that table. The first tests cover the bare
 * locks: conflict, replacement, independence between tables, missing rows and database errors. The
 * last two run writes through `scriviSottoBlocco`, which starts from the lock already held or
 * takes it again, and ends it with the commit or the undo.
 */
#include "Fixture.h"
#include "tests/support/Registrazioni.h"

#include "ledger/ScritturaSottoBlocco.h"

namespace {

using ledgertest::ContabilitaTest;

// Adds the rows whose keys the tests lock. They must really exist: a lock on a missing row
// succeeds for everyone, so the second user would never be refused.
class BlocchiTest : public ContabilitaTest {
protected:
    void SetUp() override
    {
        ContabilitaTest::SetUp();
        // Keys 41 and 42 get the numbers 1 and 2 (`chiave - 40`), so the two entries differ in
        // both.
        for (const int chiave : {41, 42})
            qt::Registrazione(QDate(2024, 3, 1)).chiave(chiave).numero(chiave - 40).scrivi(dm->Archivio());
        // ID 7 is the row that the FATTRA case locks with the text key "7".
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE) VALUES (7, '2024-02-10', '12/A', 'F002')");
    }
};

// Each lock operation on an existing row: held by the first user, refused to
// a second one, free again once released.
struct Caso {
    // Only labels the failure output through `SCOPED_TRACE`.
    const char *nome;
    // The flag is true to take the row and false to release it; the result says whether that
    // succeeded.
    std::function<bool(ledger::TDataModuleQuadrel &, bool)> blocca;
};

TEST_F(BlocchiTest, EveryTableLocksAgainstASecondUserUntilReleased)
{
    // The keys are text even where the column is a number, as with "41". REGIVA is the one table
    // here with a key in two parts, code and number.
    const Caso casi[] = {
        {"PNOTA", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockPNota("41", b); }},
        {"TIPOREG", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockTipoReg("V", b); }},
        {"REGIVA", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockRegIva("A", "2", b); }},
        {"CAUSALI", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockCausali("1", b); }},
        {"PCONTI", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockPConti("05001000001", b); }},
        {"INIFTINT", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockIniFtInt("INTRA BENI", b); }},
        {"CAUPAGC", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockCauPagC("2", b); }},
        {"CAUPAGF", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockCauPagF("1", b); }},
        {"FATTRA", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockFattRa("7", b); }},
        {"CAURITA", [](ledger::TDataModuleQuadrel &d, bool b) { return d.CheckLockCauRita("1", b); }},
    };
    ledger::TDataModuleQuadrel &b = altro();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The order matters: the first user must hold the row before the second one asks, and must
        // release it before the second one asks again.
        EXPECT_TRUE(c.blocca(*dm, true));
        EXPECT_FALSE(c.blocca(b, true)) << "a second user must be refused";
        EXPECT_TRUE(c.blocca(*dm, false));
        EXPECT_TRUE(c.blocca(b, true)) << "released rows are free again";
        // Leaves the second user with no lock when the next case starts.
        EXPECT_TRUE(c.blocca(b, false));
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(BlocchiTest, ANewLockOnTheSameTableReleasesThePreviousOne)
{
    ledger::TDataModuleQuadrel &b = altro();
    ASSERT_TRUE(dm->CheckLockPNota("41", true));
    // A data module holds one row per table, so taking 42 lets go of 41. The second user then
    // finds 41 free and 42 refused, which shows that the lock moved and was not merely added or
    // dropped.
    ASSERT_TRUE(dm->CheckLockPNota("42", true));
    EXPECT_TRUE(b.CheckLockPNota("41", true));
    EXPECT_FALSE(b.CheckLockPNota("42", true));
}

TEST_F(BlocchiTest, LocksOnDifferentTablesAreIndependent)
{
    ledger::TDataModuleQuadrel &b = altro();
    ASSERT_TRUE(dm->CheckLockCausali("2", true));
    ASSERT_TRUE(dm->CheckLockPConti("06", true));
    // A release needs no key: the empty text still frees row "2", as the next line proves, while
    // the PCONTI lock stays in place.
    EXPECT_TRUE(dm->CheckLockCausali("", false));
    EXPECT_TRUE(b.CheckLockCausali("2", true));
    EXPECT_FALSE(b.CheckLockPConti("06", true));
}

TEST_F(BlocchiTest, MissingRowsAndReleasesSucceed)
{
    EXPECT_TRUE(dm->CheckLockPNota("999999", true));  // deleted before the lock: nothing to hold
    EXPECT_TRUE(dm->CheckLockPConti("99999999999", true));
    // Releasing when nothing is held is no error, so callers may release without tracking whether
    // they had a lock.
    EXPECT_TRUE(dm->CheckLockRegIva("", "", false));
    EXPECT_TRUE(dm->CheckLockTipoReg("", false));
}

TEST_F(BlocchiTest, KeysAreValuesNeverSqlText)
{
    ledger::TDataModuleQuadrel &b = altro();
    const int conti = scalar("SELECT COUNT(*) FROM PCONTI").toInt();
    // The first user holds "01" so that a widened condition would show: it would reach this row
    // too, and the second user's lock would be refused.
    ASSERT_TRUE(dm->CheckLockPConti("01", true));
    // A key that would widen the condition if it were pasted into the text.
    EXPECT_TRUE(b.CheckLockPConti("01' OR CODICE<>'", true));
    // The key above matched no account, so that lock succeeded with nothing to hold, and no row
    // was added or removed on the way.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI").toInt(), conti);
    // This key stands for a number. Text that is no number must raise an error instead of being
    // read as 41 or as a condition.
    EXPECT_THROW(b.CheckLockPNota("41 OR 1=1", true), db::Error);
}

TEST_F(BlocchiTest, OtherDatabaseFailuresAreReportedNotTakenForARowInUse)
{
    sql("CREATE EXCEPTION E_BLOCCATO 'tabella in sola lettura'");
    // Makes every update of an account fail with an error that has nothing to do with another
    // user. The test relies on the lock touching the row with an UPDATE, which is what fires the
    // trigger.
    sql("CREATE TRIGGER PCONTI_RO FOR PCONTI BEFORE UPDATE AS BEGIN EXCEPTION E_BLOCCATO; END");
    try {
        dm->CheckLockPConti("01", true);
        // `FAIL()` returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL() << "a failure that is no lock conflict must not read as 'in use'";
    } catch (const db::Error &e) {
        EXPECT_FALSE(e.isLockConflict());
        EXPECT_TRUE(e.message().contains("sola lettura")) << e.message().toStdString();
    }
    // After the failed attempt the module must still answer a release normally.
    EXPECT_TRUE(dm->CheckLockPConti("", false));
}

// The write under a lock, as the table windows ask it of the data module:
// each table's write runs in the transaction that holds the row, so nobody
// else can take the row before the write is done, and the commit ends the
// lock.
TEST_F(BlocchiTest, AWriteUnderEachTablesLockHoldsTheRowToTheCommitAndEndsTheLock)
{
    using T = ledger::TabellaBloccata;
    // One table's lock together with a write on the same row. `aggiorna` and `leggi` take the same
    // `parametri` in the same order, so both statements must have the same placeholders.
    struct CasoScrittura {
        const char *nome;
        T tabella;
        // The key as text, the way the lock takes it; `parametri` carries the same key in the
        // column's own type. For REGIVA that is "A", "2" here and "A", 2 there.
        QStringList chiave;
        std::function<bool(ledger::TDataModuleQuadrel &)> blocca;
        const char *aggiorna, *leggi;
        QVariantList parametri;
    };
    // Each update must change what `leggi` returns, or the comparison with `prima` fails. INIFTINT
    // therefore writes a flag, FT_NC, where the other cases write a description.
    const CasoScrittura casi[] = {
        {"TIPOREG", T::TipoReg, {"V"}, [](ledger::TDataModuleQuadrel &d) { return d.CheckLockTipoReg("V", true); },
         "UPDATE TIPOREG SET DESCRIZIONE='Scritta' WHERE CODICE=?", "SELECT DESCRIZIONE FROM TIPOREG WHERE CODICE=?",
         {"V"}},
        {"REGIVA", T::RegIva, {"A", "2"}, [](ledger::TDataModuleQuadrel &d) { return d.CheckLockRegIva("A", "2", true); },
         "UPDATE REGIVA SET DESCRIZIONE='Scritta' WHERE CODICE=? AND NUMERO=?",
         "SELECT DESCRIZIONE FROM REGIVA WHERE CODICE=? AND NUMERO=?", {"A", 2}},
        {"CAUSALI", T::Causali, {"1"}, [](ledger::TDataModuleQuadrel &d) { return d.CheckLockCausali("1", true); },
         "UPDATE CAUSALI SET DESCRIZIONE='Scritta' WHERE CODICE=?", "SELECT DESCRIZIONE FROM CAUSALI WHERE CODICE=?",
         {1}},
        {"PCONTI", T::PConti, {"05001000001"},
         [](ledger::TDataModuleQuadrel &d) { return d.CheckLockPConti("05001000001", true); },
         "UPDATE PCONTI SET DESCRIZIONE='Scritta' WHERE CODICE=?", "SELECT DESCRIZIONE FROM PCONTI WHERE CODICE=?",
         {"05001000001"}},
        {"INIFTINT", T::IniFtInt, {"INTRA BENI"},
         [](ledger::TDataModuleQuadrel &d) { return d.CheckLockIniFtInt("INTRA BENI", true); },
         "UPDATE INIFTINT SET FT_NC='N' WHERE TIPO=?", "SELECT FT_NC FROM INIFTINT WHERE TIPO=?", {"INTRA BENI"}},
        {"CAUPAGC", T::CauPagC, {"2"}, [](ledger::TDataModuleQuadrel &d) { return d.CheckLockCauPagC("2", true); },
         "UPDATE CAUPAGC SET DESCRIZIONE='Scritta' WHERE ID=?", "SELECT DESCRIZIONE FROM CAUPAGC WHERE ID=?", {2}},
        {"CAUPAGF", T::CauPagF, {"1"}, [](ledger::TDataModuleQuadrel &d) { return d.CheckLockCauPagF("1", true); },
         "UPDATE CAUPAGF SET DESCRIZIONE='Scritta' WHERE ID=?", "SELECT DESCRIZIONE FROM CAUPAGF WHERE ID=?", {1}},
    };
    ledger::TDataModuleQuadrel &b = altro();
    for (const CasoScrittura &c : casi) {
        SCOPED_TRACE(c.nome);
        // Taken before the write, to compare with what is stored after the commit.
        const QVariant prima = scalar(c.leggi, c.parametri);
        ASSERT_TRUE(c.blocca(*dm));
        bool scritta = false;
        ledger::scriviSottoBlocco(*dm, c.tabella, c.chiave, "in uso", [&](db::Transaction &tr) {
            // Asked from inside the write, when the update has not run yet: the row must already
            // be held at this point, with no gap between lock and write.
            EXPECT_FALSE(c.blocca(b)) << "the row is held while the write runs";
            db::Query q(tr.database(), &tr, db::Sql::Composta(QString::fromUtf8(c.aggiorna)));
            for (int i = 0; i < c.parametri.size(); ++i)
                q.bind(i, c.parametri[i]);
            q.exec();
            // Guards against a key that matches nothing, since an update of no rows raises no
            // error.
            EXPECT_EQ(q.rowsAffected(), 1);
            scritta = true;
        });
        // Without this flag a call that never ran the callback would skip the checks inside it
        // unnoticed.
        EXPECT_TRUE(scritta);
        EXPECT_NE(scalar(c.leggi, c.parametri), prima) << "committed";
        EXPECT_TRUE(c.blocca(b)) << "the commit ends the lock";
        // The case does not say which table the second user has just locked, so all seven are
        // released. For the other six it is a release of nothing, which succeeds, and a null key
        // will do.
        b.CheckLockTipoReg(QString(), false);
        b.CheckLockRegIva(QString(), QString(), false);
        b.CheckLockCausali(QString(), false);
        b.CheckLockPConti(QString(), false);
        b.CheckLockIniFtInt(QString(), false);
        b.CheckLockCauPagC(QString(), false);
        b.CheckLockCauPagF(QString(), false);
    }
    EXPECT_UI_CLEAN(script);
}

// A failed write is undone and ends the lock; the next write takes the row
// again first, or is refused with the in-use text (and runs nothing) when
// another user took it meanwhile.
TEST_F(BlocchiTest, AFailedWriteUnderALockIsUndoneAndTheNextOneLocksTheRowAgain)
{
    using T = ledger::TabellaBloccata;
    ledger::TDataModuleQuadrel &b = altro();
    const QString descrizione = scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE='A' AND NUMERO=2").toString();
    // Builds a write that stores `testo`. The inner lambda keeps only the pointer, so the text
    // must live until the write has run, as the literals passed here do.
    const auto aggiorna = [](const char *testo) {
        return [testo](db::Transaction &tr) {
            db::Query q(tr.database(), &tr, "UPDATE REGIVA SET DESCRIZIONE=? WHERE CODICE='A' AND NUMERO=2");
            q.bind(0, QString::fromLatin1(testo));
            q.exec();
        };
    };
    ASSERT_TRUE(dm->CheckLockRegIva("A", "2", true));
    // Writes first and throws afterwards, so that there is something to undo; throwing at once
    // would prove nothing about the stored description.
    const auto fallisce = [&](db::Transaction &tr) {
        aggiorna("Persa")(tr);
        throw db::Error("rifiutata");
    };
    EXPECT_THROW(ledger::scriviSottoBlocco(*dm, T::RegIva, {"A", "2"}, "in uso", fallisce), db::Error);
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE='A' AND NUMERO=2").toString(), descrizione)
        << "nothing of the failed write is kept";
    // This also sets up the next step: the second user now holds the row that the first one lost.
    ASSERT_TRUE(b.CheckLockRegIva("A", "2", true)) << "the failure ended the lock";

    // Taken by another user meanwhile: refused before writing.
    bool eseguita = false;
    try {
        // `dm` no longer holds the row, so the lock has to be taken again and is refused. The
        // caller's own text becomes the message of the error.
        ledger::scriviSottoBlocco(*dm, T::RegIva, {"A", "2"}, "in uso da un altro utente",
                                  [&](db::Transaction &) { eseguita = true; });
        ADD_FAILURE() << "a row another user holds must refuse the write";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "in uso da un altro utente");
    }
    EXPECT_FALSE(eseguita);

    // Free again: the write takes the row (code and number) and commits.
    ASSERT_TRUE(b.CheckLockRegIva(QString(), QString(), false));
    // No `CheckLockRegIva` call by `dm` comes before this one: the write takes the lock itself
    // from the two key parts, then commits and lets go, so the second user can lock the row below.
    ledger::scriviSottoBlocco(*dm, T::RegIva, {"A", "2"}, "in uso", aggiorna("Ripresa"));
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE='A' AND NUMERO=2").toString(), "Ripresa");
    EXPECT_TRUE(b.CheckLockRegIva("A", "2", true));
    EXPECT_UI_CLEAN(script);
}

} // namespace
