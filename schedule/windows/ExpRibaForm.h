#pragma once
// "Export Ri.Ba.": the RiBa file of an export session shown line by line,
// saved as a text file (CR LF after each line, plain ASCII) and, on
// request, the exported instalments marked as payment request issued and
// saved back (schedule/EsportazioneRiba.h writes the three as one step).
// EsportaRiba is the road from the schedule browser's "Espor&ta": the
// steps of schedule::EsportazioneRiba, with the user's questions and the
// notices between them.

#include "schedule/FlussoRiba.h"
#include "schedule/SessioniScadenze.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace schedule { class TDataModuleScadPagF; }
namespace schedule { class TIntScadForm; }

namespace schedule {

class TExpRibaForm : public QDialog {
    Q_OBJECT
public:
    // `oggi` is the date the file carries (today when null); a history's
    // file marks nothing.
    TExpRibaForm(QWidget *owner, TDataModuleScadPagF *dm, const QDate &oggi = QDate(),
                 const ModoScadenze &modo = ModoScadenze());
    ~TExpRibaForm() override;

    // Composes the file of the session's instalments `chiavi` into the
    // memo (replacing it). False when the writer refused an instalment:
    // the memo stays empty and `segnalazioni` says why. The notices also
    // carry the credit notes left out. `righe`: the session's rows already
    // read (read here when null, or read with another payer).
    bool CaricaScadenze(int32_t sessione, const TBanca &nsBanca, const ArrayOfInteger &chiavi,
                        ArrayOfSegnalazioniScad &segnalazioni, const schedule::SessioneRiba *righe = nullptr);
    const schedule::ImpostazioniRiba &Impostazioni() const { return m_imp; }
    QString FileDestinazione() const;
    bool SegnaEmessa() const;

    QLineEdit *EditBanca, *EditABI, *EditCAB, *EditConto, *EditFileDestinazione;
    QPlainTextEdit *MemoExpRiba;
    QCheckBox *CheckEmessaRichiestaPagamento;
    QPushButton *ButtonFileDestinazione, *ButtonEsporta, *ButtonChiudi;

    void FileDestinazioneClick();
    void EsportaClick();

protected:
    void done(int r) override;

private:
    TDataModuleScadPagF *m_dm;
    QDate m_oggi;
    ModoScadenze m_modo;
    schedule::ImpostazioniRiba m_imp;
    schedule::FlussoRiba m_flusso;
    int32_t m_sessione = 0;
};

// The road of the browser's "Espor&ta" (the browser's current view).
void EsportaRiba(TIntScadForm &browser);

} // namespace schedule
