/*
 * Drives the road by which the host opens a function: a user number and a window id go in, and
 * either a window with its own session and data module comes out, or a message and no window. The
 * tests register a probe window, run the road against a demo installation and look at the open
 * windows, the host's row and the scripted messages. A table-driven test then checks what closing
 * a window frees. The last tests cover the number and date formats that the entry points set.
 */
#include "module/EntryRoad.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>

namespace {

// A window that may refuse to close, like a table window in edit state.
class ProbeWindow : public ModuleWindow {
public:
    ProbeWindow(QObject *dm, TTabXForm *s) : ModuleWindow(nullptr, dm, s, 519, 7) {}
    bool refuse = false;

protected:
    bool canClose() override { return !refuse; }
};

class EntryRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown casts each open window to ProbeWindow, so the windows opened by tests of this
        // fixture must come from this factory.
        entry::registerWindow(entry::Function::Causali, [](QObject *dm, TTabXForm *s) {
            return new ProbeWindow(dm, s);
        });
    }
    void TearDown() override
    {
        entry::unregisterWindow(entry::Function::Causali);
        for (ModuleWindow *w : ModuleWindow::openWindows()) {
            static_cast<ProbeWindow *>(w)->refuse = false;
            w->close();
        }
        // No event loop runs here, so deletions that close() leaves pending happen only when these
        // events are sent by hand. The fixture's members are destroyed after TearDown, so the
        // windows are gone before inst is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qt::TestInstallation inst{"demo"};
};

TEST_F(EntryRoadTest, OpensTheWindowAndRecordsItsHandleForTheHost)
{
    ui::ScriptedInteraction script;
    EXPECT_EQ(entry::run(entry::Function::Causali, 1, 23), 0);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    ModuleWindow *w = ModuleWindow::openWindows().first();
    EXPECT_TRUE(w->isVisible());
    // The window owns the road's session and data module.
    EXPECT_TRUE(w->ownsSession());
    EXPECT_TRUE(w->ownsDataModule());
    EXPECT_TRUE(w->session()->IBDatabase1.connected());
    // The row keyed by the window id passed to run must hold the native handle, compared here as
    // decimal text.
    EXPECT_EQ(inst.userScalar("SELECT HANDLEFINESTRA FROM BRUVOLOGFUNZ WHERE IDFINESTRA = '23'").toString(),
              QString::number(qint64(w->winId())));
    EXPECT_UI_CLEAN(script);
}

TEST_F(EntryRoadTest, WindowIdWithoutHostRowStillOpens)
{
    // No host row has the id 4711, so there is nowhere to record the handle, yet the road still
    // returns 0.
    EXPECT_EQ(entry::run(entry::Function::Causali, 1, 4711), 0);
    EXPECT_EQ(ModuleWindow::openWindows().size(), 1);
}

TEST_F(EntryRoadTest, TwoCallsGiveTwoIndependentSessions)
{
    entry::run(entry::Function::Causali, 1, 23);
    entry::run(entry::Function::Causali, 1, 23);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 2);
    ModuleWindow *a = ModuleWindow::openWindows()[0];
    ModuleWindow *b = ModuleWindow::openWindows()[1];
    EXPECT_NE(a->session(), b->session());
    EXPECT_NE(&a->session()->IBDatabase1, &b->session()->IBDatabase1);
    // The later window's handle is the one the host sees.
    EXPECT_EQ(inst.userScalar("SELECT HANDLEFINESTRA FROM BRUVOLOGFUNZ WHERE IDFINESTRA = '23'").toString(),
              QString::number(qint64(b->winId())));
    // Closing one leaves the other working.
    a->close();
    EXPECT_TRUE(b->session()->IBDatabase1.connected());
}

TEST_F(EntryRoadTest, MissingArchiveWarnsAndOpensNoWindow)
{
    inst.userSql("UPDATE TABQUORVEN SET VALORE = '/no/such/archivio.fdb' WHERE PARAMETRO = 'Archivio'");
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "Attenzione: l'archivio non è stato trovato.");
    // Zero comes back here too, so the result does not tell whether a window opened; the list of
    // open windows does.
    EXPECT_EQ(entry::run(entry::Function::Causali, 1, 23), 0);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_UI_CLEAN(script);
}

// A user number the user database does not hold, or a user database whose
// users cannot be read (a column of theirs gone: not the users' database as
// the module knows it, named before anything is written), is reported on
// both roads and opens nothing.
TEST_F(EntryRoadTest, UnknownOrUnreadableUserIsReportedAndOpensNoWindow)
{
    ui::ScriptedInteraction script;
    for (entry::Function f : {entry::Function::Causali, entry::Function::ContFt}) {
        script.expectMessage(ui::Kind::Error, "Attenzione: l'utente numero 77 non esiste nel database utenti.");
        entry::run(f, 77, 23);
        EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
        EXPECT_UI_CLEAN(script);
    }
    inst.userSql("ALTER TABLE UTENTI ALTER COLUMN DITTA TO DITTA_ALTROVE");
    script.expectMessage(ui::Kind::Error, "non il database degli utenti di un'installazione (ha una tabella UTENTI, "
                                          "ma non le tabelle e le colonne degli utenti di un'installazione: mancano "
                                          "UTENTI.DITTA): il file non è stato modificato.");
    entry::run(entry::Function::Causali, 1, 23);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(EntryRoadTest, FunctionWithoutWindowRunsItsRoadAndFreesEverything)
{
    // A function whose window is not in this installation's table.
    const entry::Function f = entry::Function::StBilancio;
    // The registration outlives this test, so the factory is kept and put back afterwards. It is
    // null when none was registered, and then there is nothing to restore.
    const entry::WindowFactory finestra = entry::windowFactory(f);
    entry::unregisterWindow(f);
    ui::ScriptedInteraction script;
    EXPECT_EQ(entry::run(f, 1, 12), 0);
    if (finestra)
        entry::registerWindow(f, finestra);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(EntryRoadTest, OtherRoadWithAnEmptyArchiveParameterCreatesNothing)
{
    inst.userSql("UPDATE TABQUORVEN SET VALORE = NULL WHERE PARAMETRO = 'Archivio'");
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Error, "Errore apertura archivio");
    script.expectMessage("Attenzione: l'archivio non è stato trovato.");
    entry::run(entry::Function::ContFt, 1, 27);
    // A bare file name resolves to the working directory, which is where a stray archive would
    // show up.
    EXPECT_FALSE(QFile::exists("archivio.fdb"));
    EXPECT_UI_CLEAN(script);
}

// The close contract: who frees what, as a table.
struct CloseCase {
    bool ownsSession;
    bool ownsDataModule;
    bool refuses;
    bool dataModuleFreed;
    bool sessionFreed;
    bool windowDeleted;
};

class CloseContract : public ::testing::TestWithParam<CloseCase> {
protected:
    qt::TestInstallation inst{"demo"};
};

TEST_P(CloseContract, FreesWhatTheWindowOwns)
{
    const CloseCase c = GetParam();
    auto sessione = std::make_unique<TTabXForm>();
    sessione->SetUserPerNum(1);
    auto dataModule = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione.get());
    // A QPointer turns null when its object is destroyed, so these show what was freed without
    // owning anything.
    QPointer<TTabXForm> sp(sessione.get());
    QPointer<ledger::TDataModuleQuadrel> dp(dataModule.get());
    QPointer<ProbeWindow> w = new ProbeWindow(dataModule.get(), sessione.get());
    OwnedSession owned;
    // What is not handed over stays in the local unique_ptr, which frees it at the end of the
    // test. What is handed over leaves that pointer null.
    if (c.ownsDataModule)
        owned.dataModule = std::move(dataModule);
    if (c.ownsSession)
        owned.session = std::move(sessione);
    w->takeOwnership(std::move(owned));
    EXPECT_EQ(w->ownsSession(), c.ownsSession);
    EXPECT_EQ(w->ownsDataModule(), c.ownsDataModule);
    w->refuse = c.refuses;
    w->show();
    EXPECT_EQ(w->close(), !c.refuses);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dp.isNull(), c.dataModuleFreed);
    EXPECT_EQ(sp.isNull(), c.sessionFreed);
    EXPECT_EQ(w.isNull(), c.windowDeleted);
    if (w) {
        // Deleting a window that refused to close frees what it owns too.
        w->refuse = false;
        delete w.data();
    }
    // Whatever is still alive must belong to the local pointer. An object given to the window left
    // its pointer null at the move, so it must be gone by now.
    EXPECT_TRUE(dp.isNull() || dataModule);
    EXPECT_TRUE(sp.isNull() || sessione);
}

// The second row owns the data module but not the session: closing frees the module and the window
// and leaves the session. The third owns nothing, and there even the window object survives its
// close. In the last two the window refuses, so nothing is freed until the test deletes it.
INSTANTIATE_TEST_SUITE_P(Table, CloseContract,
                         ::testing::Values(CloseCase{true, true, false, true, true, true},
                                           CloseCase{false, true, false, true, false, true},
                                           CloseCase{false, false, false, false, false, false},
                                           CloseCase{true, true, true, false, false, false},
                                           CloseCase{false, true, true, false, false, false}));

TEST(Formats, EntryPointsSetThreeOrSixFormats)
{
    fmt::resetToSystem();
    // The dash marks what the call with false leaves alone: it survives while the decimal comma is
    // set, and gives way to the slash only after the call with true.
    fmt::settings().dateSeparator = '-';
    fmt::setEntryFormats(false);
    EXPECT_EQ(fmt::settings().decimalSeparator, QChar(','));
    EXPECT_EQ(fmt::settings().dateSeparator, QChar('-'));
    EXPECT_EQ(fmt::formatDate(QDate(2024, 3, 5)), "05-03-2024");
    fmt::setEntryFormats(true);
    EXPECT_EQ(fmt::formatDate(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(fmt::formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), fmt::settings().longTimeFormat),
              "09:07:03");
}

TEST(Formats, NumbersAndDatesUseTheLibrarySettings)
{
    fmt::setEntryFormats(true);
    // Halves round away from zero on the decimal value: 0.125 gives 0,13, and 2.675 gives 2,68
    // although its binary double lies slightly below. The third section of a pattern formats zero,
    // here as nothing. A # drops a digit that is not needed where a 0 keeps it, so 12.5 gives 12,5
    // and 42 gives 0042.
    struct {
        const char *pattern;
        double value;
        const char *out;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"}, {"#,##0.00", -1234.5, "-1.234,50"},
        {"0.00", 2.675, "2,68"},                   {"0.00", 0.125, "0,13"},
        {"#,##0", 0.4, "0"},                       {"#,##0.00;-#,##0.00;''", 0, ""},
        {"#,##0.##", 12.5, "12,5"},                {"0000", 42, "0042"},
    };
    for (auto &c : cases)
        EXPECT_EQ(fmt::formatFloat(c.pattern, c.value), QString(c.out)) << c.pattern << " " << c.value;
    // The day comes before the month, and the two-digit year 24 reads as 2024. A day that does not
    // exist, such as 31 February, gives an invalid date and does not roll over into March.
    EXPECT_EQ(fmt::strToDate("31/12/24"), QDate(2024, 12, 31));
    EXPECT_EQ(fmt::strToDate("1/2/1999"), QDate(1999, 2, 1));
    EXPECT_FALSE(fmt::strToDate("31/02/2024").isValid());
    EXPECT_FALSE(fmt::strToDate("ab/cd").isValid());
    bool ok = false;
    EXPECT_DOUBLE_EQ(fmt::strToFloat("1.234,5", &ok), 1234.5);
    EXPECT_TRUE(ok);
}

} // namespace
