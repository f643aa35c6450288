#pragma once
// "Segnalazioni mail": payment reminders for the instalments of a customer
// view. The user gives an operation title and a reminder profile (a text
// whose "<COLUMN>" placeholders take the values of each instalment's row);
// the window writes one contact per instalment and a new list gathering
// them, all in one transaction, then hands the list to the suite's contacts
// library (Vimbrost.dll, AnteprimaListaSel).

#include "schedule/SegnalazioniScadenze.h"
#include "schedule/SessioniScadenze.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace schedule { class TDataModuleScadPagF; }
namespace schedule { class TIntScadForm; }

namespace db {
class Transaction;
}
namespace grid {
class QXVDataset;
class TQXVGrid;
}

namespace schedule {

class TMailScadCliForm : public QDialog {
    Q_OBJECT
public:
    TMailScadCliForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, const schedule::SqlVista &sql);
    ~TMailScadCliForm() override;

    QLineEdit *EditTitoloOperazione, *EditIDFraseSegnalazScad;
    QLineEdit *StaticTitoloFraseSegnalazScad, *StaticDescrizioneFraseSegnalazScad;
    QPlainTextEdit *StaticTestoFraseSegnalazScad;
    QPushButton *ButtonTitoloOperazione, *ButtonProfiloSegnalazione, *ButtonGeneraSegnalazioni, *ButtonChiudi;
    grid::TQXVGrid *GridAnteprima;
    grid::QXVDataset *QueryAnteprima;
    QTimer *TimerProfiloSegnalazione;

    void ProfiloSegnalazioneClick();
    void TimerProfiloSegnalazioneTimer();
    // The generation; the list's ID (0 when nothing was generated).
    int32_t GeneraSegnalazioniClick();

private:
    schedule::TDataModuleScadPagF *m_dm;
    schedule::SqlVista m_sql;
    std::unique_ptr<db::Transaction> TransactionAnteprima;
};

// The road of the browser's "Segnalaz. &mail" (the browser's current view).
void SegnalazioniMail(TIntScadForm &browser);

} // namespace schedule
