#pragma once
// The dialog that takes the code of a new sottoconto under a chosen conto.

#include "ledger/TDataModuleQuadrel.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ledger {

class TNSottocontoForm : public QDialog {
    Q_OBJECT
public:
    TNSottocontoForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    void ComboMastroSelect();
    QString MastroSelezionato() const;
    QString ContoSelezionato() const;
    QString NaturaSelezionata() const;
    QComboBox *ComboMastro;
    QLabel *StaticNatura;
    QLineEdit *EditSottoconto;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
    QStringList m_mastri, m_nature, m_codici, m_conti;
};

} // namespace ledger
