#pragma once
// The supplier's withholding-tax data (one FORNRA row per supplier): birth
// data, fiscal domicile, the taxable share and the withholding reason. Ok
// writes the row (insert, or update of the fields the user changed, so that
// another user's change stored meanwhile stays) in a transaction of its own; a failing
// write is reported and the dialog stays open. Opened with `segnaFornitore`
// (from the list, where nothing else stores the supplier) Ok marks the
// supplier subject to withholding tax in that same transaction, and a row
// another user holds is told with `testoInUso`; the edit page ticks its box
// instead, for the supplier's own store.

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
    TDaRitAccForm(QWidget *owner, const TRigaCorrente &fornitore, TTabXForm *sessione, bool segnaFornitore = false,
                  const QString &testoInUso = QString());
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
    bool m_segnaFornitore;
    QString m_testoInUso;
    // The texts as the stored row had them (empty: no row read), so that a
    // store writes only what the user changed.
    QStringList m_letti;
};

} // namespace parties
