#pragma once
// The import of the electronic invoices the firm issued to its customers:
// a folder of FatturaPA files is previewed (one row per document, red when
// it is already in the journal or its total differs from its VAT summary)
// and then booked, each clean document as one journal entry on the generic
// customer with the booking reason.

#include "framework/forms/ModuleWindow.h"
#include "posting/AcquisizioneFtElCli.h"
#include "posting/windows/GrigliaAnteprima.h"

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }

namespace posting {

class TAcqFtElCliForm : public ModuleWindow {
    Q_OBJECT
public:
    TAcqFtElCliForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TAcqFtElCliForm() override;

    // Controls (public for tests).
    QLineEdit *EditPercorso, *EditCausale, *EditCliente, *EditCodIVA_N4, *EditCodIVA_N1;
    QLabel *StaticCausale, *StaticCodIVA_N4, *StaticCodIVA_N1;
    QPlainTextEdit *MemoRagSoc;
    QPushButton *ButtonPercorso, *ButtonCausale, *ButtonCliente, *ButtonCodIVA_N4, *ButtonCodIVA_N1;
    QPushButton *ButtonAnteprima, *ButtonAcquisisci, *ButtonChiudi;
    GrigliaAnteprima *GridAnteprima;
    QPlainTextEdit *MemoRiepilogo;
    QTimer *TimerCausale, *TimerCliente, *TimerCodIVA_N4, *TimerCodIVA_N1;

    enum Colonna {
        ColDataDoc, ColNumeroDoc, ColPICli, ColCFCli, ColCognome, ColNome, ColRagSoc, ColTotaleDocumento,
        ColImportoN1, ColImportoN4, ColStatus, NumeroColonne
    };
    const std::vector<posting::RigaAnteprimaFtEl> &Anteprima() const { return m_anteprima; }

    void ButtonPercorsoClick();
    void ButtonCausaleClick();
    void ButtonClienteClick();
    void ButtonCodIVA_N4Click();
    void ButtonCodIVA_N1Click();
    void ButtonAnteprimaClick();
    void ButtonAcquisisciClick();
    // The decoders at once (the timers call them 200 ms after a change).
    void TimerCausaleTimer();
    void TimerClienteTimer();
    void TimerCodIVA_N4Timer();
    void TimerCodIVA_N1Timer();
    // The description of a VAT code; empty for an empty, malformed or
    // unknown code.
    QString DecodificaCodIva(const QString &codice);
    // The VAT-code search limited to exempt codes of the nature.
    QString RicercaCodiceIva(const QString &inizio, const QString &natura);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Inizializzazione();
    void MostraAnteprima();
    void SvuotaAnteprima();

    ledger::TDataModuleQuadrel *m_dm;
    std::vector<posting::RigaAnteprimaFtEl> m_anteprima;
};

ModuleWindow *ShowAcqFtElCliForm(QObject *dataModule, TTabXForm *session);

} // namespace posting
