/*
 * Declares a modal dialog that hands back its fields as plain texts through Testi, once
 * ButtonOkClick has checked them; conversion is left to the caller.
 */
#pragma once
// "Nuovo": an agents' letter typed by hand.

#include "withholding/LettereRitenute.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TEditVirgola;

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
