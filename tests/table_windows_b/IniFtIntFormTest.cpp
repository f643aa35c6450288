// The INTRA posting parameters window: the type of a new row, the reason
// checks of the store, the decoders and delete.

#include "Fixture.h"

#include "ledger/windows/TIniFtIntForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace twb;

namespace {

// Takes the INTRA parameters window through its states: a new row moves it from Consultazione to
// Inserimento, an edit to Modifica, and a refused store leaves it where it was. The first frame
// holds the commands and the shown row, the second the fields being edited. Prompts and warnings
// are answered by the script, queued before the click. Both tests rely on the demo firm having a
// single row, INTRA BENI.
class IniFtIntFormTest : public FinestreTest {
protected:
    std::unique_ptr<ledger::TIniFtIntForm> apri()
    {
        auto w = std::make_unique<ledger::TIniFtIntForm>(dm.get());
        w->show();
        return w;
    }
};

TEST_F(IniFtIntFormTest, NewTypeUpToTwentyCharactersWithItsApostropheKeptAsStored)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Parametri registrazioni INTRA - Utente: mario - Ditta: DEMO");
    // The three refusals are an empty type, one of 21 characters and one already in use. After
    // each warning the prompt comes back, so a single click consumes all four inputs.
    script.expectInput({""})
        .expectMessage(ui::Kind::Warning, "Inserire un tipo")
        .expectInput({QString(21, 'X')})
        .expectMessage(ui::Kind::Warning, "La lunghezza del tipo non può superare i 20 carateri")
        .expectInput({"INTRA BENI"})
        .expectMessage(ui::Kind::Warning, "Il tipo inserito è già stato usato")
        .expectInput({"l'intra servizi"});
    w->FrameIniFtIntEdit1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    auto *f = w->FrameIniFtIntEdit2;
    EXPECT_EQ(f->EditTipo->text(), "l´intra servizi");
    EXPECT_TRUE(f->RadioFattura->isChecked());

    // A code past the column is no reason either (not the engine's overflow).
    for (const char *codice : {"999", "3000000000", "99999999999", "99999999999999999999999"}) {
        // 3000000000 exceeds a 32-bit integer and the longest code a 64-bit one; each must end in
        // the ordinary warning and leave the row in insertion.
        SCOPED_TRACE(codice);
        f->EditCausaleFtForn->setText(codice);
        // Runs the lookup at once, without the decoder's wait.
        f->DecodFtForn->decodificaOra();
        EXPECT_NE(f->StaticCausaleFtForn->text(), "Fattura di acquisto");
        script.expectMessage(ui::Kind::Warning, "Attenzione: la causale Ft. Forn. non è codificata");
        f->ButtonMemorizza->click();
        EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento);
    }
    // A valid supplier reason lets the store get as far as the Giro check, which a word must fail
    // as well.
    f->EditCausaleFtForn->setText("2");
    f->EditCausaleGiro->setText("sette");
    script.expectMessage(ui::Kind::Warning, "Attenzione: la causale Giro non è codificata");
    f->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento);

    f->EditCausaleGiro->setText("7");
    f->RadioNotaCred->setChecked(true);
    f->DecodFtForn->decodificaOra();
    EXPECT_EQ(f->StaticCausaleFtForn->text(), "Fattura di acquisto");
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    const QString sel = "SELECT %1 FROM INIFTINT WHERE TIPO = 'l´intra servizi'";
    EXPECT_EQ(scalar(sel.arg("FT_NC")).toString(), "N");
    EXPECT_EQ(scalar(sel.arg("CAUSALEFTFORN")).toInt(), 2);
    EXPECT_TRUE(scalar(sel.arg("CAUSALEFTCLI")).isNull()); // a reason may be left empty
    EXPECT_EQ(scalar(sel.arg("CAUSALEGIRO")).toInt(), 7);

    // The same type typed again is found as used.
    script.expectInput({"l'intra servizi"})
        .expectMessage(ui::Kind::Warning, "Il tipo inserito è già stato usato")
        .expectInput({QString(20, 'Y')});
    w->FrameIniFtIntEdit1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->FrameIniFtIntEdit2->ButtonAnnulla->click();
    // INTRA BENI and the row stored above; the cancelled one left nothing behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INIFTINT").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

TEST_F(IniFtIntFormTest, EditShowsTheRowAndDeleteAsksBeforeRemovingIt)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("INTRA BENI"));
    // The reasons' descriptions come once the decoder's wait is over.
    EXPECT_TRUE(qt::attendiFinche([&] { return !w->FrameIniFtIntEdit1->StaticCausaleFtCli->text().isEmpty(); }));
    EXPECT_EQ(w->FrameIniFtIntEdit1->StaticCausaleFtCli->text(), "Fattura di vendita");
    w->FrameIniFtIntEdit1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(w->FrameIniFtIntEdit2->EditCausaleGiro->text(), "7");
    // While the row is being edited, another session cannot take its lock.
    EXPECT_FALSE(altro().CheckLockIniFtInt("INTRA BENI", true));
    w->FrameIniFtIntEdit2->EditCausaleFtCli->clear();
    w->FrameIniFtIntEdit2->ButtonMemorizza->click();
    // An emptied reason is stored as NULL, not as zero or its former code.
    EXPECT_TRUE(scalar("SELECT CAUSALEFTCLI FROM INIFTINT WHERE TIPO = 'INTRA BENI'").isNull());

    script.expectMessage("Confermare l'eliminazione del record?", ui::Yes);
    w->FrameIniFtIntEdit1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INIFTINT").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

} // namespace
