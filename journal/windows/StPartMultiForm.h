#pragma once
// The multiple ledger-card print window, opened by its own entry point: the
// user chooses a range of sub-accounts, an optional date range, the layout
// and the exclusions; every action selects the accounts, computes their
// cards, drops the excluded ones and prints the rest.

#include "framework/forms/ModuleWindow.h"
#include "journal/windows/ComandiStampa.h"
#include "journal/partitario/TStampaPartitariMultipli.h"
#include "ledger/TPartitario.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;

namespace journal {

class TStPartMultiForm : public ModuleWindow {
    Q_OBJECT
public:
    // Window position: project 519, situation 56.
    static constexpr int SituazioneFinestra = 56;

    TStPartMultiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TStPartMultiForm() override;

    void Inizializzazione();
    // Selects and computes the cards; true when there are cards to print and
    // the print job is set up.
    bool CalcolaPartitari();
    // True when the text is not empty and is an account; the text becomes
    // its normalised code.
    bool AgganciaConto(QString &conto);

    void VisualizzaClick();
    void StampaClick();
    void EditaReportClick();
    void PersIntestazClick();
    void TipoReportClick();

    const ledger::TPartitari &Partitari() const { return m_partitari; }
    ::journal::partitario::TStampaPartitariMultipli &Stampa() { return m_stampa; }

    QPushButton *ButtonContoIniziale;
    QLineEdit *EditContoIniziale;
    QLineEdit *EditDescrContoIniziale;
    QPushButton *ButtonContoFinale;
    QLineEdit *EditContoFinale;
    QLineEdit *EditDescrContoFinale;
    QPushButton *ButtonDataIniziale;
    TEditData *EditDataIniziale;
    QPushButton *ButtonDataFinale;
    TEditData *EditDataFinale;
    QPushButton *ButtonVisualizza;
    QPushButton *ButtonStampa;
    QPushButton *ButtonEditaReport;
    QPushButton *ButtonPersIntestaz;
    QPushButton *ButtonChiudi;
    QPushButton *ButtonEsporta;
    QGroupBox *RadioGroupTipoReport;
    QButtonGroup *GruppoTipoReport;
    QGroupBox *RadioGroupTipoNumero;
    QButtonGroup *GruppoTipoNumero;
    QGroupBox *RadioGroupOrdinamento;
    QButtonGroup *GruppoOrdinamento;
    QGroupBox *RadioGroupOpzioniTitolo;
    QButtonGroup *GruppoOpzioniTitolo;
    QGroupBox *RadioGroupOpzioniSaldi;
    QButtonGroup *GruppoOpzioniSaldi;
    QCheckBox *CheckEscludiClienti;
    QCheckBox *CheckEscludiFornitori;
    QCheckBox *CheckEscludiSenzaMovimenti;
    QCheckBox *CheckEscludiConTag;
    QLineEdit *EditTag;
    QCheckBox *CheckEscludiPareggio;
    QCheckBox *CheckTotaliInizioAnno;
    QCheckBox *CheckRiportaIntPrimoConto;
    QLabel *LabelRiportaIntPrimoConto;
    QTimer *TimerContoIniziale;
    QTimer *TimerContoFinale;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void Esegui(journal::AzioneStampa azione);
    void decodifica(QLineEdit *edit, QLineEdit *descrizione);
    void normalizza(QLineEdit *edit);
    void cerca(QLineEdit *edit);

    ledger::TDataModuleQuadrel *m_dm;
    ledger::TPartitari m_partitari;
    ::journal::partitario::TStampaPartitariMultipli m_stampa;
};

// The entry point's factory.
ModuleWindow *ShowStPartMultiForm(QObject *dataModule, TTabXForm *session);

} // namespace journal
