#pragma once
// The notices list of the schedule's checks: one row per notice with the
// document, the customer, the instalment number and the text. The caller
// sets the titles, an optional coloured message and the buttons offered,
// loads the notices and reads the modal result (Ok: go on).

#include "schedule/ControlliRiba.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TSegnalazioniScadForm : public QDialog {
    Q_OBJECT
public:
    TSegnalazioniScadForm(QWidget *owner, TDataModuleScadPagF *dm);

    void SettaTitoloFinestra(const QString &testo);
    void SettaTitoloGriglia(const QString &testo);
    // 0 a warning (yellow), 1 a blocking error (red).
    void SettaMessaggio(int tipo, const QString &testo);
    // 0 "Ok" and "Annulla", 1 "Chiudi"; any other value changes nothing.
    void MostraPulsanti(int tipo);
    void CaricaSegnalazioni(const ArrayOfSegnalazioniScad &segnalazioni);

    QLabel *LabelTitolo;
    QTreeWidget *ListViewSegnalazioni;
    QWidget *PanelMessaggio;
    QLabel *LabelMessaggio;
    QWidget *PanelBottom1, *PanelBottom2;
    QPushButton *ButtonChiudi, *ButtonOk, *ButtonCancel;

private:
    TDataModuleScadPagF *m_dm;
};

// Shows the notices in the list window; returns its modal result.
int MostraSegnalazioni(QWidget *owner, TDataModuleScadPagF *dm, const QString &titoloFinestra,
                       const QString &titoloGriglia, const ArrayOfSegnalazioniScad &segnalazioni, int pulsanti,
                       int tipoMessaggio = -1, const QString &messaggio = QString());

} // namespace schedule
