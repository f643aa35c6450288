#pragma once
// The module's own modal search over the sottoconti of the chart of
// accounts: the user filters by code, mastro, conto, sottoconto and parts of
// the description, browses the grid and returns the chosen CODICE. Opened
// wherever a field takes a posting account, through RicercaSottoConto.

#include "framework/grid/TQXVGrid.h"
#include "platform/db/Sql.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace ledger {

class TRSottoContoForm : public QDialog {
    Q_OBJECT
public:
    TRSottoContoForm(QWidget *owner, TDataModuleQuadrel &dataModule);
    ~TRSottoContoForm() override;

    // Search edits with their label buttons.
    QPushButton *ButtonCodice, *ButtonMastro, *ButtonConto, *ButtonSottoconto, *ButtonDescrizione;
    QLineEdit *EditCodice, *EditMastro, *EditConto, *EditSottoconto, *EditDescrizione;
    // The current row, read-only; EditNatura shows the nature's caption.
    QLineEdit *DBCodice, *DBMastro, *DBConto, *DBSottoconto, *DBDescrizione, *DBNatura, *EditNatura;
    QPushButton *ButtonAttivaSelez, *ButtonAnnullaSelez, *ButtonRitorna, *ButtonChiudi;

    grid::TQXVGrid *GridPConti;
    grid::QXVDataset *QueryPConti;

    // The selection built from the edits; its values go into
    // QueryPConti->params.
    db::Sql ComponiSelezione();

    // Commands.
    void AttivaSelezione();
    void AnnullaSelezione();
    void Ritorna();
    // Normalises the code edit through DecodificaConto.
    void CompletaCodice();

    // Makes the row of that CODICE current; false (first row current) when
    // the selection does not hold it.
    bool Posiziona(const QString &codice);
    // CODICE of the current row, empty when the query is closed or empty.
    QString CodiceCorrente() const;

    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void riapri();
    void mostraRigaCorrente();

    TDataModuleQuadrel &m_dm;
    TTabXForm *m_session;
};

// Opens the search on `inizio` (when not empty) and gives back the chosen
// sottoconto's CODICE in `codice`, empty when the user closed the window.
void RicercaSottoConto(QWidget *owner, TDataModuleQuadrel &dataModule, const QString &inizio, QString &codice);

} // namespace ledger
