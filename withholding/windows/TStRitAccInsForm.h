/*
 * Declares the dialog for one manual line of the preview, whose fields leave it together as texts
 * in a TestiRigaManuale.
 */
#pragma once
// "Nuovo": a line of the withholding letters typed by hand.

#include "withholding/LettereRitenute.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TEditData;
class TEditVirgola;

namespace withholding {

class TStRitAccInsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStRitAccInsForm(QWidget *owner);
    // Can be called again after the dialog has closed, since the edits live as long as the dialog
    // object.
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
