#pragma once
// The year or the month of a date field as a column of its own.

#include "querytool/windows/TDialogoQuery.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace querytool {

// "Estrazione anni e mesi".
class TRaggMesiForm : public TDialogoQuery {
    Q_OBJECT
public:
    TRaggMesiForm(QWidget *owner, const QStringList &campiData);
    QComboBox *ComboCampi;
    QRadioButton *RadioAnno, *RadioMese;
    QLineEdit *EditNomeRisposta;
    QPushButton *ButtonSelezione, *ButtonOk, *ButtonCancel;
    QString Condizione; // built on OK
    void ok();
};

} // namespace querytool
