#pragma once
// The common shape of a table window's two frames: the frame's own controls
// on the left ("Contenuto"), its command buttons stacked on the right
// ("PanelPulsanti"), so that every table window reads the same way.

#include <QString>

class QPushButton;
class QVBoxLayout;
class QWidget;

// Lays out `frame` and gives back its two halves and the layout of the
// buttons.
void CostruisciFrameTabella(QWidget *frame, QWidget *&contenuto, QWidget *&pannello, QVBoxLayout *&pulsanti);

// One command button of the right-hand panel, at least 100 pixels wide.
QPushButton *PulsanteFrameTabella(QWidget *parent, QVBoxLayout *l, const QString &nome, const QString &testo);
