#pragma once
// "Proponi Ns. Banca": every instalment of an editing session gets our bank
// from the record of its customer or supplier.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TProponiNsBancForm : public QDialog {
    Q_OBJECT
public:
    TProponiNsBancForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo);
    bool Proposta() const { return m_proposta; }
    void OkClick();

    QPlainTextEdit *Memo;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonChiudi;

private:
    schedule::TDataModuleScadPagF *m_dm;
    qint64 m_sessione;
    uint8_t m_tipo;
    bool m_proposta = false;
};

} // namespace schedule
