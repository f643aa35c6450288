#pragma once
// The sum of a numeric field with the current grouping.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/CatalogoQuery.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace querytool {

// "Inserimento somma".
class TCalcSommaForm : public TDialogoQuery {
    Q_OBJECT
public:
    TCalcSommaForm(QWidget *owner, CatalogoQuery &catalogo, const QString &tabella);
    QComboBox *ComboCampo;
    QLineEdit *EditTitolo;
    QPushButton *ButtonOk, *ButtonCancel;
    void ok();
};

} // namespace querytool
