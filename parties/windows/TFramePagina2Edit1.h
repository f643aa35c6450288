#pragma once
// The view frame of the customer and supplier windows' page 2
// (CampiPagina2.h).

#include "parties/windows/PaginaCampi.h"

class QPushButton;

namespace parties {

class TFramePagina2Edit1 : public PaginaCampi {
    Q_OBJECT
public:
    TFramePagina2Edit1(QWidget *parent, bool clienti);
    // Loads the lists; the B2B agent's caption.
    void Inizializza();
    QPushButton *ButtonHelpNoteTecniche, *ButtonHelpValuta = nullptr;
};

} // namespace parties
