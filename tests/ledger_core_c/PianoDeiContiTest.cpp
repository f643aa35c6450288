// The chart of accounts' writer of the parties' sottoconti and its reads:
// what it stores, and that a change of an account that is gone says so and
// writes nothing.

#include "ledger/PianoDeiConti.h"
#include "tests/ledger_core_a/Fixture.h"

#include <algorithm>

namespace {

using ledgertest::ContabilitaTest;

// Runs the chart of accounts' writer against the fixture's database and compares its work with
// PCONTI read by plain SQL. piano() builds a new object over the same archive at every call, so a
// check can't be answered from what an earlier object kept. riga() flattens one account into a
// single string, which lets one comparison cover its columns.
class PianoDeiContiTest : public ContabilitaTest {
protected:
    ledger::PianoDeiConti piano() { return ledger::PianoDeiConti(dm->Archivio()); }
    QString riga(const QString &codice)
    {
        // Joining NULL with || makes the whole string NULL, hence the COALESCE; a NULL in another
        // joined column would fail the comparison. A missing update date reads as 'ieri'.
        return scalar("SELECT MASTRO || '|' || CONTO || '|' || SOTTOCONTO || '|' || COALESCE(DESCRIZIONE, '<null>') "
                      "|| '|' || NATURA || '|' || TIPO || '|' || PROGRDARE || '|' || SALDOAPERTURAAVERE || '|' || "
                      "IIF(DATAULTIMOAGGIORNAMENTO = CURRENT_DATE, 'oggi', 'ieri') FROM PCONTI WHERE CODICE=?",
                      {codice})
            .toString();
    }
};

TEST_F(PianoDeiContiTest, APartysSottocontoIsMadeRenamedAndRemoved)
{
    // The code splits 2+3+6: 12001000077 is stored as 12, 001 and 000077. An empty description
    // becomes NULL, and the flag picks the nature: true gives PP, false PA.
    piano().CreaSottoconto("12001000077", "", true);
    EXPECT_EQ(riga("12001000077"), "12|001|000077|<null>|PP|3|0.0000|0.0000|oggi");
    // The apostrophe is stored as an acute accent, so reads return the changed text; the rename
    // below goes through the same replacement.
    piano().CreaSottoconto("05001000078", "Bar dell'Angolo", false);
    EXPECT_EQ(riga("05001000078"), "05|001|000078|Bar dell´Angolo|PA|3|0.0000|0.0000|oggi");
    EXPECT_THROW(piano().CreaSottoconto("05001000078", "Di nuovo", false), db::Error) << "one account a code";

    const auto letto = piano().Leggi("05001000078");
    ASSERT_TRUE(letto.has_value());
    EXPECT_EQ(letto->descrizione, "Bar dell´Angolo");
    EXPECT_EQ(letto->natura, "PA");
    EXPECT_EQ(letto->dataUltimoAggiornamento, QDate::currentDate());
    EXPECT_EQ(letto->progrDare.toDouble(), 0.0);

    piano().AggiornaDescrizione("05001000078", "Bar d'angolo");
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM PCONTI WHERE CODICE='05001000078'").toString(), "Bar d´angolo");

    piano().Elimina("05001000078");
    EXPECT_FALSE(piano().Esiste("05001000078"));
    EXPECT_FALSE(piano().Leggi("05001000078").has_value());
    EXPECT_TRUE(piano().Esiste("12001000077"));
}

TEST_F(PianoDeiContiTest, RenamingAnAccountThatIsGoneFailsAndWritesNothing)
{
    const qint64 conti = scalar("SELECT COUNT(*) FROM PCONTI").toLongLong();
    try {
        piano().AggiornaDescrizione("05001999999", "Nessuno");
        FAIL() << "an update that hits no account is a failure";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "Il conto \"05001999999\" non esiste più");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI").toLongLong(), conti);
}

TEST_F(PianoDeiContiTest, TheListsOfALevelAndTheDeleteChecks)
{
    const auto mastri = piano().Elenco(1);
    ASSERT_FALSE(mastri.empty());
    // Strictly less, so a repeated code fails as well as a wrong order.
    for (size_t i = 1; i < mastri.size(); ++i)
        EXPECT_LT(mastri[i - 1].codice, mastri[i].codice) << "by code";
    EXPECT_EQ(size_t(scalar("SELECT COUNT(*) FROM PCONTI WHERE TIPO=1").toLongLong()), mastri.size());
    const auto conti = piano().Elenco(2);
    // At level 2 the code is mastro plus conto: 05 and 001 give 05001.
    const auto crediti = std::find_if(conti.begin(), conti.end(), [](const auto &v) { return v.codice == "05001"; });
    ASSERT_NE(crediti, conti.end());
    EXPECT_EQ(crediti->mastro + "|" + crediti->conto + "|" + crediti->descrizione, "05|001|CREDITI VERSO CLIENTI");

    EXPECT_TRUE(piano().MastroConConti("05", "05"));
    EXPECT_TRUE(piano().ContoConSottoconti("05", "001", "05001"));
    EXPECT_FALSE(piano().ContoConSottoconti("05", "999", "05999"));
    piano().CreaSottoconto("05001000079", "Senza movimenti", false);
    EXPECT_FALSE(piano().Movimentato("05001000079"));
    EXPECT_TRUE(piano().Movimentato("05001000001")) << "the demo journal's first entry";
}

} // namespace
