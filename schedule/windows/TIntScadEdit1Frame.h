/*
 * Declares the panel that shows one view at a time: its owner calls Inizializza first, then
 * MostraRiga at each change of row, and connects the public buttons itself.
 */
#pragma once
// The view browser (read-only, follows the views list).

#include "schedule/windows/FrameScadenze.h"

namespace schedule {

class TIntScadEdit1Frame : public TFrameScadenze {
    Q_OBJECT
public:
    explicit TIntScadEdit1Frame(QWidget *parent);
    // Without the data module given here, MostraRiga shows the codes but looks up no party, bank
    // or payment.
    void Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);
    void AbilitaControlli(bool on);
    void MostraRiga(const CampoRiga &campo); // null: empties

    QLineEdit *EditTitolo, *EditDataStampa, *EditDataScadenzaIniziale, *EditDataScadenzaFinale,
        *EditDataDocumentoIniziale, *EditDataDocumentoFinale, *EditCodiceCliFor, *EditCodiceBanca,
        *EditCodicePagamento, *EditCodiceNsBanca, *EditID, *EditCodiceTipoPagamento;
    // Worked out from the codes above each time a row is shown; not read from the row itself.
    QLineEdit *EditRagSoc, *EditPI, *EditCF, *EditIndirizzo, *EditCitta, *EditDescrizioneBanca,
        *EditDescrizionePagamento, *EditDescrizioneNsBanca, *EditDescrizioneTipoPagamento;
    RadioValori *RadioTipoReport, *RadioOrdinamento, *RadioSelezione, *RadioSelezione1;
    QCheckBox *CheckNoteCreditoDetr;
    QLabel *LabelCodiceCliFor;
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonAggiorna, *ButtonChiudi, *ButtonEsporta,
        *ButtonEditaScadenze, *ButtonStampa, *ButtonStoricizza, *ButtonSegnalazioniMail;
};

} // namespace schedule
