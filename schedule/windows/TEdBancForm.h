#pragma once
// "Edita banche": our bank for the instalments of an editing session, one
// instalment at a time (F1, F2, F3, F6, F7 bound to the firm's RiBa banks,
// F4 search, F5 typed code), with the totals per bank.
//
// The assignments are kept in a transaction of its own until "Ok" commits
// them; "Annulla" rolls back that transaction only, so nothing else pending
// in the session is touched.

#include <QDialog>
#include <QVariant>

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
namespace schedule { class TDataModuleScadPagF; }

namespace db {
class Transaction;
}

namespace schedule {

class TEdBancForm : public QDialog {
    Q_OBJECT
public:
    TEdBancForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo);
    ~TEdBancForm() override;

    void AggiornaAnteprima();
    // Our bank of one instalment (null: none); false after an error (shown).
    bool AssegnaBanca(qint64 codiceInterno, const QVariant &banca);
    // The key pressed on the instalments list (F1 ... F7).
    void Tasto(int qtKey);
    void OkClick();
    void CancelClick();

    // The banks bound to F1, F2, F3, F6, F7 (0: none).
    qint64 BancaTasto(int qtKey) const;

    QTableWidget *GridScadenze, *GridTotali;
    QCheckBox *CheckNascondiEmesse;
    QLabel *LabelTasti[5], *LabelBanche[5];
    QLabel *LabelRagSoc, *LabelPagamento, *LabelTipoPagamento;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonAiuto;
    bool Modificato() const { return m_modificato; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    qint64 chiaveCorrente() const;
    void mostraCorrente();
    schedule::TDataModuleScadPagF *m_dm;
    qint64 m_sessione;
    uint8_t m_tipo;
    std::unique_ptr<db::Transaction> m_tr;
    qint64 m_banche[5] = {0, 0, 0, 0, 0};
    bool m_modificato = false;
};

} // namespace schedule
