#pragma once
// The edit frame of the customer and supplier windows' info page
// (CampiInfo.h): the checks of its numbers and dates, and its part of the
// store.

#include "parties/windows/PaginaCampi.h"

class TRigaCorrente;

namespace parties {

class TFrameInfoEdit2 : public PaginaCampi {
    Q_OBJECT
public:
    TFrameInfoEdit2(QWidget *parent, bool clienti);
    void Inizializza();
    void SettaPerInserimento();
    void SettaPerEditazione(const TRigaCorrente &riga);
    bool Memorizza(Frammento &frammento);
    // Suppliers: INFO7 belongs to this page while the currency of page 2 is
    // disabled (ForDisabilitaAssValutaDoc "1").
    bool Info7 = false;
};

} // namespace parties
