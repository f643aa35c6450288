#include "Fixture.h"

namespace {

using ledgertest::ContabilitaTest;

class BlocchiTest : public ContabilitaTest {
protected:
    void SetUp() override
    {
        ContabilitaTest::SetUp();
        sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (41, '2024-03-01', 1)");
        sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (42, '2024-03-01', 2)");
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE) VALUES (7, '2024-02-10', '12/A', 'F002')");
    }
};

// Each lock operation on an existing row: held by the first user, refused to
// a second one, free again once released.
struct Caso {
    const char *nome;
    std::function<bool(TDataModuleQuadrel &, bool)> blocca;
};

TEST_F(BlocchiTest, EveryTableLocksAgainstASecondUserUntilReleased)
{
    const Caso casi[] = {
        {"PNOTA", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockPNota("41", b); }},
        {"TIPOREG", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockTipoReg("V", b); }},
        {"REGIVA", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockRegIva("A", "2", b); }},
        {"CAUSALI", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockCausali("1", b); }},
        {"PCONTI", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockPConti("05001000001", b); }},
        {"INIFTINT", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockIniFtInt("INTRA BENI", b); }},
        {"CAUPAGC", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockCauPagC("2", b); }},
        {"CAUPAGF", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockCauPagF("1", b); }},
        {"FATTRA", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockFattRa("7", b); }},
        {"CAURITA", [](TDataModuleQuadrel &d, bool b) { return d.CheckLockCauRita("1", b); }},
    };
    TDataModuleQuadrel &b = altro();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(c.blocca(*dm, true));
        EXPECT_FALSE(c.blocca(b, true)) << "a second user must be refused";
        EXPECT_TRUE(c.blocca(*dm, false));
        EXPECT_TRUE(c.blocca(b, true)) << "released rows are free again";
        EXPECT_TRUE(c.blocca(b, false));
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(BlocchiTest, ANewLockOnTheSameTableReleasesThePreviousOne)
{
    TDataModuleQuadrel &b = altro();
    ASSERT_TRUE(dm->CheckLockPNota("41", true));
    ASSERT_TRUE(dm->CheckLockPNota("42", true));
    EXPECT_TRUE(b.CheckLockPNota("41", true));
    EXPECT_FALSE(b.CheckLockPNota("42", true));
}

TEST_F(BlocchiTest, LocksOnDifferentTablesAreIndependent)
{
    TDataModuleQuadrel &b = altro();
    ASSERT_TRUE(dm->CheckLockCausali("2", true));
    ASSERT_TRUE(dm->CheckLockPConti("06", true));
    EXPECT_TRUE(dm->CheckLockCausali("", false));
    EXPECT_TRUE(b.CheckLockCausali("2", true));
    EXPECT_FALSE(b.CheckLockPConti("06", true));
}

TEST_F(BlocchiTest, MissingRowsAndReleasesSucceed)
{
    EXPECT_TRUE(dm->CheckLockPNota("999999", true));  // deleted before the lock: nothing to hold
    EXPECT_TRUE(dm->CheckLockPConti("99999999999", true));
    EXPECT_TRUE(dm->CheckLockRegIva("", "", false));
    EXPECT_TRUE(dm->CheckLockTipoReg("", false));
}

TEST_F(BlocchiTest, KeysAreValuesNeverSqlText)
{
    TDataModuleQuadrel &b = altro();
    const int conti = scalar("SELECT COUNT(*) FROM PCONTI").toInt();
    ASSERT_TRUE(dm->CheckLockPConti("01", true));
    // A key that would widen the condition if it were pasted into the text.
    EXPECT_TRUE(b.CheckLockPConti("01' OR CODICE<>'", true));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI").toInt(), conti);
    EXPECT_THROW(b.CheckLockPNota("41 OR 1=1", true), db::Error);
}

TEST_F(BlocchiTest, OtherDatabaseFailuresAreReportedNotTakenForARowInUse)
{
    sql("CREATE EXCEPTION E_BLOCCATO 'tabella in sola lettura'");
    sql("CREATE TRIGGER PCONTI_RO FOR PCONTI BEFORE UPDATE AS BEGIN EXCEPTION E_BLOCCATO; END");
    try {
        dm->CheckLockPConti("01", true);
        FAIL() << "a failure that is no lock conflict must not read as 'in use'";
    } catch (const db::Error &e) {
        EXPECT_FALSE(e.isLockConflict());
        EXPECT_TRUE(e.message().contains("sola lettura")) << e.message().toStdString();
    }
    EXPECT_TRUE(dm->CheckLockPConti("", false));
}

} // namespace
