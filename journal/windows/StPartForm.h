#pragma once
// The single ledger-card print window: opened modally from the journal
// window's ledger page with a copy of the card shown there and its date
// range; preview, print, report design, print headings and the export to a
// spreadsheet. The chosen layout is kept per user.

#include "journal/windows/ComandiStampa.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TPartitario.h"

#include <QDate>
#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
namespace ledger { class TDataModuleQuadrel; }

namespace journal {

class TStPartForm : public QDialog {
    Q_OBJECT
public:
    TStPartForm(QWidget *owner, const ledger::TPartitario &partitario, ledger::TDataModuleQuadrel *dataModule);
    ~TStPartForm() override;

    void SettaDataInizio(const QDate &data);
    void SettaDataFine(const QDate &data);

    // The options into the print job; false when the user stops at the
    // "Report 3" question.
    bool LeggiOpzioni();

    void VisualizzaClick();
    void StampaClick();
    void EditaReportClick();
    void PersIntestazClick();
    void ExportExcelClick();
    void ChiudiClick();

    // The program's print job (tests give it a recording engine).
    ::journal::partitario::TStampaPartitario &Stampa() { return m_stampa; }
    const ledger::TPartitario &Partitario() const { return m_partitario; }

    QPushButton *ButtonVisualizza;
    QPushButton *ButtonStampa;
    QPushButton *ButtonEditaReport;
    QPushButton *ButtonPersIntestaz;
    QPushButton *ButtonExportExcel;
    QPushButton *ButtonChiudi;
    QGroupBox *RadioGroupTipoReport;
    QButtonGroup *GruppoTipoReport;
    QGroupBox *RadioGroupTipoNumero;
    QButtonGroup *GruppoTipoNumero;
    QCheckBox *CheckSaldoProgressivo;

protected:
    void done(int r) override;

private:
    void Esegui(journal::AzioneStampa azione);
    void abilitaTipoNumero();
    void memorizzaOpzioni();

    ledger::TDataModuleQuadrel *m_dm;
    ledger::TPartitario m_partitario;
    ::journal::partitario::TStampaPartitario m_stampa;
    bool m_memorizzate = false;
};

// Shows the window modally for a card (the print hook of the journal window).
void MostraStampaPartitario(QWidget *owner, ledger::TDataModuleQuadrel *dm, const ledger::TPartitario &partitario,
                            const QDate &inizio, const QDate &fine);
}
