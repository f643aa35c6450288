#pragma once
// The view editor.

#include "schedule/Situazioni.h"
#include "schedule/windows/FrameScadenze.h"

namespace schedule {

class TIntScadEdit2Frame : public TFrameScadenze {
    Q_OBJECT
public:
    explicit TIntScadEdit2Frame(QWidget *parent);
    void Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);
    void AbilitaControlli(bool on);
    void SettaPerInserimento(qint64 id);
    void SettaPerEditazione(const CampoRiga &campo);
    void RadioTipoReportApplicaModifica();
    // Checks and stores the view `id`; in insert a failed update removes
    // the placeholder. False after a refused check (shown);
    // a failed write raises std::runtime_error with the message to show.
    bool Memorizza(qint64 id, StatoPagina stato);

    QLineEdit *EditTitolo, *EditCodiceCliFor, *EditCodiceBanca, *EditCodicePagamento, *EditCodiceNsBanca, *EditID;
    TEditData *EditDataStampa, *EditDataScadenzaIniziale, *EditDataScadenzaFinale, *EditDataDocumentoIniziale,
        *EditDataDocumentoFinale;
    QLineEdit *EditRagSoc, *EditDescrizioneBanca, *EditDescrizionePagamento, *EditDescrizioneNsBanca;
    QComboBox *ComboTipoPagamento;
    RadioValori *RadioTipoReport, *RadioOrdinamento, *RadioSelezione, *RadioSelezione1;
    QCheckBox *CheckNoteCreditoDetr;
    QPushButton *ButtonCodiceCliFor, *ButtonBanca, *ButtonPagamento, *ButtonNsBanca;
    QPushButton *ButtonMemorizza, *ButtonAnnulla;

private:
    void decodifica();
    QTimer *m_timer;
};

} // namespace schedule
