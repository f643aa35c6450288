#pragma once
// The field and the column name of a count or a sum by group.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace querytool {

// "COUNT" and "SUM": the field and the name of the column; its title and
// words say which of the two it is.
class TQRaggruppamentiForm : public QDialog {
    Q_OBJECT
public:
    TQRaggruppamentiForm(QWidget *owner, bool somma);
    QLineEdit *EditCampo;
    QLineEdit *EditNomeColonna;
    QCheckBox *CheckDeseleziona;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
};

} // namespace querytool
