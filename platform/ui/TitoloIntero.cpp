#include "platform/ui/TitoloIntero.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {
// The icon, the minimise, maximise and close buttons and the margins of a
// common title bar.
constexpr int kSpazioPulsanti = 150;
} // namespace

int larghezzaTitolo(const QString &titolo)
{
    if (titolo.isEmpty())
        return 0;
    QFont f = QApplication::font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(titolo) + kSpazioPulsanti;
}

void titoloIntero(QWidget *finestra)
{
    if (!finestra || !finestra->isWindow())
        return;
    int serve = larghezzaTitolo(finestra->windowTitle());
    if (QScreen *schermo = finestra->screen() ? finestra->screen() : QGuiApplication::primaryScreen())
        serve = std::min(serve, schermo->availableGeometry().width());
    if (serve <= 0)
        return;
    // A window not yet shown nor sized takes the size its layout asks.
    const bool dimensionata = finestra->isVisible() || finestra->testAttribute(Qt::WA_Resized);
    if (QLayout *l = finestra->layout(); l && l->sizeConstraint() == QLayout::SetFixedSize) {
        l->activate();
        const QSize voluta = finestra->sizeHint();
        if (voluta.width() >= serve)
            return;
        // A layout that fixes the size would set its own width again: it
        // only keeps the box from being smaller than its contents, so that
        // the box still grows as they do, and the box takes the title's width.
        l->setSizeConstraint(QLayout::SetMinimumSize);
        finestra->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        finestra->resize(serve, voluta.height());
        return;
    }
    const int larghezza = dimensionata ? finestra->width() : finestra->sizeHint().width();
    if (larghezza >= serve)
        return;
    if (finestra->maximumWidth() < serve) {
        // A box of a fixed width takes the title's; one only kept narrower
        // than that is left as it is.
        if (finestra->minimumWidth() == finestra->maximumWidth())
            finestra->setFixedWidth(serve);
        return;
    }
    if (finestra->minimumWidth() < serve)
        finestra->setMinimumWidth(serve);
    if (dimensionata)
        finestra->resize(serve, finestra->height());
}

} // namespace ui
