#pragma once
// The balance window (range and options of a balance-sheet or
// profit-and-loss print) and its export dialog, both over the balance
// engine of fiscal/Bilancio.h.

#include "framework/forms/ModuleWindow.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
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

class TExportBilancioForm : public QDialog {
    Q_OBJECT
public:
    TExportBilancioForm(QWidget *owner, TBilancio *bilancio, ledger::TDataModuleQuadrel *dataModule);
    ~TExportBilancioForm() override;

    void ButtonFileClick();
    void RadioFormatoExportClick();
    void ButtonExportClick();
    // The proposed name: the stored file's folder + "BIL_" + the start year.
    static QString NomeProposto(const QString &fileMemorizzato, int anno, bool excel);

    QLineEdit *EditFile;
    QPushButton *ButtonFile;
    QGroupBox *GroupOpzioni;
    QCheckBox *CheckStaPat, *CheckConEc, *CheckContiCli, *CheckContiFor, *CheckSaldoNullo, *CheckNascondiProgressivi,
        *CheckNascondiSaldi, *CheckNascondiSaldiApertura;
    QGroupBox *RadioEsponi;
    QButtonGroup *GruppoEsponi;
    QGroupBox *RadioFormatoExport;
    QButtonGroup *GruppoFormato;
    QPushButton *ButtonExport;
    QPushButton *ButtonChiudi;

protected:
    void done(int r) override;

private:
    void salva();
    TBilancio *m_bilancio;
    ledger::TDataModuleQuadrel *m_dm;
};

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
