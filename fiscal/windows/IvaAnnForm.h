#pragma once
// "Stampa IVA annuale": the annual VAT data of a year, or of a range of its
// months, per VAT register and VAT description (fiscal/IvaAnnuale.h), sent
// to the print service as an XML print request over the template
// StIVAAnn.LST. The window stores no setting and no position.

#include "fiscal/IvaAnnuale.h"
#include "framework/forms/ModuleWindow.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
namespace stampa {
class TStQXVStampa;
}

namespace fiscal::ivaann {

class TIvaAnnForm : public ModuleWindow {
    Q_OBJECT
public:
    TIvaAnnForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TIvaAnnForm() override;

    void Inizializzazione();
    // "&Visualizza": the checks, the question, the computation and the print.
    void ButtonVisualizzaClick();
    void ButtonIntestazioneClick();
    void CheckIntervalloMesiClick();
    void CalcolaIvaAnn(fiscal::ivaann::TDatiStampa &dati);
    // Builds and sends the request; false when the print service failed.
    bool AvviaStampa(const fiscal::ivaann::TDatiStampa &dati);

    // Where the request goes (tests record it); empty: the print service.
    static std::function<void(stampa::TStQXVStampa &)> &Esecutore();

    QPushButton *ButtonAnno;
    QLineEdit *EditAnno;
    QCheckBox *CheckIntervalloMesi;
    QPushButton *ButtonMeseIniziale, *ButtonMeseFinale;
    QLineEdit *EditMeseIniziale, *EditMeseFinale;
    QPushButton *ButtonVisualizza, *ButtonIntestazione, *ButtonChiudi;

private:
    fiscal::ivaann::Intervallo intervallo() const;
    ledger::TDataModuleQuadrel *m_dm;
    int m_metodo = 0;
    int m_anno = 0;
};

ModuleWindow *ShowIvaAnnForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal::ivaann
