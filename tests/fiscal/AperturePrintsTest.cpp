// The fiscal windows open the ledger's headings window and the
// journal-entry window through the window table: each hands over its own
// kind of print, its data module and the account to show.
#include "fiscal/windows/IvaAnnForm.h"
#include "fiscal/windows/SLibGiornFBForm.h"
#include "fiscal/windows/TSLiqIvaFBForm.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "fiscal/windows/TStBilancioForm.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestraPartita.h"
#include "ledger/FinestreContabili.h"
#include "ledger/ServiziContabili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/SostituisciGancio.h"

#include <QPushButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

class AperturePrints : public qt::DataModuleTest {};

TEST_F(AperturePrints, EachPrintAsksForTheHeadingsOfItsOwnKind)
{
    // Each window is its own class, so a row carries a function that builds it and returns it as a
    // plain QWidget. The button is found by object name, which is not the same in all the windows.
    struct Caso {
        const char *finestra;
        const char *pulsante;
        uint8_t tipo;
        std::function<std::unique_ptr<QWidget>(ledger::TDataModuleQuadrel *)> apri;
    };
    const std::vector<Caso> casi{
        {"registri IVA", "ButtonPersonalizza", ledger::tipostampa::RegistriIva,
         [](ledger::TDataModuleQuadrel *d) { return std::make_unique<fiscal::TSRegIvaFBForm>(nullptr, d); }},
        {"bilanci", "ButtonPersIntSt", ledger::tipostampa::Bilanci,
         [](ledger::TDataModuleQuadrel *d) { return std::make_unique<fiscal::TStBilancioForm>(nullptr, d); }},
        {"libro giornale", "ButtonPersonalizza", ledger::tipostampa::LibroGiornale,
         [](ledger::TDataModuleQuadrel *d) { return std::make_unique<fiscal::TSLibGiornFBForm>(nullptr, d); }},
        {"liquidazione IVA", "ButtonPersonalizza", ledger::tipostampa::LiquidazioneIva,
         [](ledger::TDataModuleQuadrel *d) { return std::make_unique<fiscal::liq::TSLiqIvaFBForm>(nullptr, d); }},
        {"IVA annuale", "ButtonIntestazione", ledger::tipostampa::IvaAnnuale,
         [](ledger::TDataModuleQuadrel *d) { return std::make_unique<fiscal::ivaann::TIvaAnnForm>(nullptr, d); }},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.finestra);
        int chiamate = 0;
        // The kind is kept as an int so that it can start at -1, a value no uint8_t can have: a
        // hook that is never called cannot match by chance.
        int tipo = -1;
        ledger::TDataModuleQuadrel *passato = nullptr;
        QWidget *proprietario = nullptr;
        // The hook captures the variables above by reference, so it is declared after them and
        // destroyed before them. The window comes later still and is gone before the hook is.
        SostituisciGancio gancio(ledger::finestreContabili().PersonalizzaIntestazioni,
                                 {[&](QWidget *owner, ledger::TDataModuleQuadrel *d, uint8_t t) {
                                     ++chiamate;
                                     proprietario = owner;
                                     passato = d;
                                     tipo = t;
                                     return true;
                                 }});
        auto w = c.apri(dm.get());
        auto *pulsante = w->findChild<QPushButton *>(c.pulsante);
        // A renamed button stops the test here, before a null pointer is clicked.
        ASSERT_TRUE(pulsante);
        pulsante->click();
        // Exactly one call is required: a button connected twice would open the headings window
        // twice.
        EXPECT_EQ(chiamate, 1);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(passato, dm.get());
        // The owner must be the window itself, so that the headings window opens over the one that
        // asked for it.
        EXPECT_EQ(proprietario, w.get());
        w->close();
    }
    // Without the ledger's window the command says so.
    SostituisciGancio vuoto(ledger::finestreContabili().PersonalizzaIntestazioni, {});
    // With an empty hook in the table the click must end in a warning and not in a call to an
    // empty function. One window stands for the five here.
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    script.expectMessage(ui::Kind::Warning, "Funzione non disponibile in questa installazione");
    f.findChild<QPushButton *>("ButtonPersonalizza")->click();
    f.close();
    EXPECT_UI_CLEAN(script);
}

// "Situazione Compensazione" shows the ledger card of the company's VAT
// compensation account over the settlement window's data module.
TEST_F(AperturePrints, TheCompensationAccountIsShownInTheJournalWindow)
{
    QString conto;
    ledger::TDataModuleQuadrel *passato = nullptr;
    SostituisciGancio gancio(journal::finestraPartita().MostraPartitario,
                             {[&](QWidget *, ledger::TDataModuleQuadrel *d, TTabXForm *, const QString &c) {
                                 // The account arrives by reference and is copied, because the
                                 // check runs after the click has returned.
                                 passato = d;
                                 conto = c;
                                 return true;
                             }});
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    // The account is set after the window has been built, so the test passes only if the window
    // reads the setting at the click and does not rely on a value taken at opening.
    dm->Sessione()->SettaValoreTabX(QStringLiteral("ContoIvaInComp"), QStringLiteral("01001000002"), false);
    f.ButtonSituazioneCompensazione->click();
    EXPECT_EQ(conto, "01001000002");
    EXPECT_EQ(passato, dm.get());
    f.close();
    EXPECT_UI_CLEAN(script);
}

} // namespace
