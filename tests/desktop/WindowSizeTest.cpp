// Every window an entry point opens fits a 1366x768 screen with room for a
// title bar and a panel, and squeezes none of its controls, on every page.
// The test walks the window table, so a window registered later is covered
// as soon as it is registered.

#include "module/EntryRoad.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/grid/TQXVGrid.h"
#include "tests/support/Schiacciati.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// Shows every page of every notebook in turn and collects what is squeezed.
QStringList schiacciatiSuOgniPagina(QWidget *finestra)
{
    QStringList out = qt::controlliSchiacciati(finestra);
    const auto pile = finestra->findChildren<QStackedWidget *>();
    for (QStackedWidget *pila : pile) {
        if (!pila->isVisibleTo(finestra))
            continue;
        const int prima = pila->currentIndex();
        for (int i = 0; i < pila->count(); ++i) {
            if (i == prima)
                continue;
            pila->setCurrentIndex(i);
            for (int k = 0; k < 3; ++k) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
            }
            for (const QString &s : qt::controlliSchiacciati(finestra))
                if (!out.contains(s))
                    out << QStringLiteral("page %1: %2").arg(i).arg(s);
        }
        pila->setCurrentIndex(prima);
        QApplication::processEvents();
    }
    return out;
}

// A grid of the demo user opens as a bookkeeper set it: readable titles (not
// the bare column names) that its columns show whole, from the first.
void titoliLeggibili(grid::TQXVGrid *g)
{
    const QHeaderView *h = g->horizontalHeader();
    const QFontMetrics fm(h->font());
    const auto *modello = qobject_cast<const grid::QXVGridModel *>(g->model());
    ASSERT_TRUE(modello);
    int visibili = 0;
    for (int c = 0; c < g->model()->columnCount(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        ++visibili;
        const QString titolo = g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString campo = modello->fieldName(c);
        EXPECT_FALSE(campo.size() > 4 && titolo == campo) << g->objectName().toStdString() << ": " << titolo.toStdString();
        EXPECT_LE(fm.horizontalAdvance(titolo), h->sectionSize(c))
            << g->objectName().toStdString() << ": " << titolo.toStdString();
    }
    EXPECT_GT(visibili, 0) << g->objectName().toStdString();
    // The values of its first rows show whole too.
    const QFontMetrics fv(g->font());
    for (int r = 0; r < std::min(g->model()->rowCount(), 20); ++r)
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString valore = g->model()->index(r, c).data(Qt::DisplayRole).toString();
            EXPECT_LE(fv.horizontalAdvance(valore) + 6, h->sectionSize(c))
                << g->objectName().toStdString() << ": " << valore.toStdString() << " in "
                << g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        }
    // It opens at its first columns, not scrolled to the current one.
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0) << g->objectName().toStdString();
}

class WindowSizeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (ModuleWindow *w : ModuleWindow::openWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qt::TestInstallation inst{"demo"};
};

// The demo user's grids open as a bookkeeper set them: readable titles (not
// the bare column names) that their columns show whole, from the first.
void titoliDelleTabelle(ModuleWindow *w, int &griglie)
{
    for (grid::TQXVGrid *g : w->findChildren<grid::TQXVGrid *>()) {
        if (!g->isVisibleTo(w) || !g->model())
            continue;
        ++griglie;
        titoliLeggibili(g);
    }
    // The window's other tables: their titles fit their columns in the
    // weight they are drawn in (bold where the current row's columns are
    // highlighted), before and after rows come.
    for (QTableView *t : w->findChildren<QTableView *>()) {
        if (!t->isVisibleTo(w) || qobject_cast<grid::TQXVGrid *>(t) || !t->model())
            continue;
        const QHeaderView *h = t->horizontalHeader();
        QFont f = h->font();
        f.setBold(f.bold() || h->highlightSections());
        const QFontMetrics fm(f);
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            const QString titolo = t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (h->isSectionHidden(c) || titolo.isEmpty())
                continue;
            EXPECT_LE(fm.horizontalAdvance(titolo) + 8, h->sectionSize(c))
                << t->objectName().toStdString() << ": " << titolo.toStdString();
        }
    }
}

// Every window an entry point opens, each opened once on one installation:
// its grids' titles as the demo user set them, then its size on a laptop
// screen, at its first size and at its smallest.
TEST_F(WindowSizeTest, EveryRegisteredWindowFitsALaptopScreenSqueezesNoControlAndShowsReadableTitles)
{
    int aperte = 0, griglie = 0;
    for (const entry::FunctionInfo &f : entry::functions()) {
        if (!entry::hasWindow(f.function))
            continue;
        SCOPED_TRACE(f.exportName);
        {
            ui::ScriptedInteraction script;
            entry::run(f.function, 1, f.ordinal);
            // Opening on the demo firm asks and warns nothing.
            EXPECT_UI_CLEAN(script);
        }
        const QList<ModuleWindow *> finestre = ModuleWindow::openWindows();
        ASSERT_EQ(finestre.size(), 1) << "the entry point opened no window";
        ModuleWindow *w = finestre.first();
        ++aperte;
        QApplication::processEvents();

        titoliDelleTabelle(w, griglie);

        // The frame within 1366x720, with room for a title bar.
        EXPECT_LE(w->frameGeometry().width(), ModuleWindow::LarghezzaMassima) << w->windowTitle().toStdString();
        EXPECT_LE(w->frameGeometry().height() + (w->frameGeometry().height() == w->height() ? ModuleWindow::AltezzaTitolo : 0),
                  ModuleWindow::AltezzaMassima)
            << w->windowTitle().toStdString();
        // Its minimum too, so that the user can make it smaller still.
        EXPECT_LE(w->minimumSizeHint().height() + ModuleWindow::AltezzaTitolo, ModuleWindow::AltezzaMassima);

        // A grid shows a useful number of rows.
        for (grid::TQXVGrid *g : w->findChildren<grid::TQXVGrid *>()) {
            if (!g->isVisibleTo(w))
                continue;
            const int righe = g->viewport()->height() / std::max(1, g->verticalHeader()->defaultSectionSize());
            EXPECT_GE(righe, 8) << g->objectName().toStdString();
        }

        const QStringList aDimensioneIniziale = schiacciatiSuOgniPagina(w);
        EXPECT_TRUE(aDimensioneIniziale.isEmpty()) << aDimensioneIniziale.join("\n").toStdString();

        // Made as small as it goes, nothing shrinks below its minimum either.
        w->resize(1, 1);
        QApplication::processEvents();
        const QStringList aDimensioneMinima = schiacciatiSuOgniPagina(w);
        EXPECT_TRUE(aDimensioneMinima.isEmpty()) << "at " << w->width() << "x" << w->height() << ":\n"
                                                 << aDimensioneMinima.join("\n").toStdString();

        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(aperte, 0);
    EXPECT_GT(griglie, 5);
}

// The sub-account search that every account field opens shows the demo
// user's titles as well.
TEST_F(WindowSizeTest, TheSubAccountSearchOpensWithReadableTitles)
{
    ui::ScriptedInteraction script;
    const entry::FunctionInfo *stampa = nullptr;
    for (const entry::FunctionInfo &f : entry::functions())
        if (QLatin1String(f.exportName) == QLatin1String("ShowStPartMultiFormX"))
            stampa = &f;
    ASSERT_TRUE(stampa);
    entry::run(stampa->function, 1, stampa->ordinal);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *pulsante = ModuleWindow::openWindows().first()->findChild<QAbstractButton *>("ButtonContoIniziale");
    ASSERT_TRUE(pulsante);
    int viste = 0;
    script.expectModal("TRSottoContoForm", [&](QDialog *d) {
        QApplication::processEvents();
        for (grid::TQXVGrid *g : d->findChildren<grid::TQXVGrid *>()) {
            ++viste;
            titoliLeggibili(g);
        }
        return 0;
    });
    pulsante->click();
    EXPECT_EQ(viste, 1);
    EXPECT_UI_CLEAN(script);
}

} // namespace
