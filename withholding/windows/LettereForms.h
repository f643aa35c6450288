#pragma once
// The windows of the yearly letters to the payees of withholding tax: the
// withholding letters of a period (TStRitAccForm), the agents' letters of a
// year (TStRappresForm) and the ENASARCO letters of a year
// (TStEnasarcoForm), each with its preview and its print; the data and the
// print data are withholding/LettereRitenute.h.

#include "framework/forms/ModuleWindow.h"
#include "withholding/LettereRitenute.h"

#include <QDialog>

#include <set>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
class TEditVirgola;
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

namespace withholding {

// "Nuovo": a line of the withholding letters typed by hand.
class TStRitAccInsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStRitAccInsForm(QWidget *owner);
    withholding::lettere::TestiRigaManuale Testi() const;
    void ButtonOkClick();

    QLineEdit *EditFornitore;
    TEditData *EditDataPagamento, *EditDataFattura;
    QLineEdit *EditNumeroFattura;
    TEditVirgola *EditOnorari, *EditRimborsi, *EditIva, *EditTotaleFattura, *EditImponibileIrpef, *EditPercRitenuta,
        *EditImportoRitenuta, *EditTotalePagato;
    QLineEdit *EditTributo, *EditEstremiVers;
    QPushButton *ButtonOk, *ButtonCancel;
};

class TStRitAccForm : public ModuleWindow {
    Q_OBJECT
public:
    static constexpr int SituazioneFinestra = 61;

    TStRitAccForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TStRitAccForm() override;

    // The dates of the edits, null for a text that is not a date.
    QDate DataIniziale() const;
    QDate DataFinale() const;

    void ButtonFornitoriClick();
    void ButtonSelezionaTuttiClick();
    void ButtonDeselezionaTuttiClick();
    void OrdinamentoClick();
    // Adds the current supplier to the selection or takes it out (double
    // click, F3).
    void CambiaSelezioneCorrente();
    void ButtonGeneraClick();
    void ButtonNuovoClick();
    void ButtonStampaClick();

    const std::set<QString> &Selezionati() const { return m_selezionati; }
    const withholding::lettere::AnteprimaRitenute &Anteprima() const { return m_anteprima; }

    TEditData *EditDataIniziale, *EditDataFinale;
    QCheckBox *CheckSenzaPagamento;
    QButtonGroup *GruppoReport;     // 0 "Report 1", 1 "Report 2"
    QCheckBox *CheckEditaReport;
    QTableWidget *GridFornitori;
    QPushButton *ButtonFornitori, *ButtonSelezionaTutti, *ButtonDeselezionaTutti;
    QButtonGroup *GruppoOrdinamento; // 0 "Codice", 1 "Rag.Soc."
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonNuovo, *ButtonStampa, *ButtonChiudi;

    // The print engine (tests pass a recording one; null: ours).
    report::Engine *Motore = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    withholding::lettere::FiltroLettere filtro() const;
    void caricaFornitori(const withholding::lettere::FiltroLettere &f);
    void mostraSelezione();
    void mostraAnteprima();

    ledger::TDataModuleQuadrel *m_dm;
    withholding::lettere::FiltroLettere m_ultimoFiltro;
    std::vector<withholding::lettere::FornitoreLettera> m_fornitori;
    std::set<QString> m_selezionati;
    withholding::lettere::AnteprimaRitenute m_anteprima;
};

// "Nuovo": an agents' letter typed by hand.
class TStRappresInsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStRappresInsForm(QWidget *owner);
    withholding::lettere::TestiRappresentante Testi() const;
    void ButtonOkClick();

    QLineEdit *EditFornitore;
    TEditVirgola *EditImponibile, *EditRitenuta;
    QLineEdit *EditTributo;
    QPushButton *ButtonOk, *ButtonCancel;
};

class TStRappresForm : public ModuleWindow {
    Q_OBJECT
public:
    TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick();
    void ButtonNuovoClick();
    void ButtonStampaClick();

    const std::vector<withholding::lettere::RigaRappresentante> &Anteprima() const { return m_righe; }

    QLineEdit *EditAnno;
    QCheckBox *CheckEditaReport;
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonNuovo, *ButtonStampa, *ButtonChiudi;
    report::Engine *Motore = nullptr;

private:
    void mostraAnteprima();
    ledger::TDataModuleQuadrel *m_dm;
    std::vector<withholding::lettere::RigaRappresentante> m_righe;
    bool m_aperta = false;
};

class TStEnasarcoForm : public ModuleWindow {
    Q_OBJECT
public:
    TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    void ButtonGeneraClick();
    void ButtonStampaClick();

    const std::vector<withholding::lettere::RigaEnasarco> &Anteprima() const { return m_righe; }

    QLineEdit *EditAnno;
    QCheckBox *CheckEditaReport;
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonStampa, *ButtonChiudi;
    report::Engine *Motore = nullptr;

private:
    void mostraAnteprima();
    ledger::TDataModuleQuadrel *m_dm;
    std::vector<withholding::lettere::RigaEnasarco> m_righe;
    bool m_aperta = false;
    int m_anno = 0; // the year of the list shown
};

ModuleWindow *ShowStRitAccForm(QObject *dataModule, TTabXForm *session);
ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *session);
ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
