// Every window an entry point opens fits a 1366x768 screen with room for a
// title bar and a panel, and squeezes none of its controls, on every page.
// The test walks the window table, so a window registered later is covered
// as soon as it is registered.

#include "module/EntryRoad.h"
#include "framework/grid/QXVDataset.h"
#include "journal/windows/PaginaPartitario.h"
#include "journal/windows/PartitaForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/ui/TitoloIntero.h"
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
#include <QRegularExpression>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QMouseEvent>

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
            // A caption a user reads, not a field's name ("ReceptionTime").
            static const QRegularExpression nomeDiCampo(QStringLiteral("^([A-Za-z]*[a-z][A-Z][A-Za-z]*|[A-Z_]{5,})$"));
            EXPECT_FALSE(nomeDiCampo.match(titolo).hasMatch())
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
        // With QUADREL_SCREENSHOT_DIR set, each window as the user first sees it.
        if (const QString cartella = qEnvironmentVariable("QUADREL_SCREENSHOT_DIR"); !cartella.isEmpty())
            w->grab().save(cartella + "/" + QString::fromLatin1(f.exportName) + ".png");

        // Its title shows whole in its title bar.
        EXPECT_GE(w->width(), std::min(ui::larghezzaTitolo(w->windowTitle()), ModuleWindow::LarghezzaMassima))
            << w->windowTitle().toStdString();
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

// The journal window's entry list keeps its first columns in sight when a
// row becomes current (a click on any of its cells, the row located after a
// refresh or a store); its ledger page opens on the demo's accounts with
// readable titles and whole values.
TEST_F(WindowSizeTest, TheJournalListKeepsItsDatesInSightAndItsLedgerPageShowsWholeValues)
{
    ui::ScriptedInteraction script;
    const entry::FunctionInfo *prima = nullptr;
    for (const entry::FunctionInfo &f : entry::functions())
        if (QLatin1String(f.exportName) == QLatin1String("ShowPartitaFormX"))
            prima = &f;
    ASSERT_TRUE(prima);
    entry::run(prima->function, 1, prima->ordinal);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *w = qobject_cast<journal::TPartitaForm *>(ModuleWindow::openWindows().first());
    ASSERT_TRUE(w);
    QApplication::processEvents();
    grid::TQXVGrid *g = w->GridPNota;
    ASSERT_GT(g->model()->rowCount(), 3);
    ASSERT_EQ(g->horizontalScrollBar()->value(), 0);
    ASSERT_GT(g->horizontalScrollBar()->maximum(), 0); // more columns than fit

    // A click on the rightmost cell shown, half in sight.
    const QHeaderView *h = g->horizontalHeader();
    int destra = -1;
    for (int v = h->count() - 1; v >= 0 && destra < 0; --v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c) && h->sectionViewportPosition(c) < g->viewport()->width())
            destra = c;
    }
    ASSERT_GE(destra, 0);
    const QRect cella = g->visualRect(g->model()->index(2, destra));
    for (auto tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent clic(tipo, QPointF(cella.center()), g->viewport()->mapToGlobal(QPointF(cella.center())),
                         Qt::LeftButton, tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &clic);
    }
    EXPECT_EQ(g->currentIndex().row(), 2);
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    // The list read again on the same entry (as after a store).
    w->AggiornaVisualizzazione();
    QApplication::processEvents();
    EXPECT_EQ(g->currentIndex().row(), 2);
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    ASSERT_TRUE(w->PosizionaRiga(5));
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
    // The columns a bookkeeper reads at once stand in view, whole, with
    // nothing to scroll sideways for.
    auto inVista = [](grid::TQXVGrid *griglia, const QStringList &campi) {
        const auto *m = qobject_cast<const grid::QXVGridModel *>(griglia->model());
        const QHeaderView *hh = griglia->horizontalHeader();
        for (const QString &campo : campi) {
            int c = -1;
            for (int k = 0; k < m->columnCount(); ++k)
                if (m->fieldName(k).compare(campo, Qt::CaseInsensitive) == 0)
                    c = k;
            ASSERT_GE(c, 0) << campo.toStdString();
            EXPECT_FALSE(hh->isSectionHidden(c)) << campo.toStdString();
            EXPECT_GE(hh->sectionViewportPosition(c), 0) << campo.toStdString();
            EXPECT_LE(hh->sectionViewportPosition(c) + hh->sectionSize(c), griglia->viewport()->width())
                << griglia->objectName().toStdString() << ": " << campo.toStdString();
        }
    };
    inVista(g, {"DATAREGISTRAZIONE", "NREGISTRAZIONE", "IMPORTO"});
    // The ledger page on the demo's customer, supplier, bank and VAT accounts.
    for (const char *conto : {"05001000001", "12001000002", "06001000001", "05002000001"}) {
        SCOPED_TRACE(conto);
        ASSERT_TRUE(w->CaricaPartitario(QString::fromLatin1(conto)));
        QApplication::processEvents();
        grid::TQXVGrid *p = w->PaginaPartitario->GridPartitario;
        ASSERT_TRUE(p->isVisibleTo(w));
        EXPECT_GT(p->model()->rowCount(), 0);
        titoliLeggibili(p);
        inVista(p, {"DARE", "AVERE", "SALDOPROG"});
    }
    EXPECT_UI_CLEAN(script);
}

// The schedule browser's grids (views and editing session) open with the
// demo user's readable titles, live and historic, customers and suppliers.
TEST_F(WindowSizeTest, TheScheduleBrowserGridsOpenWithReadableTitles)
{
    ui::ScriptedInteraction script;
    const entry::FunctionInfo *prima = nullptr;
    for (const entry::FunctionInfo &f : entry::functions())
        if (QLatin1String(f.exportName) == QLatin1String("ShowPartitaFormX"))
            prima = &f;
    ASSERT_TRUE(prima);
    entry::run(prima->function, 1, prima->ordinal);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *journal = qobject_cast<journal::TPartitaForm *>(ModuleWindow::openWindows().first());
    ASSERT_TRUE(journal);
    for (uint8_t tipo : {uint8_t(0), uint8_t(1)})
        for (bool storico : {false, true}) {
            SCOPED_TRACE(std::to_string(tipo) + (storico ? " historic" : " live"));
            schedule::TIntScadForm w(nullptr, journal->Sessione(), tipo, storico);
            w.show();
            QApplication::processEvents();
            w.IntScad_Query->fetchAll();
            if (w.IntScad_Query->fetchedCount() > 0)
                titoliLeggibili(w.IntScad_Grid);
            if (!storico && w.IntScad_Query->fetchedCount() > 0) {
                script.expectMessage(QStringLiteral("Trovate"), ui::Yes);
                w.EditaScadenze();
                QApplication::processEvents();
                if (w.Pagina() == 1)
                    titoliLeggibili(w.EditaScad_Grid);
                w.ChiudiSessione();
            }
            w.close();
        }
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
