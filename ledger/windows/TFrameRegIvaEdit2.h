/*
 * Gives a table window its input side for one row: the frame is filled either from a new key or
 * from an existing row, and Valori hands the input back as column assignments.
 */
#pragma once
// The edit frame of the VAT registers window.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;

namespace ledger {

class TFrameRegIvaEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFrameRegIvaEdit2(QWidget *parent = nullptr);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    QLineEdit *EditCodice, *EditNumero, *EditDescrizione, *EditUltimoProtocollo, *EditDataUltimaStampa,
        *EditUltimoDocumento;
    QCheckBox *CheckRegistroIntra;
};

} // namespace ledger
