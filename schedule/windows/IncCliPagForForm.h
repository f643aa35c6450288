#pragma once
// "Gestione incasso clienti" / "Gestione pagamento fornitori": the open and
// paid instalments of one customer or supplier that are not posted yet; the
// one chosen is posted with a payment reason on a date (paid first, when
// the user agrees), and the window closes with the key of the entry.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;

namespace db {
class Transaction;
}

namespace schedule {

class TIncCliPagForForm : public QDialog {
    Q_OBJECT
public:
    // tipo 0 customers, 1 suppliers; the data module is the caller's.
    TIncCliPagForForm(QWidget *owner, ledger::TDataModuleQuadrel *dm, uint8_t tipo);
    ~TIncCliPagForForm() override;

    QString CodiceRegistrazione; // after OK: the entry's key

    void ButtonSoggettoClick();
    void ButtonAnalizzaScadenzeClick();
    void ButtonCausalePagClick();
    void ButtonContabilizzaClick();
    int Righe() const;
    // The instalment key of a listed row.
    qint64 ChiaveRiga(int riga) const;

    QLineEdit *EditSoggetto, *EditCausalePag, *StaticCausalePagTitolo, *StaticCausalePagDescrizione;
    QPlainTextEdit *StaticRagSoc;
    QPushButton *ButtonSoggetto, *ButtonAnalizzaScadenze, *ButtonCausalePag, *ButtonDataScadenza, *ButtonContabilizza,
        *ButtonChiudi;
    QCheckBox *CheckNoteCreditoDetr;
    QTableWidget *GridAntep;
    QLabel *LabelImportoTot;
    TEditData *EditDataContabilizzazione;

protected:
    void done(int r) override;

private:
    void decodificaSoggetto();
    void salvaImpostazioni();

    ledger::TDataModuleQuadrel *m_dm;
    uint8_t m_tipo;
    std::unique_ptr<db::Transaction> m_antep;
    QTimer *m_timerSoggetto;
    bool m_salvate = false;
};

} // namespace schedule
