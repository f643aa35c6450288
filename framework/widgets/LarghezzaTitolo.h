#pragma once
// A window as wide as its title: a dialog laid out narrower than the text
// in its title bar shows the title cut ("Imposta dat… egistrazione").

class QWidget;

// The least width of a window whose title bar shows its whole title: the
// title in the bold face title bars use, beside the icon and the buttons.
int LarghezzaTitolo(const QWidget *finestra);
// Widens a window (a fixed width too) to LarghezzaTitolo, never narrows it.
void AllargaPerTitolo(QWidget *finestra);
