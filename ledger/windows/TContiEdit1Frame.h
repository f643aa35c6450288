/*
 * Declares the frame that displays one row of the chart of accounts; the window builds it with its
 * own level, next to the frame that edits the same row.
 */
#pragma once

#include "tablewindows/TTabellaContabileEdit1Frame.h"

#include <array>

class QLabel;
class QLineEdit;

class TDecodificatore;

namespace ledger {

class TContiEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TContiEdit1Frame(QWidget *parent, int livello);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
    int Livello;
    // These pointers have no initial value, so nothing may read them before they are set.
    QLineEdit *EditCodice, *EditDescrizione, *EditMastro, *EditConto, *EditSottoconto, *EditNatura;
    QLabel *StaticMastro, *StaticConto, *StaticNatura;
    QWidget *ButtonConto, *ButtonSottoconto;
    // Dare/Avere of the previous year, the current year and the opening.
    std::array<QLineEdit *, 6> EditImporti{};
    QLineEdit *EditUltimoAggiornamento;
    TDecodificatore *DecMastro = nullptr, *DecConto = nullptr;
};

} // namespace ledger
