#pragma once
// "Conferma": the confirmation of a withholding transfer with the date of
// the payment to the tax office, which becomes the registration's date.

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class TEditData;

namespace withholding {

class TConfGiroRitAccForm : public QDialog {
    Q_OBJECT
public:
    // A null `proposta` leaves the date empty.
    TConfGiroRitAccForm(QWidget *owner, const QDate &proposta);

    // The typed date (null when it is not one).
    QDate DataVersamento() const;

    QLabel *LabelDomanda;
    TEditData *EditDataVersamento;
    QPushButton *ButtonOk, *ButtonCancel;

    void Ok();
};

} // namespace withholding
