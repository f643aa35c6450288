#pragma once
// "Nuovo": a line of the withholding letters typed by hand.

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

class TStRitAccInsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStRitAccInsForm(QWidget *owner);
    withholding::lettere::TestiRigaManuale Testi() const;
    void ButtonOkClick();

    QLineEdit *EditFornitore;
    TEditData *EditDataPagamento, *EditDataFattura;
    QLineEdit *EditNumeroFattura;
    TEditVirgola *EditOnorari, *EditRimborsi, *EditIva, *EditTotaleFattura, *EditImponibileIrpef, *EditPercRitenuta,
        *EditImportoRitenuta, *EditTotalePagato;
    QLineEdit *EditTributo, *EditEstremiVers;
    QPushButton *ButtonOk, *ButtonCancel;
};

} // namespace withholding
