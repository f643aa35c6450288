/*
 * Exercises the dialog that links a customer or supplier to a sottoconto: it proposes a code,
 * creates or updates the account, and asks before leaving the current one. SetUp writes the
 * configured groups into the session before a dialog is built, and the combo is filled from them.
 * A test then sets the fields, presses Ok, and checks the dialog's result, the code from
 * OttieniConto and the rows in PCONTI.
 */
#include "Fixture.h"

#include "ledger/windows/TContoForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using twtest::TabelleTest;

class ContoFormTest : public TabelleTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, as the settings below are written through the session
        // it prepares.
        TabelleTest::SetUp();
        sessione->SettaValoreTabX("Mastro1Cli", "05001", false);
        sessione->SettaValoreTabX("Mastro2Cli", "", false);
        // Four digits on purpose: the combo shows 5002 as configured, while the code built from it
        // must use 05002.
        sessione->SettaValoreTabX("Mastro3Cli", "5002", false);
        sessione->SettaValoreTabX("Mastro1For", "12001", false);
    }
    std::unique_ptr<ledger::TContoForm> apri(const QString &soggetto, const QString &conto, int tipo = 0)
    {
        return std::make_unique<ledger::TContoForm>(nullptr, dm.get(), soggetto, conto, tipo);
    }
    QString codice(ledger::TContoForm &f)
    {
        QString c;
        f.OttieniConto(c);
        return c;
    }
    qint64 righe(const QString &c) { return scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {c}).toLongLong(); }
};

TEST_F(ContoFormTest, ProposesTheSubjectsSottocontoAndCreatesIt)
{
    // The proposal has six characters: a short subject code is filled with zeros on the left, a
    // long one keeps its last six (ABCDEFGH gives CDEFGH), and one of six stays as it is.
    const struct {
        const char *soggetto;
        const char *proposto;
    } casi[] = {{"123", "000123"}, {"ABCDEFGH", "CDEFGH"}, {"C00001", "C00001"}};
    for (const auto &c : casi) {
        auto f = apri(c.soggetto, "");
        EXPECT_EQ(f->EditSottoConto->text(), c.proposto);
    }

    auto f = apri("C001", "");
    EXPECT_EQ(f->MemoRagSoc->toPlainText(), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(qt::testiInglesi(f.get()), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(f.get()), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(f.get()), QStringList());
    EXPECT_EQ(f->EditDescrizione->text(), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(f->EditNatura->text(), "PA");
    ASSERT_EQ(f->ComboMastroConto->count(), 3) << "empty item, 05001, 5002";
    EXPECT_EQ(f->ComboMastroConto->itemText(1), "05001 - CREDITI VERSO CLIENTI");
    EXPECT_EQ(f->ComboMastroConto->itemText(2), "5002");
    EXPECT_EQ(f->ComboMastroConto->currentIndex(), -1);

    script.expectMessage(ui::Kind::Warning, "Attenzione: dati incompleti per creare un nuovo conto");
    f->ButtonOk->click();
    // A QDialog's result is Rejected until it is accepted, so this shows that Ok did not close the
    // dialog.
    EXPECT_EQ(f->result(), QDialog::Rejected);

    f->ComboMastroConto->setCurrentIndex(2);
    // 5002 becomes 05002 and 77 becomes 000077, which together give 05002000077.
    f->EditSottoConto->setText("77");
    f->EditDescrizione->setText("Rossi d'Italia");
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(codice(*f), "05002000077") << "group and sottoconto padded";
    // In SQL, joining with NULL gives NULL, so this one comparison also proves that none of the
    // columns was left unset.
    EXPECT_EQ(scalar("SELECT NATURA || '|' || TIPO || '|' || MASTRO || CONTO || SOTTOCONTO || '|' || DESCRIZIONE "
                     "FROM PCONTI WHERE CODICE='05002000077'")
                  .toString(),
              "PA|3|05002000077|Rossi d´Italia");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContoFormTest, TheCurrentAccountIsShownAndItsDescriptionUpdated)
{
    auto f = apri("C001", "05001000001");
    // The current code is split into group 05001, which is item 1, and sottoconto 000001. With
    // both left alone, Ok updates the row and asks nothing.
    EXPECT_EQ(f->ComboMastroConto->currentIndex(), 1);
    EXPECT_EQ(f->EditSottoConto->text(), "000001");
    f->EditDescrizione->setText("Rossi Arredi");
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(scalar("SELECT DESCRIZIONE FROM PCONTI WHERE CODICE='05001000001'").toString(), "Rossi Arredi");

    // An account under a conto that is no configured group: no group chosen.
    auto g = apri("F001", "12002000001", 1);
    // The account is loaded all the same, as its description shows; only the group stays
    // unselected.
    EXPECT_EQ(g->ComboMastroConto->currentIndex(), -1);
    EXPECT_EQ(g->EditDescrizione->text(), "Erario c/IVA vendite");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContoFormTest, LeavingTheCurrentAccountAsksAndNoWritesNothing)
{
    auto f = apri("C001", "05001000001");
    f->EditSottoConto->setText("000050");
    script.expectMessage(ui::Kind::Confirmation,
                         "Abbandono il conto \"05001000001\" e creo il \"05001000050\" a cui collegare il soggetto?",
                         ui::No);
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Rejected) << "the dialog stays open";
    EXPECT_EQ(righe("05001000050"), 0);

    // Choosing an existing account: loaded on Yes, kept open on No.
    f->EditSottoConto->setText("000002");
    // Two questions in a row: leaving the current account, then using one that already exists. A
    // No to the second undoes the first as well, so the next Ok starts again from the first
    // question.
    script.expectMessage("Abbandono il conto", ui::Yes)
        .expectMessage("impossibile creare il conto impostato perchè esistente", ui::No);
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Rejected);
    script.expectMessage("Abbandono il conto", ui::Yes)
        .expectMessage("impossibile creare il conto impostato perchè esistente", ui::Yes);
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->EditDescrizione->text(), "Bar Centrale di Verdi Luca");
    EXPECT_EQ(codice(*f), "05001000002");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ContoFormTest, ACurrentCodeTheChartLacksIsCreatedSoTheCodeNamesAnAccount)
{
    auto f = apri("C009", "05001000099");
    // The given code is not in the chart, so the dialog proposes one from the subject, as it does
    // without a current account.
    EXPECT_EQ(f->EditSottoConto->text(), "00C009");
    f->ComboMastroConto->setCurrentIndex(1);
    f->EditSottoConto->setText("000099");
    // The code typed equals the current one, so no question about leaving it is expected, yet the
    // missing row must be created.
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(righe("05001000099"), 1);
    EXPECT_UI_CLEAN(script);
}

} // namespace
