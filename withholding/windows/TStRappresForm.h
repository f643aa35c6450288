/*
 * Declares the window that keeps the agents' rows in m_righe, filled from the archive or by hand,
 * and prints them.
 */
#pragma once
// The agents' letters of a year, with their preview and their print.

#include "withholding/LettereRitenute.h"
#include "withholding/windows/LetteraAnnualeForm.h"
#include "withholding/windows/TStRappresInsForm.h"

#include <vector>

namespace withholding {

class TStRappresForm : public TLetteraAnnualeForm {
    Q_OBJECT
public:
    TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick() override;
    void ButtonNuovoClick();
    void ButtonStampaClick() override;

    // The rows as they stand now; the reference follows later changes by ButtonGeneraClick and
    // ButtonNuovoClick.
    const std::vector<withholding::lettere::RigaRappresentante> &Anteprima() const { return m_righe; }

    QPushButton *ButtonNuovo;

private:
    void mostraAnteprima();
    std::vector<withholding::lettere::RigaRappresentante> m_righe;
};

ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
