#pragma once
// The agents' letters of a year, with their preview and their print.

#include "framework/forms/ModuleWindow.h"
#include "withholding/LettereRitenute.h"
#include "withholding/windows/TStRappresInsForm.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}

namespace withholding {

class TStRappresForm : public ModuleWindow {
    Q_OBJECT
public:
    TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick();
    void ButtonNuovoClick();
    void ButtonStampaClick();

    const std::vector<withholding::lettere::RigaRappresentante> &Anteprima() const { return m_righe; }

    QLineEdit *EditAnno;
    QCheckBox *CheckEditaReport;
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonNuovo, *ButtonStampa, *ButtonChiudi;
    report::Engine *Motore = nullptr;

private:
    void mostraAnteprima();
    ledger::TDataModuleQuadrel *m_dm;
    std::vector<withholding::lettere::RigaRappresentante> m_righe;
    bool m_aperta = false;
};

ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
