#pragma once
// The balance window (range and options of a balance-sheet or
// profit-and-loss print, and the export through TExportBilancioForm), over
// the balance engine of fiscal/TBilancio.h.

#include "framework/forms/ModuleWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace fiscal { class TBilancio; }
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
namespace report {
class Engine;
}

namespace fiscal {

class TStBilancioForm : public ModuleWindow {
    Q_OBJECT
public:
    static constexpr int SituazioneFinestra = 52;

    TStBilancioForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TStBilancioForm() override;

    // The range check shared by print and export: a new engine with the
    // range and natures, or null after the warning.
    std::unique_ptr<TBilancio> ControllaIntervallo();
    void ButtonStampaClick();
    void ButtonExportClick();

    report::Engine *Motore = nullptr; // tests: a recording engine

    QPushButton *ButtonTipoStampa;
    QComboBox *ComboTipoStampa;
    QLabel *Label1;
    QPushButton *ButtonDataIniziale, *ButtonNumeroIniziale, *ButtonDataFinale, *ButtonNumeroFinale;
    TEditData *EditDataIniziale;
    QLineEdit *EditNumeroIniziale;
    TEditData *EditDataFinale;
    QLineEdit *EditNumeroFinale;
    QRadioButton *RadioSoloMastriConti;
    QRadioButton *RadioMastriContiSottoconti;
    QCheckBox *CheckContiClienti, *CheckContiFornitori, *CheckEscludiContiSaldoZero;
    QPushButton *ButtonStampa, *ButtonExport, *ButtonPersIntSt, *ButtonChiudi;

protected:
    void beforeRelease() override;

private:
    ledger::TDataModuleQuadrel *m_dm;
};

ModuleWindow *ShowStBilancioForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal
