#pragma once
// The dialog that chooses type and number of a new VAT register: it lists
// the register types, proposes the next free number of the chosen type and
// refuses a pair already used.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

class TNRegIvaForm : public QDialog {
    Q_OBJECT
public:
    TNRegIvaForm(QWidget *owner, TDataModuleQuadrel *dataModule);

    // Code of the chosen type, empty when none is chosen.
    QString TipoSelezionato() const;
    // Text of "N°".
    QString NumeroInserito() const;

    // The proposal for a type: MAX(NUMERO)+1 of its registers, 1 for none.
    QString CalcolaNumero(const QString &tipo);
    // True when a register of that type and number exists.
    bool CheckRegistroPresente(const QString &tipo, const QString &numero);
    void ComboTipoSelect(int indice);
    void ButtonOkClick();
    void ButtonCancelClick();

    QComboBox *ComboTipo;
    QLineEdit *EditNumero;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
    QStringList m_codici; // parallel to the descriptions of ComboTipo
};

} // namespace ledger
