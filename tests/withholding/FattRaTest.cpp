// The withholding archive: the new-row dialog's checks (the duplicate blind
// to the supplier), the edit frame computing only on a changed field, the
// store's checks and what it writes, the lock held to the store, the
// search's bound criteria and the due-date filter.

#include "tests/support/Acceleratori.h"
#include "Fixture.h"

#include "framework/widgets/EditData.h"
#include "withholding/FattureRitenute.h"
#include "withholding/windows/TFattRaForm.h"
#include "withholding/windows/TFattRaInsForm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace rit;

namespace {

// Drives the withholding window against a real database, starting from a single archive row that
// SetUp prepares. A window test queues the dialogs and messages it expects on script, then clicks
// buttons or fills fields, because a modal dialog runs inside the click that opens it. Results are
// read twice: from the frame's fields as formatted text, and from FATTRA through testo or scalar
// as stored. altro() tries the row lock from outside the window, and must be released with an
// empty id before the test ends.
class FattRaTest : public RitenuteTest {
protected:
    void SetUp() override
    {
        RitenuteTest::SetUp();
        // Needs the data module the base SetUp creates, so it comes second. It leaves row 1 alone
        // and the key generator at 1, which is why the tests can count on one row and on 2 as the
        // next ID.
        soloRigaDelProfessionista();
    }
    std::unique_ptr<withholding::TFattRaForm> apri()
    {
        auto w = std::make_unique<withholding::TFattRaForm>(dm.get());
        w->show();
        return w;
    }
    // Enters and leaves a field as the keyboard does.
    static void esci(QLineEdit *e, const QString &nuovo)
    {
        // setText alone sends no focus events, so it changes the text without the handling that
        // follows leaving a field. sendEvent delivers both events synchronously: whatever the
        // field does on leaving, including a recomputation or a question, has finished when esci
        // returns. Any expected message must therefore be queued before the call.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(e, &in);
        e->setText(nuovo);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
    }
    // The frame keeps its edits keyed by column name. A name it doesn't hold gives a null pointer,
    // so c must be spelled exactly as the column.
    static QLineEdit *campo(withholding::TFattRaEdit2Frame *f, const char *c) { return f->Campi.value(QString::fromLatin1(c)); }
};

// One dialog is kept open through nine refused confirmations, each mending just the field last
// complained of, so the message order proves the order of the checks. The row finally accepted is
// then filled, stored and read back.
TEST_F(FattRaTest, NewRowIsCheckedInOrderTheDuplicateIgnoresTheSupplierAndTheReasonGivesThePercentages)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Fatture con ritenute d'acconto - Utente: mario - Ditta: DEMO");
    // The handler runs while the click on ButtonNuovo below is still executing, and each ButtonOk
    // click in it consumes the next queued message. The list after it must stay in step with those
    // clicks.
    script.expectModal("FattRaInsForm", [](QDialog *d) {
              auto *f = static_cast<withholding::TFattRaInsForm *>(d);
              EXPECT_EQ(f->EditRata->text(), "1");
              // The instalment is proposed as 1, so it has to be emptied to reach the
              // missing-instalment warning. That warning still comes only after the date and the
              // number have been accepted.
              f->EditRata->clear();
              f->ButtonOk->click();
              f->EditDataFattura->setText("31/02/2026");
              f->ButtonOk->click();
              f->EditDataFattura->setText("01/10/2026");
              f->ButtonOk->click();
              f->EditNumeroFattura->setText("18/2026");
              f->ButtonOk->click();
              f->EditRata->setText("uno");
              f->ButtonOk->click();
              f->EditRata->setText("1");
              f->EditFornitore->setText("F999");
              f->ButtonOk->click();
              f->EditFornitore->setText("F001"); // no withholding: the user stops
              // This click meets the question answered No and stops there. The next one answers
              // Yes and goes on to the duplicate check, which refuses 01/10/2026, 18/2026,
              // instalment 1 although the existing row belongs to F002 and the dialog says F001.
              f->ButtonOk->click();
              f->ButtonOk->click(); // goes on: same references as F002's invoice
              // Instalment 2 makes the references new, and F002 raises no question about
              // withholding, so the last click closes the dialog without a message.
              f->EditRata->setText("2");
              f->EditFornitore->setText("F002");
              f->ButtonOk->click();
              return d->result();
          })
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una data fattura")
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una data fattura valida")
        .expectMessage(ui::Kind::Warning, "E' necessario impostare un numero fattura")
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una rata")
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una rata valida")
        .expectMessage(ui::Kind::Warning, "Attenzione: il fornitore inserito non è codificato")
        .expectMessage("il fornitore selezionato non ha ritenuta d'acconto. Continuare comunque?", ui::No)
        .expectMessage("il fornitore selezionato non ha ritenuta d'acconto. Continuare comunque?", ui::Yes)
        .expectMessage(ui::Kind::Warning, "Attenzione: esiste già una ritenuta d'acconto con questi riferimenti");
    w->FattRaEditFrame1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    auto *f = w->FattRaEditFrame2;
    const QString id = campo(f, "ID")->text();
    // The generator was set to 1 in SetUp, so the first key drawn is 2.
    EXPECT_EQ(id.toInt(), 2);
    EXPECT_EQ(campo(f, "PERCDAASSARITENUTA")->text(), "100,00");
    EXPECT_EQ(campo(f, "PERCRITENUTA")->text(), "20,00");
    EXPECT_EQ(campo(f, "PERCENSARCO")->text(), "0,00");
    EXPECT_EQ(campo(f, "RATA")->text(), "2");
    EXPECT_FALSE(altro().CheckLockFattRa(id, true)); // the new row is ours

    // Amounts typed: 1234,5 and 1.000,00 (grouping) read alike.
    esci(campo(f, "COMPENSI"), "1.234,5");
    esci(campo(f, "IVA"), "271,59");
    esci(campo(f, "DATAPAGAMENTO"), "30/10/2026");
    // 1.234,50 plus 271,59 of IVA gives 1.506,09. The withholding is 20% of the whole fee, 246,90,
    // since 100% of it is subject. The payment of 30 October puts the due date on the 16th of the
    // following month.
    EXPECT_EQ(campo(f, "TOTALEFATTURA")->text(), "1.506,09");
    EXPECT_EQ(campo(f, "IMPORTORITENUTA")->text(), "246,90");
    EXPECT_EQ(campo(f, "DATASCADENZAVERS")->text(), "16/11/2026");
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    const QString sel = "SELECT CAST(%1 AS VARCHAR(30)) FROM FATTRA WHERE ID=" + id;
    // The cast to text shows the stored scale, so 1234.5000 proves an exact decimal reached the
    // column, independent of the field's formatting. The amount to pay further down is 1506.09 -
    // 246.90 = 1259.19.
    EXPECT_EQ(testo(sel.arg("COMPENSI")), "1234.5000");
    EXPECT_EQ(testo(sel.arg("TOTALEFATTURA")), "1506.0900");
    EXPECT_EQ(testo(sel.arg("IMPONIBILEIRPEF")), "1234.5000");
    EXPECT_EQ(testo(sel.arg("IMPORTORITENUTA")), "246.9000");
    EXPECT_EQ(testo(sel.arg("IMPORTODAPAGARE")), "1259.1900");
    EXPECT_EQ(testo(sel.arg("DATASCADENZAVERS")), "2026-11-16");
    // A field left empty is stored as NULL, not as zero; testo writes it as <NULL> to tell it from
    // an empty string.
    EXPECT_EQ(testo(sel.arg("RIMBORSI")), "<NULL>");
    EXPECT_EQ(testo(sel.arg("FORNITORE")), "F002");
    // Taking the lock from the other side succeeds only because the store let it go; the same call
    // failed while the row was being edited. The empty id then gives it back.
    EXPECT_TRUE(altro().CheckLockFattRa(id, true));
    altro().CheckLockFattRa(QString(), false);
    EXPECT_UI_CLEAN(script);
}

// The duplicate is found whichever way an earlier version stored the number:
// with blanks around it, or an apostrophe where the journal writes "´".
TEST_F(FattRaTest, TheDuplicateReadsTheNumberAsEveryWriterStoresIt)
{
    const withholding::FattureRitenute fatture(dm->Archivio());
    // Both sides are normalised: blanks around the number are ignored and the apostrophe equals
    // the acute accent, whichever side carries them. The last case differs only in the year and
    // must not match, which keeps the comparison from being too loose.
    const struct {
        const char *memorizzato, *digitato;
        bool doppia;
    } casi[] = {{"18/2026", "18/2026", true},     {" 18/2026 ", "18/2026", true}, {"18'B", "18'B", true},
                {"18´B", "18'B", true},          {" 18'B", " 18´B ", true}, {"18/2026", "18/2027", false}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.memorizzato);
        sql("UPDATE FATTRA SET NUMEROFATTURA=? WHERE FORNITORE='F002'", {QString::fromUtf8(c.memorizzato)});
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        EXPECT_EQ(fatture.EsisteRiferimento(tr, QDate(2026, 10, 1), QString::fromUtf8(c.digitato), 1), c.doppia);
        // The instalment is part of the references: the same date and number with instalment 2 are
        // free, even where the numbers match.
        EXPECT_FALSE(fatture.EsisteRiferimento(tr, QDate(2026, 10, 1), QString::fromUtf8(c.digitato), 2));
    }
}

// A record of an earlier version, its number stored with the apostrophe
// itself, is found by its number as typed.
TEST_F(FattRaTest, TheSearchFindsANumberStoredWithTheApostrophe)
{
    // The doubled quote is SQL escaping, so the stored number is B'7/26 with one plain apostrophe.
    // The search below types only its beginning, in both spellings, and each must find this one
    // row.
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA) "
        "VALUES (6, '2026-11-02', 'B''7/26', 'F002', 1)");
    auto w = apri();
    w->MostraRicerche();
    w->FattRaRicercheFrame->EditNumeroFattura->setText("B'7");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 1);
    w->FattRaRicercheFrame->EditNumeroFattura->setText("B´7");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 1);
    EXPECT_UI_CLEAN(script);
}

// Instalments are numbered from 1: a negative or zero one is refused as an
// invalid instalment, and no row is added.
TEST_F(FattRaTest, AnInstalmentBelowOneIsRefused)
{
    auto w = apri();
    const int prima = scalar("SELECT COUNT(*) FROM FATTRA").toInt();
    script.expectModal("FattRaInsForm", [](QDialog *d) {
              auto *f = static_cast<withholding::TFattRaInsForm *>(d);
              f->EditDataFattura->setText("01/10/2026");
              f->EditNumeroFattura->setText("18/2026");
              f->EditFornitore->setText("F002");
              // Date, number and supplier are already valid, and no row has these references with
              // instalment -1 or 0. Only the instalment check can refuse them, once for each
              // value.
              for (const char *rata : {"-1", "0"}) {
                  f->EditRata->setText(rata);
                  f->ButtonOk->click();
                  // An accepted value would end the loop at once and let the row be added, so the
                  // state and the row count checked after the click would fail.
                  if (d->result() == QDialog::Accepted)
                      return d->result();
              }
              return int(QDialog::Rejected);
          })
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una rata valida")
        .expectMessage(ui::Kind::Warning, "E' necessario impostare una rata valida");
    w->FattRaEditFrame1->ButtonNuovo->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA").toInt(), prima);
    EXPECT_UI_CLEAN(script);
}

// Calcoli counts the computations, which lets the test tell a field left unchanged from one
// recomputed to the same figures. The stored withholding is 200,00, and the two new rates give
// different amounts to answer No and Yes to.
TEST_F(FattRaTest, AnUnchangedFieldDoesNotRecomputeAndEditAsksBeforeReplacingTheStoredWithholding)
{
    sql("UPDATE FATTRA SET GIRORITENUTA=17 WHERE ID=1");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    // The view shows amounts and rates as the list does, grouped; the edit
    // frame below takes them plain.
    auto vista = [&](const char *c) { return w->FattRaEditFrame1->Campi.value(QString::fromLatin1(c))->text(); };
    EXPECT_EQ(vista("COMPENSI"), "1.000,00");
    EXPECT_EQ(vista("PERCRITENUTA"), "20,00");
    EXPECT_EQ(vista("ID"), "1");
    EXPECT_EQ(vista("GIRORITENUTA"), "17");
    w->FattRaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_FALSE(altro().CheckLockFattRa("1", true));
    auto *f = w->FattRaEditFrame2;
    EXPECT_EQ(campo(f, "COMPENSI")->text(), "1000,00");
    const int prima = f->Calcoli;
    // The comparison is by value, not by text: 1000 equals 1000,00, and a two-digit year equals
    // the full date. Comparing the strings would recompute here and ask about the withholding for
    // nothing.
    esci(campo(f, "COMPENSI"), "1000");      // the same value
    esci(campo(f, "DATAPAGAMENTO"), "30/10/26"); // the same date
    EXPECT_EQ(f->Calcoli, prima);

    script.expectMessage("l'importo della ritenuta calcolato è diverso dal valore memorizzato", ui::No);
    // 23% of 1.000,00 is 230,00, which differs from the stored 200,00, so the question comes.
    // After No the computation still counts as done, but the field keeps 200,00.
    esci(campo(f, "PERCRITENUTA"), "23");
    EXPECT_EQ(f->Calcoli, prima + 1);
    EXPECT_EQ(campo(f, "IMPORTORITENUTA")->text(), "200,00");
    script.expectMessage("l'importo della ritenuta calcolato è diverso dal valore memorizzato", ui::Yes);
    // 23,5% gives 235,00 and Yes replaces the stored amount. The sum to pay follows it: 1.220,00
    // less 235,00 is 985,00.
    esci(campo(f, "PERCRITENUTA"), "23,5");
    EXPECT_EQ(campo(f, "IMPORTORITENUTA")->text(), "235,00");
    EXPECT_EQ(campo(f, "IMPORTODAPAGARE")->text(), "985,00");

    // A transfer's link is never written back from the frame.
    campo(f, "GIRORITENUTA")->setText("");
    f->ButtonMemorizza->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1").toInt(), 17);
    EXPECT_EQ(testo("SELECT CAST(IMPORTORITENUTA AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "235.0000");
    EXPECT_TRUE(altro().CheckLockFattRa("1", true));
    altro().CheckLockFattRa(QString(), false);
    EXPECT_UI_CLEAN(script);
}

// An agent's ENASARCO rate of three decimals (half of a 14,65% contribution)
// survives an edit of another field: the computation shows it and the store
// writes it back as it was, and the amount stays the one of that rate.
TEST_F(FattRaTest, AnEnasarcoRateWithMoreDecimalsIsKeptByTheComputationAndTheStore)
{
    sql("UPDATE FORNRA SET CAUSALERITENUTA=2 WHERE CODICE='F002'");
    // 7.325% of 10000 is 732.5, so the stored rate and amount agree from the start. Cutting the
    // rate to two decimals would change both what the field shows and the amount. IMPORTORITENUTA
    // isn't raised with the fee, which is what brings up the question in the loop.
    sql("UPDATE FATTRA SET COMPENSI=10000, PERCENSARCO=7.325, IMPORTOENASARCO=732.5, "
        "SCADENZAENASARCO='2026-11-20' WHERE ID=1");
    // Raised far above the fee of 10000, so that this limit doesn't cut the amount and 732,50
    // stays the plain product of fee and rate.
    sql("UPDATE CAURITA SET MAXIMPENASARCO=100000 WHERE CODICE=2");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    auto *f = w->FattRaEditFrame2;
    // The first round reads the rate as SQL wrote it, the second as the store wrote it, so a loss
    // on the way out would show on the way back in.
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        w->FattRaEditFrame1->ButtonEdit->click();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        // No keeps the stored withholding, so the computed amount differs from it again in the
        // second round and the same question must be queued there too.
        script.expectMessage("l'importo della ritenuta calcolato è diverso dal valore memorizzato", ui::No);
        // The date has to differ in each round: leaving the field with the same one would not
        // recompute, and the rate would never pass through the computation.
        esci(campo(f, "DATAPAGAMENTO"), volta == 0 ? "05/11/2026" : "06/11/2026");
        EXPECT_EQ(campo(f, "PERCENSARCO")->text(), "7,325");
        EXPECT_EQ(campo(f, "IMPORTOENASARCO")->text(), "732,50");
        f->ButtonMemorizza->click();
        ASSERT_EQ(w->Stato(), TTabellaForm::Consultazione);
        EXPECT_EQ(testo("SELECT CAST(PERCENSARCO AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "7.3250");
        EXPECT_EQ(testo("SELECT CAST(IMPORTOENASARCO AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "732.5000");
        EXPECT_UI_CLEAN(script);
    }
}

// The fields are filled with setText and no focus events, so nothing is computed or questioned on
// the way and the store alone judges the texts.
TEST_F(FattRaTest, StoreChecksRunInTheirOrder)
{
    struct Caso {
        const char *colonna, *valore, *avviso;
    };
    // The order of the rows is the order of the store's checks. A row moved here, or a check moved
    // in the store, makes the wrong message arrive first.
    const Caso casi[] = {
        {"COMPENSI", "1,2,3", "Specificare un valore valido per Compensi"},
        {"IVA", "x", "Specificare un valore valido per Iva"},
        {"RIMBORSI", "1-", "Specificare un valore valido per Rimborsi"},
        {"ALTRESOMMENONSOGG", "a", "Specificare un valore valido per Somma non sogg."},
        {"PERCDAASSARITENUTA", "%", "Specificare un valore valido per % da ass.riten."},
        {"PERCRITENUTA", "2,,0", "Specificare un valore valido per % Rit.acconto"},
        {"DATAPAGAMENTO", "31/02/2026", "Specificare una data valida per Data Pagamento"},
        {"PERCENSARCO", "z", "Specificare un valore valido per % ENASARCO"},
        {"SCADENZAENASARCO", "99/99/99", "Specificare una data valida per Scad.ENASARCO"},
    };
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->FattRaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->FattRaEditFrame2;
    // All wrong at once: the messages come in their order as each is mended.
    for (const Caso &c : casi)
        campo(f, c.colonna)->setText(c.valore);
    // In the first round all nine are wrong and only the Compensi warning may appear; clearing it
    // lets Iva come next, and so on. This also relies on an empty field being accepted by the
    // checks that follow.
    for (const Caso &c : casi) {
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        EXPECT_FALSE(w->Memorizzazione()) << c.avviso;
        campo(f, c.colonna)->clear();
    }
    // An amount the transfer posts is in cents.
    campo(f, "COMPENSI")->setText("1000,555");
    script.expectMessage(ui::Kind::Warning, "Specificare un valore con al massimo due decimali per Compensi");
    EXPECT_FALSE(w->Memorizzazione());
    // Cancelling drops the emptied fields and the 1000,555 still in the frame, so the row keeps
    // its 1000.0000.
    w->FattRaEditFrame2->ButtonAnnulla->click();
    EXPECT_EQ(testo("SELECT CAST(COMPENSI AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "1000.0000");
    EXPECT_UI_CLEAN(script);
}

// An amount another program stored past the cent is not refused while the
// user leaves it as it was, and is kept whole; typed anew, it is.
TEST_F(FattRaTest, AStoredAmountPastTheCentStaysUntilTypedAnew)
{
    sql("UPDATE FATTRA SET IVA=220.555 WHERE ID=1");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->FattRaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->FattRaEditFrame2;
    // The frame shows all three decimals instead of rounding to 220,56; otherwise an untouched
    // field would already differ from the stored amount.
    EXPECT_EQ(campo(f, "IVA")->text(), "220,555");
    // Another field is changed so that the store has something to write while IVA goes through as
    // it was read.
    campo(f, "RIMBORSI")->setText("12,50");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(testo("SELECT CAST(IVA AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "220.5550");
    EXPECT_EQ(testo("SELECT CAST(RIMBORSI AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "12.5000");
    w->FattRaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    // It has as many decimals as the stored 220,555, but it is a new value, so the two-decimal
    // limit applies to it.
    campo(f, "IVA")->setText("220,556");
    script.expectMessage(ui::Kind::Warning, "Specificare un valore con al massimo due decimali per Iva");
    EXPECT_FALSE(w->Memorizzazione());
    f->ButtonAnnulla->click();
    EXPECT_EQ(testo("SELECT CAST(IVA AS VARCHAR(30)) FROM FATTRA WHERE ID=1"), "220.5550");
    EXPECT_UI_CLEAN(script);
}

// A rate is a share of 0 to 100: beyond it the store warns on its field and
// writes nothing, neither the rate nor amounts worked out from it.
TEST_F(FattRaTest, RatesOutsideZeroToHundredAreRefusedAtTheStore)
{
    const struct {
        const char *colonna, *valore, *avviso;
    } casi[] = {
        {"PERCDAASSARITENUTA", "100,5", "Specificare un valore valido per % da ass.riten."},
        {"PERCDAASSARITENUTA", "-1", "Specificare un valore valido per % da ass.riten."},
        {"PERCRITENUTA", "100000", "Specificare un valore valido per % Rit.acconto"},
        {"PERCRITENUTA", "-20", "Specificare un valore valido per % Rit.acconto"},
        {"PERCENSARCO", "123456789", "Specificare un valore valido per % ENASARCO"},
    };
    // Both rates and the withholding are joined in one string, so a single comparison before and
    // after shows that none of them was written.
    const QString riga = "SELECT CAST(PERCDAASSARITENUTA AS VARCHAR(30)) || '/' || CAST(PERCRITENUTA AS "
                         "VARCHAR(30)) || '/' || CAST(IMPORTORITENUTA AS VARCHAR(30)) FROM FATTRA WHERE ID=1";
    const QString prima = testo(riga);
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    w->FattRaEditFrame1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    auto *f = w->FattRaEditFrame2;
    for (const auto &c : casi) {
        // The valid text is put back after each case, so the next warning can come only from the
        // field under test and not from an earlier one.
        const QString era = campo(f, c.colonna)->text();
        campo(f, c.colonna)->setText(c.valore);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        EXPECT_FALSE(w->Memorizzazione()) << c.colonna << " " << c.valore;
        // A refused store leaves the window in editing, with the typed text still there to be
        // corrected.
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
        campo(f, c.colonna)->setText(era);
    }
    w->FattRaEditFrame2->ButtonAnnulla->click();
    EXPECT_EQ(testo(riga), prima);
    EXPECT_UI_CLEAN(script);
}

// Row 5 joins row 1, so an unfiltered list counts 2 and a working criterion 1. The steps build on
// each other: each return to 2 shows that the previous selection or filter was really dropped.
TEST_F(FattRaTest, SearchCriteriaAndTheDueDateFilterAreBound)
{
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, DATASCADENZAVERS) "
        "VALUES (5, '2026-11-02', 'A´1/26', 'F002', 1, '2026-12-16')");
    auto w = apri();
    EXPECT_EQ(w->RigheQuery(), 2);
    // The search page shows the current row's references from the first.
    EXPECT_EQ(w->FattRaRicercheFrame->EditIdCorrente->text(), w->RigaCorrente().testo("ID"));
    EXPECT_FALSE(w->FattRaRicercheFrame->EditIdCorrente->text().isEmpty());
    EXPECT_TRUE(w->SelezionaFattRa("5"));
    EXPECT_EQ(w->RigheQuery(), 1);
    EXPECT_EQ(w->EditSelezione->text(), "ID=5;");
    EXPECT_FALSE(w->SelezionaFattRa("999"));

    auto *r = w->FattRaRicercheFrame;
    w->AnnullaSelezione();
    EXPECT_EQ(w->RigheQuery(), 2);
    // Checked with the search page closed and again with it open, since the controls that can
    // share an accelerator key change with the page shown.
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    w->MostraRicerche();
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    r->EditId->setText("x");                 // skipped
    r->EditDataFattura->setText("31/02/2026"); // skipped
    r->EditNumeroFattura->setText("A'1");    // stored with the acute accent
    // Bound as a value, this is just a code no supplier has, and no row is found. Pasted into the
    // statement, its quotes would turn the condition into one that is true for every row.
    r->EditFornitore->setText("F002' OR 'x'='x");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 0);
    r->EditFornitore->setText("F002");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 1);
    // The caption repeats the number as typed, with the plain apostrophe, though the query matched
    // the accent. The invalid ID and date left no trace in it, which confirms they were skipped
    // rather than searched for.
    EXPECT_EQ(w->EditSelezione->text(), "NUMEROFATTURA CONTAINING A'1;FORNITORE=F002;");
    w->Ritorna();
    EXPECT_EQ(w->NotebookEdit->currentIndex(), 0);
    w->MostraRicerche();
    w->ChiudiRicerche();
    // Closing the search page also drops its selection, so both rows are back before the due-date
    // filter is tried.
    EXPECT_EQ(w->RigheQuery(), 2);

    w->FattRaEditFrame1->FiltroDataScadVers->setText("16/12/2026");
    // The filter doesn't take effect within setText, so the test waits until the row count
    // changes. Only row 5 is due on 16/12/2026.
    EXPECT_TRUE(qt::attendiFinche([&] { return w->RigheQuery() == 1; }));
    w->FattRaEditFrame1->FiltroDataScadVers->setText("16/13/2026"); // not a date: no filter
    EXPECT_TRUE(qt::attendiFinche([&] { return w->RigheQuery() == 2; }));
    EXPECT_UI_CLEAN(script);
}

// The first attempt expects the warning alone: the lock is tried before the confirmation, so the
// user isn't asked about a row that can't be deleted.
TEST_F(FattRaTest, DeleteAsksAndWaitsForTheOtherUser)
{
    auto w = apri();
    ASSERT_TRUE(altro().CheckLockFattRa("1", true));
    ASSERT_TRUE(w->Posiziona("1"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: il record selezionato è in uso da parte di un altro utente o "
                                            "è già stato eliminato");
    w->FattRaEditFrame1->ButtonElimina->click();
    altro().CheckLockFattRa(QString(), false);
    script.expectMessage("Confermare l'eliminazione?", ui::Yes);
    w->FattRaEditFrame1->ButtonElimina->click();
    // Row 1 was the only one, so the archive is now empty and the edit button must answer with a
    // warning instead of opening the frame.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA").toInt(), 0);
    script.expectMessage(ui::Kind::Warning, "Nessun record selezionato");
    w->FattRaEditFrame1->ButtonEdit->click();
    EXPECT_UI_CLEAN(script);
}

} // namespace
