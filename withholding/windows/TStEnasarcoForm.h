#pragma once
// The ENASARCO letters of a year, with their preview and their print.

#include "framework/forms/ModuleWindow.h"
#include "withholding/LettereRitenute.h"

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

class TStEnasarcoForm : public ModuleWindow {
    Q_OBJECT
public:
    TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick();
    void ButtonStampaClick();

    const std::vector<withholding::lettere::RigaEnasarco> &Anteprima() const { return m_righe; }

    QLineEdit *EditAnno;
    QCheckBox *CheckEditaReport;
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonStampa, *ButtonChiudi;
    report::Engine *Motore = nullptr;

private:
    void mostraAnteprima();
    ledger::TDataModuleQuadrel *m_dm;
    std::vector<withholding::lettere::RigaEnasarco> m_righe;
    bool m_aperta = false;
    int m_anno = 0; // the year of the list shown
};

ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
