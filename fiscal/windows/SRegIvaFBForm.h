#pragma once
// The VAT register print window: one register, one month or quarter, a
// trial or a definitive print. It composes the registrations and the VAT
// summary, consolidates the summary into RIASSIVA, lays the pages out
// numbered on from the last definitive print and records a definitive print
// in STREGIVA once it was printed or written as PDF; the next run proposes
// the following period and page. It also checks the protocol numbering of
// every register.

#include "fiscal/RiepilogoIva.h"
#include "framework/forms/ModuleWindow.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
namespace report {
class Engine;
}

namespace fiscal {

class TSRegIvaFBForm : public ModuleWindow {
    Q_OBJECT
public:
    // Window position: project 519, situation 40.
    static constexpr int SituazioneFinestra = 40;

    TSRegIvaFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TSRegIvaFBForm() override;

    void Inizializzazione();
    // 1 months, 2 quarters; the list is emptied first (nothing selected).
    void InizializzaSceltaPeriodo(int tipo);
    // Selects the register's item (none when absent) and proposes its
    // next period and page.
    void SelezionaRegIva(int chiave);
    // The key of the selected item (0: none); it travels with the item.
    int RegIvaCorrente() const;
    void CaricaDatiStoStampa(int chiave);
    void ButtonAnnoCorrenteClick();
    void ButtonStRegIvaClick();
    void ButtonVerNProtClick();
    void ButtonPersonalizzaClick();
    void CheckStampaPerMeseClick();

    int Anno() const { return m_anno; }
    int Periodicita() const { return m_periodicita; }
    // The report engine of the prints (null: our own); tests pass a recorder.
    report::Engine *Motore = nullptr;

    QPushButton *ButtonAnnoCorrente;
    QLineEdit *EditAnnoCorrente;
    QPushButton *ButtonTipoLiqIva;
    QLineEdit *EditTipoLiqIva;
    QGroupBox *RadioGroupTipoStampa;
    QButtonGroup *GruppoTipoStampa; // 0 trial, 1 definitive
    QPushButton *ButtonRegIva;
    QListWidget *ListBoxRegIva;
    QPushButton *ButtonPeriodo;
    QListWidget *ListBoxPeriodo;
    QLineEdit *EditDataUltimaStampa;
    QLineEdit *EditUltimaPagina;
    QPushButton *ButtonProssimaPagina;
    QSpinBox *SpinProssimaPagina;
    QPushButton *ButtonDataStampa;
    TEditData *EditDataStampa;
    QPushButton *ButtonRighePerPagina;
    QSpinBox *SpinRighePerPagina;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckAggiungiAnno;
    QCheckBox *CheckCompetenza;
    QCheckBox *CheckStampaPerMese;
    QPushButton *ButtonPersonalizza;
    QPushButton *ButtonVerNProt;
    QPushButton *ButtonStRegIva;
    QPushButton *ButtonChiudi;

protected:
    void beforeRelease() override;

private:
    bool definitiva() const;
    // The print dialog over the laid-out pages; false when the print could
    // not be prepared. `ultimaPagina` gets the last page.
    bool AvviaStampa(const fiscal::TDatiStampa &dati, int primaPagina, int periodicita, int primoMese,
                     int &ultimaPagina, bool &stampata, bool &soloAnteprima);

    ledger::TDataModuleQuadrel *m_dm;
    int m_anno = 0;
    int m_periodicita = fiscal::PeriodicitaMensile;
    int m_metodo = 0;
    QString m_contoErario;
};

// The entry point's factory.
ModuleWindow *ShowSRegIvaFBForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal
