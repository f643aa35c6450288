#pragma once

#include "framework/forms/NavigazioneRighe.h"
#include "framework/forms/TableSql.h"

#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;
class TTabXForm;

// The edit frame "Inserimento": unbound controls filled and read by code.
class TTabellaEdit2Frame : public QWidget {
    Q_OBJECT
public:
    explicit TTabellaEdit2Frame(QWidget *parent = nullptr);
    virtual void Inizializza() {}
    // Memorizza and Annulla, plus the frame's search buttons in subclasses.
    virtual void AbilitaControlli(bool abilitati);
    virtual void SettaPerInserimento(const QString &chiave) = 0;
    virtual void SettaPerEditazione(const TRigaCorrente &riga) = 0;
    // The checks in their order; the first failure shows its warning and
    // returns false.
    virtual bool Valida() { return true; }
    // The UPDATE's assignments, in order.
    virtual std::vector<TAssegnazione> Valori() = 0;
    // The control that takes the focus when the frame is shown.
    virtual QWidget *PrimoControllo() { return nullptr; }

    TTabXForm *Sessione = nullptr;
    QObject *DataModuleObject = nullptr;
    virtual void ImpostaDataModule(QObject *dataModule) { DataModuleObject = dataModule; }
    QWidget *Contenuto;
    QWidget *PanelPulsanti;
    QPushButton *ButtonMemorizza, *ButtonAnnulla;
};
