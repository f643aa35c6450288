/*
 * Builds the edit frame's content area and its store and cancel buttons, which are switched
 * together; subclasses supply the values.
 */
#include "framework/forms/TTabellaEdit2Frame.h"

#include "framework/forms/FrameTabella.h"

#include <QPushButton>
#include <QVBoxLayout>

TTabellaEdit2Frame::TTabellaEdit2Frame(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *l = nullptr;
    // Sets l, null until here, so it must precede the buttons.
    CostruisciFrameTabella(this, Contenuto, PanelPulsanti, l);
    ButtonMemorizza = PulsanteFrameTabella(PanelPulsanti, l, "ButtonMemorizza", "&Memorizza");
    ButtonAnnulla = PulsanteFrameTabella(PanelPulsanti, l, "ButtonAnnulla", "&Annulla");
    l->addStretch(1);
}

void TTabellaEdit2Frame::AbilitaControlli(bool a)
{
    ButtonMemorizza->setEnabled(a);
    ButtonAnnulla->setEnabled(a);
}
