#pragma once
// The view frame of the VAT register types window.

#include "tablewindows/TTabellaContabile.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace ledger {

class TFrameTipoRegEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFrameTipoRegEdit1(QWidget *parent = nullptr);
    void MostraRiga(const TRigaCorrente &riga) override;

    QLineEdit *EditCodice;
    QLineEdit *EditDescrizione;
    QRadioButton *RadioCredito;
    QRadioButton *RadioDebito;
};

} // namespace ledger
