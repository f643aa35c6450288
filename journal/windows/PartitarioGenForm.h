#pragma once
// The modal picker of the account whose ledger card the journal window
// shows: a grid over the chart of accounts filtered by a typed code or by
// words of the description, the card's two dates and "Riporta tot. da
// inizio anno". The caller shows it with ui::execModal and, after Ok, reads
// ContoScelto, the two date edits and the check box.

#include "framework/grid/TQXVGrid.h"
#include "platform/db/Sql.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
class TTabXForm;

namespace journal {

class TPartitarioGenForm : public QDialog {
    Q_OBJECT
public:
    TPartitarioGenForm(QWidget *owner, ledger::TDataModuleQuadrel &dataModule);
    ~TPartitarioGenForm() override;

    QPushButton *ButtonCodice, *ButtonDescrizione, *ButtonDataInizio, *ButtonDataFine;
    QLineEdit *EditCodice, *EditDescrizione;
    TEditData *EditDataInizio, *EditDataFine;
    QCheckBox *CheckRiportaTotali;
    grid::TQXVGrid *GridPConti;
    grid::QXVDataset *QueryPConti;
    QPushButton *ButtonOk, *ButtonCancel;
    QTimer *Timer;

    // The CODICE chosen with Ok.
    QString ContoScelto;

    // The statement of the grid from the two filters (their values go into
    // QueryPConti->params).
    db::Sql ComponiSelezione();
    // Enter in the code edit: a code that normalises to another text takes
    // that text and the account's description; one already normal confirms.
    void InvioCodice();
    void Ok();

    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void filtroCambiato();
    // Normalises the code edit; true when it was already normal.
    bool normalizzaCodice();

    ledger::TDataModuleQuadrel &m_dm;
    TTabXForm *m_session;
};

} // namespace journal
