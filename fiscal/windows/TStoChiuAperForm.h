#pragma once
// The history of the year-end closings: the rows of LOGCHIUAPECONT, the undo
// of the latest closing with its registrations, the recalculation of the
// open period's running totals and a log row typed by hand
// (TStoChiuAperInsManForm).

#include "framework/forms/ModuleWindow.h"

class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
namespace grid {
class QXVDataset;
class TQXVGrid;
} // namespace grid

namespace fiscal::chiusura {

class TStoChiuAperForm : public ModuleWindow {
    Q_OBJECT
public:
    static constexpr int SituazioneFinestra = 54;
    static constexpr int SituazioneGriglia = 55;

    // `propria`: opened by the entry point (owns data module and session
    // through ModuleWindow); otherwise modal over the caller's data module.
    TStoChiuAperForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TStoChiuAperForm() override;

    void Inizializzazione();
    void ButtonAnnullaUltimaChiusuraClick();
    void ButtonRicalcolaProgressiviClick();
    void ButtonInserimentoManualeClick();
    void Riapri();

    grid::QXVDataset *QueryLogChiuApeCont;
    grid::TQXVGrid *GridLogChiuAperCont;
    QPushButton *ButtonAnnullaUltimaChiusura;
    QPushButton *ButtonRicalcolaProgressivi;
    QPushButton *ButtonInserimentoManuale;
    QPushButton *ButtonChiudi;

private:
    ledger::TDataModuleQuadrel *m_dm;
};

// Modal over a caller's data module (the closing window's "Storico").
void MostraStoChiuAperModale(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
ModuleWindow *ShowStoChiuAperForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal::chiusura
