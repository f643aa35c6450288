#pragma once
// The journal book print window: a date range (optionally bounded by
// registration numbers within its first and last day), a trial or a
// definitive print numbered on from the last definitive print; a definitive
// print that was printed or written as PDF is recorded in STGIORN and the
// next range, page and number are proposed from it.

#include "framework/forms/ModuleWindow.h"

#include <QString>

#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
namespace report {
class Engine;
}

namespace fiscal {

class TSLibGiornFBForm : public ModuleWindow {
    Q_OBJECT
public:
    // Window position: project 519, situation 41.
    static constexpr int SituazioneFinestra = 41;

    TSLibGiornFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TSLibGiornFBForm() override;

    void Inizializzazione();
    void ProponiValori();
    void ButtonStGiornaleClick();
    void ButtonAnnoCorrenteClick();
    int Anno() const { return m_anno; }

    report::Engine *Motore = nullptr;

    QGroupBox *RadioGroupTipoStampa;
    QButtonGroup *GruppoTipoStampa; // 0 trial, 1 definitive
    QPushButton *ButtonDataIniziale;
    TEditData *EditDataIniziale;
    QPushButton *ButtonNRegIniziale;
    QLineEdit *EditNRegIniziale;
    QPushButton *ButtonDataFinale;
    TEditData *EditDataFinale;
    QPushButton *ButtonNRegFinale;
    QLineEdit *EditNRegFinale;
    QPushButton *ButtonAnnoCorrente;
    QLineEdit *EditAnnoCorrente;
    QLineEdit *EditDataUltimaStampa;
    QLineEdit *EditUltimaPagina;
    QLineEdit *EditUltimaReg;
    QPushButton *ButtonProssimaPagina;
    QSpinBox *SpinProssimaPagina;
    QPushButton *ButtonProssimaReg;
    QLineEdit *EditProssimaReg;
    QPushButton *ButtonDataStampa;
    TEditData *EditDataStampa;
    QPushButton *ButtonRighePerPagina;
    QSpinBox *SpinRighePerPagina;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckAggiungiAnno;
    QCheckBox *CheckDescrTestata;
    QCheckBox *CheckDescrMovimenti;
    QPushButton *ButtonTotaleIniziale;
    QLineEdit *EditTotaleIniziale;
    QCheckBox *CheckEscludiFatture;
    QPushButton *ButtonProponi;
    QPushButton *ButtonPersonalizza;
    QPushButton *ButtonStGiornale;
    QPushButton *ButtonChiudi;

protected:
    void beforeRelease() override;

private:
    bool definitiva() const;
    // The settings stored at closing, as the window's fields give them.
    std::vector<std::pair<QString, QString>> impostazioni() const;
    ledger::TDataModuleQuadrel *m_dm;
    int m_anno = 0;
    // The settings as the fields showed them at opening: closing writes
    // only those the user changed, so that another user's value stored
    // meanwhile stays.
    std::vector<std::pair<QString, QString>> m_lette;
};

ModuleWindow *ShowSLibGiornFBForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal
