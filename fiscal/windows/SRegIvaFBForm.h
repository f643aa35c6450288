#pragma once
// The VAT register print window: one register, one month or quarter, a
// trial or a definitive print. It composes the registrations and the VAT
// summary, consolidates the summary into RIASSIVA, lays the pages out
// numbered on from the last definitive print and records a definitive print
// in STREGIVA once it was printed or written as PDF; the next run proposes
// the following period and page. It also checks the protocol numbering of
// every register.

#include "fiscal/RiepilogoIva.h"
#include "fiscal/windows/StampaFiscaleForm.h"

class QListWidget;

namespace fiscal {

class TSRegIvaFBForm : public TStampaFiscaleForm {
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

    int Periodicita() const { return m_periodicita; }

    QPushButton *ButtonTipoLiqIva;
    QLineEdit *EditTipoLiqIva;
    QPushButton *ButtonRegIva;
    QListWidget *ListBoxRegIva;
    QPushButton *ButtonPeriodo;
    QListWidget *ListBoxPeriodo;
    QCheckBox *CheckCompetenza;
    QCheckBox *CheckStampaPerMese;
    QPushButton *ButtonVerNProt;
    QPushButton *ButtonStRegIva;

protected:
    void beforeRelease() override;

private:
    // The print dialog over the laid-out pages; false when the print could
    // not be prepared. `ultimaPagina` gets the last page.
    bool AvviaStampa(const fiscal::TDatiStampa &dati, int primaPagina, int periodicita, int primoMese,
                     int &ultimaPagina, bool &stampata, bool &soloAnteprima);

    int m_periodicita = fiscal::PeriodicitaMensile;
    int m_metodo = 0;
    QString m_contoErario;
};

// The entry point's factory.
ModuleWindow *ShowSRegIvaFBForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal
