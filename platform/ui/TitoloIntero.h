#pragma once
// A title bar shows its window's whole title: a window or box narrower than
// its title ("Stampa IVA … Ditta: DEMO", "I… e") is widened, never past the
// screen.

#include <QString>

class QWidget;

namespace ui {

// The width a window needs for its title bar to show `titolo` whole: the
// title in the bold face title bars commonly use, with room for the icon and
// the three buttons.
int larghezzaTitolo(const QString &titolo);

// Widens `finestra` (a top-level window) to larghezzaTitolo of its title,
// at most the screen's free width. A box whose layout fixes its size keeps
// its height and takes the width.
void titoloIntero(QWidget *finestra);

} // namespace ui
