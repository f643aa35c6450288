#pragma once
// The small modal window in which the firm sets the two heading lines of one
// kind of print (INTSTMP, read and written through the data module). The
// print windows create it, show it with ui::execModal and free it.

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace ledger {

class TIntStmpForm : public QDialog {
    Q_OBJECT
public:
    TIntStmpForm(QWidget *owner, TDataModuleQuadrel *dataModule, uint8_t tipoIntestazione);

    uint8_t TipoIntestazione = 0;

    QLabel *LabelRiga1;
    QLabel *LabelRiga2;
    QLineEdit *EditRiga1;
    QLineEdit *EditRiga2;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // "Ok": stores the lines the user changed (both when the kind has no
    // row yet: a line left alone keeps what another user may have stored
    // meanwhile) and closes with Accepted; on a database error says so and
    // stays open with the typed lines.
    void ButtonOkClick();
    void ButtonCancelClick();

private:
    TDataModuleQuadrel *m_dm;
    TTabXForm *m_sessione;
    // The lines as shown at the opening.
    QString m_riga1, m_riga2;
};

} // namespace ledger
