/*
 * Drives the accounting reasons window through its own actions and checks the outcome on screen,
 * in the CAUSALI table and in the row locks. A typical test picks a row with Posiziona, enters
 * Modifica or Inserimento through Edit or Nuovo, fills the edit frame's controls, then ends with
 * Memorizzazione or Annulla. Dialogs open while an action runs, so their expected text and answer
 * are queued on the script before the call. The fixture's altro() and sqlAltro() act as a second
 * user: whether their lock or write succeeds tells if the window is holding the row. One test does
 * without the fixture and opens the window through the module's entry point.
 */
#include "Fixture.h"

#include "module/EntryRoad.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/windows/TCausaliForm.h"
#include "tests/support/Registrazioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTabWidget>

namespace {

using twtest::TabelleTest;

class CausaliTest : public TabelleTest {
protected:
    void SetUp() override
    {
        TabelleTest::SetUp();
        // Built after the base SetUp, because the window is given the data module held by the base
        // class.
        w = std::make_unique<ledger::TCausaliForm>(nullptr, dm.get());
    }
    void TearDown() override
    {
        // The window goes first: it was built on a plain pointer to dm, which the base TearDown
        // may then dispose of.
        w.reset();
        TabelleTest::TearDown();
    }
    // The controls of the edit frame, where the tests type; v() gives those of the browse frame,
    // which show the current row as text.
    ledger::TCausaliControlli &e() { return w->CausaliEditFrame2->c; }
    ledger::TCausaliControlli &v() { return w->CausaliEditFrame1->c; }
    // Nuovo with the code typed at once.
    void nuovo(const QString &codice)
    {
        // Queued before the call, because Nuovo() asks for the code while it runs.
        script.expectInput({codice});
        w->Nuovo();
        ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    }
    void edit(const QString &codice)
    {
        ASSERT_TRUE(w->Posiziona(codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    }
    qint64 righe(int codice) { return scalar("SELECT COUNT(*) FROM CAUSALI WHERE CODICE=?", {codice}).toLongLong(); }
    QString colonna(const QString &col, int codice)
    {
        // The column name is joined into the text because SQL binds values, not identifiers. A
        // NULL comes back as an empty string, so a test that must tell the two apart reads
        // scalar() directly.
        return scalar("SELECT " + col + " FROM CAUSALI WHERE CODICE=?", {codice}).toString();
    }
    std::unique_ptr<ledger::TCausaliForm> w;
};

TEST_F(CausaliTest, OpensInBrowseOnTheFirstReasonWithItsCaption)
{
    EXPECT_EQ(w->windowTitle(), "Causali contabili - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(w->NotebookEdit->currentIndex(), 0);
    EXPECT_EQ(w->NotebookEdit->tabText(0), "Consultazione");
    EXPECT_EQ(w->NotebookEdit->tabText(1), "Inserimento");
    EXPECT_GT(w->RigheQuery(), 3);
    EXPECT_EQ(w->Griglia->Situazione(), 28);
    ASSERT_TRUE(w->Posiziona("1"));
    EXPECT_EQ(v().EditDescrizione->text(), "Fattura di vendita");
    EXPECT_EQ(v().StaticNumeroFattura->text(), "N°Ns.Fattura emessa");
    EXPECT_EQ(v().StaticTipoImporto[1]->text(), "IVA IMPONIBILE");
    EXPECT_TRUE(v().CheckCliente->isChecked());
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, NewAsksUntilTheCodeIsUsableThenStoresTheReason)
{
    // The code is asked again after each refusal, five times in all. -1 is turned down with the
    // same message as "abc", yet -5 is accepted, so negative codes are not barred as such.
    script.expectInput({""})
        .expectMessage(ui::Kind::Warning, "Inserire un codice")
        .expectInput({"abc"})
        .expectMessage("Il codice deve essere numerico")
        .expectInput({"-1"})
        .expectMessage("Il codice deve essere numerico")
        .expectInput({"1"})
        .expectMessage("Il codice inserito è già stato usato")
        .expectInput({"-5"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(e().EditCodice->text(), "-5");
    EXPECT_EQ(e().ComboPulsanteScadenzario->currentText(), "N");
    // Nuovo() has already inserted a row holding the code, before anything is typed in the frame.
    // Memorizzazione() later fills it with an update, and Annulla() has to delete it.
    EXPECT_EQ(righe(-5), 1) << "the placeholder is in the table";

    e().EditDescrizione->setText("Giroconto d'ufficio");
    e().EditConto[0]->setText("6.1.2");
    // Item 0 of the side list is empty, so index 1 is D. The amount type and the invoice number
    // are instead stored as the index itself: 6 and 2 here.
    e().ComboDA[0]->setCurrentIndex(1);
    e().ComboTipoImporto[0]->setCurrentIndex(6);
    e().CheckDivisa->setChecked(true);
    e().ComboNumeroFattura->setCurrentIndex(2);
    e().RadioCPartita[2]->setChecked(true);
    e().EditIvaAutomazioni->setText("22");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(colonna("DESCRIZIONE", -5), "Giroconto d´ufficio");
    // The groups are padded with zeros to 2, 3 and 6 digits: 6.1.2 becomes 06, 001 and 000002,
    // which makes the 11 digits of a full account code.
    EXPECT_EQ(colonna("CONTO1", -5), "06001000002") << "typed with separators, stored normalised";
    EXPECT_EQ(colonna("DA1", -5), "D");
    EXPECT_EQ(colonna("TIPOIMPORTO1", -5), "6");
    EXPECT_EQ(colonna("DIVISA", -5), "1");
    EXPECT_EQ(colonna("NUMEROFATTURA", -5), "2");
    EXPECT_EQ(colonna("MOVIMENTACPARTITA", -5), "2");
    EXPECT_EQ(colonna("IVAAUTOMAZIONI", -5), "22");
    // Read without colonna(), which would show NULL and an empty text alike: an account left blank
    // must be stored as NULL.
    EXPECT_TRUE(scalar("SELECT CONTO2 FROM CAUSALI WHERE CODICE=-5").isNull());
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "-5") << "the grid shows the stored row";
    EXPECT_TRUE(altro().CheckLockCausali("-5", true)) << "no lock is left behind";
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, CancelAfterNewRemovesThePlaceholderAndCloseIsRefusedMeanwhile)
{
    nuovo("500");
    script.expectMessage(ui::Kind::Warning,
                         "Memorizzare o annullare le modifiche in corso prima di chiudere la finestra");
    // The refused close must leave the state as it was, so that Annulla() can still remove the
    // placeholder of code 500.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->Annulla();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(righe(500), 0);
    EXPECT_TRUE(w->Griglia->isEnabled());
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, EditIsRefusedWhileAnotherUserHoldsTheRow)
{
    // The second user keeps this lock to the end of the test, so Edit() cannot obtain it and the
    // window stays in Consultazione.
    ASSERT_TRUE(altro().CheckLockCausali("2", true));
    ASSERT_TRUE(w->Posiziona("2"));
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    w->Edit();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, EditHoldsTheLockUntilTheWriteIsDone)
{
    // Changed after the window was built, so the new text can reach the edit frame only if the row
    // is read again on the way into Modifica.
    sqlAltro("UPDATE CAUSALI SET DESCRIZIONE='Cambiata da altri' WHERE CODICE=3");
    edit("3");
    EXPECT_EQ(e().EditDescrizione->text(), "Cambiata da altri") << "edit starts from committed values";
    EXPECT_FALSE(altro().CheckLockCausali("3", true));
    // The lock holds back real writes too: the other user's UPDATE fails, not just the request for
    // the lock.
    EXPECT_FALSE(sqlAltro("UPDATE CAUSALI SET DESCRIZIONE='x' WHERE CODICE=3"));

    // A failed check keeps the row protected.
    e().EditConto[2]->setText("99999999999");
    script.expectMessage(ui::Kind::Warning, "Il conto 3 non è stato trovato nel piano dei conti");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_FALSE(altro().CheckLockCausali("3", true));

    e().EditConto[2]->clear();
    e().EditDescrizione->setText("Nota credito");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("DESCRIZIONE", 3), "Nota credito");
    // Once the store is done, the same request that failed twice above succeeds, so the lock was
    // released with the write.
    EXPECT_TRUE(altro().CheckLockCausali("3", true));
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, EditOfARowDeletedMeanwhileIsRefused)
{
    // The window is placed on the row before the other user deletes it, so it is Edit() that has
    // to discover the loss.
    ASSERT_TRUE(w->Posiziona("7"));
    ASSERT_TRUE(sqlAltro("DELETE FROM CAUSALI WHERE CODICE=7"));
    script.expectMessage(ui::Kind::Warning, "già stato eliminato");
    w->Edit();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, StoringARowThatNoLongerExistsFails)
{
    edit("6");
    // The lock lost (as after a failed write whose re-lock was refused), and
    // the row deleted by another user.
    ASSERT_TRUE(dm->CheckLockCausali("", false));
    ASSERT_TRUE(sqlAltro("DELETE FROM CAUSALI WHERE CODICE=6"));
    script.expectMessage(ui::Kind::Error, "è già stato eliminato");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(righe(6), 0);

    // Locked again after the delete: the update hits no row, and says so.
    ASSERT_TRUE(dm->CheckLockCausali("6", true));
    script.expectMessage(ui::Kind::Error, "Il record con CODICE \"6\" non esiste più");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(righe(6), 0) << "nothing is written";
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, AFailedWriteInInsertRemovesThePlaceholderAndTheNextStoreCreatesTheRow)
{
    dm->Archivio().execute("CREATE EXCEPTION PROVA_RIFIUTO 'rifiutata dal trigger'");
    // The trigger fires on UPDATE alone. Nuovo() can therefore insert its placeholder, and the
    // refusal comes when Memorizzazione() writes the typed values over it.
    dm->Archivio().execute("CREATE TRIGGER PROVA_CAUSALI FOR CAUSALI BEFORE UPDATE AS BEGIN "
                           "IF (NEW.DESCRIZIONE = 'RIFIUTA') THEN EXCEPTION PROVA_RIFIUTO; END");
    nuovo("600");
    e().EditDescrizione->setText("RIFIUTA");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "rifiutata dal trigger");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(righe(600), 0) << "the placeholder went with the failure";

    e().EditDescrizione->setText("Accettata");
    // The window is still in Inserimento but row 600 is no longer there, so this store has to
    // create the row again: an update alone would hit nothing.
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(colonna("DESCRIZIONE", 600), "Accettata");

    // Cancel after a failure deletes nothing more.
    nuovo("601");
    e().EditDescrizione->setText("RIFIUTA");
    script.expectMessage(ui::Kind::Error, "rifiutata dal trigger");
    EXPECT_FALSE(w->Memorizzazione());
    // The failed store has already removed the placeholder of 601, so Annulla() only has to leave
    // Inserimento, without complaining of a missing row.
    w->Annulla();
    EXPECT_EQ(righe(601), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, DeleteRulesAndConfirmation)
{
    qt::Registrazione(QDate(2024, 3, 1)).chiave(41).numero(1).causale("5").scrivi(dm->Archivio());
    ASSERT_TRUE(w->Posiziona("5"));
    // A reason used by a posting is refused outright: the warning comes with no confirmation
    // before it.
    script.expectMessage(ui::Kind::Warning, "Attenzione: questa causale è usata in almeno una registrazione di "
                                            "prima nota.\nImpossibile procedere");
    w->Elimina();
    EXPECT_EQ(righe(5), 1);

    ASSERT_TRUE(w->Posiziona("4"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione della causale?", ui::No);
    w->Elimina();
    EXPECT_EQ(righe(4), 1);

    ASSERT_TRUE(w->Posiziona("4"));
    ASSERT_TRUE(altro().CheckLockCausali("4", true));
    // The lock is tried before the question is put, so a row held by someone else gives the
    // warning and no confirmation.
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    w->Elimina();
    // Releases the second user's lock on 4, or the deletion that follows would be refused again.
    // The window is still on row 4, so Posiziona() is not repeated.
    ASSERT_TRUE(altro().CheckLockCausali("", false));

    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione della causale?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(4), 0);
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_TRUE(altro().CheckLockCausali("5", true)) << "the delete's lock is released";
    EXPECT_UI_CLEAN(script);
}

// A document type posts its invoices and their bills with the reasons it
// names: deleting one would leave the type pointing at nothing.
TEST_F(CausaliTest, DeleteRefusedWhileADocumentTypeNamesTheReason)
{
    const struct {
        const char *colonna;
        int causale;
    } casi[] = {{"CAUSALECONTABILE", 3}, {"CAUSALEGIROCASSAEFFETTI", 4}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.colonna);
        ASSERT_EQ(righe(c.causale), 1);
        // The column name comes from the case and is put into the text, while the code is bound.
        // The document type keeps the value after the round, so in the second round it names both
        // 3 and 4.
        sql(QStringLiteral("UPDATE TIPIDOC SET %1=? WHERE LINEA='FCAR' AND TIPODOCUMENTO='FTA'").arg(c.colonna),
            {c.causale});
        ASSERT_TRUE(w->Posiziona(QString::number(c.causale)));
        script.expectMessage(ui::Kind::Warning,
                             "Attenzione: questa causale è usata in almeno un tipo documento.\nImpossibile procedere");
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        // Empties the script, so that what one case leaves in it cannot count against the next.
        script.reset();
        EXPECT_EQ(righe(c.causale), 1);
    }
    // Named by no type any more: it goes.
    sql("UPDATE TIPIDOC SET CAUSALECONTABILE=2, CAUSALEGIROCASSAEFFETTI=NULL WHERE LINEA='FCAR' AND TIPODOCUMENTO='FTA'");
    ASSERT_TRUE(w->Posiziona("4"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione della causale?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(4), 0);
    EXPECT_UI_CLEAN(script);
}

// The payment reasons, the payment terms, the INTRA parameters, the banks, the
// exceptions of the bills' transfer and the withholding reasons post with the
// reasons they name: deleting one would leave their postings without it.
TEST_F(CausaliTest, DeleteRefusedWhileAConfigurationTableNamesTheReason)
{
    // Gives the ECCCAUEFFETTI case below a row with ID 1 to update. It starts on reason 15, not on
    // the 8 under test, so it does not interfere with the cases that come earlier.
    sql("INSERT INTO ECCCAUEFFETTI (ID, TIPODOCUMENTO, TIPOPAGAMENTO, CODICENSBANCA, CAUSALEGIROEFFETTI) "
        "VALUES (1, 'FT', 3, NULL, 15)");
    // riga is the WHERE condition that picks the row to change, and dove the words that the
    // warning puts after "almeno".
    const struct {
        const char *tabella;
        const char *colonna;
        const char *riga;
        const char *dove;
    } casi[] = {
        {"CAUPAGC", "CAUSALECONTABILE", "ID=1", "una causale pagamento clienti"},
        {"CAUPAGF", "CAUSALECONTABILE", "ID=2", "una causale pagamento fornitori"},
        {"PAGAMENT", "CAUSALEINCASSO", "CODICE=1", "un pagamento"},
        {"INIFTINT", "CAUSALEFTFORN", "TIPO='INTRA BENI'", "un parametro delle registrazioni INTRA"},
        {"INIFTINT", "CAUSALEFTCLI", "TIPO='INTRA BENI'", "un parametro delle registrazioni INTRA"},
        {"INIFTINT", "CAUSALEGIRO", "TIPO='INTRA BENI'", "un parametro delle registrazioni INTRA"},
        {"BANCHE", "CAUSALECONTABILEINSOLUTO", "CODICE=1", "una banca"},
        {"BANCHE", "CAUSALE_GIRO_EFFETTI_A_BANCA", "CODICE=2", "una banca"},
        {"ECCCAUEFFETTI", "CAUSALEGIROEFFETTI", "ID=1", "un'eccezione della causale giro effetti"},
        {"CAURITA", "CAUSALEGIRORITENUTA", "CODICE=1", "una causale ritenuta d'acconto"},
    };
    const int causale = 8; // named by none of them in the demo firm
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.tabella) + "." + c.colonna);
        // Everything after SELECT, used twice: to save the old value and to read back the new one.
        const QString colonna = QStringLiteral("%1 FROM %2 WHERE %3").arg(c.colonna, c.tabella, c.riga);
        // Kept so that it can be put back at the end of the round. Reason 8 is then named by one
        // place at a time, and the warning can only come from the table under test.
        const QVariant prima = scalar("SELECT " + colonna);
        sql(QStringLiteral("UPDATE %1 SET %2=? WHERE %3").arg(c.tabella, c.colonna, c.riga), {causale});
        // Proves that the UPDATE found its row. If riga matched nothing, the deletion would not be
        // refused and the cause would be hard to see.
        ASSERT_EQ(scalar("SELECT " + colonna).toInt(), causale);
        ASSERT_TRUE(w->Posiziona(QString::number(causale)));
        script.expectMessage(ui::Kind::Warning, QStringLiteral("Attenzione: questa causale è usata in almeno %1."
                                                               "\nImpossibile procedere")
                                                    .arg(QString::fromUtf8(c.dove)));
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        script.reset();
        EXPECT_EQ(righe(causale), 1);
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        // A column that was NULL gets NULL back, since the saved QVariant is bound as it was read.
        sql(QStringLiteral("UPDATE %1 SET %2=? WHERE %3").arg(c.tabella, c.colonna, c.riga), {prima});
    }
    // Named by none of them any more, in an archive that lacks one of the
    // tables and one of the columns: it goes.
    dm->Archivio().execute("DROP TABLE ECCCAUEFFETTI");
    dm->Archivio().execute("ALTER TABLE BANCHE DROP CAUSALE_GIRO_EFFETTI_A_BANCA");
    ASSERT_TRUE(w->Posiziona(QString::number(causale)));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione della causale?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(causale), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, DuplicateCopiesEveryColumnUnderTheNewCode)
{
    ASSERT_TRUE(w->Posiziona("1"));
    script.expectInput({"2"}).expectMessage("Il codice inserito è già stato usato").expectInput({"77"});
    // Unlike Nuovo(), this does not pass through the edit frame: the window is back in
    // Consultazione at once, placed on the new row 77.
    w->Duplica();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "77");
    // The join pairs row 1 with row 77 and counts 1 only if the six compared columns agree. IS NOT
    // DISTINCT FROM takes two NULLs as equal, where a plain = would give unknown and a count of 0.
    const QString diff = "SELECT COUNT(*) FROM CAUSALI A JOIN CAUSALI B ON B.CODICE=77 WHERE A.CODICE=1 AND "
                         "A.DESCRIZIONE IS NOT DISTINCT FROM B.DESCRIZIONE AND A.CONTO2 IS NOT DISTINCT FROM B.CONTO2 "
                         "AND A.TIPOREGISTROIVA IS NOT DISTINCT FROM B.TIPOREGISTROIVA AND A.NREGISTROIVA IS NOT "
                         "DISTINCT FROM B.NREGISTROIVA AND A.AUTOCOMPSEPNUMDATA IS NOT DISTINCT FROM "
                         "B.AUTOCOMPSEPNUMDATA AND A.TIPOIMPORTO2 IS NOT DISTINCT FROM B.TIPOIMPORTO2";
    EXPECT_EQ(scalar(diff).toInt(), 1);

    // The request for a code is turned down this time, and Duplica() must end there with no
    // further dialog.
    script.expectInput({}, false);
    w->Duplica();
    EXPECT_UI_CLEAN(script);
}

// The checks of the store, in their order, on a reason being edited.
TEST_F(CausaliTest, StoreChecksInTheirOrder)
{
    // imposta runs on a frame whose register, VAT and account fields have just been cleared, so a
    // case sets only what it is about. Three cases break two fields at once to pin the order:
    // register before accounts, accounts before sides, accounts before the VAT code.
    struct Caso {
        const char *nome;
        std::function<void(ledger::TCausaliControlli &)> imposta;
        const char *avviso; // nullptr: stored
    };
    const Caso casi[] = {
        {"register not found", [](ledger::TCausaliControlli &c) { c.EditTipoRegistrIva->setText("V"); c.EditNRegistroIva->setText("9"); },
         "Il registro IVA non è stato trovato"},
        {"register type only: not checked", [](ledger::TCausaliControlli &c) { c.EditTipoRegistrIva->setText("Z"); c.EditNRegistroIva->clear(); }, nullptr},
        {"existing register", [](ledger::TCausaliControlli &c) { c.EditTipoRegistrIva->setText("A"); c.EditNRegistroIva->setText("2"); }, nullptr},
        {"account 1 missing", [](ledger::TCausaliControlli &c) { c.EditConto[0]->setText("77001000001"); },
         "Il conto 1 non è stato trovato nel piano dei conti"},
        {"account 7 missing, register checked first",
         [](ledger::TCausaliControlli &c) { c.EditTipoRegistrIva->setText("V"); c.EditNRegistroIva->setText("9"); c.EditConto[6]->setText("77"); },
         "Il registro IVA non è stato trovato"},
        {"account 7 missing", [](ledger::TCausaliControlli &c) { c.EditConto[6]->setText("77"); },
         "Il conto 7 non è stato trovato nel piano dei conti"},
        // The side list's first item is empty: an account left without its
        // side would give a row standing on neither side.
        {"account 2 without its side",
         [](ledger::TCausaliControlli &c) {
             c.EditConto[1]->setText("30001000001");
             c.ComboDA[1]->setCurrentIndex(0);
         },
         "Il conto 2 non ha il segno D/A"},
        {"accounts found before sides",
         [](ledger::TCausaliControlli &c) {
             // The array counts from 0 and the messages from 1, so index 4 is account 5. Account 2
             // lacks its side as well, but is not the one reported: the accounts are looked up as
             // a group before any side is checked.
             c.EditConto[1]->setText("30001000001");
             c.ComboDA[1]->setCurrentIndex(0);
             c.EditConto[4]->setText("77");
         },
         "Il conto 5 non è stato trovato nel piano dei conti"},
        {"account 2 with its side",
         [](ledger::TCausaliControlli &c) {
             c.EditConto[1]->setText("30001000001");
             c.ComboDA[1]->setCurrentText("A");
         },
         nullptr},
        {"a side without an account", [](ledger::TCausaliControlli &c) { c.ComboDA[3]->setCurrentText("D"); }, nullptr},
        {"accounts before VAT code",
         [](ledger::TCausaliControlli &c) { c.EditConto[3]->setText("77"); c.EditIvaAutomazioni->setText("x"); },
         "Il conto 4 non è stato trovato"},
        {"VAT code not an integer", [](ledger::TCausaliControlli &c) { c.EditIvaAutomazioni->setText("2x"); },
         "Il codice IVA automazioni non è valido"},
        {"VAT code unknown", [](ledger::TCausaliControlli &c) { c.EditIvaAutomazioni->setText("999"); },
         "Il codice IVA non è stato trovato"},
        {"VAT code known", [](ledger::TCausaliControlli &c) { c.EditIvaAutomazioni->setText("10"); }, nullptr},
        {"empty rows and codes", [](ledger::TCausaliControlli &) {}, nullptr},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        edit("5");
        ledger::TCausaliControlli &c = e();
        // A case that stores leaves its values in row 5, and they would reach the next one through
        // edit(). The side lists are not cleared: a side without an account is accepted, and the
        // cases that depend on a side set it themselves.
        for (QLineEdit *x : {c.EditTipoRegistrIva, c.EditNRegistroIva, c.EditIvaAutomazioni})
            x->clear();
        for (QLineEdit *x : c.EditConto)
            x->clear();
        k.imposta(c);
        if (k.avviso) {
            script.expectMessage(ui::Kind::Warning, QString::fromUtf8(k.avviso));
            EXPECT_FALSE(w->Memorizzazione());
            EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
            // After a refusal the window is still in Modifica with the row locked. Annulla()
            // brings it back to Consultazione, where the next case starts.
            w->Annulla();
        } else {
            EXPECT_TRUE(w->Memorizzazione());
        }
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        EXPECT_UI_CLEAN(script);
    }
}

// A whole number typed beyond its column (N. Reg. IVA is a SMALLINT), or a
// text that is no number, is refused naming the field, in Italian, with
// nothing stored and the row still held for the correction.
TEST_F(CausaliTest, AWholeNumberBeyondItsColumnOrNoNumberIsRefusedNamingTheField)
{
    // Gives the column a known value, 7, to be found unchanged after each refusal.
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA=NULL, NREGISTROIVA=7 WHERE CODICE=5");
    const struct {
        const char *digitato, *avviso;
    } casi[] = {
        {"40000", "Il campo \"N. Reg. IVA\" ammette un numero intero da -32768 a 32767: 40000 è fuori da questi limiti"},
        {"99999", "Il campo \"N. Reg. IVA\" ammette un numero intero da -32768 a 32767: 99999 è fuori da questi limiti"},
        {"abc", "Il campo \"N. Reg. IVA\" deve contenere un numero intero: \"abc\" non lo è"},
        {"12abc", "Il campo \"N. Reg. IVA\" deve contenere un numero intero: \"12abc\" non lo è"},
        {"1,5", "Il campo \"N. Reg. IVA\" deve contenere un numero intero: \"1,5\" non lo è"},
    };
    for (const auto &k : casi) {
        SCOPED_TRACE(k.digitato);
        edit("5");
        // With no register type the number is not looked up among the registers, so the answer
        // concerns the number itself. For the same reason 32767 can be stored at the end, although
        // no such register is set up here.
        e().EditTipoRegistrIva->clear();
        e().EditNRegistroIva->setText(k.digitato);
        // A valid change beside the wrong one: if the store wrote the good fields and dropped the
        // bad one, the description would give it away.
        e().EditDescrizione->setText("Cambiata");
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(k.avviso));
        EXPECT_FALSE(w->Memorizzazione());
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
        EXPECT_FALSE(altro().CheckLockCausali("5", true)) << "the row stays held for the correction";
        w->Annulla();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(colonna("NREGISTROIVA", 5), "7");
        EXPECT_NE(colonna("DESCRIZIONE", 5), "Cambiata");
    }
    // The column's limit itself is stored.
    edit("5");
    e().EditTipoRegistrIva->clear();
    e().EditNRegistroIva->setText("32767");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("NREGISTROIVA", 5), "32767");
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, CodedValuesAreShownAndKept)
{
    sql("UPDATE CAUSALI SET TIPOIMPORTO3=14, NUMEROFATTURA=2, TIPOMOVIMENTO=2 WHERE CODICE=4");
    // The values were written straight to the table after the window had loaded its rows, so it
    // must read them again before showing them.
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona("4"));
    EXPECT_EQ(v().StaticTipoImporto[2]->text(), "") << "an amount type outside 0..11 shows nothing";
    EXPECT_EQ(v().StaticNumeroFattura->text(), "N°Ns.Fattura + 1");
    EXPECT_EQ(v().StaticTipoMovimento->text(), "INCASSO");
    edit("4");
    EXPECT_EQ(e().ComboNumeroFattura->currentIndex(), 2);
    EXPECT_EQ(e().ComboTipoMovimento->currentText(), "INCASSO");
    // Runs the decoders at once instead of waiting for their timers, so the descriptions can be
    // checked on the next lines.
    e().decodificaOra();
    EXPECT_EQ(e().StaticRegistroIva->text(), "Registro fatture ricevute");
    EXPECT_EQ(e().LabelConto[0]->text(), "Merci c/acquisti");
    EXPECT_EQ(e().StaticIvaAutomazioni->text(), "IVA 22%");
    // Stored with nothing touched: the coded value must go from column to list and back unchanged,
    // so 2 is still 2.
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(colonna("NUMEROFATTURA", 4), "2");
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, DecoderWaitsForTheLastKeystroke)
{
    edit("5");
    e().EditConto[1]->setText("06002000001");
    // The change has only started the timer. No event loop runs between these lines, so the lookup
    // cannot happen before decodificaOra() forces it.
    EXPECT_EQ(e().LabelConto[1]->text(), "");
    EXPECT_TRUE(e().DecConto[1]->timer()->isActive());
    EXPECT_EQ(e().DecConto[1]->timer()->interval(), 200);
    e().DecConto[1]->decodificaOra();
    EXPECT_EQ(e().LabelConto[1]->text(), "Cassa contanti");
    // The last digit is removed. The old description must not stay beside a code it no longer
    // belongs to, so it disappears without waiting for the timer.
    e().EditConto[1]->setText("0600200000");
    EXPECT_EQ(e().LabelConto[1]->text(), "") << "every change clears the text at once";
    w->Annulla();
}

TEST(CausaliEntryTest, TheEntryPointOpensTheReasonsWindow)
{
    // Prepares its own installation and script, because entry::run() creates the window and its
    // session by itself, where the fixture would supply both.
    qt::TestInstallation inst("demo");
    ui::ScriptedInteraction script;
    entry::run(entry::Function::Causali, 1, 23);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *w = qobject_cast<ledger::TCausaliForm *>(ModuleWindow::openWindows().first());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ownsSession());
    EXPECT_TRUE(w->isVisible());
    w->move(40, 50);
    EXPECT_TRUE(w->close());
    // The closed window is destroyed by a deferred delete, which waits for an event loop that does
    // not run here. Sending those events by hand lets the list of open windows be checked straight
    // away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, AccountButtonsOpenTheSubAccountSearchOnTheirRow)
{
    edit("1");
    for (int i : {0, 6}) {
        SCOPED_TRACE(i);
        e().EditConto[size_t(i)]->setText("06001000001");
        // Filled while click() runs, with the code the search opens on. It must be the one typed
        // in the same row, which shows that each button is tied to its own field.
        QString partenza;
        qt::sceltaSottoConto(script, partenza, "06002000001");
        e().ButtonConto[size_t(i)]->click();
        EXPECT_EQ(partenza, "06001000001");
        EXPECT_EQ(e().EditConto[size_t(i)]->text(), "06002000001");
    }
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(CausaliTest, AccountCodesFitTheirFieldsInBothFrames)
{
    // Shown first, because the layout gives the fields their real widths only once the window is
    // visible.
    w->show();
    edit("1");
    // Measures an 11-digit code in each field's own font and asks for 4 pixels more, so the check
    // follows the font in use instead of a fixed width.
    for (ledger::TCausaliControlli *c : {&v(), &e()})
        for (QLineEdit *conto : c->EditConto)
            EXPECT_GE(conto->contentsRect().width(), conto->fontMetrics().horizontalAdvance("30001000001") + 4)
                << conto->objectName().toStdString();
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

} // namespace
