#pragma once
// The SDI recipient-code dialog: Ok only with exactly 7 characters (blanks
// count); Cancel leaves without a code.
//
// Caller protocol: create it, SetSDI with the current code, ui::execModal;
// on Accepted take GetSDI; free it; focus the caller's SDI field.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace parties {

class TInsSDIForm : public QDialog {
    Q_OBJECT
public:
    explicit TInsSDIForm(QWidget *owner = nullptr);
    void SetSDI(const QString &testo);
    QString GetSDI() const;
    // Throws EAvviso "I caratteri non sono 7" unless the code has 7 characters.
    void CheckSDI() const;

    QLabel *LabelSDI;
    QLineEdit *EditSDI;
    QPushButton *ButtonOk, *ButtonCancel;
};

} // namespace parties
