// The VAT registers window: the new-register dialog and its proposal, the
// two-column key, the delete rules and the last-protocol check.

#include "Fixture.h"

#include "ledger/windows/NRegIvaForm.h"
#include "ledger/windows/TRegIvaForm.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/windows/DelegatoSiNo.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/Registrazioni.h"
#include "tests/support/TestiInglesi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

using namespace twb;

namespace {

// Each test prepares rows by SQL, opens the window and picks a register with
// Posiziona("type;number"). The first frame browses and carries the New, Edit, Delete and protocol
// check buttons; the second edits and stores. Dialog handlers and message answers are queued on
// script before the click that raises them, because that click does not return until they have
// been dealt with. The outcome is then read from REGIVA, not just from the window.
class RegIvaFormTest : public FinestreTest {
protected:
    // The caller owns the window, which works on the fixture's dm and so has to be destroyed
    // before it. As a local of the test it is.
    std::unique_ptr<ledger::TRegIvaForm> apri()
    {
        auto w = std::make_unique<ledger::TRegIvaForm>(dm.get());
        w->show();
        return w;
    }
    // Writes a journal entry straight to the archive, without any window. The date is ISO text, as
    // in "2024-03-01"; tipo and numero name the register, and protocollo is what the last-protocol
    // check looks for.
    void registrazione(int codice, const QString &data, const QString &tipo, int numero, int protocollo)
    {
        qt::Registrazione(QDate::fromString(data, Qt::ISODate))
            .chiave(codice)
            .registroIva(tipo, numero, protocollo)
            .scrivi(dm->Archivio());
    }
    // Both key columns are needed, since a type can have several registers. Callers apply toInt(),
    // which reads NULL as 0.
    QVariant ultimoProtocollo(const QString &tipo, int numero)
    {
        return scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE = ? AND NUMERO = ?", {tipo, numero});
    }
};

TEST_F(RegIvaFormTest, TheDialogProposesTheNextNumberAndRefusesAUsedPair)
{
    // With this row the highest number of type V is 4, so the dialog has to propose 5. Type Z,
    // added next, has no register at all and has to start from 1.
    sql("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 4, 'Quarto')");
    sql("INSERT INTO TIPOREG (CODICE, DESCRIZIONE, TIPOIVA) VALUES ('Z', 'Zeta', 'C')");
    auto w = apri();
    // The handler is only stored here. It runs when the click on ButtonNuovo opens the dialog, and
    // what it returns is the dialog's result.
    script.expectModal("NRegIvaForm", [](QDialog *d) {
        auto *f = static_cast<ledger::TNRegIvaForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_EQ(f->windowTitle(), "Nuovo registro IVA");
        EXPECT_EQ(f->ComboTipo->currentIndex(), -1);
        EXPECT_TRUE(f->EditNumero->text().isEmpty());
        EXPECT_EQ(f->CalcolaNumero("Z"), "1"); // a type without registers
        f->ButtonOk->click();                 // "Specificare un tipo ed un numero"
        const int v = f->ComboTipo->findText("Vendite");
        f->ComboTipo->setCurrentIndex(v);
        // Called by hand with the same index, because setCurrentIndex() does not emit the
        // activated signal that a user's choice does. This call fills in the proposed number.
        f->ComboTipoSelect(v);
        EXPECT_EQ(f->EditNumero->text(), "5"); // registers 1 to 4
        f->EditNumero->setText("4");
        f->ButtonOk->click(); // used
        f->EditNumero->setText("tre");
        f->ButtonOk->click(); // not a number
        // 40000 is just a number above 32767, while 99999999999 does not even fit 32 bits and must
        // still be called too large, not non-numeric. -2 is read as a number and gets the message
        // for negatives.
        for (const char *fuori : {"40000", "99999999999", "-2"}) {
            f->EditNumero->setText(fuori);
            f->ButtonOk->click(); // a number the register cannot have
        }
        // 6 skips the proposed 5: a number has to be free, not the next one.
        f->EditNumero->setText("6");
        f->ButtonOk->click();
        return f->result();
    });
    // One message for each refused Ok, in the order the handler causes them: nothing chosen, V 4
    // already used, "tre", 40000, 99999999999, -2. They are queued before the click below, which
    // uses them all up.
    script.expectMessage(ui::Kind::Warning, "Specificare un tipo ed un numero")
        .expectMessage(ui::Kind::Warning, "Questi tipo e numero sono già stati usati in un registro IVA")
        .expectMessage(ui::Kind::Warning, "Il numero deve essere numerico")
        .expectMessage(ui::Kind::Warning, "Il numero è troppo grande: il massimo è 32767")
        .expectMessage(ui::Kind::Warning, "Il numero è troppo grande: il massimo è 32767")
        .expectMessage(ui::Kind::Warning, "Il numero non può essere negativo");
    w->FrameRegIvaEdit1_1->ButtonNuovo->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(w->FrameRegIvaEdit2_1->EditCodice->text(), "V");
    EXPECT_EQ(w->FrameRegIvaEdit2_1->EditNumero->text(), "6");
    // The row is already in the table while the window is still inserting; Memorizza then
    // completes it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REGIVA WHERE CODICE = 'V' AND NUMERO = 6").toInt(), 1);

    w->FrameRegIvaEdit2_1->EditDescrizione->setText("Vendite all'estero");
    w->FrameRegIvaEdit2_1->CheckRegistroIntra->setChecked(true);
    w->FrameRegIvaEdit2_1->ButtonMemorizza->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE = 'V' AND NUMERO = 6").toString(),
              "Vendite all´estero");
    EXPECT_EQ(scalar("SELECT REGISTROINTRA FROM REGIVA WHERE CODICE = 'V' AND NUMERO = 6").toInt(), 1);
    EXPECT_EQ(w->FrameRegIvaEdit1_1->EditNumero->text(), "6"); // located on both columns
    // The list reads the intra-EU mark as the check box says it.
    {
        auto *m = w->Griglia->model();
        // The column is found by field name, so the test does not depend on the grid's column
        // order. The -1 stays if the field is missing, and the assertion below stops before it is
        // used as an index.
        int intra = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (w->Griglia->modello()->fieldName(c).compare("REGISTROINTRA", Qt::CaseInsensitive) == 0)
                intra = c;
        ASSERT_GE(intra, 0);
        // The cast gives null if the column has some other delegate, and the assertion stops
        // there.
        auto *d = dynamic_cast<ledger::DelegatoSiNo *>(w->Griglia->itemDelegateForIndex(m->index(0, intra)));
        ASSERT_TRUE(d);
        // Collects the displayed text of every row. The register just stored with the mark must
        // give a "Sì", an unmarked one a "No", and the raw 1 and 0 must not appear.
        QStringList viste;
        for (int r = 0; r < m->rowCount(); ++r)
            viste << d->Testo(m->index(r, intra));
        EXPECT_EQ(d->Testo(m->index(0, 0)), m->index(0, 0).data().toString()); // other columns as they are
        EXPECT_TRUE(viste.contains(QStringLiteral("Sì"))) << viste.join(' ').toStdString();
        EXPECT_TRUE(viste.contains(QStringLiteral("No"))) << viste.join(' ').toStdString();
        EXPECT_FALSE(viste.contains("1") || viste.contains("0")) << viste.join(' ').toStdString();
    }
    // V 4 shares the type with the stored row, so it would have changed too if the store had
    // matched on CODICE alone.
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE = 'V' AND NUMERO = 4").toString(), "Quarto");
    EXPECT_UI_CLEAN(script);
}

TEST_F(RegIvaFormTest, CancellingTheDialogStaysInBrowse)
{
    auto w = apri();
    script.expectModal("NRegIvaForm", [](QDialog *d) {
        static_cast<ledger::TNRegIvaForm *>(d)->ButtonCancel->click();
        return d->result();
    });
    w->FrameRegIvaEdit1_1->ButtonNuovo->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    // Six is the number of registers before the click: a cancelled dialog leaves no placeholder
    // row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REGIVA").toInt(), 6);
    EXPECT_UI_CLEAN(script);
}

TEST_F(RegIvaFormTest, DeleteCountsTheJournalFirstThenTheReasons)
{
    // Gives V 1 a journal entry besides the reasons that name it, so the first message expected
    // below shows which of the two checks comes first.
    registrazione(1, "2024-03-01", "V", 1, 1);
    // V 4 has neither entries nor reasons, and is the one register here that can be deleted.
    sql("INSERT INTO REGIVA (CODICE, NUMERO) VALUES ('V', 4)");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("V;1")); // named by an entry and by reasons 1 and 3
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: questo registro IVA è usato in almeno una registrazione.\nImpossibile procedere");
    w->FrameRegIvaEdit1_1->ButtonElimina->click();
    ASSERT_TRUE(w->Posiziona("C;1")); // named by reason 8 only
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: questo registro IVA è usato in almeno una causale.\nImpossibile procedere");
    w->FrameRegIvaEdit1_1->ButtonElimina->click();
    ASSERT_TRUE(w->Posiziona("V;4"));
    script.expectMessage("Confermare l'eliminazione del registro IVA?", ui::Yes);
    w->FrameRegIvaEdit1_1->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REGIVA WHERE CODICE = 'V' AND NUMERO = 4").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(RegIvaFormTest, EditStoresOnlyTheRowOfThePair)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("A;2"));
    w->FrameRegIvaEdit1_1->ButtonEdit->click();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_TRUE(w->FrameRegIvaEdit2_1->CheckRegistroIntra->isChecked());
    // focusWidget() answers with the child that has the window's focus even when the window is not
    // the active one, so the check does not depend on the desktop.
    EXPECT_EQ(w->focusWidget(), w->FrameRegIvaEdit2_1->EditDescrizione);
    w->FrameRegIvaEdit2_1->CheckRegistroIntra->setChecked(false);
    w->FrameRegIvaEdit2_1->ButtonMemorizza->click();
    EXPECT_EQ(scalar("SELECT REGISTROINTRA FROM REGIVA WHERE CODICE = 'A' AND NUMERO = 2").toInt(), 0);
    // A 1 shares the type with the edited A 2. A store that ignored NUMERO would have given it the
    // description of A 2.
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM REGIVA WHERE CODICE = 'A' AND NUMERO = 1").toString(),
              "Registro fatture ricevute");
    EXPECT_UI_CLEAN(script);
}

// The last-protocol check against the journal of the current year.
TEST_F(RegIvaFormTest, ProtocolCheckComparesWithTheJournalOfTheYearAndWritesOnlyAfterYes)
{
    // Fixes the session's year, so that the expected texts do not depend on today's date.
    sessione->SettaValoreTabX("AnnoCorrente", "2024", false);
    // The expected protocol is the highest one of register A 1 in 2024, so 14 out of 13 and 14.
    // The 20 of 2023 and the 30 of register A 2 are higher and would show up if year or number
    // were ignored.
    registrazione(1, "2024-01-10", "A", 1, 13);
    registrazione(2, "2024-02-10", "A", 1, 14);
    registrazione(3, "2023-12-10", "A", 1, 20); // another year
    registrazione(4, "2024-02-11", "A", 2, 30); // another register
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = 12 WHERE CODICE = 'A' AND NUMERO = 1");
    // Tests the calculation by itself before the window uses it. The register number goes in, and
    // the protocol comes out, as text.
    EXPECT_EQ(ledger::TRegIvaForm::ProtocolloPartitaDoppia(dm->Archivio(), "A", "1", 2024), "14");

    auto w = apri();
    const QString diverso = "\"N° ultimo prot.\" del registro IVA selezionato non coincide con il valore calcolato "
                            "dalla partita doppia (14) per l'anno corrente 2024 : procedere con l'aggiornamento del "
                            "registro IVA?";
    ASSERT_TRUE(w->Posiziona("A;1"));
    script.expectMessage(ui::Kind::Warning, diverso, ui::No);
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();
    EXPECT_EQ(ultimoProtocollo("A", 1).toInt(), 12);

    // The No above wrote nothing, so 12 still differs from 14 and the same question comes again.
    script.expectMessage(ui::Kind::Warning, diverso, ui::Yes);
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();
    EXPECT_EQ(ultimoProtocollo("A", 1).toInt(), 14);
    EXPECT_EQ(w->FrameRegIvaEdit1_1->EditUltimoProtocollo->text(), "14");
    EXPECT_EQ(w->FrameRegIvaEdit1_1->EditCodice->text(), "A");

    // Stored and calculated protocol are now both 14, so this is plain information with nothing to
    // confirm.
    script.expectMessage(ui::Kind::Information,
                         "\"N° ultimo prot.\" del registro IVA selezionato coincide con il valore calcolato dalla "
                         "partita doppia per l'anno corrente 2024");
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();

    // NULL is a case of its own with its own question, not a difference from 14. It is written
    // behind the open window, with no new Posiziona, so the check has to notice it by itself.
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = NULL WHERE CODICE = 'A' AND NUMERO = 1");
    script.expectMessage(ui::Kind::Confirmation,
                         "\"N° ultimo prot.\" non assegnato nel registro IVA selezionato.\nPer l'anno corrente 2024 "
                         "è stato calcolato in partita doppia il n° protocollo 14: procedere con l'aggiornamento del "
                         "registro IVA?",
                         ui::Yes);
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();
    EXPECT_EQ(ultimoProtocollo("A", 1).toInt(), 14);

    // A register being edited by another user is not checked.
    ASSERT_TRUE(altro().CheckLockRegIva("A", "1", true));
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();
    // An empty key with false gives up the other user's lock.
    altro().CheckLockRegIva(QString(), QString(), false);
    EXPECT_UI_CLEAN(script);
}

TEST_F(RegIvaFormTest, ProtocolCheckWithoutYearUsesTheCurrentOneAndStopsWhenNothingWasFound)
{
    // With an empty year the check falls back on the system date, so the entry of 2000 below lies
    // outside the year.
    sessione->SettaValoreTabX("AnnoCorrente", "", false);
    registrazione(1, "2000-01-10", "V", 1, 7);
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("V;1"));
    const QString anno = QString::number(QDate::currentDate().year());
    script.expectMessage(ui::Kind::Warning, "Nell'anno corrente (" + anno +
                                                ") non è stato individuato nessun protocollo in partita doppia per il "
                                                "registro IVA selezionato");
    w->FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo->click();
    // This would be 7 if the entry of 2000 had been counted and written.
    EXPECT_EQ(ultimoProtocollo("V", 1).toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

} // namespace
