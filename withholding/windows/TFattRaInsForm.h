#pragma once

#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QDialog>

class QLineEdit;
class QPushButton;
class TEditData;

namespace withholding {

// "Inserimento nuova fattura con ritenuta d'acconto": the four references of
// a new row, checked on "Ok"; the supplier's reason gives the percentages.
class TFattRaInsForm : public QDialog {
    Q_OBJECT
public:
    TFattRaInsForm(QWidget *owner, ledger::TDataModuleQuadrel *dm);

    TEditData *EditDataFattura;
    QLineEdit *EditNumeroFattura, *EditRata, *EditFornitore, *EditRagSoc;
    QPushButton *ButtonFornitore, *ButtonOk, *ButtonCancel;

    // After OK: the references as stored (number and supplier with the
    // apostrophe as "´") and the three percentages of the supplier's reason.
    QDate DataFattura;
    QString NumeroFattura, Fornitore;
    qint32 Rata = 1;
    platform::Importo PercDaAssARitenuta, PercRitenuta, PercEnasarco;

    void Ok();

private:
    ledger::TDataModuleQuadrel *m_dm;
};

} // namespace withholding
