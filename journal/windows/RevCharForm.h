#pragma once
// The reverse-charge completion of a purchase: the window creates the
// transitory customer that stands for the supplier (when the supplier has
// none yet) and generates the compensating sales entry and the transfer
// entry that closes that customer against the supplier and the revenue
// account. Both entries, their protocol numbers included, are written in
// one transaction: a failure leaves none of them.

#include "journal/LettureReverseCharge.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }

namespace journal {

class TRevCharForm : public QDialog {
    Q_OBJECT
public:
    // Reads the settings and the purchase `codiceInterno` (a transaction of
    // its own).
    TRevCharForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const QString &codiceInterno);
    ~TRevCharForm() override;

    void ButtonGenCliClick();
    void ButtonGenMovClick();
    void ButtonChiudiClick();

    const journal::AcquistoReverseCharge &Acquisto() const { return m_acquisto; }

    QPushButton *ButtonGenCli, *ButtonGenMov, *ButtonChiudi;
    QLabel *LabelDocumento, *LabelFornitore, *LabelCliente, *LabelImporti;

private:
    void leggiAcquisto(const QString &codiceInterno);
    void mostraDati();
    ledger::TDataModuleQuadrel *m_dm;
    qint64 m_chiave = 0; // the purchase's CODICEINTERNO
    QString m_causaleVendita, m_causaleGiro, m_campoRifCli, m_contoRicavi;
    journal::AcquistoReverseCharge m_acquisto;
    QString m_ragSocFornitore;
    bool m_importiImpostati = false;
};

} // namespace journal
