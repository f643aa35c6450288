#pragma once

#include "framework/forms/NavigazioneRighe.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TTabXForm;

namespace withholding {

// The fields both frames show at the same places.
struct TCampiCauRita {
    QLineEdit *EditCodice = nullptr, *EditDescrizione = nullptr, *EditCodiceTributo = nullptr,
              *EditPercImpDaAssaRit = nullptr, *EditPercRitAcc = nullptr, *EditPercEnasarco = nullptr,
              *EditMaxImpEnasarco = nullptr, *EditCausaleGiro = nullptr, *EditDescCausaleGiro = nullptr;
    QRadioButton *RadioAgente = nullptr, *RadioRappresentante = nullptr, *RadioProfessionista = nullptr;
    QCheckBox *CheckEnasarco = nullptr;
    QPushButton *ButtonPercEnasarco = nullptr, *ButtonMaxImpEnasarco = nullptr, *ButtonCausaleGiro = nullptr;
    // Enables the two ENASARCO fields and their caption buttons.
    void AbilitaEnasarco(bool abilitati);
    void MostraRiga(const TRigaCorrente &riga);
};

} // namespace withholding

// What the view and the edit frame of the reasons' window build their
// fields with.
namespace withholding::caurita {
QString descrizioneCausale(TTabXForm *s, const QString &codice);
void costruisci(TCampiCauRita &f, QWidget *c, bool modificabile);
} // namespace withholding::caurita
