#pragma once
// The dialog that takes the code of a new conto under a chosen mastro.

#include "ledger/TDataModuleQuadrel.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ledger {

class TNContoForm : public QDialog {
    Q_OBJECT
public:
    TNContoForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    void ComboMastroSelect();
    QString MastroSelezionato() const;
    QString NaturaSelezionata() const;
    QComboBox *ComboMastro;
    QLabel *StaticNatura;
    QLineEdit *EditConto;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
    QStringList m_codici, m_nature;
};

} // namespace ledger
