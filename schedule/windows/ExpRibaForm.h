#pragma once
// "Export Ri.Ba.": the RiBa file of an export session shown line by line,
// saved as a text file (CR LF after each line, plain ASCII) and, on
// request, the exported instalments marked as payment request issued in
// the session. EsportaRiba is the road from the schedule browser's
// "Espor&ta": a fresh session of the current customer view, the checks,
// this window, and the session saved when the marks were asked for.

#include "schedule/FlussoRiba.h"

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
    // `oggi` is the date the file carries (today when null).
    TExpRibaForm(QWidget *owner, TDataModuleScadPagF *dm, const QDate &oggi = QDate());
    ~TExpRibaForm() override;

    // Composes the file of the session's instalments `chiavi` into the
    // memo (replacing it). False when the writer refused an instalment:
    // the memo stays empty and `segnalazioni` says why. The notices also
    // carry the credit notes left out. `righe`: the session's rows already
    // read (read here when null, or read with another payer).
    bool CaricaScadenze(int32_t sessione, const TBanca &nsBanca, const ArrayOfInteger &chiavi,
                        ArrayOfSegnalazioniScad &segnalazioni, const schedule::SessioneRiba *righe = nullptr);
    // The instalments the file holds (those the marks go to).
    const ArrayOfInteger &ChiaviEsportate() const { return m_flusso.chiavi; }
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
    bool segnaEmesse();
    TDataModuleScadPagF *m_dm;
    QDate m_oggi;
    schedule::ImpostazioniRiba m_imp;
    schedule::FlussoRiba m_flusso;
    int32_t m_sessione = 0;
    bool m_salvato = false;
};

// The road of the browser's "Espor&ta" (the browser's current view).
void EsportaRiba(TIntScadForm &browser);

} // namespace schedule
