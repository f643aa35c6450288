#pragma once
// What the grouping dialogs of an editing session share ("Raggruppa
// scadenze" forms one group from the current instalment, "Raggruppa tutte
// scadenze" proposes every group of the session): the preview of their
// candidates, in which F3 or a double click selects a row.

#include "schedule/RecordScadenze.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
namespace schedule { class TDataModuleScadPagF; }
namespace schedule { struct RigaRaggruppamento; }

namespace db {
class Query;
}

namespace schedule {

class TAnteprimaRaggruppamento : public QDialog {
    Q_OBJECT
public:
    TAnteprimaRaggruppamento(QWidget *owner, schedule::TDataModuleScadPagF *dm, const QString &caption);
    // Toggles the selection of a preview row (F3, double click).
    void Alterna(int riga);
    virtual void OkClick() = 0;

    QTableWidget *GridAnteprima;
    QLabel *LabelSpiegazione, *LabelSuggerimento;
    QPushButton *ButtonSeleziona, *ButtonDeseleziona, *ButtonOk, *ButtonCancel;
    QStringList Selezionate; // keys, in the order selected

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    QString chiave(int riga) const;
    void colora();
    void aggiungiRiga(const schedule::RigaRaggruppamento &riga);
    schedule::TDataModuleScadPagF *m_dm;
    int32_t m_sessione = 0;
    uint8_t m_tipo = 0;
};

} // namespace schedule
