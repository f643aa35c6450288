// A session whose Firebird server goes away in the middle of its work: the
// next read fails with the database's reason, shown to the user (never an
// exception out of a window's event); the work pending is not kept, and once
// the server is back a new session finds the archive as it was committed.

#include "fiscal/windows/SLibGiornFBForm.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "fiscal/windows/TStBilancioForm.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/session/TTabXForm.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "module/SharedWindows.h"
#include "platform/db/ReadScope.h"
#include "querytool/windows/TIBLQueryForm.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/windows/TEditaScadEdit2Frame.h"
#include "schedule/windows/TIntScadEdit2Frame.h"
#include "tests/support/Attesa.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <functional>
#include <memory>

namespace {

class ServerCaduto : public ::testing::Test {
protected:
    void SetUp() override
    {
        servito = std::make_unique<qt::ArchivioServito>(inst.archivePath());
        ASSERT_TRUE(servito->errore().isEmpty()) << servito->errore().toStdString();
        sessione = apri();
        dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione.get());
        ASSERT_TRUE(dm->Connesso());
        ASSERT_TRUE(dm->Archivio().name().startsWith(servito->server().host()));
    }
    std::unique_ptr<TTabXForm> apri()
    {
        auto s = std::make_unique<TTabXForm>();
        EXPECT_TRUE(s->SetUserPerNum(1));
        return s;
    }
    static ledger::TRegistrazione registrazione(ledger::TDataModuleQuadrel &modulo)
    {
        ledger::TRegistrazione r;
        modulo.ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 10, 15);
        r.PNota.Esercizio = "C";
        for (int i = 0; i < 2; ++i) {
            modulo.AggiungiMovimento(r.Movimenti);
            r.Movimenti.back().Conto = i ? QStringLiteral("30001000001") : QStringLiteral("05001000001");
            r.Movimenti.back().DareAvere = i ? "A" : "D";
            r.Movimenti.back().ImportoTotale = platform::Importo::fromInt(10);
        }
        return r;
    }

    qt::TestInstallation inst{"demo"};
    std::unique_ptr<qt::ArchivioServito> servito;
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<ledger::TDataModuleQuadrel> dm;
};

// Entries written but not yet committed when the server goes: the commit
// fails and nothing is kept. The session's connection is gone for good (its
// next write fails also once the server is back); a new session writes, and
// the day's numbers go on from the last committed one.
TEST_F(ServerCaduto, PendingEntriesAreLostWholeAndANewSessionGoesOn)
{
    ledger::TDataModuleQuadrel *modulo = dm.get();
    auto scrivi = [](ledger::TDataModuleQuadrel &m, int quante) {
        ledger::ScritturaRegistrazioni s(m);
        for (int i = 0; i < quante; ++i) {
            ledger::TRegistrazione r = registrazione(m);
            s.Scrivi(r);
        }
        s.Conferma();
    };
    scrivi(*modulo, 1);
    {
        ledger::ScritturaRegistrazioni s(*modulo);
        for (int i = 0; i < 3; ++i) {
            ledger::TRegistrazione r = registrazione(*modulo);
            s.Scrivi(r);
        }
        servito->server().stop();
        EXPECT_THROW(s.Conferma(), db::Error);
    }
    servito->server().start();
    ASSERT_TRUE(servito->server().running()) << servito->server().error().toStdString();
    // The user is told in Italian that the connection is gone and what to do.
    try {
        scrivi(*modulo, 1);
        ADD_FAILURE() << "a write through the lost connection passed";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(
            "La connessione con il database è stata interrotta: chiudere e riaprire la finestra.\n")))
            << e.message().toStdString();
    }

    auto nuova = apri();
    auto dmNuovo = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, nuova.get());
    ASSERT_TRUE(dmNuovo->Connesso());
    ledger::TDataModuleQuadrel *altro = dmNuovo.get();
    scrivi(*altro, 1);
    db::ReadScope l(altro->Archivio());
    db::Query q(altro->Archivio(), &l.transaction(),
                "SELECT COUNT(*), MIN(NREGISTRAZIONE), MAX(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE=?");
    q.bind(0, QDate(2026, 10, 15));
    q.open();
    EXPECT_EQ(q.asInt(0), 2);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 2);
}

// A list reads its rows in batches as the view scrolls down: with the
// server gone, the next batch's failure is shown once, and the list stops
// asking for more.
TEST_F(ServerCaduto, AListScrolledDownShowsTheFailureOnce)
{
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    grid::QXVDataset ds(dm->Archivio(), &tr);
    ds.setSql(u"SELECT FIRST 200000 A.RDB$FIELD_NAME, B.RDB$FIELD_NAME FROM RDB$FIELDS A CROSS JOIN "
               "RDB$FIELDS B");
    grid::QXVGridModel modello;
    modello.setDataset(&ds);
    QTableView vista;
    vista.setModel(&modello);
    vista.resize(400, 300);
    vista.show();
    ds.open();
    ASSERT_TRUE(modello.canFetchMore(QModelIndex()));
    servito->server().stop();
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Error, "connection");
    EXPECT_NO_THROW({
        for (int i = 0; i < 5; ++i) {
            vista.verticalScrollBar()->setValue(vista.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
    });
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(modello.canFetchMore(QModelIndex()));
}

// The codes typed in the instalments window's frames are decoded as they
// change (at once, on leaving the field or after a pause): with the server
// gone, each failure is shown, not thrown out of the event.
TEST_F(ServerCaduto, DecodingsOfTheInstalmentFramesShowTheFailure)
{
    schedule::TDataModuleScadPagF scad(nullptr, sessione.get());
    schedule::TIntScadEdit2Frame vista(nullptr);
    vista.Inizializza(&scad, schedule::ModoScadenze{});
    schedule::TEditaScadEdit2Frame scadenza(nullptr);
    scadenza.Inizializza(&scad, schedule::ModoScadenze{});
    servito->server().stop();
    const std::pair<const char *, std::function<void()>> casi[] = {
        {"soggetto della vista", [&] { vista.EditCodiceCliFor->setText(QStringLiteral("0001")); }},
        {"pagamento della scadenza", [&] { scadenza.EditCodicePagamento->setText(QStringLiteral("1")); }},
        {"nostra banca della scadenza", [&] { scadenza.EditCodiceNsBanca->setText(QStringLiteral("1")); }},
        {"banca della scadenza",
         [&] {
             scadenza.EditCodiceBanca->setText(QStringLiteral("1"));
             emit scadenza.EditCodiceBanca->editingFinished();
         }},
    };
    for (const auto &[nome, digita] : casi) {
        SCOPED_TRACE(nome);
        ui::ScriptedInteraction script;
        script.expectMessage(ui::Kind::Error, "connection");
        EXPECT_NO_THROW({
            digita();
            // The field's check runs a moment after the change: its message.
            qt::attendiFinche([&] { return !script.log().isEmpty(); });
        });
        EXPECT_UI_CLEAN(script);
    }
}

// Choosing a VAT register in the registers' print window, or another year,
// reads the register's last definitive print: with the server gone, the
// failure is shown.
TEST_F(ServerCaduto, ReadingARegistersLastPrintShowsTheFailure)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    ASSERT_GT(f.ListBoxRegIva->count(), 0);
    QListWidgetItem *item = f.ListBoxRegIva->item(0);
    f.ListBoxRegIva->setCurrentItem(item);
    item->setSelected(true);
    servito->server().stop();
    const std::pair<const char *, std::function<void(ui::ScriptedInteraction &)>> casi[] = {
        {"registro",
         [&](ui::ScriptedInteraction &script) {
             script.expectMessage(ui::Kind::Error, "connection");
             emit f.ListBoxRegIva->itemClicked(item);
         }},
        {"anno",
         [&](ui::ScriptedInteraction &script) {
             script.expectInput({QStringLiteral("2025")}).expectMessage(ui::Kind::Error, "connection");
             f.ButtonAnnoCorrente->click();
         }},
    };
    for (const auto &[nome, scegli] : casi) {
        SCOPED_TRACE(nome);
        ui::ScriptedInteraction script;
        EXPECT_NO_THROW(scegli(script));
        EXPECT_UI_CLEAN(script);
    }
}

// The print windows' button for the print headings opens the headings
// dialog, which reads them from the archive: with the server gone, the
// failure is shown.
TEST_F(ServerCaduto, PrintHeadingsShowTheFailure)
{
    entry::registerSharedWindows();
    fiscal::TStBilancioForm bilancio(nullptr, dm.get());
    fiscal::TSLibGiornFBForm giornale(nullptr, dm.get());
    fiscal::TSRegIvaFBForm registri(nullptr, dm.get());
    servito->server().stop();
    const std::pair<const char *, QPushButton *> casi[] = {
        {"bilancio", bilancio.ButtonPersIntSt},
        {"libro giornale", giornale.ButtonPersonalizza},
        {"registri IVA", registri.ButtonPersonalizza},
    };
    for (const auto &[nome, pulsante] : casi) {
        SCOPED_TRACE(nome);
        ui::ScriptedInteraction script;
        script.expectMessage(ui::Kind::Error, "connection");
        EXPECT_NO_THROW(pulsante->click());
        EXPECT_UI_CLEAN(script);
    }
}

// A run of the query tool whose connection is gone is no fault of the
// conditions: the user is told the connection is lost and what to do.
TEST_F(ServerCaduto, AQueryRunTellsTheLostConnection)
{
    querytool::TIBLQueryForm w(nullptr, dm->Archivio(), db::TransactionParams::readCommitted(), "CAUSALI", "", "",
                               "DEMO", 0, nullptr);
    servito->server().stop();
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning,
                         QString::fromUtf8("La connessione con il database è stata interrotta: chiudere e riaprire "
                                           "la finestra."));
    EXPECT_FALSE(w.EseguiQuery());
    EXPECT_UI_CLEAN(script);
}

} // namespace
