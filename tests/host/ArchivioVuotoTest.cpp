// Every function on a freshly created archive with no firm data: its window
// opens without a message, a question or an exception, and closes again.

#include "module/EntryRoad.h"
#include "framework/forms/ModuleWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

namespace {

TEST(ArchivioVuoto, EveryFunctionOpensItsWindowSilentlyOnAnEmptyArchive)
{
    int aperte = 0;
    for (const entry::FunctionInfo &f : entry::functions()) {
        if (!entry::hasWindow(f.function))
            continue;
        SCOPED_TRACE(f.exportName);
        qt::TestInstallation inst{"archive"};
        ui::ScriptedInteraction script;
        EXPECT_NO_THROW(entry::run(f.function, 1, f.ordinal));
        EXPECT_UI_CLEAN(script);
        const QList<ModuleWindow *> finestre = ModuleWindow::openWindows();
        EXPECT_EQ(finestre.size(), 1);
        aperte += int(finestre.size());
        QApplication::processEvents();
        for (ModuleWindow *w : finestre)
            EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    }
    EXPECT_GT(aperte, 0);
}

} // namespace
