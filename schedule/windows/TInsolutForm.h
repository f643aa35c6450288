#pragma once
// "Registrazione insoluti": the customer and first due date of the unpaid
// bills to handle.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;
class TEditData;
class TTabXForm;

namespace schedule {

class TInsolutForm : public QDialog {
    Q_OBJECT
public:
    TInsolutForm(QWidget *owner, TTabXForm *sessione);
    QLineEdit *EditCliente, *EditRagSoc;
    TEditData *EditDataScadInizio;
    QPushButton *ButtonCliente, *ButtonDataScadInizio, *ButtonOk, *ButtonCancel;
    void OkClick();

private:
    bool decodifica();
    TTabXForm *m_session;
    QTimer *m_timer;
};

} // namespace schedule
