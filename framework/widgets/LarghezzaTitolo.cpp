/*
 * Measures the current title in bold and raises the window's width limits to fit, so the title
 * must be set first.
 */
#include "framework/widgets/LarghezzaTitolo.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

int LarghezzaTitolo(const QWidget *finestra)
{
    QFont f = finestra->font();
    f.setBold(true);
    // The icon, the three buttons and the frame's margins.
    constexpr int cornice = 150;
    return QFontMetrics(f).horizontalAdvance(finestra->windowTitle()) + cornice;
}

void AllargaPerTitolo(QWidget *finestra)
{
    // A title needing 1500 pixels asks for only 1366.
    const int serve = std::min(LarghezzaTitolo(finestra), 1366);
    // Equal limits mean a fixed width, so both are raised together.
    if (finestra->minimumWidth() == finestra->maximumWidth() && finestra->maximumWidth() < serve)
        finestra->setFixedWidth(serve);
    else if (finestra->minimumWidth() < serve)
        finestra->setMinimumWidth(serve);
}
