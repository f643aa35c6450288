#pragma once
// The ledger page of the journal-entry window: the ledger card of one
// account (a display session of PARTITARI of the ledger-card engine) in
// place of the entry list, with its range, totals and balance. Moving
// through its rows makes the window show the entry of the row. In card
// order the grid takes the rows from the card in memory; a sort, a search,
// the query tool or the grid's print has them written to PARTITARI first.

#include "framework/grid/QXVDataset.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
namespace journal { class TPartitaForm; }
namespace journal::partitario { class TMostraPartitario; }

namespace db {
class Transaction;
}
namespace grid {
class QXVDataset;
class TQXVGrid;
} // namespace grid

namespace journal {
// The balance of a card in the two columns (texts already formatted, one of
// them empty): by default in the column that brings the card to zero, with
// setting ColonnaRiportoSaldo "1" in the column of the larger total.
void SaldoPartitario(const platform::Importo &dare, const platform::Importo &avere, bool colonnaMaggiore,
                     QString &saldoDare, QString &saldoAvere);
// An amount formatted "###,###,##0.00" and right-aligned in 14 characters
// (a longer text is whole: never cut).
QString Importo14(const platform::Importo &valore);

class TPaginaPartitario : public QWidget {
    Q_OBJECT
public:
    explicit TPaginaPartitario(QWidget *parent = nullptr);
    ~TPaginaPartitario() override;

    void Inizializza(TPartitaForm *finestra, ledger::TDataModuleQuadrel *dm);
    // Computes and stores the card of the account; true when it has rows.
    bool Carica(const QString &conto);
    // Shows the last computed card (reopens the rows).
    void Mostra();
    // Closes the rows (back to the entries).
    void Chiudi();
    // Frees the engine and its session (the window closes).
    void Libera();
    void Naviga(int dove);
    // The entry of the current ledger row; false (with its warning) when
    // the card has no rows.
    bool RegistrazioneCorrente(QString &chiave);
    // The account and range picker; true with the chosen account.
    bool ScegliConto(QString &conto);
    bool GrigliaHaFuoco() const;
    void Ricalcola();
    void Stampa();
    bool Calcolato() const { return m_calcolato; }
    QString CodiceSessione() const;

    QLabel *Pagina1_Partitari_LabelConto, *Pagina1_Partitari_LabelTotMov;
    QLineEdit *EditDataInizio, *EditDataFine;
    QCheckBox *CheckTotInizioAnno;
    QLineEdit *EditTotDare, *EditTotAvere, *EditSaldoDare, *EditSaldoAvere;
    QPushButton *ButtonStampa, *ButtonTornaARegistrazioni, *ButtonRicalcola;
    grid::TQXVGrid *GridPartitario = nullptr;
    grid::QXVDataset *QueryPartitario = nullptr;
    QTimer Timer;

private:
    void rigaCambiata();
    // The entry list follows the current ledger row (its entry, alone).
    void seguiRiga();
    // The card's rows for the dataset's statement when it reads the shown
    // session in card order; empty otherwise.
    grid::QXVDataset::RowGenerator righeInMemoria(const grid::QXVDataset &ds) const;
    // The shown card's rows written (once), then seen by the rows'
    // transaction.
    void scriviRighe();
    QPointer<TPartitaForm> m_finestra;
    ledger::TDataModuleQuadrel *m_dm = nullptr;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<journal::partitario::TMostraPartitario> m_mostra;
    QString m_conto;
    bool m_calcolato = false;
    QString m_ultimaChiave;
};

} // namespace journal
