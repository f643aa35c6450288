#pragma once
// The session browser (read-only, follows the session list).

#include "schedule/windows/FrameScadenze.h"

namespace schedule {

class TEditaScadEdit1Frame : public TFrameScadenze {
    Q_OBJECT
public:
    explicit TEditaScadEdit1Frame(QWidget *parent);
    void Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);
    void AbilitaControlli(bool on);
    void MostraRiga(const CampoRiga &campo);
    // "Tot. Scad.: n" over the session query.
    void SettaTotScadenze(int n);

    QLineEdit *EditCodiceInterno, *EditDataDocumento, *EditNumeroDocumento, *EditLineaDocumento,
        *EditNumeroRata, *EditTotaleRate, *EditCodicePersona, *EditRagSoc, *EditDataScadenza, *EditImportoRata,
        *EditImportoDocumento, *EditCodicePagamento, *EditDescrizionePagamento, *EditTipoPagamento,
        *EditCodiceNsBanca, *EditDescrizioneNsBanca, *EditBanca, *EditCodiceIntRaggrupp, *EditNote;
    // The rest of the row: the document's key, the party's address, the
    // party's bank, the journal entries' keys and the transfer's key
    // (customers only).
    QLineEdit *EditIDDocumento, *EditIndirizzo, *EditCitta, *EditCodiceBanca, *EditABI, *EditCAB, *EditCIN,
        *EditNContoCorrente, *EditIBAN, *EditIDContabilizzato, *EditIDContabIns, *EditIDContabPagIns, *EditIDGiro;
    QLabel *LabelCodiceCliFor, *LabelGiro;
    RadioValori *RadioTipoDoc, *RadioPagato;
    QCheckBox *CheckEmessa, *CheckRaggruppato, *CheckContabilizzato, *CheckContabIns, *CheckContabPagIns;
    QLabel *LabelTotScad;
    QWidget *PanelStatiCorrenti;
    QLabel *LabelStatoEmessa, *LabelStatoPagato, *LabelStatoContabilizzato, *LabelStatoGiro;
    QPushButton *ButtonChiudi, *ButtonEdit, *ButtonEditaBanche, *ButtonProponiNsBanca, *ButtonRaggruppa,
        *ButtonRagruppaTutto;
    // Marks and postings.
    QPushButton *ButtonTuttoRichiesta, *ButtonTuttoPagato, *ButtonSegnaInsoluto, *ButtonSegnaScadPagata,
        *ButtonSegnaPagInsoluto, *ButtonContabilizzaPagato, *ButtonContabilizzaDistinta,
        *ButtonContabilizzaInsoluto, *ButtonContabPagInsoluto, *ButtonGiroEffettiBanca;

    // Historic modes: the live state of the shown instalment.
    void MostraStatiCorrenti(const QString &codiceInterno);
};

} // namespace schedule
