// External-call hooks through the sample plug-in library: the four call
// forms, the messages of a missing library or function, the feature off
// without its folder, names that are not bare refused.

#include "parties/TDataModuleOrvane.h"
#include "tests/parties/Fixture.h"

#include "platform/core/Library.h"

#include <QDir>

namespace {

// Drives one TDataModuleOrvane over the demo firm's session: a test writes rows into
// CHIAMATEESTERNE, calls the module's lookups, and compares the answers and the messages queued in
// the script. Rows and settings can change between calls on the same module, because hook() and
// imposta() both restart the session's transaction. The folder overrides are static state outside
// the fixture, so they must be cleared once a test is done.
class Hook : public parti::PartiTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the session that the module below is built on.
        parti::PartiTest::SetUp();
        parties::TDataModuleOrvane::setCartellaLibrerieOverride(QStringLiteral(QUADREL_BIN_DIR) + "/ChiamateEsterne");
        orvane = std::make_unique<parties::TDataModuleOrvane>(nullptr, sessione.get());
        // The demo firm keeps its schedule in Firebird, where the hooks are
        // off: these tests run in the other mode.
        imposta("ModoContabScad", "2");
    }
    void TearDown() override
    {
        // Released before the base tears down, since the module was given a raw pointer to the
        // session.
        orvane.reset();
        parties::TDataModuleOrvane::setCartellaLibrerieOverride(QString());
        parti::PartiTest::TearDown();
    }
    // Matching on ID keeps one row per hook, so a test can call this again to change the status or
    // library of the same id.
    void hook(int id, const QString &status, const QString &dll, const QString &funzione)
    {
        sql("UPDATE OR INSERT INTO CHIAMATEESTERNE (ID, STATUS, NOMEDLL, NOMEFUNZIONE) VALUES (?, ?, ?, ?) MATCHING (ID)",
            {id, status, dll, funzione});
        sessione->IBTransaction1.restart();
    }
    std::unique_ptr<parties::TDataModuleOrvane> orvane;
};

TEST_F(Hook, TheFourCallForms)
{
    hook(8, "1", "HookProva.dll", "DescrizioneConto");
    hook(6, "1", "HookProva.dll", "DescrizionePagamento");
    hook(7, "1", "HookProva.dll", "RicercaNiente");
    hook(10, "1", "HookProva.dll", "NormalizzaConto");
    hook(9, "1", "HookProva.dll", "AssegnaConto");
    hook(27, "1", "HookProva.dll", "VerificaCancellazione");
    EXPECT_TRUE(orvane->HookAttivo(8));
    EXPECT_EQ(orvane->DecodificaDescrizionePContiEst("05001000001"), "Conto esterno Rossi");
    EXPECT_EQ(orvane->DecodificaDescrizionePContiEst("99"), ""); // 0: nothing, no message
    EXPECT_EQ(orvane->DecodificaDescrizionePagamentEst("3"), "Pag. est. 3");
    EXPECT_EQ(orvane->RicercaPContiEst("050"), ""); // -1: no answer
    // The code is padded with zeros on the left to eleven digits: "5001" gains seven.
    EXPECT_EQ(orvane->NormalizzaPContiEst("5001"), "00000005001");
    // Row 9 serves customers and suppliers alike; the prefix, 05001 or 12001, shows which kind the
    // library was told.
    EXPECT_EQ(orvane->ImpostaPContiCliEst("", "C001"), "05001C001");
    EXPECT_EQ(orvane->ImpostaPContiForEst("", "F001"), "12001F001");
    EXPECT_TRUE(orvane->VerificaDelPContiCliEst("C001")); // user 1 may
    EXPECT_UI_CLEAN(script);
}

TEST_F(Hook, FailuresAreReportedAndGiveEmptyAnswers)
{
    hook(8, "1", "Manca.dll", "DescrizioneConto");
    hook(6, "1", "HookProva.dll", "NonEsiste");
    hook(29, "1", "HookProva.dll", "Guasta");
    hook(2, "1", "../HookProva.dll", "DescrizioneConto");
    // Messages are listed in the order of the calls below: rows 8, 6, 29, then 2. The empty code
    // adds none, so five calls give four messages.
    script.expectMessage(ui::Kind::Error, "Non trovato il file Manca.dll");
    script.expectMessage(ui::Kind::Error, "Non trovata funzione NonEsiste nel file HookProva.dll");
    script.expectMessage(ui::Kind::Error, "Errore nell'accesso alla DLL esterna per la decodifica descrizione causali:\n\nguasto interno");
    script.expectMessage(ui::Kind::Error, "Non trovato il file ../HookProva.dll");
    EXPECT_EQ(orvane->DecodificaDescrizionePContiEst("05001000001"), "");
    EXPECT_EQ(orvane->DecodificaDescrizionePContiEst(""), ""); // empty code: no library loaded
    EXPECT_EQ(orvane->DecodificaDescrizionePagamentEst("1"), "");
    EXPECT_EQ(orvane->DecodificaDescrizioneCausaliEst("1"), "");
    EXPECT_EQ(orvane->DecodificaRagSocFornitoEst("F001"), "");
    EXPECT_UI_CLEAN(script);
}

TEST_F(Hook, OffWithoutFolderOrWithModoContabScad)
{
    hook(8, "1", "HookProva.dll", "DescrizioneConto");
    imposta("ModoContabScad", "1");
    EXPECT_FALSE(orvane->HookAttivo(8));
    imposta("ModoContabScad", "0");
    EXPECT_TRUE(orvane->HookAttivo(8));
    hook(8, "0", "HookProva.dll", "DescrizioneConto");
    EXPECT_FALSE(orvane->HookAttivo(8));
    // Status goes back to "1" so that the missing folder is the only reason left for the hook to
    // be off.
    hook(8, "1", "HookProva.dll", "DescrizioneConto");
    parties::TDataModuleOrvane::setCartellaLibrerieOverride(QDir::tempPath() + "/nessuna-cartella-di-hook");
    EXPECT_FALSE(orvane->HookAttivo(8));
}

// The schedule library's four operations, and its absence told.
TEST_F(Hook, ScheduleLibrary)
{
    // This library is found through the platform's folder, not the hook folder, and needs no row
    // in CHIAMATEESTERNE.
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    EXPECT_EQ(orvane->RiceviNumeroRateEst("1", "A"), 3);
    EXPECT_EQ(orvane->RiceviNumeroRateEst("2", "A"), 0);
    EXPECT_EQ(orvane->RiceviDataScadenzaEst("1", "A", 2), "28/02/2027");
    // There are three instalments, so number 4 is past the end and gives an empty text without a
    // message.
    EXPECT_EQ(orvane->RiceviDataScadenzaEst("1", "A", 4), "");
    EXPECT_EQ(orvane->RiceviImportoScadenzaEst("1", "A", 1), "100,00");
    EXPECT_EQ(orvane->RiceviImportoScadenzeTotEst("1", "A"), "300,00");
    platform::setLibraryFolderOverride(QDir::tempPath() + "/nessuna-cartella-di-librerie");
    script.expectMessage(ui::Kind::Error, "Non trovato il file BruvoPX.dll");
    // Zero is also the answer for "2" above, so only the message tells a missing library from no
    // instalments.
    EXPECT_EQ(orvane->RiceviNumeroRateEst("1", "A"), 0);
    // TearDown resets only the hook folder, so this override has to be cleared here.
    platform::setLibraryFolderOverride(QString());
    EXPECT_UI_CLEAN(script);
}

} // namespace
