// The withholding reasons window: the new-code loop, the store's checks in
// their order, the delete refusal, the row lock held to the store.

#include "Fixture.h"

#include "withholding/windows/TCauRitaForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace rit;

namespace {

// New, Edit and Delete are on the first frame, Memorizza and Annulla on the second, and Stato()
// moves between browsing, inserting and editing. The tests queue the expected inputs and messages
// on script, click, and compare the CAURITA row through scalar() or testo(), which shows a null as
// "<NULL>". altro() is a second user: its attempt to lock a row fails as long as the window holds
// it.
class CauRitaTest : public RitenuteTest {
protected:
    std::unique_ptr<withholding::TCauRitaForm> apri()
    {
        auto w = std::make_unique<withholding::TCauRitaForm>(dm.get());
        w->show();
        return w;
    }
};

TEST_F(CauRitaTest, NewCodeIsProposedCheckedAndStoredWithItsFields)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Causali ritenute d'acconto - Utente: mario - Ditta: DEMO");
    // Read before New is clicked, because the new row would change the maximum that the proposal
    // is built on.
    const QString proposto = w->CodiceProposto();
    EXPECT_EQ(proposto.toInt(), scalar("SELECT MAX(CODICE) FROM CAURITA").toInt() + 1);
    // Five answers to one loop. The code has to be whole and without sign, so "-1" and "1,5" get
    // the same warning as any text that is not a number; 1 is taken, and 77 is accepted although
    // it is not the proposed code.
    script.expectInput({""})
        .expectMessage(ui::Kind::Warning, "Inserire un codice")
        .expectInput({"-1"})
        .expectMessage(ui::Kind::Warning, "Il codice deve essere numerico")
        .expectInput({"1,5"})
        .expectMessage(ui::Kind::Warning, "Il codice deve essere numerico")
        .expectInput({"1"})
        .expectMessage(ui::Kind::Warning, "Il codice inserito è già stato usato")
        .expectInput({"77"});
    // Inputs already shown are counted first, so the checks below look only at those of this
    // click.
    const auto prima = script.inputsShown().size();
    w->CauRitaEditFrame1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    // Four refusals and one acceptance make five input boxes. The first offers the proposed code;
    // the last offers the "1" refused just before.
    ASSERT_EQ(script.inputsShown().size(), prima + 5);
    EXPECT_EQ(script.inputsShown()[int(prima)], QStringList{proposto});
    EXPECT_EQ(script.inputsShown().back(), QStringList{"1"}); // the typed text again
    // The key-only row is in the table, and locked.
    EXPECT_EQ(testo("SELECT DESCRIZIONE FROM CAURITA WHERE CODICE=77"), "<NULL>");
    // The lock is already held while inserting, before anything has been stored from the fields.
    EXPECT_FALSE(altro().CheckLockCauRita("77", true));

    auto *f = w->CauRitaEditFrame2;
    EXPECT_EQ(f->EditCodice->text(), "77");
    EXPECT_TRUE(f->RadioAgente->isChecked());
    // The rate can be edited only while the ENASARCO box is ticked, and a new reason starts
    // without the tick.
    EXPECT_FALSE(f->EditPercEnasarco->isEnabled());
    // The text has 23 characters and the box keeps 20, so "nte" is lost. The apostrophe becomes an
    // acute accent at the store.
    f->EditDescrizione->setText("Provvigioni dell'agente");
    EXPECT_EQ(f->EditDescrizione->text(), "Provvigioni dell'age"); // 20 typed
    f->EditCodiceTributo->setText("1038");
    f->EditPercImpDaAssaRit->setText("50");
    f->EditPercRitAcc->setText("23");
    f->RadioRappresentante->setChecked(true);
    f->CheckEnasarco->setChecked(true);
    EXPECT_TRUE(f->EditPercEnasarco->isEnabled());
    // Numbers are typed with a decimal comma; the database gives them back with a point and four
    // decimals.
    f->EditPercEnasarco->setText("8,5");
    f->EditMaxImpEnasarco->setText("4000");
    f->EditCausaleGiro->setText("7");
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    // %1 takes the column. For the decimal columns the value is cast to text by the database, so
    // the comparison is exact and free of rounding.
    const QString sel = "SELECT %1 FROM CAURITA WHERE CODICE=77";
    EXPECT_EQ(testo(sel.arg("DESCRIZIONE")), "Provvigioni dell´age");
    EXPECT_EQ(testo(sel.arg("CODICETRIBUTO")), "1038");
    EXPECT_EQ(testo(sel.arg("CAST(PERCENASARCO AS VARCHAR(20))")), "8.5000");
    EXPECT_EQ(testo(sel.arg("CAST(MAXIMPENASARCO AS VARCHAR(20))")), "4000.0000");
    EXPECT_EQ(testo(sel.arg("RIGUARDAAGENTIRAPPRES")), "R");
    EXPECT_EQ(scalar(sel.arg("ENASARCO")).toInt(), 1);
    EXPECT_EQ(scalar(sel.arg("CAUSALEGIRORITENUTA")).toInt(), 7);
    EXPECT_TRUE(altro().CheckLockCauRita("77", true)); // the store ended the lock
    // The check above left the lock with the second user, so it is released here.
    altro().CheckLockCauRita(QString(), false);
    // The description of reason 7 may appear some time after the store, so the test waits for it
    // instead of reading it once.
    EXPECT_TRUE(qt::attendiFinche([&] { return w->CauRitaEditFrame1->EditDescCausaleGiro->text() == "Giroconto"; }));

    // Cancel of a new reason removes its key-only row.
    script.expectInput({"78"});
    w->CauRitaEditFrame1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->CauRitaEditFrame2->ButtonAnnulla->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAURITA WHERE CODICE=78").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauRitaTest, TheFirstCodeOfAnEmptyTableIsOne)
{
    // The suppliers let go of their reasons first, so that no FORNRA row names a deleted one.
    sql("UPDATE FORNRA SET CAUSALERITENUTA=NULL");
    sql("DELETE FROM CAURITA");
    auto w = apri();
    // MAX over no rows is NULL, so there is nothing to add one to and the code has to start from
    // 1.
    EXPECT_EQ(w->CodiceProposto(), "1");
}

TEST_F(CauRitaTest, StoreChecksRunInTheirOrderAndEmptyFieldsAreNull)
{
    struct Caso {
        const char *perc, *rit, *percEna, *maxEna, *causale, *avviso;
    };
    // The first three cases carry a second wrong value in a later field, so the warning shows
    // which check comes first: with "1.5" and "x" the first field is named. A point is refused
    // both as decimal mark, in "1.5", and as thousands mark, in "4.000". The last two tell a
    // malformed reason, "abc", from a well-formed one that does not exist, 999.
    const Caso casi[] = {
        {"1.5", "x", "", "", "", "Specificare un valore valido per % Imp.da Ass.a Rit."},
        {"100", "2,3,4", "x", "", "", "Specificare un valore valido per % Ritenuta Acconto"},
        {"", "20", "8.5", "x", "abc", "Specificare un valore valido per % ENASARCO"},
        {"", "", "", "4.000", "abc", "Specificare un valore valido per Max.Imp.ENASARCO"},
        {"", "", "", "", "abc", "Specificare un codice valido per la causale giro ritenuta"},
        {"", "", "", "", "999", "La causale giro ritenuta inserita non è codificata"},
    };
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->CauRitaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauRitaEditFrame2;
    // All five fields are set in every round, so no wrong value is left over from the case before.
    for (const Caso &c : casi) {
        f->EditPercImpDaAssaRit->setText(c.perc);
        f->EditPercRitAcc->setText(c.rit);
        f->EditPercEnasarco->setText(c.percEna);
        f->EditMaxImpEnasarco->setText(c.maxEna);
        f->EditCausaleGiro->setText(c.causale);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        f->ButtonMemorizza->click();
        // A refused store leaves the window editing, which lets the next case go on without
        // another Edit.
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica) << c.avviso;
    }
    // Still locked after the refusals.
    EXPECT_FALSE(altro().CheckLockCauRita("1", true));
    // Emptied fields pass all the checks and have to reach the table as NULL, not as zero.
    for (QLineEdit *e : {f->EditPercImpDaAssaRit, f->EditPercRitAcc, f->EditPercEnasarco, f->EditMaxImpEnasarco,
                         f->EditCausaleGiro, f->EditCodiceTributo})
        e->clear();
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    for (const char *col : {"PERCIMPDAASSARIT", "PERCENTUALERITACC", "PERCENASARCO", "MAXIMPENASARCO",
                            "CAUSALEGIRORITENUTA", "CODICETRIBUTO"})
        EXPECT_EQ(testo(QStringLiteral("SELECT %1 FROM CAURITA WHERE CODICE=1").arg(col)), "<NULL>") << col;
    EXPECT_UI_CLEAN(script);
}

// A rate is a share of 0 to 100 and the ceiling is not negative; a value the
// column cannot hold is refused at the store like a malformed one, never sent
// to the archive.
TEST_F(CauRitaTest, RatesOutsideTheirRangeAreRefusedAtTheStore)
{
    struct Caso {
        const char *perc, *rit, *percEna, *maxEna, *avviso;
    };
    // Here each case has one wrong value and the rest empty, so the warning can only come from
    // that value. 100,0001 is one step of the fourth decimal over the limit, and -0,5 shows that
    // negatives are refused even when small.
    const Caso casi[] = {
        {"100,0001", "", "", "", "Specificare un valore valido per % Imp.da Ass.a Rit."},
        {"100000", "", "", "", "Specificare un valore valido per % Imp.da Ass.a Rit."},
        {"", "-1", "", "", "Specificare un valore valido per % Ritenuta Acconto"},
        {"", "250", "", "", "Specificare un valore valido per % Ritenuta Acconto"},
        {"", "", "-0,5", "", "Specificare un valore valido per % ENASARCO"},
        {"", "", "9999999999", "", "Specificare un valore valido per % ENASARCO"},
        {"", "", "", "-4000", "Specificare un valore valido per Max.Imp.ENASARCO"},
        {"", "", "", "900000000000000", "Specificare un valore valido per Max.Imp.ENASARCO"},
    };
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->CauRitaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauRitaEditFrame2;
    // The reason for the transfer is emptied so that its own check cannot interfere with those of
    // the numbers.
    f->EditCausaleGiro->clear();
    for (const Caso &c : casi) {
        f->EditPercImpDaAssaRit->setText(c.perc);
        f->EditPercRitAcc->setText(c.rit);
        f->EditPercEnasarco->setText(c.percEna);
        f->EditMaxImpEnasarco->setText(c.maxEna);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        f->ButtonMemorizza->click();
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica) << c.perc << c.rit << c.percEna << c.maxEna;
    }
    // The limits themselves are stored.
    f->EditPercImpDaAssaRit->setText("100");
    f->EditPercRitAcc->setText("0");
    // The smallest rate above zero that four decimals can hold.
    f->EditPercEnasarco->setText("0,0001");
    f->EditMaxImpEnasarco->setText("99999999999999,99"); // the field takes 18 characters
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    const QString sel = "SELECT CAST(%1 AS VARCHAR(30)) FROM CAURITA WHERE CODICE=1";
    EXPECT_EQ(testo(sel.arg("PERCIMPDAASSARIT")), "100.0000");
    // A typed 0 is stored as a zero, unlike an empty field, which becomes NULL.
    EXPECT_EQ(testo(sel.arg("PERCENTUALERITACC")), "0.0000");
    EXPECT_EQ(testo(sel.arg("PERCENASARCO")), "0.0001");
    EXPECT_EQ(testo(sel.arg("MAXIMPENASARCO")), "99999999999999.9900");
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauRitaTest, UntickingEnasarcoKeepsRateAndCeilingAndALongDescriptionStays)
{
    const QString lunga = "Agenti di commercio monomandatari con ENASARCO";
    // The 46 characters are written by SQL because the box takes only 20 when typed into.
    sql("UPDATE CAURITA SET DESCRIZIONE=? WHERE CODICE=2", {lunga});
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("2"));
    EXPECT_TRUE(w->CauRitaEditFrame1->EditPercEnasarco->isEnabled());
    w->CauRitaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauRitaEditFrame2;
    // A stored description longer than the typing limit has to be loaded whole; cut here, it would
    // be cut in the table by the next store.
    EXPECT_EQ(f->EditDescrizione->text(), lunga);
    f->CheckEnasarco->setChecked(false);
    // The field is disabled but keeps its text, which is why 8.5000 and 4000.0000 are still stored
    // below.
    EXPECT_FALSE(f->EditPercEnasarco->isEnabled());
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT ENASARCO FROM CAURITA WHERE CODICE=2").toInt(), 0);
    EXPECT_EQ(testo("SELECT CAST(PERCENASARCO AS VARCHAR(20)) FROM CAURITA WHERE CODICE=2"), "8.5000");
    EXPECT_EQ(testo("SELECT CAST(MAXIMPENASARCO AS VARCHAR(20)) FROM CAURITA WHERE CODICE=2"), "4000.0000");
    EXPECT_EQ(testo("SELECT DESCRIZIONE FROM CAURITA WHERE CODICE=2"), lunga);
    // The browsing frame follows the stored mark too: its field was enabled when the window
    // opened.
    EXPECT_FALSE(w->CauRitaEditFrame1->EditPercEnasarco->isEnabled());
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauRitaTest, AReasonOfASupplierIsNotDeletedAndEditWaitsForTheOtherUser)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1")); // the demo professional's reason
    script.expectMessage(ui::Kind::Warning, "Attenzione: questa causale è usata nei dati per le ritenute d'acconto di "
                                            "almeno un fornitore.\nImpossibile procedere");
    w->CauRitaEditFrame1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAURITA WHERE CODICE=1").toInt(), 1);

    // Held by another user: neither edit nor delete.
    ASSERT_TRUE(altro().CheckLockCauRita("2", true));
    ASSERT_TRUE(w->Posiziona("2"));
    const QString inUso =
        "Attenzione: il record selezionato è in uso da parte di un altro utente o è già stato eliminato";
    // Queued twice, once for the Edit click and once for the Delete click.
    script.expectMessage(ui::Kind::Warning, inUso).expectMessage(ui::Kind::Warning, inUso);
    w->CauRitaEditFrame1->ButtonEdit->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    // Reason 2 is also still used by a supplier at this point, yet the warning expected is the one
    // about the lock: the lock is tried before the use is looked up.
    w->CauRitaEditFrame1->ButtonElimina->click();
    // Without this release the deletion below would be refused again.
    altro().CheckLockCauRita(QString(), false);

    // Once the demo agent no longer uses it, reason 2 goes.
    sql("UPDATE FORNRA SET CAUSALERITENUTA=NULL WHERE CAUSALERITENUTA=2");
    script.expectMessage("Confermare l'eliminazione della causale?", ui::Yes);
    ASSERT_TRUE(w->Posiziona("2"));
    w->CauRitaEditFrame1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAURITA WHERE CODICE=2").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

} // namespace
