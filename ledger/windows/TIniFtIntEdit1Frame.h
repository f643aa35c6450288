/*
 * Declares a display of one parameter row, with three reason codes and a text field beside each.
 */
#pragma once
// The view frame of the INTRA posting parameters window.

#include "tablewindows/TTabellaContabile.h"

class QRadioButton;

namespace ledger {

class TIniFtIntEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TIniFtIntEdit1Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;

    QLineEdit *EditTipo, *EditCausaleFtForn, *EditCausaleFtCli, *EditCausaleGiro;
    // Inizializza pairs each of these with the Edit field of the same suffix, whose code it
    // decodes.
    QLineEdit *StaticCausaleFtForn, *StaticCausaleFtCli, *StaticCausaleGiro;
    QRadioButton *RadioFattura, *RadioNotaCred;
};

} // namespace ledger
