// Every window an entry point opens fits a 1366x768 screen with room for a
// title bar and a panel, and squeezes none of its controls, on every page.
// The test walks the window table, so a window registered later is covered
// as soon as it is registered.

#include "module/EntryRoad.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/grid/TQXVGrid.h"
#include "tests/support/TestSupport.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// The smallest size a layout may give a control (what Qt's layouts honour):
// its minimum size where set, else its minimum size hint, within its maximum.
QSize minimoEffettivo(const QWidget *w)
{
    const QSize hint = w->minimumSizeHint();
    const QSize min = w->minimumSize();
    const QSizePolicy sp = w->sizePolicy();
    int mw = min.width() > 0 ? min.width() : (sp.horizontalPolicy() & QSizePolicy::ShrinkFlag ? hint.width() : w->sizeHint().width());
    int mh = min.height() > 0 ? min.height() : (sp.verticalPolicy() & QSizePolicy::ShrinkFlag ? hint.height() : w->sizeHint().height());
    if (sp.horizontalPolicy() == QSizePolicy::Ignored && min.width() <= 0)
        mw = 0;
    if (sp.verticalPolicy() == QSizePolicy::Ignored && min.height() <= 0)
        mh = 0;
    return QSize(std::min(std::max(mw, 0), w->maximumWidth()), std::min(std::max(mh, 0), w->maximumHeight()));
}

QString nome(const QWidget *w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += " " + w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
            n += " in " + p->objectName();
            break;
        }
    return n;
}

bool nelLayout(const QLayout *l, const QWidget *w)
{
    if (!l)
        return false;
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem *it = l->itemAt(i);
        if (it->widget() == w || nelLayout(it->layout(), w))
            return true;
    }
    return false;
}

// A control whose size a layout or a splitter gives (not one its parent
// places by itself, like a grid's header or a tab bar's scroll buttons).
bool gestito(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    if (!p)
        return false;
    if (qobject_cast<const QSplitter *>(p))
        return true;
    return nelLayout(p->layout(), w);
}

// Controls visible in the window whose size is below their minimum.
QStringList schiacciati(QWidget *finestra)
{
    QStringList out;
    // A page that does not scroll sideways must be as wide as its content.
    for (QScrollArea *a : finestra->findChildren<QScrollArea *>()) {
        if (!a->isVisibleTo(finestra) || !a->widget() || a->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        const int serve = minimoEffettivo(a->widget()).width();
        if (a->viewport()->width() < serve)
            out << QStringLiteral("%1: view %2 wide < content %3").arg(nome(a)).arg(a->viewport()->width()).arg(serve);
    }
    const auto figli = finestra->findChildren<QWidget *>();
    for (QWidget *w : figli) {
        if (w->window() != finestra || !w->isVisibleTo(finestra) || !gestito(w))
            continue;
        // Inside a scrolled area a control may lie beyond the view: the area
        // scrolls, the control keeps its size.
        const QSize min = minimoEffettivo(w);
        const bool largo = min.width() <= 0 || w->width() >= min.width();
        const bool alto = min.height() <= 0 || w->height() >= min.height() || w->hasHeightForWidth();
        if (!largo || !alto)
            out << QStringLiteral("%1: %2x%3 < %4x%5")
                       .arg(nome(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(min.width())
                       .arg(min.height());
    }
    return out;
}

// Shows every page of every notebook in turn and collects what is squeezed.
QStringList schiacciatiSuOgniPagina(QWidget *finestra)
{
    QStringList out = schiacciati(finestra);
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
            for (const QString &s : schiacciati(finestra))
                if (!out.contains(s))
                    out << QStringLiteral("page %1: %2").arg(i).arg(s);
        }
        pila->setCurrentIndex(prima);
        QApplication::processEvents();
    }
    return out;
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

TEST_F(WindowSizeTest, EveryRegisteredWindowFitsALaptopScreenAndSqueezesNoControl)
{
    int aperte = 0;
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
}

// The demo user's grids open as a bookkeeper set them: readable titles (not
// the bare column names) that their columns show whole, from the first.
TEST_F(WindowSizeTest, GridsOfTheDemoFirmOpenWithReadableTitles)
{
    int griglie = 0;
    for (const entry::FunctionInfo &f : entry::functions()) {
        if (!entry::hasWindow(f.function))
            continue;
        SCOPED_TRACE(f.exportName);
        ui::ScriptedInteraction script;
        entry::run(f.function, 1, f.ordinal);
        const QList<ModuleWindow *> finestre = ModuleWindow::openWindows();
        ASSERT_EQ(finestre.size(), 1);
        ModuleWindow *w = finestre.first();
        QApplication::processEvents();
        for (grid::TQXVGrid *g : w->findChildren<grid::TQXVGrid *>()) {
            if (!g->isVisibleTo(w) || !g->model())
                continue;
            ++griglie;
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
                const QString campo = modello ? modello->fieldName(c) : QString();
                EXPECT_FALSE(campo.size() > 4 && titolo == campo)
                    << g->objectName().toStdString() << ": " << titolo.toStdString();
                EXPECT_LE(fm.horizontalAdvance(titolo), h->sectionSize(c))
                    << g->objectName().toStdString() << ": " << titolo.toStdString();
            }
            EXPECT_GT(visibili, 0) << g->objectName().toStdString();
            // It opens at its first columns, not scrolled to the current one.
            EXPECT_EQ(g->horizontalScrollBar()->value(), 0) << g->objectName().toStdString();
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(griglie, 5);
}

} // namespace
