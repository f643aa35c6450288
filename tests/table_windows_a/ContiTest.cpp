/*
 * Drives the chart of accounts window at its three levels (mastro, conto, sottoconto) against a
 * real database: browsing, new codes, deletion, row locks, focus and natures. A test first queues
 * on the scripted interaction the answers the window will ask for, then calls the window's own
 * methods, and finally reads PCONTI back with plain SQL. The queue comes first because the dialogs
 * and questions run inside those calls. A second user's data module, reached through altro() and
 * sqlAltro(), plays the competing session. EXPECT_UI_CLEAN closes the tests by checking the script
 * against what was shown.
 */
#include "Fixture.h"

#include "module/EntryRoad.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/windows/TContiForm.h"
#include "ledger/windows/TNContoForm.h"
#include "ledger/windows/TNMastroForm.h"
#include "ledger/windows/TNSottocontoForm.h"
#include "tests/support/Registrazioni.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using twtest::TabelleTest;

class ContiTest : public TabelleTest {
protected:
    // Builds a separate window on the fixture's shared data module at each call. livello counts
    // from 0 while the TIPO column counts from 1, so livello 2 shows the rows of TIPO 3.
    std::unique_ptr<ledger::TContiForm> apri(int livello)
    {
        return std::make_unique<ledger::TContiForm>(nullptr, dm.get(), livello);
    }
    // The column name is pasted into the statement and only the code is bound, so col must be a
    // literal column name. toString() turns NULL into an empty string; a test that must tell the
    // two apart calls scalar() and isNull() itself.
    QString colonna(const QString &col, const QString &codice)
    {
        return scalar("SELECT " + col + " FROM PCONTI WHERE CODICE=?", {codice}).toString();
    }
    // Tells a missing row from a row with empty columns, which colonna() cannot do: 0 after a
    // delete or a cancelled insertion, 1 while the account exists.
    qint64 righe(const QString &codice)
    {
        return scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {codice}).toLongLong();
    }
    // A dialog answered by typing `testo` into `edit` and pressing Ok,
    // after choosing the combo item that starts with `scelta` (when given).
    static std::function<int(QDialog *)> compila(const char *edit, const QString &testo, const QString &scelta = {})
    {
        return [edit, testo, scelta](QDialog *d) {
            if (!scelta.isEmpty()) {
                auto *c = d->findChild<QComboBox *>("ComboMastro");
                c->setCurrentIndex(c->findText(scelta, Qt::MatchStartsWith));
            }
            d->findChild<QLineEdit *>(edit)->setText(testo);
            d->findChild<QPushButton *>("ButtonOk")->click();
            return d->result();
        };
    }
};

TEST_F(ContiTest, EachLevelShowsItsRowsUnderItsCodes)
{
    const struct {
        int livello;
        const char *titolo;
        int situazione;
        const char *primo;
    } casi[] = {{0, "Mastri - Utente: mario - Ditta: DEMO", 30, "01"},
                {1, "Conti - Utente: mario - Ditta: DEMO", 32, "01001"},
                {2, "Sottoconti - Utente: mario - Ditta: DEMO", 34, "01001000001"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.livello);
        auto w = apri(c.livello);
        EXPECT_EQ(w->windowTitle(), c.titolo);
        EXPECT_EQ(w->Griglia->Situazione(), c.situazione);
        EXPECT_TRUE(w->Posiziona(c.primo));
        EXPECT_FALSE(w->EditFrame1->ButtonDuplica->isVisibleTo(w.get()));
        // Visits each row the query returned, not just the first, so that one account of another
        // level slipping into the list is caught. At livello 1, for instance, each row must read
        // TIPO 2.
        for (int i = 0; i < w->RigheQuery(); ++i) {
            w->PosizionaRiga(i);
            EXPECT_EQ(w->RigaCorrente().testo("TIPO"), QString::number(c.livello + 1));
        }
    }
    auto w = apri(2);
    ASSERT_TRUE(w->Posiziona("06002000001"));
    // The two decoders are run explicitly before the labels are read, so that the expectations
    // below do not depend on when the window would run them by itself.
    w->ContiEditFrame1->DecMastro->decodificaOra();
    w->ContiEditFrame1->DecConto->decodificaOra();
    // The expected text ends in a spacing acute accent, not an apostrophe. It is the same
    // character that typed apostrophes become when an account is stored.
    EXPECT_EQ(w->ContiEditFrame1->StaticMastro->text(), "DISPONIBILITA´ LIQUIDE");
    EXPECT_EQ(w->ContiEditFrame1->StaticConto->text(), "CASSA");
    EXPECT_EQ(w->ContiEditFrame1->StaticNatura->text(), "PA - Patrimoniale Attivo");
    EXPECT_EQ(w->ContiEditFrame1->EditImporti[2]->text(), "0,00");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContiTest, NewMastroDialogChecksThenTheMastroIsStoredWithItsNature)
{
    auto w = apri(0);
    // The handler runs while Nuovo() waits for the dialog. A refused value leaves the dialog open,
    // so one handler can try them all in turn: "4" is too short, "4a" has two characters and fails
    // only on the digits, "06" exists, "44" is accepted and ends the dialog. The order of the
    // values must match the order of the messages queued below.
    script.expectModal("TNMastroForm", [](QDialog *d) {
        auto *e = d->findChild<QLineEdit *>("EditMastro");
        auto *ok = d->findChild<QPushButton *>("ButtonOk");
        for (const char *t : {"", "4", "4a", "06", "44"}) {
            e->setText(t);
            ok->click();
        }
        return d->result();
    });
    script.expectMessage(ui::Kind::Warning, "E' necessario inserire un mastro")
        .expectMessage("Il mastro deve essere composto da 2 cifre")
        .expectMessage("Il mastro può essere composto solo da cifre")
        .expectMessage("Il mastro \"06\" è già stato usato");
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    // The row is already in PCONTI when Nuovo() returns, before any store. The window then
    // completes it in the Inserimento state, which is why the nature can still be NULL here.
    EXPECT_EQ(colonna("TIPO", "44"), "1");
    EXPECT_TRUE(scalar("SELECT NATURA FROM PCONTI WHERE CODICE='44'").isNull()) << "no nature until stored";
    EXPECT_EQ(w->ContiEditFrame2->ComboNatura->currentIndex(), -1);
    // A mastro has no parent to take a nature from, so the list is open to choice at this level. A
    // conto finds it disabled.
    EXPECT_TRUE(w->ContiEditFrame2->ComboNatura->isEnabled());
    w->ContiEditFrame2->ComboNatura->setCurrentIndex(1);
    w->ContiEditFrame2->EditDescrizione->setText("CREDITI DELL'ANNO");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("NATURA", "44"), "EC");
    // The apostrophe typed in the description is stored as an acute accent, so the comparison must
    // use the stored form.
    EXPECT_EQ(colonna("DESCRIZIONE", "44"), "CREDITI DELL´ANNO");
    // Reads the value with isNull() because colonna() would show NULL and an empty string alike: a
    // mastro must leave CONTO unset.
    EXPECT_TRUE(scalar("SELECT CONTO FROM PCONTI WHERE CODICE='44'").isNull());
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContiTest, NewContoTakesItsMastroNatureAndIsCheckedUnderThatMastroOnly)
{
    auto w = apri(1);
    script.expectModal("TNContoForm", [](QDialog *d) {
        auto *e = d->findChild<QLineEdit *>("EditConto");
        auto *ok = d->findChild<QPushButton *>("ButtonOk");
        // Pressed before a mastro is chosen, so the first message concerns the mastro and not the
        // conto field. The values tried afterwards are judged under mastro 10.
        ok->click(); // no mastro
        auto *c = d->findChild<QComboBox *>("ComboMastro");
        c->setCurrentIndex(c->findText("10 -", Qt::MatchStartsWith));
        EXPECT_EQ(d->findChild<QLabel *>("StaticNatura")->text(), "PP - Patrimoniale Passivo");
        // "01" fails on length, "0a1" has three characters and fails on the digits, "001" is taken
        // under mastro 10. "002" is accepted, although mastro 06 has a conto 002 of its own,
        // because the number has to be free only inside the chosen mastro. The new code is 10
        // followed by 002, that is 10002.
        for (const char *t : {"", "01", "0a1", "001", "002"}) {
            e->setText(t);
            ok->click();
        }
        return d->result();
    });
    script.expectMessage("E' necessario indicare un mastro")
        .expectMessage("E' necessario inserire un conto")
        .expectMessage("Il conto deve essere composto da 3 cifre")
        .expectMessage("Il conto può essere composto solo da cifre")
        .expectMessage("Il conto \"001\" è già stato usato nel mastro \"10\"");
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    // The nature is present before any store, unlike that of a new mastro: it is the PP the dialog
    // showed for mastro 10. The disabled list keeps the conto from departing from it.
    EXPECT_EQ(colonna("NATURA", "10002"), "PP");
    EXPECT_FALSE(w->ContiEditFrame2->ComboNatura->isEnabled());
    EXPECT_EQ(w->ContiEditFrame2->StaticMastro->text(), "PATRIMONIO NETTO");
    w->ContiEditFrame2->EditDescrizione->setText("RISERVE");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("DESCRIZIONE", "10002"), "RISERVE");
    EXPECT_EQ(colonna("NATURA", "10002"), "PP") << "storing rewrites the nature it has";
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContiTest, NewSottocontoUnderItsContoAndCancel)
{
    auto w = apri(2);
    script.expectModal("TNSottocontoForm", [](QDialog *d) {
        // In this dialog ComboMastro lists whole conti, so the item is looked up by the five
        // digits of mastro and conto together.
        auto *c = d->findChild<QComboBox *>("ComboMastro");
        c->setCurrentIndex(c->findText("06002 -", Qt::MatchStartsWith));
        auto *e = d->findChild<QLineEdit *>("EditSottoconto");
        auto *ok = d->findChild<QPushButton *>("ButtonOk");
        // "12" is too short, "00000x" has the six characters but not the digits, "000001" is taken
        // under 06002. "000009" is free and gives 06002 followed by 000009, the eleven digits
        // expected as the current key.
        for (const char *t : {"", "12", "00000x", "000001", "000009"}) {
            e->setText(t);
            ok->click();
        }
        return d->result();
    });
    script.expectMessage("E' necessario inserire un sottoconto")
        .expectMessage("Il sottoconto deve essere composto da 6 cifre")
        .expectMessage("Il sottoconto può essere composto solo da cifre")
        .expectMessage("Il sottoconto \"000001\" è già stato usato nel conto \"002\"");
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(w->ChiaveCorrente(), "06002000009");
    EXPECT_EQ(colonna("NATURA", "06002000009"), "PA");
    // SOTTOCONTO holds just the last six digits, while CODICE holds all eleven. The two must
    // agree, since the row can be searched by either.
    EXPECT_EQ(colonna("SOTTOCONTO", "06002000009"), "000009");
    EXPECT_EQ(w->ContiEditFrame2->StaticConto->text(), "CASSA");
    // Nuovo() has already inserted the row, so cancelling must take it out again and not merely
    // leave the edit state.
    w->Annulla();
    EXPECT_EQ(righe("06002000009"), 0);

    script.expectModal("TNSottocontoForm", [](QDialog *d) {
        // The new-code dialogs speak Italian down to their buttons.
        EXPECT_EQ(d->findChild<QPushButton *>("ButtonCancel")->text(), "Annulla");
        d->findChild<QPushButton *>("ButtonCancel")->click();
        return d->result();
    });
    w->Nuovo();
    // A cancelled dialog inserts nothing and shows no message, and the window stays in the state
    // it had before.
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContiTest, DeleteRulesOfTheThreeLevels)
{
    // The fixture empties the journal first, so this entry is what makes 06001000001 count as used
    // in movements.
    qt::Registrazione(QDate(2024, 3, 1)).chiave(41).numero(1).causale("1").dare("06001000001", 0).scrivi(dm->Archivio());
    // Mastro 77 has no conti and 06009, added next, has no sottoconti. They are the deletable
    // cases of the first two levels.
    sql("INSERT INTO PCONTI (CODICE, MASTRO, TIPO) VALUES ('77', '77', 1)");
    sql("INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO) VALUES ('06009', '06', '009', 2)");
    // Each case fills exactly one of rifiuto and domanda, and the loop chooses the scripted
    // message by that. A used account must be refused outright, with no question asked first.
    const struct {
        int livello;
        const char *codice;
        const char *rifiuto; // nullptr: deleted
        const char *domanda;
    } casi[] = {
        {0, "06", "Attenzione: questo mastro è usato in almeno 1 o più conti\nImpossibile procedere", nullptr},
        {0, "77", nullptr, "Confermare l'eliminazione del mastro?"},
        {1, "06001", "Attenzione: questo conto è usato in almeno 1 o più sottoconti\nImpossibile procedere", nullptr},
        {1, "06009", nullptr, "Confermare l'eliminazione del conto?"},
        {2, "06001000001",
         "Attenzione: questo sottoconto è usato in almeno 1 o più movimenti di prima nota\nImpossibile procedere",
         nullptr},
        // Named by reasons and customers only: it may go.
        {2, "05001000001", nullptr, "Confermare l'eliminazione del sottoconto?"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        auto w = apri(c.livello);
        ASSERT_TRUE(w->Posiziona(c.codice));
        if (c.rifiuto)
            script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.rifiuto));
        else
            script.expectMessage(ui::Kind::Confirmation, QString::fromUtf8(c.domanda), ui::Yes);
        w->Elimina();
        // A refusal must leave the row as it was, so the count is 1; an answer of Yes must remove
        // it, so the count is 0.
        EXPECT_EQ(righe(c.codice), c.rifiuto ? 1 : 0);
        EXPECT_UI_CLEAN(script);
    }
}

// The person at the screen, who leaves the delete's question open while
// another user works: `intanto` runs when the question is asked.
class DomandaLasciataAperta : public ui::ScriptedInteraction {
public:
    // May be empty, in which case the question is simply answered. It serves one question: a test
    // sets it again for each deletion.
    std::function<void()> intanto;
    int message(ui::Kind kind, const QString &text, int buttons, int defaultButton, const QString &caption) override
    {
        // std::exchange empties intanto before running it, so a further confirmation, even one
        // raised by the callback itself, does not run it twice. The callback finishes before the
        // base class gives the scripted answer, so the other user's work is in place when the
        // window receives Yes.
        if (kind == ui::Kind::Confirmation && intanto)
            std::exchange(intanto, nullptr)();
        return ScriptedInteraction::message(kind, text, buttons, defaultButton, caption);
    }
};

// An account that comes into use while the delete's question is open (a
// conto under the mastro, a sottoconto under the conto, a journal row on
// the sottoconto) is not deleted after the answer: nothing may be left
// pointing at it.
TEST_F(ContiTest, AnAccountUsedWhileTheQuestionIsOpenIsNotDeleted)
{
    // A factory rather than one shared builder: the entry is written first without a row on mastro
    // 77 and later rewritten with one, both times from the same key 41.
    const auto registrazione = [] { return qt::Registrazione(QDate(2024, 3, 1)).chiave(41).numero(1).causale("1"); };
    registrazione().scrivi(dm->Archivio());
    // The mastro 77, its conto 001 and its sottoconto 000001, by level, and
    // last the entry stored again with a row on the sottoconto; each run
    // while the question is open on the level before.
    const char *const conti[] = {
        "INSERT INTO PCONTI (CODICE, MASTRO, TIPO) VALUES ('77', '77', 1)",
        "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, TIPO) VALUES ('77001', '77', '001', 2)",
        "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO) VALUES ('77001000001', '77', '001', '000001', 3)",
    };
    const struct {
        const char *codice, *domanda, *rifiuto;
    } casi[] = {
        {"77", "Confermare l'eliminazione del mastro?", "Attenzione: questo mastro è usato in almeno 1 o più conti"},
        {"77001", "Confermare l'eliminazione del conto?",
         "Attenzione: questo conto è usato in almeno 1 o più sottoconti"},
        {"77001000001", "Confermare l'eliminazione del sottoconto?",
         "Attenzione: questo sottoconto è usato in almeno 1 o più movimenti di prima nota"},
    };
    DomandaLasciataAperta persona;
    for (int livello = 0; livello < 3; ++livello) {
        const auto &c = casi[livello];
        SCOPED_TRACE(c.codice);
        // Inserts the whole chain down to the level under test, because the previous pass deleted
        // everything under 77. At livello 1 that is 77 and 77001, and the callback then adds
        // 77001000001.
        for (int k = 0; k <= livello; ++k)
            sql(conti[k]);
        rinnovaSessione();
        auto w = apri(livello);
        ASSERT_TRUE(w->Posiziona(c.codice));
        // Meanwhile another user adds what uses the account.
        persona.intanto = [this, &conti, &registrazione, livello] {
            // conti has three elements, so livello + 1 is a valid index only below the last level.
            // A sottoconto has no child account, and there the journal entry takes that part.
            if (livello < 2)
                EXPECT_TRUE(sqlAltro(conti[livello + 1]));
            else
                EXPECT_NO_THROW(registrazione().dare("77001000001", 0).senzaAttesa().riscrivi(altro().Archivio()));
        };
        // The confirmation shows that the account was unused when the question was asked. The
        // warning must follow the Yes, so use has to be checked again after the answer. Only the
        // beginning of the warning is given, as a part of the text is enough to match.
        persona.expectMessage(ui::Kind::Confirmation, QString::fromUtf8(c.domanda), ui::Yes);
        persona.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.rifiuto));
        w->Elimina();
        EXPECT_EQ(righe(c.codice), 1);
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        EXPECT_UI_CLEAN(persona);
        // Cleans up for the next pass, which inserts 77 again from the top. The movement goes
        // before the accounts it names; on the first two passes there is none to delete.
        sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE = 41");
        sql("DELETE FROM PCONTI WHERE MASTRO = '77'");
    }
}

TEST_F(ContiTest, EditLockedByAnotherUserAndStoreUnderTheLock)
{
    auto w = apri(2);
    // The other user takes the lock on the row before the window tries to edit it. A later call
    // with false releases it, and then the same Edit() succeeds.
    ASSERT_TRUE(altro().CheckLockPConti("20002000002", true));
    ASSERT_TRUE(w->Posiziona("20002000002"));
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    w->Edit();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    ASSERT_TRUE(altro().CheckLockPConti("", false));

    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(w->ContiEditFrame2->EditDescrizione->text(), "Energia elettrica");
    // While the window is in Modifica, a direct update from the other connection fails as well.
    // The lock therefore holds in the database and not only among programs that call
    // CheckLockPConti.
    EXPECT_FALSE(sqlAltro("UPDATE PCONTI SET DESCRIZIONE='x' WHERE CODICE='20002000002'"));
    w->ContiEditFrame2->EditDescrizione->setText("Energia e gas");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("DESCRIZIONE", "20002000002"), "Energia e gas");
    EXPECT_EQ(colonna("NATURA", "20002000002"), "EC");
    EXPECT_EQ(scalar("SELECT DATAULTIMOAGGIORNAMENTO FROM PCONTI WHERE CODICE='20002000002'").toDate(),
              QDate::currentDate());
    // The other user can take the lock again only if the store has released it.
    EXPECT_TRUE(altro().CheckLockPConti("20002000002", true));
    EXPECT_UI_CLEAN(script);
}

// In the edit frame each caption button puts the focus on the field it
// captions; "Sottoconto" on the conto, as "Conto" does.
TEST_F(ContiTest, EditFrameCaptionButtonsFocusTheirFields)
{
    auto w = apri(2);
    w->show();
    ASSERT_TRUE(w->Posiziona("20002000002"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    ledger::TContiEdit2Frame *f = w->ContiEditFrame2;
    const struct {
        QPushButton *bottone;
        QWidget *campo;
    } casi[] = {{f->ButtonMastro, f->EditMastro},
                {f->ButtonConto, f->EditConto},
                {f->ButtonSottoconto, f->EditConto},
                {f->ButtonDescrizione, f->EditDescrizione}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.bottone->text().toStdString());
        // Focus is cleared before each click because "Conto" and "Sottoconto" lead to the same
        // field. Without this the third case would pass even if its button did nothing.
        if (QWidget *prima = w->focusWidget())
            prima->clearFocus();
        c.bottone->click();
        // focusWidget() of the window itself gives the child that last asked for the focus, so the
        // check does not need the window to be the active one on the desktop.
        EXPECT_EQ(w->focusWidget(), c.campo);
    }
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// A nature the list does not hold shows as none; storing the description
// keeps it as stored at every level (the list cannot even be changed under
// a mastro).
TEST_F(ContiTest, AStoredNatureTheListLacksSurvivesAStore)
{
    // One account for each level along a single branch, each with its own row changed, so no case
    // relies on the nature written for another.
    const struct {
        int livello;
        const char *codice;
    } casi[] = {{0, "20"}, {1, "20002"}, {2, "20002000002"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        sql("UPDATE PCONTI SET NATURA='XX' WHERE CODICE=?", {c.codice});
        rinnovaSessione();
        auto w = apri(c.livello);
        ASSERT_TRUE(w->Posiziona(c.codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        // Index -1 is how the list shows both a missing nature and one it does not know. The store
        // must not take it as a choice of none, or XX would be lost when only the description
        // changes.
        EXPECT_EQ(w->ContiEditFrame2->ComboNatura->currentIndex(), -1);
        w->ContiEditFrame2->EditDescrizione->setText("Descrizione nuova");
        EXPECT_TRUE(w->Memorizzazione());
        EXPECT_EQ(colonna("DESCRIZIONE", c.codice), "Descrizione nuova");
        EXPECT_EQ(colonna("NATURA", c.codice), "XX");
    }
    EXPECT_UI_CLEAN(script);
}

TEST(ContiEntryTest, TheThreeEntryPointsOpenTheThreeLevels)
{
    qt::TestInstallation inst("demo");
    ui::ScriptedInteraction script;
    entry::run(entry::Function::Mastri, 1, 21);
    entry::run(entry::Function::Conti, 1, 20);
    entry::run(entry::Function::Sottoconti, 1, 19);
    // An ASSERT, because the loop below indexes the list up to 2. Position i also has to be the
    // level, since the windows were opened in level order.
    ASSERT_EQ(ModuleWindow::openWindows().size(), 3);
    for (int i = 0; i < 3; ++i) {
        auto *w = qobject_cast<ledger::TContiForm *>(ModuleWindow::openWindows()[i]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Livello(), i);
    }
    for (ModuleWindow *w : ModuleWindow::openWindows())
        EXPECT_TRUE(w->close());
    // Deletions put off with deleteLater() wait for an event loop, and none runs here. Sending the
    // DeferredDelete events by hand destroys the closed windows while the installation still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_UI_CLEAN(script);
}

} // namespace
