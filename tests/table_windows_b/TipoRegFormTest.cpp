// The VAT register types window: the one-character key, the store of
// description and VAT side, the use check of delete.

#include "Fixture.h"

#include "module/EntryRoad.h"
#include "ledger/windows/TTipoRegForm.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

using namespace twb;

namespace {

// The window has a browsing frame with New, Edit and Delete and an editing frame with Memorizza
// and Annulla; Stato() tells which phase it is in. Answers to input boxes and messages are queued
// on script before the click that needs them. The table is then read directly, and altro() acts as
// a second user to find out whether a row is locked.
class TipoRegFormTest : public FinestreTest {
protected:
    std::unique_ptr<ledger::TTipoRegForm> apri()
    {
        auto w = std::make_unique<ledger::TTipoRegForm>(dm.get());
        w->show();
        return w;
    }
};

TEST_F(TipoRegFormTest, NewAsksAgainUntilAFreeOneCharacterCodeAndStores)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Tipo registro IVA - Utente: mario - Ditta: DEMO");
    // The queue follows the loop: each refused code brings its warning and then the input box
    // again. An empty code, two characters and the existing V are refused; X is free and ends the
    // loop.
    script.expectInput({""})
        .expectMessage(ui::Kind::Warning, "Inserire un codice")
        .expectInput({"AB"})
        .expectMessage(ui::Kind::Warning, "La lunghezza del codice deve essere di 1 caratere")
        .expectInput({"V"})
        .expectMessage(ui::Kind::Warning, "Il codice inserito è già stato usato")
        .expectInput({"X"});
    // This single click runs the whole loop and returns after X is accepted.
    w->FrameTipoRegEdit1_1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIPOREG WHERE CODICE = 'X'").toInt(), 1); // the placeholder
    EXPECT_EQ(w->FrameTipoRegEdit2_1->EditCodice->text(), "X");
    EXPECT_TRUE(w->FrameTipoRegEdit2_1->RadioCredito->isChecked());

    // Closing is refused while inserting.
    script.expectMessage(ui::Kind::Warning, "Memorizzare o annullare le modifiche in corso prima di chiudere la finestra");
    // The refused close must leave the window alive as well as visible, since the insertion is
    // completed on it below.
    w->close();
    EXPECT_TRUE(w->isVisible());

    w->FrameTipoRegEdit2_1->EditDescrizione->setText("Vendite dell'anno");
    // New starts on credit, so storing "D" proves that the choice was read from the radio buttons.
    w->FrameTipoRegEdit2_1->RadioDebito->setChecked(true);
    w->FrameTipoRegEdit2_1->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM TIPOREG WHERE CODICE = 'X'").toString(), "Vendite dell´anno");
    EXPECT_EQ(scalar("SELECT TIPOIVA FROM TIPOREG WHERE CODICE = 'X'").toString(), "D");
    EXPECT_EQ(w->FrameTipoRegEdit1_1->EditCodice->text(), "X"); // the grid is on the stored row
    EXPECT_TRUE(w->FrameTipoRegEdit1_1->RadioDebito->isChecked());
    EXPECT_UI_CLEAN(script);
}

TEST_F(TipoRegFormTest, CancelAfterNewRemovesThePlaceholder)
{
    auto w = apri();
    // Z is free, so it is accepted at once and its row is written. Annulla then has to delete that
    // row, not just leave the editing state.
    script.expectInput({"Z"});
    w->FrameTipoRegEdit1_1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->FrameTipoRegEdit2_1->ButtonAnnulla->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIPOREG WHERE CODICE = 'Z'").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(TipoRegFormTest, EditChangesTheSideAndAnotherUserMeanwhileIsRefused)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("A"));
    w->FrameTipoRegEdit1_1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(w->FrameTipoRegEdit2_1->EditDescrizione->text(), "Acquisti");
    EXPECT_TRUE(w->FrameTipoRegEdit2_1->RadioCredito->isChecked());
    // Called with true, this tries to take the lock and answers false while the window holds it.
    EXPECT_FALSE(altro().CheckLockTipoReg("A", true)); // the row is held

    w->FrameTipoRegEdit2_1->RadioDebito->setChecked(true);
    // An emptied description has to be stored as NULL, which isNull() below tells apart from an
    // empty string.
    w->FrameTipoRegEdit2_1->EditDescrizione->clear();
    w->FrameTipoRegEdit2_1->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT TIPOIVA FROM TIPOREG WHERE CODICE = 'A'").toString(), "D");
    EXPECT_TRUE(scalar("SELECT DESCRIZIONE FROM TIPOREG WHERE CODICE = 'A'").isNull());
    EXPECT_TRUE(altro().CheckLockTipoReg("A", true)); // released by the store
    // The successful call above really took the lock for the second user, so it is given back
    // here.
    altro().CheckLockTipoReg(QString(), false);
    EXPECT_UI_CLEAN(script);
}

TEST_F(TipoRegFormTest, DeleteRefusesATypeUsedByARegisterAndDeletesAnUnusedOne)
{
    // No register uses Q, so its deletion reaches the question, while V is refused before any
    // question is asked.
    sql("INSERT INTO TIPOREG (CODICE, DESCRIZIONE, TIPOIVA) VALUES ('Q', 'Prova', 'C')");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("V"));
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: questo tipo è usato in almeno un registro IVA.\nImpossibile procedere");
    w->FrameTipoRegEdit1_1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIPOREG WHERE CODICE = 'V'").toInt(), 1);

    ASSERT_TRUE(w->Posiziona("Q"));
    script.expectMessage("Confermare l'eliminazione del tipo registro IVA?", ui::No);
    w->FrameTipoRegEdit1_1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIPOREG WHERE CODICE = 'Q'").toInt(), 1);
    // Selects Q again so that the second click acts on the same row as the refused one.
    ASSERT_TRUE(w->Posiziona("Q"));
    script.expectMessage("Confermare l'eliminazione del tipo registro IVA?", ui::Yes);
    w->FrameTipoRegEdit1_1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TIPOREG WHERE CODICE = 'Q'").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// A window closed where no screen is any longer (a second monitor since
// unplugged) reopens in sight, not at its stored place off every screen.
TEST_F(TipoRegFormTest, AWindowClosedOffTheScreenReopensInSight)
{
    auto w = apri();
    w->move(3000, 0);
    w->close();
    // The first window is destroyed before the second is built, so the place can only come from
    // what was stored at closing.
    w.reset();
    w = apri();
    const QRect libero = QGuiApplication::primaryScreen()->availableGeometry();
    // pos() is the top left corner of the window with its frame; only that corner has to be on the
    // screen.
    EXPECT_TRUE(libero.contains(w->pos())) << w->x() << "," << w->y();
}

TEST_F(TipoRegFormTest, TheEntryPointOpensTheWindow)
{
    // The fixture's module and session go first. The entry point is handed neither, so the window
    // cannot be leaning on them.
    dm.reset();
    sessione.reset();
    entry::run(entry::Function::TipoReg, 1, 25);
    ledger::TTipoRegForm *w = nullptr;
    // The window is looked up among the open ones, as this call to run() hands nothing back.
    // qobject_cast gives null for windows of other classes.
    for (ModuleWindow *m : ModuleWindow::openWindows())
        if (auto *f = qobject_cast<ledger::TTipoRegForm *>(m))
            w = f;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->RigheQuery(), 3);
    // QPointer turns null when its object is destroyed, whereas w would be left dangling.
    QPointer<ledger::TTipoRegForm> p(w);
    w->FrameTipoRegEdit1_1->ButtonChiudi->click();
    // No event loop is running here, so a deletion put off with deleteLater() is carried out by
    // sending its events by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    EXPECT_UI_CLEAN(script);
}

} // namespace
