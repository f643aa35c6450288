// The payment reasons window: the title of a new reason, the checks and the
// store, the row lock of Edit, and the suppliers' twin.

#include "Fixture.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/windows/TCauPagForm.h"
#include "tests/support/Acceleratori.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace twb;

namespace {

class CauPagFormTest : public FinestreTest {
protected:
    // tipo 0 opens the customers' reasons, kept in CAUPAGC, and tipo 1 the suppliers', kept in
    // CAUPAGF. The window is shown at once because the tests click its buttons, move the focus and
    // type into its fields.
    std::unique_ptr<ledger::TCauPagForm> apri(int tipo = 0)
    {
        auto w = std::make_unique<ledger::TCauPagForm>(tipo, dm.get());
        w->show();
        return w;
    }
};

TEST_F(CauPagFormTest, AnAmountReadsAlikeInTheFormAndInTheGrid)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("2")); // the demo firm's RiBa collection: 3.5 of charges
    // The grid column is found by field name, whatever its case, so the test does not depend on
    // the order of the query's columns. The position in fields() is then used as the model's
    // column.
    const auto &campi = w->Query->fields();
    int colonna = -1;
    for (size_t k = 0; k < campi.size(); ++k)
        if (campi[k].name.toUpper() == "IMPORTOSPESEAGGIUNTIVE")
            colonna = int(k);
    // Stops here if the field is not found, since -1 would give an invalid index and the text
    // comparison below would fail for the wrong reason.
    ASSERT_GE(colonna, 0);
    const QModelIndex cella = w->Griglia->model()->index(w->Griglia->currentIndex().row(), colonna);
    EXPECT_EQ(cella.data().toString(), "3,50");
    EXPECT_EQ(w->CauPagEditFrame1->EditImporto->text(), "3,50");
    EXPECT_EQ(w->RigaCorrente().testo("IMPORTOSPESEAGGIUNTIVE"), "3,50");

    // Further decimals show when they are not zero; no grouping, so that
    // the edit field reads the text back.
    TRigaCorrente r;
    // With four decimals at least two are shown and further ones only when they are not zero: 3.5
    // gives 3,50 and 3.1234 stays whole. Zero decimals give 12 with no comma, and -1 shows the
    // value with just the digits it has, 3,5. In -0.05 the sign must survive although the integer
    // part is zero.
    const struct {
        const char *valore;
        int decimali;
        const char *testo;
    } casi[] = {{"3.5", 4, "3,50"},          {"3.1234", 4, "3,1234"}, {"1234567.5", 4, "1234567,50"},
                {"-0.05", 2, "-0,05"},       {"12", 0, "12"},         {"3.5", -1, "3,5"}};
    for (const auto &c : casi) {
        r.imposta("X", QVariant::fromValue(*platform::Importo::fromCanonical(c.valore)), c.decimali);
        EXPECT_EQ(r.testo("X"), c.testo) << c.valore << " " << c.decimali;
        // An empty row replaces the used one, so the next case does not inherit field X or its
        // number of decimals.
        TRigaCorrente nuova;
        r = nuova;
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauPagFormTest, NewTitleIsCheckedAndStoredWithTheAcuteAccent)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Causali pagamento clienti - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    // After each refusal the window asks for the title again, so inputs and warnings alternate
    // within one click on the button. UNDICI CARA has 11 characters, one over the limit; INC BANCA
    // fits but is taken; the last title is accepted and ends the exchange.
    script.expectInput({""})
        .expectMessage(ui::Kind::Warning, "E' necessario inserire un titolo")
        .expectInput({"UNDICI CARA"})
        .expectMessage(ui::Kind::Warning, "Il titolo non può superare i 10 caratteri")
        .expectInput({"INC BANCA"})
        .expectMessage(ui::Kind::Warning, "Il titolo inserito è già stato usato")
        .expectInput({"l'acconto"});
    w->CauPagEditFrame1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    const QString id = w->CauPagEditFrame2->EditId->text();
    EXPECT_GT(id.toInt(), 2);
    // The apostrophe is already converted when the title reaches the edit frame, before the store.
    EXPECT_EQ(w->CauPagEditFrame2->EditTitolo->text(), "l´acconto");
    EXPECT_EQ(w->CauPagEditFrame2->ComboTipoPagamento->currentIndex(), -1);

    auto *f = w->CauPagEditFrame2;
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    // X is not a valid sign for the expenses. The refused store must keep both the Inserimento
    // state and the typed text, so that the user corrects the field instead of starting over.
    f->EditDA->setText("X");
    script.expectMessage(ui::Kind::Warning, "Specificare segno valido per le spese aggiuntive");
    f->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento); // typed values stay
    EXPECT_EQ(f->EditDA->text(), "X");

    f->EditDA->setText("D");
    f->EditDescrizione->setText("Acconto dell'ordine");
    f->EditCausale->setText("5");
    f->EditConto->setText("06001000001");
    // The field is emptied and focused because digita sends the text as typing. Typing is what
    // turns the dot into a comma here, so 12.50 becomes 12,50.
    f->EditImporto->clear();
    f->EditImporto->setFocus();
    digita(f->EditImporto, "12.50");
    EXPECT_EQ(f->EditImporto->text(), "12,50");
    f->CheckRipDataNum->setChecked(true);
    f->ComboTipoPagamento->setCurrentIndex(f->ComboTipoPagamento->findText("Bonifico bancario"));
    f->EditPagamento->setText("2");
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    // A template for reading one column of the new row: arg() puts the column name in place of %1,
    // and the id is already part of the text.
    const QString sel = "SELECT %1 FROM CAUPAGC WHERE ID = " + id;
    EXPECT_EQ(scalar(sel.arg("TITOLO")).toString(), "l´acconto");
    EXPECT_EQ(scalar(sel.arg("DESCRIZIONE")).toString(), "Acconto dell´ordine");
    EXPECT_EQ(scalar(sel.arg("CAUSALECONTABILE")).toInt(), 5);
    EXPECT_EQ(scalar(sel.arg("SPESEAGGIUNTIVEDA")).toString(), "D");
    // The cast returns the number as the database holds it, with four decimals, so the check
    // involves no floating point and no formatting by the program.
    EXPECT_EQ(scalar(sel.arg("CAST(IMPORTOSPESEAGGIUNTIVE AS VARCHAR(20))")).toString(), "12.5000");
    EXPECT_EQ(scalar(sel.arg("RIPDATANUM")).toInt(), 1);
    // The box was not ticked. toInt() gives 0 for NULL too, so this line does not tell a stored 0
    // from an unset column.
    EXPECT_EQ(scalar(sel.arg("RIPDATANUMDESC")).toInt(), 0);
    EXPECT_EQ(scalar(sel.arg("VINCOLOTIPOPAGAMENTO")).toInt(), 2);
    EXPECT_EQ(scalar(sel.arg("VINCOLOCODICEPAGAMENTO")).toInt(), 2);
    EXPECT_EQ(w->CauPagEditFrame1->EditId->text(), id);

    // The same title again is refused, and asked again as it is stored.
    const auto primaDomanda = script.inputsShown().size();
    // The title is typed with an apostrophe while the table holds the accent, so the duplicate is
    // found only if the text is converted before the comparison. The second input is cancelled
    // with false, which ends the request without inserting a row.
    script.expectInput({"l'acconto"})
        .expectMessage(ui::Kind::Warning, "Il titolo inserito è già stato usato")
        .expectInput({}, false);
    w->CauPagEditFrame1->ButtonNuovo->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    // Two requests were shown, the first and the repeat after the refusal. The last one must offer
    // the converted title and not the text as it was typed.
    ASSERT_EQ(script.inputsShown().size(), primaDomanda + 2);
    EXPECT_EQ(script.inputsShown().back(), QStringList{"l´acconto"});
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauPagFormTest, ChecksTheCodesInTheirOrder)
{
    struct Caso {
        const char *causale, *importo, *da, *pagamento, *conto, *avviso;
    };
    // Each row sets all five fields, so a value left by the previous case cannot cause the
    // warning. Where two fields are wrong, the expected message fixes the order: causale 999 is
    // reported before the unknown conto, while in the last row a valid causale and conto leave
    // only the payment to blame. The codes 06 and 30001 have the length of a mastro and a conto,
    // not the eleven digits of a sottoconto.
    const Caso casi[] = {
        {"x", "", "", "", "", "Specificare una causale valida"},
        {"", "1,2,3", "", "", "", "Specificare un importo spese valido"},
        {"", "2,555", "", "", "", "Specificare un importo spese con al massimo due decimali"},
        {"", "", "", "uno", "", "Specificare un pagamento valido"},
        {"999", "", "", "", "99999999999", "Attenzione: la causale \"999\" non è codificata"},
        {"", "", "", "99", "", "Attenzione: il pagamento \"99\" non è codificato"},
        {"", "", "", "", "99999999999", "Attenzione: il conto \"99999999999\" non è codificato"},
        {"", "", "", "", "06", "Attenzione: il conto \"06\" non è codificato"},
        {"", "", "", "", "30001", "Attenzione: il conto \"30001\" non è codificato"},
        {"5", "", "", "99", "06001000001", "Attenzione: il pagamento \"99\" non è codificato"},
    };
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->CauPagEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauPagEditFrame2;
    for (const Caso &c : casi) {
        f->EditCausale->setText(c.causale);
        f->EditImporto->setText(c.importo);
        f->EditDA->setText(c.da);
        f->EditPagamento->setText(c.pagamento);
        f->EditConto->setText(c.conto);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        f->ButtonMemorizza->click();
        // The window has to stay in Modifica after each refusal, as the next case writes into the
        // same open frame without pressing Edit again.
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica) << c.avviso;
    }
    f->ButtonAnnulla->click();
    // The fields were overwritten many times, yet the row must still hold causale 5: neither the
    // refused stores nor the cancel may write anything.
    EXPECT_EQ(scalar("SELECT CAUSALECONTABILE FROM CAUPAGC WHERE ID = 1").toInt(), 5);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauPagFormTest, EditHoldsTheRowLockUntilTheStore)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("2"));
    w->CauPagEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(w->CauPagEditFrame2->ComboTipoPagamento->currentText(), "Ricevuta bancaria");
    EXPECT_EQ(w->CauPagEditFrame2->EditImporto->text(), "3,50");
    EXPECT_FALSE(altro().CheckLockCauPagC("2", true)); // another user cannot edit it meanwhile

    // Index -1 means no payment type. It must be stored as NULL, not as a number, and the query
    // below checks exactly that.
    w->CauPagEditFrame2->ComboTipoPagamento->setCurrentIndex(-1);
    w->CauPagEditFrame2->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_TRUE(scalar("SELECT VINCOLOTIPOPAGAMENTO FROM CAUPAGC WHERE ID = 2").isNull());
    // Does two jobs: it proves that the store released the row, and it leaves the lock with the
    // other user, which the refusal below depends on.
    EXPECT_TRUE(altro().CheckLockCauPagC("2", true));

    // Held by the other user now: refused with the window's own message.
    script.expectMessage(ui::Kind::Warning, "Attenzione: la causale pagamento selezionata è in uso da parte di un "
                                            "altro utente o è già stata eliminata");
    w->CauPagEditFrame1->ButtonEdit->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    altro().CheckLockCauPagC(QString(), false);
    EXPECT_UI_CLEAN(script);
}

// Expenses another program stored past the cent are kept when the user
// stores the reason without touching them; typed anew, they are refused.
TEST_F(CauPagFormTest, StoredExpensesPastTheCentStayUntilTypedAnew)
{
    // Written directly in SQL because the window refuses more than two decimals. The column keeps
    // four, so the value reads back as 3.5550.
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE = 3.555 WHERE ID = 2");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("2"));
    w->CauPagEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauPagEditFrame2;
    EXPECT_EQ(f->EditImporto->text(), "3,555");
    // Changes another field, so the store has something to write while the amount keeps the text
    // it was loaded with.
    f->ComboTipoPagamento->setCurrentIndex(-1);
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT CAST(IMPORTOSPESEAGGIUNTIVE AS VARCHAR(20)) FROM CAUPAGC WHERE ID = 2").toString(),
              "3.5550");
    w->CauPagEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    // Now the text differs from the loaded one, so the two-decimal limit applies. The cancel below
    // leaves the stored amount alone.
    f->EditImporto->setText("3,556");
    script.expectMessage(ui::Kind::Warning, "Specificare un importo spese con al massimo due decimali");
    f->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    f->ButtonAnnulla->click();
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauPagFormTest, TheSuppliersWindowUsesItsOwnTableAndGenerator)
{
    // GEN_ID with a step of 0 reads a generator without advancing it, and RDB$DATABASE serves as a
    // table of one row. Both counters are read before the window opens, to show later which of
    // them moved.
    const qint64 prima = scalar("SELECT GEN_ID(IDCAUPAGFCOUNTER, 0) FROM RDB$DATABASE").toLongLong();
    const qint64 primaC = scalar("SELECT GEN_ID(IDCAUPAGCCOUNTER, 0) FROM RDB$DATABASE").toLongLong();
    auto w = apri(1);
    EXPECT_EQ(w->windowTitle(), "Causali pagamento fornitori - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(w->RigheQuery(), 2);
    script.expectInput({"PAG RIBA"});
    w->CauPagEditFrame1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    // The new id is the suppliers' counter plus one. Cancelling removes the row but does not give
    // the number back, because generators stand outside transactions.
    EXPECT_EQ(w->CauPagEditFrame2->EditId->text().toLongLong(), prima + 1);
    w->CauPagEditFrame2->ButtonAnnulla->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAUPAGF WHERE TITOLO = 'PAG RIBA'").toInt(), 0);
    // The customers' counter must not have moved, which would reveal a window that takes its ids
    // from the wrong generator.
    EXPECT_EQ(scalar("SELECT GEN_ID(IDCAUPAGCCOUNTER, 0) FROM RDB$DATABASE").toLongLong(), primaC);

    ASSERT_TRUE(w->Posiziona("2"));
    script.expectMessage("Confermare l'eliminazione della causale pagamento?", ui::Yes);
    w->CauPagEditFrame1->ButtonElimina->click();
    // The suppliers' table had two rows and the cancelled one is gone, so deleting ID 2 leaves
    // one. An ID 2 exists among the customers as well, hence the count on the other table.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAUPAGF").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAUPAGC").toInt(), 3); // the demo's customers' reasons, untouched
    EXPECT_UI_CLEAN(script);
}

TEST_F(CauPagFormTest, AdditionalCostsButtonOpensTheSubAccountSearch)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->CauPagEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->CauPagEditFrame2;
    f->EditConto->setText("06001000001");
    QString partenza;
    // Prepares the scripted search before the click that opens it. partenza receives the account
    // the search started from, so it has to stay alive until the click has returned.
    qt::sceltaSottoConto(script, partenza, "06002000001");
    f->ButtonConto->click();
    // The search must start from the account already in the field, and the one chosen there must
    // then replace it.
    EXPECT_EQ(partenza, "06001000001");
    EXPECT_EQ(f->EditConto->text(), "06002000001");
    f->ButtonAnnulla->click();
    EXPECT_UI_CLEAN(script);
}

} // namespace
