#pragma once
// "Inserimento data": the date of the transfer of the bills to the bank.

#include "platform/core/Importo.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class TEditData;

namespace schedule {

class TInsDataGiroEffettiBancaForm : public QDialog {
    Q_OBJECT
public:
    explicit TInsDataGiroEffettiBancaForm(QWidget *owner);
    int Effetti = 0;
    platform::Importo Totale;
    // Puts the question into LabelMessaggio, then shows the dialog.
    int ShowModal();
    QDate GetDataRegistrazione() const;
    void SettaDataRegistrazione(const QDate &data);
    // Throws std::runtime_error with the message when the date is missing or wrong.
    void ControllaData() const;
    void ButtonOkClick();

    QLabel *LabelMessaggio;
    TEditData *EditDataRegistrazione;
    QPushButton *ButtonOk, *ButtonCancel;
};

} // namespace schedule
