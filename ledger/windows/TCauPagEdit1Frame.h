/*
 * Declares a read-only frame whose fields are created in the constructor, given their lookups by
 * Inizializza and refilled by MostraRiga for each row.
 */
#pragma once
// The view frame of the payment reasons window.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ledger {

class TCauPagEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TCauPagEdit1Frame(QWidget *parent, int tipo);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;

    // Set at construction, before Inizializza reads it.
    int Tipo;
    QLineEdit *EditId, *EditTitolo, *EditDescrizione, *EditCausale, *EditDescCausale, *EditDA, *EditConto,
        *EditDescConto, *EditImporto, *EditTipoPagamento, *EditPagamento, *EditDescPagamento;
    QCheckBox *CheckRipDataNum, *CheckRipDataNumDesc;
    QPushButton *ButtonAggiorna;

private:
    // Parallel lists: the same index gives a payment type's code and its description.
    QStringList m_codiciTipi, m_descrizioniTipi;
};

} // namespace ledger
