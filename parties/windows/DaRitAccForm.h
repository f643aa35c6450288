#pragma once
// The supplier's withholding-tax data (one FORNRA row per supplier): birth
// data, fiscal domicile, the taxable share and the withholding reason. Ok
// writes the row (insert, or update of the fields the user changed, so that
// another user's change stored meanwhile stays) in a transaction of its own; a failing
// write is reported and the dialog stays open, so the caller marks the
// supplier only when the data are stored.

#include "framework/forms/TTabellaForm.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TTabXForm;

namespace parties {

class TDaRitAccForm : public QDialog {
    Q_OBJECT
public:
    TDaRitAccForm(QWidget *owner, const TRigaCorrente &fornitore, TTabXForm *sessione);
    // True when the row was written.
    bool Memorizza();
    void RiportaIntestazioneBase();
    void RicercaCausale();

    QLineEdit *EditCodice, *EditDataNascita, *EditCittaNascita, *EditProvinciaNascita, *EditIndirizzoDomFisc,
        *EditCapDomFisc, *EditCittaDomFisc, *EditProvinciaDomFisc, *EditPercImponibile, *EditCausaleRitenuta;
    QComboBox *ComboSesso;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonRiporta, *ButtonCausale;

private:
    // The fields' texts in the order of the row's columns.
    QStringList testi() const;

    TRigaCorrente m_fornitore;
    TTabXForm *m_sessione;
    // The texts as the stored row had them (empty: no row read), so that a
    // store writes only what the user changed.
    QStringList m_letti;
};

} // namespace parties
