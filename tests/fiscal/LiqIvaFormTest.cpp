// The VAT settlement window over the demo firm: July and August computed,
// September settled, October to consolidate. New period, store with its
// checks, cancel, computation
// with the carry-over, delete of the last period, and the row lock against
// a second user.
#include "fiscal/BloccoPeriodo.h"
#include "fiscal/windows/TNLiqIvaForm.h"
#include "fiscal/windows/TSLiqIvaFBForm.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "journal/Regole.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/DataModuleTest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace fiscal::liq;
using platform::Importo;

namespace {

class LiqIvaForm : public qt::DataModuleTest {
protected:
    Importo importo(const char *colonna, qint64 id)
    {
        return db::toImporto(scalar(QStringLiteral("SELECT %1 FROM IVAMESI WHERE ID = ?").arg(colonna), {id}));
    }
};

Importo I(const char *t)
{
    return *Importo::fromCanonical(QString::fromLatin1(t));
}

} // namespace

TEST_F(LiqIvaForm, OpensOnTheLatestPeriodOfTheDemoFirm)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    ASSERT_TRUE(f.IdCorrente());
    EXPECT_EQ(*f.IdCorrente(), 4);
    EXPECT_EQ(f.EditTipoLiqIva->text(), "MENSILE");
    EXPECT_EQ(f.EditAnno->text(), "2026");
    EXPECT_EQ(f.EditPeriodo->text(), "Ottobre");
    EXPECT_EQ(f.LabelPeriodo->text(), "Mese");
    EXPECT_EQ(f.EditCreditoPrecedente->text(), "51,51");
    EXPECT_EQ(f.SpinNumeroPaginaBollato->value(), 2);
    EXPECT_FALSE(f.PanelDaConsolidare->isHidden());
    EXPECT_TRUE(f.EditInteressi->isHidden()); // monthly payer
    EXPECT_TRUE(f.EditAccontoIVADicembre->isReadOnly());
    if (const QString cartella = qEnvironmentVariable("QUADREL_SCHERMATE"); !cartella.isEmpty())
        f.grab().save(cartella + "/liquidazione_iva.png");
    EXPECT_UI_CLEAN(script);
}

// A new period proposes November, holds its row while typed in, refuses a
// period already there; the store checks the typed values and writes them
// exactly; the cancel of a new period removes it.
TEST_F(LiqIvaForm, NewPeriodStoreAndCancel)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    // The dialog: October is there already; November is proposed.
    script.expectModal("NLiqIvaForm", [](QDialog *d) {
        auto *n = static_cast<fiscal::liq::TNLiqIvaForm *>(d);
        EXPECT_EQ(n->EditAnno->text(), "2026");
        EXPECT_EQ(n->ComboPeriodo->currentText(), "Novembre");
        EXPECT_EQ(n->PrimaPagina(), 1); // October not printed yet
        n->ComboPeriodo->setCurrentIndex(9);
        EXPECT_FALSE(n->Conferma());
        n->EditAnno->setText("20x6");
        EXPECT_FALSE(n->Conferma());
        n->EditAnno->setText("2026");
        n->ComboPeriodo->setCurrentIndex(10);
        EXPECT_TRUE(n->Conferma());
        return int(QDialog::Accepted);
    });
    script.expectMessage(ui::Kind::Warning, "il periodo impostato è già presente nello storico");
    script.expectMessage(ui::Kind::Warning, "E' necessario specificare un anno valido");
    f.ButtonNuovoClick();
    ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Inserimento);
    const qint64 id = *f.IdCorrente();
    EXPECT_EQ(scalar("SELECT MESE FROM IVAMESI WHERE ID = ?", {id}).toString(), "11");
    EXPECT_FALSE(sqlAltro("UPDATE IVAMESI SET ID = ID WHERE ID = ?", {id})); // held while typed in
    EXPECT_TRUE(f.ButtonCalcola->isHidden());

    // Checks in order, each stopping the store.
    f.EditMetodoCalcoloAccontoIva->setText("5");
    script.expectMessage(ui::Kind::Warning, "Metodo Calcolo Acconto Iva non valido");
    f.ButtonMemorizzaClick();
    EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Inserimento);
    f.EditMetodoCalcoloAccontoIva->setText("");
    f.EditAccontoIVADicembre->setText("1.234,56");
    f.EditRimborsoRichiesto->setText("12,3,4");
    script.expectMessage(ui::Kind::Warning, "Importo rimborso richiesto non valido");
    f.ButtonMemorizzaClick();
    f.EditRimborsoRichiesto->setText("");
    f.EditDataVersamento->setText("31/02/2026");
    script.expectMessage(ui::Kind::Warning, "Data versamento non valida");
    f.ButtonMemorizzaClick();
    f.EditDataVersamento->setText("16/12/2026");
    f.EditNoteRimborso->setText("l'ultimo");
    // The store, then the carry-over: October's credit (51.51 + nothing) is
    // different from November's 0, so it asks.
    script.expectMessage(ui::Kind::Warning, "riporto i dati della liquidazione IVA precedente?", ui::Yes);
    f.ButtonMemorizzaClick();
    EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Consultazione);
    EXPECT_EQ(importo("ACCONTOIVADICEMBRE", id), I("1234.56"));
    EXPECT_TRUE(scalar("SELECT METODOCALCOLOACCONTOIVA FROM IVAMESI WHERE ID = ?", {id}).isNull());
    EXPECT_TRUE(scalar("SELECT RIMBORSORICHIESTO FROM IVAMESI WHERE ID = ?", {id}).isNull());
    EXPECT_EQ(scalar("SELECT NOTERIMBORSO FROM IVAMESI WHERE ID = ?", {id}).toString(), "l´ultimo");
    EXPECT_EQ(scalar("SELECT DATAVERSAMENTO FROM IVAMESI WHERE ID = ?", {id}).toDate(), QDate(2026, 12, 16));
    EXPECT_EQ(importo("CREDITOPRECEDENTE", id), I("51.51"));
    EXPECT_EQ(f.EditCreditoPrecedente->text(), "51,51");
    EXPECT_TRUE(sqlAltro("UPDATE IVAMESI SET ID = ID WHERE ID = ?", {id})); // released

    // Edit, then cancel: the typed value is gone.
    f.ButtonEditClick();
    ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
    f.EditAccontoIVADicembre->setText("9");
    f.ButtonAnnullaClick();
    EXPECT_EQ(f.EditAccontoIVADicembre->text(), "1.234,56");

    // A new period cancelled: its row goes.
    script.expectModal("NLiqIvaForm", [](QDialog *d) {
        auto *n = static_cast<fiscal::liq::TNLiqIvaForm *>(d);
        EXPECT_EQ(n->ComboPeriodo->currentText(), "Dicembre");
        EXPECT_TRUE(n->Conferma());
        return int(QDialog::Accepted);
    });
    f.ButtonNuovoClick();
    const qint64 dic = *f.IdCorrente();
    f.ButtonAnnullaClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ID = ?", {dic}).toInt(), 0);
    EXPECT_EQ(*f.IdCorrente(), id);
    EXPECT_UI_CLEAN(script);
}

// The interest rate of a quarterly payer is a percentage from 0 to 100:
// beyond it the store warns on the field and the period keeps its rate.
TEST_F(LiqIvaForm, AnInterestRateOutsideZeroToHundredIsRefused)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    const qint64 id = *f.IdCorrente();
    const QVariant prima = scalar("SELECT CAST(PERCINTERESSI AS VARCHAR(30)) FROM IVAMESI WHERE ID = ?", {id});
    f.ButtonEditClick();
    ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
    for (const char *perc : {"100,01", "-1", "250000", "9999999999"}) {
        if (f.stato() != fiscal::liq::TSLiqIvaFBForm::Modifica)
            f.ButtonEditClick();
        f.EditPercInteressi->setText(perc);
        script.expectMessage(ui::Kind::Warning, "% int. non valida");
        f.ButtonMemorizzaClick();
        EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica) << perc;
    }
    f.ButtonAnnullaClick();
    EXPECT_EQ(scalar("SELECT CAST(PERCINTERESSI AS VARCHAR(30)) FROM IVAMESI WHERE ID = ?", {id}), prima);
    EXPECT_UI_CLEAN(script);
}

// Another user adds November after this user's dialog found it free and
// before it is added here: it is not added a second time, the user is told
// as the dialog tells, and the window stays on the period it showed.
TEST_F(LiqIvaForm, APeriodAddedMeanwhileByAnotherUserIsNotAddedTwice)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    script.expectModal("NLiqIvaForm", [this](QDialog *d) {
        auto *n = static_cast<fiscal::liq::TNLiqIvaForm *>(d);
        EXPECT_EQ(n->ComboPeriodo->currentText(), "Novembre");
        EXPECT_TRUE(n->Conferma());
        StoricoLiquidazioni(altro().Archivio()).Inserisci("2026", "11", 0, 1);
        return int(QDialog::Accepted);
    });
    script.expectMessage(ui::Kind::Warning, "Attenzione: il periodo impostato è già presente nello storico");
    f.ButtonNuovoClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ANNO = '2026' AND MESE = '11'").toInt(), 1);
    EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Consultazione);
    EXPECT_EQ(*f.IdCorrente(), 4);
    EXPECT_UI_CLEAN(script);
}

// September computed again from the demo's summary: the amounts of the
// demo, consolidated; October without a summary: warned, consolidated all
// the same, its credit carried without a question (already equal).
TEST_F(LiqIvaForm, ComputationStoresTheAmountsAndConsolidates)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    sql("UPDATE IVAMESI SET CONSOLIDAMENTO = 0, IMPOSTAADEBITO = NULL WHERE ID = 3");
    f.CaricaLiqIva(3);
    EXPECT_FALSE(f.PanelDaConsolidare->isHidden());
    script.expectMessage("Avviare il calcolo?", ui::Yes);
    f.ButtonCalcolaClick();
    EXPECT_EQ(importo("IMPOSTAADEBITO", 3), I("743.20"));
    EXPECT_EQ(importo("IMPOSTAACREDITO", 3), I("794.71"));
    EXPECT_EQ(importo("IMPOSTADAPAGARE", 3), Importo());
    EXPECT_EQ(scalar("SELECT CONSOLIDAMENTO FROM IVAMESI WHERE ID = 3").toInt(), 1);
    EXPECT_TRUE(f.PanelDaConsolidare->isHidden());
    EXPECT_EQ(f.EditImpostaADebito->text(), "743,20");

    f.CaricaLiqIva(4);
    script.expectMessage("Avviare il calcolo?", ui::Yes)
        .expectMessage(ui::Kind::Warning, "Nessun riepilogo IVA consolidato da stampe registri IVA");
    f.ButtonCalcolaClick();
    EXPECT_EQ(scalar("SELECT CONSOLIDAMENTO FROM IVAMESI WHERE ID = 4").toInt(), 1);
    EXPECT_EQ(importo("IMPOSTAADEBITO", 4), Importo());
    EXPECT_EQ(importo("CREDITOPRECEDENTE", 4), I("51.51"));

    // No: nothing computed.
    script.expectMessage("Avviare il calcolo?", ui::No);
    f.ButtonCalcolaClick();
    EXPECT_UI_CLEAN(script);
}

// A period another user holds is neither edited, computed nor deleted; once
// free, the last period is deleted after the question.
TEST_F(LiqIvaForm, APeriodInUseIsRefusedAndTheLastIsDeleted)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    {
        BloccoPeriodo altroUtente(altro().Archivio(), 4);
        script.expectMessage(ui::Kind::Warning, "in uso da un altro utente");
        f.ButtonEditClick();
        EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Consultazione);
        script.expectMessage("Avviare il calcolo?", ui::Yes)
            .expectMessage(ui::Kind::Warning, "in uso da un altro utente");
        f.ButtonCalcolaClick();
        script.expectMessage(ui::Kind::Warning, "in uso da un altro utente");
        f.ButtonEliminaClick();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ID = 4").toInt(), 1);
    }
    script.expectMessage("Confermare l'eliminazione dell'ultima liquidazione IVA? (Ottobre 2026)", ui::No);
    f.ButtonEliminaClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ID = 4").toInt(), 1);
    script.expectMessage("Confermare l'eliminazione dell'ultima liquidazione IVA? (Ottobre 2026)", ui::Yes);
    f.ButtonEliminaClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ID = 4").toInt(), 0);
    EXPECT_EQ(*f.IdCorrente(), 3);

    // The manual previous credit: 1234.56 taken as 1234,56; 1.234,56 refused.
    script.expectInput({"1.234,56"})
        .expectMessage(ui::Kind::Warning, "Inserire un valore numerico valido")
        .expectInput({"1234.56"})
        .expectMessage("Vuoi disabilitare il riporto dati della liquidazione precedente?", ui::Yes);
    f.ButtonManualeClick(true);
    EXPECT_EQ(importo("CREDITOPRECEDENTE", 3), I("1234.56"));
    EXPECT_EQ(scalar("SELECT DISABRIPDATILIQPREC FROM IVAMESI WHERE ID = 3").toInt(), 1);
    EXPECT_TRUE(f.CheckDisabRipDatiLiqPrec->isChecked());
    EXPECT_UI_CLEAN(script);
}

// The settlement's amounts feed the VAT to pay, the credit carried on and
// the communication: one typed past the cent is refused on its field,
// nothing stored; the manual previous credit asks again.
TEST_F(LiqIvaForm, AnAmountPastTheCentIsRefusedOnItsField)
{
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    const qint64 id = *f.IdCorrente();
    const struct {
        QLineEdit *campo;
        const char *colonna, *messaggio;
    } casi[] = {
        {f.EditAccontoIVADicembre, "ACCONTOIVADICEMBRE",
         "Attenzione: l'acconto IVA di dicembre può avere al massimo due decimali"},
        {f.EditRimborsoRichiesto, "RIMBORSORICHIESTO",
         "Attenzione: l'importo del rimborso richiesto può avere al massimo due decimali"},
        {f.EditImportoCompensato, "IMPORTOCOMPENSATO",
         "Attenzione: l'importo compensato può avere al massimo due decimali"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.colonna);
        const QVariant prima =
            scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM IVAMESI WHERE ID = ?").arg(c.colonna), {id});
        f.ButtonEditClick();
        ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
        c.campo->setText("100,555");
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        f.ButtonMemorizzaClick();
        EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
        f.ButtonAnnullaClick();
        EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM IVAMESI WHERE ID = ?").arg(c.colonna), {id}),
                  prima);
    }
    f.CaricaLiqIva(3);
    script.expectInput({"10,005"})
        .expectMessage(ui::Kind::Warning, "Inserire un valore con al massimo due decimali")
        .expectInput({"10,01"})
        .expectMessage("Vuoi disabilitare il riporto dati della liquidazione precedente?", ui::No);
    f.ButtonManualeClick(true);
    EXPECT_EQ(importo("CREDITOPRECEDENTE", 3), I("10.01"));
    // A lone point before three digits is a thousands point there too, on
    // both prompts: a credit or a plafond of "1.000" is a thousand, never 1.
    const struct {
        const char *digitato, *atteso;
    } prompt[] = {{"1.000", "1000"}, {"12.500", "12500"}, {"-1.000", "-1000"}, {"12.5", "12.5"}, {"1234.56", "1234.56"}};
    for (const auto &c : prompt)
        for (const bool credito : {true, false}) {
            SCOPED_TRACE(std::string(c.digitato) + (credito ? " credito" : " plafond"));
            script.expectInput({c.digitato})
                .expectMessage("Vuoi disabilitare il riporto dati della liquidazione precedente?", ui::No);
            f.ButtonManualeClick(credito);
            EXPECT_EQ(importo(credito ? "CREDITOPRECEDENTE" : "PLAFONDDISPONIBINZIALE", 3), I(c.atteso));
        }
    EXPECT_UI_CLEAN(script);
}

// "Calcola e stampa liq." of September as a definitive print on book page
// 1: computed, printed (the engine gets the book's page and the summary),
// then the last page proposed is the last page laid out (page 1 + 2 pages
// - 1 = 2), not the first page + 1 whatever the number of pages; a text
// that is not a number is asked again; Cancel writes nothing.
TEST_F(LiqIvaForm, DefinitivePrintAsksForTheLastPageLaidOut)
{
    impostazione("NRighePerPagLiqIva", "5");
    qt::FakeEngine fake;
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    f.CaricaLiqIva(3);
    EXPECT_EQ(f.SpinRighePerPagina->value(), 5);
    f.SpinNumeroPaginaBollato->setValue(1);
    ASSERT_EQ(f.GruppoTipoStampa->checkedId(), 1); // September was printed definitively
    const auto stampa = [&] {
        script.expectModal("StampaQXVDialogForm", [](QDialog *d) {
            static_cast<stampa::TStampaQXVDialogForm *>(d)->ButtonStampa->click();
            return 1;
        });
    };
    script.expectMessage("Avviare la stampa?", ui::Yes);
    stampa();
    // A page the book cannot have is asked again: before the print's first
    // page, or past twice the pages laid out (each sheet spoiled once).
    script.expectInput({"tre"}).expectMessage(ui::Kind::Warning, "Inserire un valore numerico");
    for (const char *fuori : {"0", "-3", "7", "10000", "2147483647"})
        script.expectInput({fuori}).expectMessage(
            ui::Kind::Warning, "L'ultima pagina della stampa deve essere compresa tra 1 (la prima pagina della stampa) e 6.");
    script.expectInput({"3"});
    f.ButtonCalcolaStampaClick();
    EXPECT_EQ(script.inputsShown().value(0), QStringList{"3"}); // V 1 and A 1 on pages 1-2, summary 3
    EXPECT_EQ(scalar("SELECT NUMEROULTIMAPAGINABOLLATO FROM IVAMESI WHERE ID = 3").toInt(), 3);
    EXPECT_TRUE(fake.calls.contains("Var NumeroPaginaBollato=1 Intero") || fake.calls.join("\n").contains("NumeroPaginaBollato"));
    EXPECT_TRUE(fake.calls.join("\n").contains("IVA A CREDITO Settembre 2026"));

    // On page 5 the same print ends between 5 and 10: page 4 is refused.
    // The first page is the period's stored one (the computation reloads it).
    sql("UPDATE IVAMESI SET NUMEROPAGINABOLLATO = 5 WHERE ID = 3");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    stampa();
    script.expectInput({"4"})
        .expectMessage(ui::Kind::Warning,
                       "L'ultima pagina della stampa deve essere compresa tra 5 (la prima pagina della stampa) e 10.")
        .expectInput({"10"});
    f.ButtonCalcolaStampaClick();
    EXPECT_EQ(script.inputsShown().value(script.inputsShown().size() - 2), QStringList{"7"});
    EXPECT_EQ(scalar("SELECT NUMEROULTIMAPAGINABOLLATO FROM IVAMESI WHERE ID = 3").toInt(), 10);
    f.SpinNumeroPaginaBollato->setValue(1);

    // Cancel: the stored last page stays.
    script.expectMessage("Avviare la stampa?", ui::Yes);
    stampa();
    script.expectInput({}, false);
    f.ButtonCalcolaStampaClick();
    EXPECT_EQ(scalar("SELECT NUMEROULTIMAPAGINABOLLATO FROM IVAMESI WHERE ID = 3").toInt(), 10);

    // A trial print asks nothing.
    f.GruppoTipoStampa->button(0)->setChecked(true);
    script.expectMessage("Avviare la stampa?", ui::Yes);
    stampa();
    f.ButtonCalcolaStampaClick();
    EXPECT_UI_CLEAN(script);
}

// The demo firm's history is what the window itself stores: the periods
// made again from an empty history by the user's steps (new period, store,
// computation over the demo's VAT summary) give the demo's rows column by
// column. July and August have no summary (the books start in September):
// warned, computed to nothing and consolidated; September carries their
// nothing and computes its credit; October carries September's credit.
TEST_F(LiqIvaForm, TheDemoHistoryIsWhatTheWindowStores)
{
    QStringList colonne;
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'IVAMESI' "
                    "AND RDB$FIELD_NAME <> 'ID' ORDER BY RDB$FIELD_POSITION");
        for (q.open(); !q.eof(); q.next())
            colonne << q.row()[0].toString();
    }
    ASSERT_GT(colonne.size(), 30);
    const auto riga = [&](const QString &mese) {
        QStringList valori;
        for (const QString &c : colonne) {
            const QVariant v = scalar(QStringLiteral("SELECT %1 FROM IVAMESI WHERE ANNO = '2026' AND MESE = ?").arg(c),
                                      {mese});
            const bool numero = v.typeId() == qMetaTypeId<Importo>() || v.typeId() == qMetaTypeId<db::Decimal>();
            valori << c + "=" + (v.isNull() ? QStringLiteral("NULL") : numero ? db::toImporto(v).toCanonical() : v.toString());
        }
        return valori;
    };
    const QStringList mesi{"07", "08", "09", "10"};
    std::map<QString, QStringList> demo;
    for (const QString &m : mesi)
        demo[m] = riga(m);
    EXPECT_EQ(scalar("SELECT LIST(MESE, ',') FROM (SELECT MESE FROM IVAMESI ORDER BY ID)").toString(), "07,08,09,10");

    sql("DELETE FROM IVAMESI");
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    for (const QString &m : mesi) {
        script.expectModal("NLiqIvaForm", [m](QDialog *d) {
            auto *n = static_cast<fiscal::liq::TNLiqIvaForm *>(d);
            n->EditAnno->setText("2026");
            n->ComboPeriodo->setCurrentIndex(m.toInt() - 1);
            EXPECT_TRUE(n->Conferma());
            EXPECT_EQ(n->PrimaPagina(), m == "10" ? 2 : 1) << m.toStdString(); // after September's page 1
            return int(QDialog::Accepted);
        });
        f.ButtonNuovoClick();
        ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Inserimento) << m.toStdString();
        if (m == "09") { // printed definitively on 12 October
            f.GruppoTipoStampa->button(1)->setChecked(true);
            f.EditDataStampa->setText("12/10/2026");
        }
        if (m == "10") // September's credit carried
            script.expectMessage(ui::Kind::Warning, "riporto i dati della liquidazione IVA precedente?", ui::Yes);
        f.ButtonMemorizzaClick();
        ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Consultazione) << m.toStdString();
        if (m != "10") {
            script.expectMessage("Avviare il calcolo?", ui::Yes);
            if (m != "09")
                script.expectMessage(ui::Kind::Warning, "Nessun riepilogo IVA consolidato da stampe registri IVA");
            f.ButtonCalcolaClick();
        }
        if (m == "09") // the last page the definitive print recorded
            sql("UPDATE IVAMESI SET NUMEROULTIMAPAGINABOLLATO = 1 WHERE ANNO = '2026' AND MESE = '09'");
        EXPECT_EQ(riga(m), demo[m]) << m.toStdString();
    }
    EXPECT_UI_CLEAN(script);
}


namespace {

// Types a text into an edit key by key, as a user does.
void digita(QLineEdit *e, const QString &testo)
{
    e->clear();
    for (const QChar c : testo) {
        QKeyEvent k(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &k);
    }
}

// Pastes a text into an emptied edit through the clipboard.
void incolla(QLineEdit *e, const QString &testo)
{
    QApplication::clipboard()->setText(testo);
    e->clear();
    e->paste();
}

} // namespace

// Amounts typed with the keypad's point or pasted are never read a hundred
// times too large. The settlement's boxes (and the communication's
// previous debts, read alike) keep a "." as a thousands separator only
// where it stands in one's place; the journal's amount edits (and the
// session instalment editor, which reads as they do) take a lone "." for
// the decimal comma, but a pasted "." before three digits is a thousands
// point there too (the typed one shows as the comma it becomes). A "."
// that separates nothing is refused.
TEST_F(LiqIvaForm, TypedAndPastedAmountsAreReadNeverAHundredTimesTooLarge)
{
    struct Caso {
        const char *testo;
        const char *liquidazione; // nullptr: refused
        const char *prima_nota;   // nullptr: refused
        const char *prima_nota_incollato;
    };
    const Caso casi[] = {
        {"12,34", "12.34", "12.34", "12.34"},           {"12.34", "12.34", "12.34", "12.34"},
        {"1.234", "1234", "1.234", "1234"},             {"1.234,56", "1234.56", "1234.56", "1234.56"},
        {"1.5", "1.5", "1.5", "1.5"},                   {"1..2", nullptr, nullptr, nullptr},
        {"-0.5", "-0.5", "-0.5", "-0.5"},               {"12.34,5", nullptr, nullptr, nullptr},
        {"-1.000", "-1000", "-1.000", "-1000"},         {"1.000,5", "1000.5", "1000.5", "1000.5"},
    };
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    const qint64 id = *f.IdCorrente();
    TEditVirgola primaNota;
    for (const Caso &c : casi) {
        const QString testo = QString::fromUtf8(c.testo);
        SCOPED_TRACE(c.testo);
        // The communication's previous debts.
        EXPECT_EQ(fiscal::liq::ImportoValido(testo), c.liquidazione != nullptr);
        if (c.liquidazione)
            EXPECT_EQ(fiscal::liq::ConvertiImporto(testo), I(c.liquidazione));
        for (const bool incollato : {false, true}) {
            SCOPED_TRACE(incollato ? "incollato" : "digitato");
            // The journal's amount edit.
            incollato ? incolla(&primaNota, testo) : digita(&primaNota, testo);
            Importo letto;
            const char *atteso = incollato ? c.prima_nota_incollato : c.prima_nota;
            EXPECT_EQ(journal::LeggiImporto(primaNota.text(), letto), atteso != nullptr) << primaNota.text().toStdString();
            if (atteso)
                EXPECT_EQ(letto, I(atteso));
            // The settlement window's advance and refund, stored.
            f.ButtonEditClick();
            ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
            for (QLineEdit *e : {f.EditAccontoIVADicembre, f.EditRimborsoRichiesto})
                incollato ? incolla(e, testo) : digita(e, testo);
            if (!c.liquidazione) {
                script.expectMessage(ui::Kind::Warning, "Acconto iva dicembre non valido");
                f.ButtonMemorizzaClick();
                EXPECT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Modifica);
                f.ButtonAnnullaClick();
                continue;
            }
            f.ButtonMemorizzaClick();
            ASSERT_EQ(f.stato(), fiscal::liq::TSLiqIvaFBForm::Consultazione);
            EXPECT_EQ(importo("ACCONTOIVADICEMBRE", id), I(c.liquidazione));
            EXPECT_EQ(importo("RIMBORSORICHIESTO", id), I(c.liquidazione));
        }
    }
    EXPECT_UI_CLEAN(script);
}
