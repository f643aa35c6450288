#pragma once
// The view browser (read-only, follows the views list).

#include "schedule/RecordScadenze.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/windows/CampoRiga.h"
#include "schedule/windows/RadioValori.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TEditData;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TIntScadEdit1Frame : public QWidget {
    Q_OBJECT
public:
    explicit TIntScadEdit1Frame(QWidget *parent);
    void Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);
    void AbilitaControlli(bool on);
    void MostraRiga(const CampoRiga &campo); // null: empties

    QLineEdit *EditTitolo, *EditDataStampa, *EditDataScadenzaIniziale, *EditDataScadenzaFinale,
        *EditDataDocumentoIniziale, *EditDataDocumentoFinale, *EditCodiceCliFor, *EditCodiceBanca,
        *EditCodicePagamento, *EditCodiceNsBanca, *EditID, *EditCodiceTipoPagamento;
    QLineEdit *EditRagSoc, *EditPI, *EditCF, *EditIndirizzo, *EditCitta, *EditDescrizioneBanca,
        *EditDescrizionePagamento, *EditDescrizioneNsBanca, *EditDescrizioneTipoPagamento;
    RadioValori *RadioTipoReport, *RadioOrdinamento, *RadioSelezione, *RadioSelezione1;
    QCheckBox *CheckNoteCreditoDetr;
    QLabel *LabelCodiceCliFor;
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonAggiorna, *ButtonChiudi, *ButtonEsporta,
        *ButtonEditaScadenze, *ButtonStampa, *ButtonStoricizza, *ButtonSegnalazioniMail;

private:
    schedule::TDataModuleScadPagF *m_dm = nullptr;
    schedule::ModoScadenze m_modo;
    QStringList m_codiciTipi, m_descrizioniTipi;
};

} // namespace schedule
