#pragma once
// The ENASARCO letters of a year, with their preview and their print.

#include "withholding/LettereRitenute.h"
#include "withholding/windows/LetteraAnnualeForm.h"

#include <vector>

namespace withholding {

class TStEnasarcoForm : public TLetteraAnnualeForm {
    Q_OBJECT
public:
    TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick() override;
    void ButtonStampaClick() override;

    const std::vector<withholding::lettere::RigaEnasarco> &Anteprima() const { return m_righe; }

private:
    void mostraAnteprima();
    std::vector<withholding::lettere::RigaEnasarco> m_righe;
};

ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
