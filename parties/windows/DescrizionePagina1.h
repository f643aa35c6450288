#pragma once
// What the frames of page 1 of the customer and supplier windows show their
// decoded codes in.

#include <QLabel>

namespace parties::pagina1 {

inline QLabel *descrizione(QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    // A long description is cut, never widens the page.
    l->setMinimumWidth(100);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

} // namespace parties::pagina1
