/*
 * Declares the editing counterpart for one register type, loaded from a key or from a row and read
 * back through Valori.
 */
#pragma once
// The edit frame of the VAT register types window.

#include "tablewindows/TTabellaContabile.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace ledger {

class TFrameTipoRegEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFrameTipoRegEdit2(QWidget *parent = nullptr);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // These pointers have no initial value here; the constructor sets them.
    QLineEdit *EditCodice;
    QLineEdit *EditDescrizione;
    QRadioButton *RadioCredito;
    QRadioButton *RadioDebito;
};

} // namespace ledger
