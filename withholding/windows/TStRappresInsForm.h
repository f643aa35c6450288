#pragma once
// "Nuovo": an agents' letter typed by hand.

#include "framework/forms/ModuleWindow.h"
#include "withholding/LettereRitenute.h"

#include <QDialog>

#include <set>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
class TEditVirgola;
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}


namespace withholding {

class TStRappresInsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStRappresInsForm(QWidget *owner);
    withholding::lettere::TestiRappresentante Testi() const;
    void ButtonOkClick();

    QLineEdit *EditFornitore;
    TEditVirgola *EditImponibile, *EditRitenuta;
    QLineEdit *EditTributo;
    QPushButton *ButtonOk, *ButtonCancel;
};

} // namespace withholding
