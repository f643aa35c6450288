#pragma once
// The field and the column name of a count or a sum by group.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace querytool {

// "COUNT" and "SUM": the field and the name of the column.
class TQRaggruppamentiForm : public QDialog {
    Q_OBJECT
public:
    explicit TQRaggruppamentiForm(QWidget *owner);
    QLineEdit *EditCampo;
    QLineEdit *EditNomeColonna;
    QCheckBox *CheckDeseleziona;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
};

} // namespace querytool
