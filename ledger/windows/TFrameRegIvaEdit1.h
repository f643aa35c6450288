/*
 * Declares the widgets as public members, which the constructor sets, and MostraRiga, which
 * refreshes them from one row.
 */
#pragma once
// The view frame of the VAT registers window.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;

namespace ledger {

class TFrameRegIvaEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFrameRegIvaEdit1(QWidget *parent = nullptr);
    void MostraRiga(const TRigaCorrente &riga) override;

    QLineEdit *EditCodice, *EditNumero, *EditDescrizione, *EditUltimoProtocollo, *EditDataUltimaStampa,
        *EditUltimoDocumento;
    QCheckBox *CheckRegistroIntra;
    // Made by this frame itself, while the fields above come from the shared builder.
    QPushButton *ButtonCheckUltimoProtocollo;
};

} // namespace ledger
