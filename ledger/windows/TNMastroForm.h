#pragma once
// The dialog that takes the code of a new mastro.

#include "ledger/TDataModuleQuadrel.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ledger {

class TNMastroForm : public QDialog {
    Q_OBJECT
public:
    TNMastroForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    QLineEdit *EditMastro;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
};

} // namespace ledger
