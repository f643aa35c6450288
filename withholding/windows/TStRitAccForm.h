#pragma once
// The withholding letters of a period, with their preview and their print.

#include "framework/forms/ModuleWindow.h"
#include "withholding/AnteprimaRitenute.h"
#include "withholding/windows/TStRitAccInsForm.h"

#include <QDate>

#include <optional>
#include <set>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
namespace report {
class Engine;
}

namespace withholding {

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
    // The period the shown list's amounts were read for; unset while no
    // list was built (lines typed by hand only).
    std::optional<std::pair<QDate, QDate>> m_periodoElenco;
};

ModuleWindow *ShowStRitAccForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
