#pragma once

#include "framework/forms/NavigazioneRighe.h"

#include <QWidget>

class QPushButton;
class TTabXForm;

// The view frame "Consultazione": read-only controls that follow the grid's
// current row, and the buttons on its right.
class TTabellaEdit1Frame : public QWidget {
    Q_OBJECT
public:
    explicit TTabellaEdit1Frame(QWidget *parent = nullptr, bool duplica = false);
    virtual void Inizializza() {}
    virtual void AbilitaControlli(bool abilitati);
    virtual void MostraRiga(const TRigaCorrente &riga) = 0;

    // The window's session and data module (an area's frame keeps its own
    // typed pointer: see ImpostaDataModule).
    TTabXForm *Sessione = nullptr;
    QObject *DataModuleObject = nullptr;
    virtual void ImpostaDataModule(QObject *dataModule) { DataModuleObject = dataModule; }
    QWidget *Contenuto;
    QWidget *PanelPulsanti;
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonDuplica, *ButtonChiudi;
};
