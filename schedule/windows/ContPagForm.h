#pragma once
// "Contabilizza pagamenti": the paid (or issued) instalments of an editing
// session ready to post, each with its posting date (F3 gives them all one
// date), a payment reason, and the posting: one entry per instalment or one
// for all on one date.

#include "schedule/ContabilizzazionePagamenti.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TContPagForm : public QDialog {
    Q_OBJECT
public:
    // tipo 0 customers, 1 suppliers; the schedule data module is the
    // browser's (it holds the session's locks).
    TContPagForm(QWidget *owner, TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo);
    ~TContPagForm() override;

    bool ModoStorico = false;
    // Posting the session copy of the historic snapshot `VistaDistinta` (its
    // open rows are marked paid, or issued, as they are posted).
    bool Distinta = false;
    qint64 VistaDistinta = 0;
    void SettaEmissionePagamenti(bool emissione);
    // (Re)loads the preview; true when it holds a row.
    bool CaricaAnteprima();
    bool ContabilizzazioneEffettuata() const { return m_contabilizzato; }

    void ButtonCausalePagClick();
    void ButtonContabilizzaClick();
    // F3: one posting date for every row.
    void RiassegnaData();
    const std::vector<schedule::RigaAnteprima> &Righe() const { return m_righe; }

    QTableWidget *GridAnteprima;
    QLineEdit *EditCausalePag, *StaticCausalePagTitolo, *StaticCausalePagDescrizione;
    QPushButton *ButtonCausalePag, *ButtonContabilizza, *ButtonChiudi;
    QCheckBox *CheckUnicaRegistrazione;
    QLabel *LabelF3;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool leggiDate();
    schedule::ModoScadenze modo() const;

    TDataModuleScadPagF *m_dm;
    std::unique_ptr<ledger::TDataModuleQuadrel> m_dmq;
    qint64 m_sessione;
    uint8_t m_tipo;
    bool m_emissione = false;
    bool m_contabilizzato = false;
    int m_stdContabScad = 0;
    std::vector<schedule::RigaAnteprima> m_righe;
};

} // namespace schedule
