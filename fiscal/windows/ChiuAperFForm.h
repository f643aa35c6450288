#pragma once
// The year-end closing window: closing date, optional opening date, the
// state of the latest closing, the run (fiscal/ChiusuraConti.h) and the
// history of the closings.

#include "framework/forms/ModuleWindow.h"

class QLabel;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;

namespace fiscal::chiusura {

class TChiuAperFForm : public ModuleWindow {
    Q_OBJECT
public:
    static constexpr int SituazioneFinestra = 53;

    TChiuAperFForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TChiuAperFForm() override;

    void Inizializzazione();
    void CheckUltimaChiusura();
    void ButtonChiusuraRiaperturaClick();
    void ButtonStoricoClick();

    QLabel *Label1;
    QLabel *LabelUltimaChiusura;
    QPushButton *ButtonDataChiusura;
    TEditData *EditDataChiusura;
    QPushButton *ButtonDataApertura;
    TEditData *EditDataApertura;
    QPushButton *ButtonChiusuraRiapertura;
    QPushButton *ButtonStorico;
    QPushButton *ButtonChiudi;

private:
    ledger::TDataModuleQuadrel *m_dm;
};

ModuleWindow *ShowChiuAperFForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal::chiusura
