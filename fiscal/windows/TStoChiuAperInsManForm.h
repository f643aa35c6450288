#pragma once
// The row of the closings' history typed by hand: the fictitious closing
// and opening dates, checked on "Ok".

#include <QDate>
#include <QDialog>

class QPushButton;
class TEditData;

namespace fiscal::chiusura {

class TStoChiuAperInsManForm : public QDialog {
    Q_OBJECT
public:
    explicit TStoChiuAperInsManForm(QWidget *owner);
    void ButtonOkClick();
    QDate DataChiusura, DataApertura;
    TEditData *EditDataChiusura;
    TEditData *EditDataApertura;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
};

} // namespace fiscal::chiusura
