// The orderly end inside the program: a signal that arrives while a table
// window holds a new, unsaved row. A program of its own: the end, once
// begun, stays begun for the rest of the process.

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "module/EntryRoad.h"
#include "platform/ui/FineOrdinata.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <csignal>

namespace {

qint64 righe(const QString &archive, int codice)
{
    db::Database d;
    db::ConnectParams p;
    p.database = archive;
    d.connect(p);
    db::Query q(d, nullptr, "SELECT COUNT(*) FROM CAUSALI WHERE CODICE = ?");
    q.bind(0, codice);
    return q.scalar().toLongLong();
}

TEST(FineOrdinata, SigtermAbandonsTheNewRowClosesTheWindowAndEndsTheLoop)
{
    qt::TestInstallation inst;
    ui::ScriptedInteraction script;
    entry::run(entry::Function::Causali, 1, 5); // also puts the handler in place
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *w = dynamic_cast<TTabellaForm *>(ModuleWindow::openWindows().first());
    ASSERT_TRUE(w);
    script.expectInput({"500"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    ASSERT_EQ(righe(inst.archivePath(), 500), 1) << "the new row's placeholder";
    QPointer<QWidget> finestra(w);

    // The signal arrives while the program waits in its event loop; no one
    // answers anything (the window's "save or cancel first" is not asked).
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ui::fineInCorso());
    EXPECT_TRUE(finestra.isNull()) << "the window (and its session) is gone";
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_EQ(righe(inst.archivePath(), 500), 0) << "the unsaved row is not left behind";
    EXPECT_UI_CLEAN(script);
}

} // namespace
