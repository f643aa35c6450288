/*
 * Declares the read-only invoice frame, whose fields are reached by column name through a map
 * instead of by one member each.
 */
#pragma once

#include "tablewindows/TTabellaContabileEdit1Frame.h"

#include <QHash>

class QLineEdit;
class QPushButton;
class TEditData;

namespace withholding {

class TFattRaEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFattRaEdit1Frame(QWidget *parent);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void MostraRiga(const TRigaCorrente &riga) override;

    QHash<QString, QLineEdit *> Campi; // by column
    QLineEdit *EditRagSoc;
    TEditData *FiltroDataScadVers;
    // Created by the constructor inside the panel of command buttons; AbilitaControlli switches
    // them together.
    QPushButton *ButtonRicerche, *ButtonGiroRitenuta, *ButtonGiroRitenutaMassivo;
};

} // namespace withholding
