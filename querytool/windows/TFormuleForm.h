#pragma once
// The formula a row computes, built from the query's fields.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/Composizione.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace querytool {

// "Inserisci Formule".
class TFormuleForm : public TDialogoQuery {
    Q_OBJECT
public:
    TFormuleForm(QWidget *owner, const Righe &righe, const QString &corrente);
    QComboBox *ComboCampi;
    QLineEdit *EditFormula, *EditNomeRisposta;
    QPushButton *ButtonAggiungi, *ButtonOk, *ButtonCancel;
    void ok();
};

} // namespace querytool
