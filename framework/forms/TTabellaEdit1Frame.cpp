/*
 * Builds the view frame's content area and button column, and switches the five buttons as a
 * group; the window connects their clicks.
 */
#include "framework/forms/TTabellaEdit1Frame.h"

#include "framework/forms/FrameTabella.h"

#include <QPushButton>
#include <QVBoxLayout>

TTabellaEdit1Frame::TTabellaEdit1Frame(QWidget *parent, bool duplica) : QWidget(parent)
{
    QVBoxLayout *l = nullptr;
    CostruisciFrameTabella(this, Contenuto, PanelPulsanti, l);
    ButtonNuovo = PulsanteFrameTabella(PanelPulsanti, l, "ButtonNuovo", "&Nuovo");
    ButtonElimina = PulsanteFrameTabella(PanelPulsanti, l, "ButtonElimina", "&Elimina");
    ButtonEdit = PulsanteFrameTabella(PanelPulsanti, l, "ButtonEdit", "Edit &X");
    ButtonDuplica = PulsanteFrameTabella(PanelPulsanti, l, "ButtonDuplica", "&Duplica");
    // Hidden rather than left out, so that AbilitaControlli and the window's connect can use the
    // pointer either way.
    ButtonDuplica->setVisible(duplica);
    // Takes the spare height, so ButtonChiudi sits at the bottom, apart from the others.
    l->addStretch(1);
    ButtonChiudi = PulsanteFrameTabella(PanelPulsanti, l, "ButtonChiudi", "&Chiudi");
}

void TTabellaEdit1Frame::AbilitaControlli(bool a)
{
    for (QPushButton *b : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonDuplica, ButtonChiudi})
        b->setEnabled(a);
}
