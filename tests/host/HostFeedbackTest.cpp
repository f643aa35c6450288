// The host tells the truth about a call: opened only when the function's own
// window appeared; a function without a window says so in a message; a
// function whose window could not open (no archive) is not called opened.

#include "module/EntryRoad.h"
#include "framework/forms/ModuleWindow.h"
#include "host/HostWindow.h"
#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

class HostFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No library at that path: the test's own copy of the module stands
        // in for it, both to call a function and to tell whether it has a
        // window.
        host = std::make_unique<host::HostWindow>(inst.folder() + QStringLiteral("/nessuna/libQuadrel.so"), 1,
                                                  inst.folder());
        host->setChiamata([](const entry::FunctionInfo &f, int user) {
            entry::run(f.function, user, f.ordinal);
            return true;
        });
        host->setDisponibilita([](const entry::FunctionInfo &f) { return entry::hasWindow(f.function); });
        host->aggiornaElenco();
    }
    void TearDown() override
    {
        for (ModuleWindow *w : ModuleWindow::openWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTreeWidgetItem *voce(const QString &exportName)
    {
        const auto items = host->elenco()->findItems(exportName, Qt::MatchExactly | Qt::MatchRecursive, 1);
        return items.isEmpty() ? nullptr : items.first();
    }
    qt::TestInstallation inst{"demo"};
    std::unique_ptr<host::HostWindow> host;
};

TEST_F(HostFeedbackTest, AFunctionWithAWindowIsReportedOpenOnlyWhenItsWindowAppears)
{
    ui::ScriptedInteraction script;
    // Another window already open must not count as this function's.
    QWidget altra;
    altra.show();
    // The list speaks Italian, its titles too.
    EXPECT_EQ(host->elenco()->headerItem()->text(1), "Punto di ingresso");
    ASSERT_TRUE(host->callByName("ShowCausaliFormX"));
    EXPECT_EQ(host->ultimoEsito(), host::HostWindow::Esito::Aperta);
    EXPECT_EQ(host->ultimoMessaggio(), "Causali contabili: finestra aperta.");
    EXPECT_EQ(ModuleWindow::openWindows().size(), 1);
    EXPECT_UI_CLEAN(script);
}

TEST_F(HostFeedbackTest, AFunctionWhoseWindowCannotOpenIsNotReportedOpen)
{
    QFile::remove(inst.archivePath());
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "l'archivio non è stato trovato");
    QWidget altra; // a window of an earlier call stays open meanwhile
    altra.show();
    ASSERT_TRUE(host->callByName("ShowCausaliFormX"));
    EXPECT_EQ(host->ultimoEsito(), host::HostWindow::Esito::NessunaFinestra);
    EXPECT_TRUE(host->ultimoMessaggio().startsWith("Causali contabili: nessuna finestra aperta"));
    EXPECT_UI_CLEAN(script);
}

// A name no function has (a mistyped --call) is said, not passed over.
TEST_F(HostFeedbackTest, ANameNoFunctionHasIsSaid)
{
    ui::ScriptedInteraction script;
    EXPECT_FALSE(host->callByName("ShowCausaliFormY"));
    EXPECT_EQ(host->ultimoEsito(), host::HostWindow::Esito::Errore);
    EXPECT_EQ(host->ultimoMessaggio(), "Nessuna funzione ha il punto di ingresso \"ShowCausaliFormY\".");
    EXPECT_UI_CLEAN(script);
}

TEST_F(HostFeedbackTest, AFunctionWithoutAWindowSaysSoInAMessageAndIsMarkedInTheList)
{
    // A function of this installation without a window: take the reasons
    // window away for the test.
    const entry::WindowFactory factory = entry::windowFactory(entry::Function::Causali);
    ASSERT_TRUE(bool(factory));
    entry::unregisterWindow(entry::Function::Causali);
    host->aggiornaElenco();

    QTreeWidgetItem *it = voce("ShowCausaliFormX");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->text(0), "Causali contabili (non disponibile)");
    EXPECT_TRUE(it->font(0).italic());
    QTreeWidgetItem *altra = voce("ShowTipoRegFormX");
    ASSERT_NE(altra, nullptr);
    EXPECT_EQ(altra->text(0), "Tipi registro IVA");

    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Information,
                         "La funzione \"Causali contabili\" non è ancora disponibile in questa installazione: "
                         "non ha una finestra da aprire.");
    ASSERT_TRUE(host->callByName("ShowCausaliFormX"));
    EXPECT_EQ(host->ultimoEsito(), host::HostWindow::Esito::NonDisponibile);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_UI_CLEAN(script);

    entry::registerWindow(entry::Function::Causali, factory);
    host->aggiornaElenco();
    EXPECT_EQ(it->text(0), "Causali contabili");
    EXPECT_FALSE(it->font(0).italic());
}

// The keyboard reaches a function: typing its caption selects the function,
// not the area heading that begins with the same words, and Enter on a
// heading opens the first function under it.
TEST_F(HostFeedbackTest, TypingACaptionSelectsTheFunctionAndEnterOnAHeadingOpensItsFirst)
{
    QStringList chiamate;
    host->setChiamata([&](const entry::FunctionInfo &f, int) {
        chiamate << QString::fromUtf8(f.exportName);
        return true;
    });
    QTreeWidget *elenco = host->elenco();
    auto premi = [&](int tasto, const QString &testo = QString()) {
        QKeyEvent giu(QEvent::KeyPress, tasto, Qt::NoModifier, testo);
        QApplication::sendEvent(elenco, &giu);
    };
    auto scrivi = [&](const QString &testo) {
        for (const QChar c : testo)
            premi(c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
    };
    ui::ScriptedInteraction script;
    elenco->setCurrentItem(elenco->topLevelItem(0));
    scrivi("Prima nota");
    ASSERT_NE(elenco->currentItem(), nullptr);
    EXPECT_EQ(elenco->currentItem()->text(1), "ShowPartitaFormX") << elenco->currentItem()->text(0).toStdString();
    premi(Qt::Key_Return);
    EXPECT_EQ(chiamate, QStringList({"ShowPartitaFormX"}));

    // A heading chosen with the arrows: Enter opens its first function.
    QTreeWidgetItem *piano = elenco->findItems("Piano dei conti", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(piano, nullptr);
    elenco->setCurrentItem(piano);
    premi(Qt::Key_Return);
    EXPECT_EQ(chiamate.size(), 2);
    EXPECT_EQ(chiamate.value(1), piano->child(0)->text(1));
    EXPECT_EQ(elenco->currentItem(), piano->child(0));
    EXPECT_UI_CLEAN(script);
}

// A home folder that holds no installation (nothing at all, or only the
// empty user database an earlier start left): the host says so and how to
// make one, and calls nothing, so that nothing is created there.
TEST(HostSenzaInstallazione, TheHostSaysHowToMakeOneAndCallsNothing)
{
    for (const bool avanzo : {false, true}) {
        SCOPED_TRACE(avanzo ? "database utenti vuoto" : "cartella vuota");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        if (avanzo) {
            ASSERT_TRUE(QDir().mkpath(home.filePath("user")));
            db::Database d;
            db::ConnectParams p;
            p.database = home.filePath("user/user.fdb");
            d.create(p);
        }
        const QStringList prima = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        host::HostWindow w(QStringLiteral("/nessuna/libQuadrel.so"), 1, home.path());
        bool chiamata = false;
        w.setChiamata([&](const entry::FunctionInfo &, int) { return chiamata = true; });
        w.setDisponibilita([](const entry::FunctionInfo &) { return true; });
        // The empty database is said to be there, and empty.
        const QString testo =
            avanzo ? "La cartella " + home.path() + " non contiene un'installazione utilizzabile: il database degli "
                     "utenti user/user.fdb c'è ma è vuoto (il database non contiene né utenti né impostazioni), come "
                     "lo lascia un avvio precedente alla creazione dell'installazione: nessuna funzione può essere "
                     "aperta.\nPer creare l'installazione dimostrativa in questa cartella: quadrel --home " +
                         home.path() + " --init-demo\nPer lavorare su un'installazione esistente: quadrel --home "
                                       "<cartella dell'installazione>"
                   : "La cartella " + home.path() + " non contiene un'installazione (manca il database degli utenti "
                     "user/user.fdb): nessuna funzione può essere aperta.\nPer creare l'installazione dimostrativa: "
                     "quadrel --home " + home.path() + " --init-demo\nPer lavorare su un'installazione esistente: "
                     "quadrel --home <cartella dell'installazione>";
        ui::ScriptedInteraction script;
        script.expectMessage(ui::Kind::Error, testo);
        ASSERT_TRUE(w.callByName("ShowCausaliFormX"));
        EXPECT_FALSE(chiamata);
        EXPECT_EQ(w.ultimoEsito(), host::HostWindow::Esito::SenzaInstallazione);
        EXPECT_EQ(w.ultimoMessaggio(), testo);
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
    }
}

} // namespace
