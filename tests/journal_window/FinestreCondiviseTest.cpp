// The ledger's and the journal's windows as the window table hands them to
// later areas' windows: each opens the real window and gives the caller
// back what the user chose there.
#include "journal/FinestraPartita.h"
#include "journal/windows/PaginaPartitario.h"
#include "journal/windows/PartitaForm.h"
#include "journal/windows/StPartMultiForm.h"
#include "ledger/FinestreContabili.h"
#include "ledger/ServiziContabili.h"
#include "ledger/windows/IntStmpForm.h"
#include "ledger/windows/TContoForm.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/SostituisciGancio.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class FinestreCondivise : public journaltest::StradeFinestraTest {
protected:
    void TearDown() override
    {
        ledger::finestreContabili() = {};
        journal::finestraPartita() = {};
        journaltest::StradeFinestraTest::TearDown();
    }
    // Looks at the journal-entry window with `guarda` and closes it as soon
    // as one is on the screen (the card is computed before it shows, with
    // events of its own running meanwhile), until the next call.
    void chiudiQuandoAppare(std::function<void(journal::TPartitaForm &)> guarda)
    {
        m_attesa.stop();
        m_attesa.disconnect();
        m_attesa.setInterval(5);
        QObject::connect(&m_attesa, &QTimer::timeout, [this, guarda] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<journal::TPartitaForm *>(t); p && p->isVisible()) {
                    m_attesa.stop();
                    guarda(*p);
                    p->close();
                    return;
                }
        });
        m_attesa.start();
    }
    QTimer m_attesa;
};

TEST_F(FinestreCondivise, TheSubAccountSearchGivesBackTheChosenCode)
{
    const auto &cerca = ledger::finestreContabili().CercaSottoconto;
    ASSERT_TRUE(cerca);
    script.expectModal("TRSottoContoForm", [](QDialog *d) {
        auto *f = static_cast<ledger::TRSottoContoForm *>(d);
        EXPECT_EQ(f->CodiceCorrente(), "12001000002"); // opened on the start code
        f->ButtonRitorna->click();
        return f->result();
    });
    EXPECT_EQ(cerca(nullptr, *dm, "12001000002"), "12001000002");
    script.expectModal("TRSottoContoForm", [](QDialog *d) { return d->result(); });
    EXPECT_EQ(cerca(nullptr, *dm, "12001000002"), ""); // closed: nothing chosen
    EXPECT_UI_CLEAN(script);
}

// The multi-account ledger card's account fields take what the search gives.
TEST_F(FinestreCondivise, TheLedgerCardsAccountFieldTakesTheSearchsAnswer)
{
    QString inizio;
    SostituisciGancio gancio(ledger::finestreContabili().CercaSottoconto,
                             {[&](QWidget *, ledger::TDataModuleQuadrel &, const QString &i) {
                                 inizio = i;
                                 return QStringLiteral("12001000002");
                             }});
    journal::TStPartMultiForm f(nullptr, dm.get());
    f.EditContoIniziale->setText("120");
    f.ButtonContoIniziale->click();
    EXPECT_EQ(inizio, "120");
    EXPECT_EQ(f.EditContoIniziale->text(), "12001000002");
    f.close();
    EXPECT_UI_CLEAN(script);
}

// The ledger cards' print asks for the headings of the ledger cards.
TEST_F(FinestreCondivise, TheLedgerCardsPrintAsksForItsHeadings)
{
    int tipo = -1;
    ledger::TDataModuleQuadrel *passato = nullptr;
    SostituisciGancio gancio(ledger::finestreContabili().PersonalizzaIntestazioni,
                             {[&](QWidget *, ledger::TDataModuleQuadrel *d, uint8_t t) {
                                 tipo = t;
                                 passato = d;
                                 return true;
                             }});
    journal::TStPartMultiForm f(nullptr, dm.get());
    f.PersIntestazClick();
    EXPECT_EQ(tipo, ledger::tipostampa::Partitari);
    EXPECT_EQ(passato, dm.get());
    f.close();
    EXPECT_UI_CLEAN(script);
}

TEST_F(FinestreCondivise, TheSubjectsAccountIsChosenOrLeftAlone)
{
    const auto &scegli = ledger::finestreContabili().ScegliContoSoggetto;
    ASSERT_TRUE(scegli);
    QString conto = "prima";
    script.expectModal("TContoForm", [](QDialog *d) { return d->result(); });
    EXPECT_FALSE(scegli(nullptr, dm.get(), "C001", "05001000001", 0, conto));
    EXPECT_EQ(conto, "prima");
    script.expectModal("TContoForm", [](QDialog *d) {
        auto *c = static_cast<ledger::TContoForm *>(d);
        c->ButtonOk->click(); // the account it was opened on, as it is
        return d->result();
    });
    EXPECT_TRUE(scegli(nullptr, dm.get(), "C001", "05001000001", 0, conto));
    EXPECT_EQ(conto, "05001000001");
    EXPECT_UI_CLEAN(script);
}

TEST_F(FinestreCondivise, TheHeadingsOfTheAskedKindAreStored)
{
    script.expectModal("IntStmpForm", [](QDialog *d) {
        auto *f = static_cast<ledger::TIntStmpForm *>(d);
        EXPECT_EQ(f->TipoIntestazione, ledger::tipostampa::Partitari);
        f->EditRiga1->setText("Riga uno");
        f->EditRiga2->setText("Riga due");
        f->ButtonOk->click();
        return f->result();
    });
    EXPECT_TRUE(ledger::PersonalizzaIntestazioni(nullptr, dm.get(), ledger::tipostampa::Partitari));
    EXPECT_EQ(scalar("SELECT INTESTAZIONE1 FROM INTSTMP WHERE TIPOSTAMPA = 'PARTITARI'").toString(), "Riga uno");
    script.expectModal("IntStmpForm", [](QDialog *d) { return d->result(); });
    EXPECT_FALSE(ledger::PersonalizzaIntestazioni(nullptr, dm.get(), ledger::tipostampa::Partitari));
    EXPECT_UI_CLEAN(script);
}

TEST_F(FinestreCondivise, TheJournalWindowShowsTheAccountsCardOrTheOneRegistration)
{
    const auto &finestra = journal::finestraPartita();
    ASSERT_TRUE(finestra.MostraPartitario && finestra.MostraRegistrazione);
    // Over the caller's data module, and over a session alone.
    for (ledger::TDataModuleQuadrel *d : {dm.get(), static_cast<ledger::TDataModuleQuadrel *>(nullptr)}) {
        QString etichetta;
        chiudiQuandoAppare([&](journal::TPartitaForm &p) { etichetta = p.PaginaPartitario->Pagina1_Partitari_LabelConto->text(); });
        EXPECT_TRUE(finestra.MostraPartitario(nullptr, d, dm->Sessione(), "05001000001"));
        EXPECT_TRUE(etichetta.contains("05001000001")) << etichetta.toStdString();
    }
    // A caller not on the screen shows nothing.
    QWidget nascosto;
    bool mostrata = false;
    chiudiQuandoAppare([&](journal::TPartitaForm &) { mostrata = true; });
    EXPECT_FALSE(finestra.MostraPartitario(&nascosto, dm.get(), dm->Sessione(), "05001000001"));
    EXPECT_FALSE(mostrata);

    const QString chiave = scalar("SELECT MIN(CODICEINTERNO) FROM PNOTA").toString();
    QString vista;
    chiudiQuandoAppare([&](journal::TPartitaForm &p) {
        vista = QString::number(p.RigheLista()) + ":" + p.RigaCorrente().testo("CODICEINTERNO");
    });
    QWidget chiamante;
    chiamante.show();
    finestra.MostraRegistrazione(&chiamante, dm.get(), chiave);
    EXPECT_EQ(vista, "1:" + chiave);
    EXPECT_UI_CLEAN(script);
}

} // namespace
