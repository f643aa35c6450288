/*
 * Builds the two-part frame of a table window and adds command buttons to it.
 * CostruisciFrameTabella comes first, as it creates the layout that PulsanteFrameTabella appends
 * to.
 */
#include "framework/forms/FrameTabella.h"

#include "framework/widgets/Campi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

QPushButton *PulsanteFrameTabella(QWidget *parent, QVBoxLayout *l, const QString &nome, const QString &testo)
{
    auto *b = PulsanteComando(parent, nome, testo);
    b->setMinimumWidth(100);
    l->addWidget(b);
    return b;
}

void CostruisciFrameTabella(QWidget *frame, QWidget *&contenuto, QWidget *&pannello, QVBoxLayout *&pulsanti)
{
    auto *h = new QHBoxLayout(frame);
    h->setContentsMargins(4, 4, 4, 4);
    contenuto = new QWidget(frame);
    contenuto->setObjectName("Contenuto");
    pannello = new QWidget(frame);
    pannello->setObjectName("PanelPulsanti");
    pulsanti = new QVBoxLayout(pannello);
    pulsanti->setContentsMargins(8, 0, 0, 0);
    // The stretch of 1 against 0 gives extra width to the contents while the button panel keeps
    // its own.
    h->addWidget(contenuto, 1);
    h->addWidget(pannello, 0);
}
