#pragma once
// The journal book print window: a date range (optionally bounded by
// registration numbers within its first and last day), a trial or a
// definitive print numbered on from the last definitive print; a definitive
// print that was printed or written as PDF is recorded in STGIORN and the
// next range, page and number are proposed from it.

#include "fiscal/windows/StampaFiscaleForm.h"

#include <QString>

#include <utility>
#include <vector>

namespace fiscal {

class TSLibGiornFBForm : public TStampaFiscaleForm {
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

    QPushButton *ButtonDataIniziale;
    TEditData *EditDataIniziale;
    QPushButton *ButtonNRegIniziale;
    QLineEdit *EditNRegIniziale;
    QPushButton *ButtonDataFinale;
    TEditData *EditDataFinale;
    QPushButton *ButtonNRegFinale;
    QLineEdit *EditNRegFinale;
    QLineEdit *EditUltimaReg;
    QPushButton *ButtonProssimaReg;
    QLineEdit *EditProssimaReg;
    QCheckBox *CheckDescrTestata;
    QCheckBox *CheckDescrMovimenti;
    QPushButton *ButtonTotaleIniziale;
    QLineEdit *EditTotaleIniziale;
    QCheckBox *CheckEscludiFatture;
    QPushButton *ButtonProponi;
    QPushButton *ButtonStGiornale;

protected:
    void beforeRelease() override;

private:
    // The settings stored at closing, as the window's fields give them.
    std::vector<std::pair<QString, QString>> impostazioni() const;
    // The settings as the fields showed them at opening: closing writes
    // only those the user changed, so that another user's value stored
    // meanwhile stays.
    std::vector<std::pair<QString, QString>> m_lette;
};

ModuleWindow *ShowSLibGiornFBForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal
