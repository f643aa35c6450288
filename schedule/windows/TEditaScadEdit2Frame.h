#pragma once
// The instalment editor of a session.

#include "schedule/windows/FrameScadenze.h"

namespace schedule {

class TEditaScadEdit2Frame : public TFrameScadenze {
    Q_OBJECT
public:
    explicit TEditaScadEdit2Frame(QWidget *parent);
    void Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);
    void AbilitaControlli(bool on);
    void SettaPerEditazione(const CampoRiga &campo);
    // Checks and stores the instalment into EDITASCA. False after a refused
    // check (shown); a failed update raises std::runtime_error.
    bool Memorizza(qint64 sessione, qint64 codiceInterno);

    QLineEdit *EditCodiceInterno, *EditCodicePersona, *EditRagSoc, *EditDataDocumento, *EditNumeroDocumento,
        *EditLineaDocumento, *EditIDDocumento, *EditNumeroRata, *EditCodiceIntRaggrupp, *EditIDContabilizzato,
        *EditIDContabIns, *EditIDContabPagIns, *EditIDGiro, *EditCodicePersonaAlternativo;
    TEditData *EditDataScadenza;
    QLineEdit *EditTotaleRate, *EditImportoRata, *EditImportoDocumento, *EditCodiceBanca, *EditDescrizioneBanca,
        *EditABI, *EditCAB, *EditCIN, *EditNContoCorrente, *EditIBAN, *EditCodicePagamento,
        *EditDescrizionePagamento, *EditCodiceNsBanca, *EditDescrizioneNsBanca;
    QPlainTextEdit *MemoNote;
    RadioValori *RadioTipoDoc, *RadioPagato;
    QCheckBox *CheckEmessa, *CheckRaggruppato, *CheckContabilizzato, *CheckContabIns, *CheckContabPagIns;
    QComboBox *ComboTipoPagamento;
    QLabel *LabelGiro, *LabelCodicePersonaAlternativo, *LabelCodiceCliFor;
    QPushButton *ButtonBanca, *ButtonPagamento, *ButtonNsBanca, *ButtonIBAN;
    QPushButton *ButtonMemorizza, *ButtonAnnulla;

    // The IBAN dialog on ABI, CAB, CIN and IBAN; Ok copies the four back.
    // The focus then goes to the IBAN field.
    bool versoPulsante() const;
    void ButtonIBANClick();

private:
    bool uscitaBanca();
    bool uscitaPagamento();
    void uscitaNsBanca();
    void uscitaIBAN();
    bool m_codPersAlternativo = false;
    QString m_bancaEntrata, m_pagamentoEntrata;
    // The amounts as stored and as shown: one the user leaves as it was is
    // stored back as it was (another program may have kept it past the cent).
    struct ImportoMostrato {
        QString testo;
        QVariant valore;
    } m_rataMostrata, m_documentoMostrato;
    bool m_rientro = false;      // a leaving check's warning is on the screen
    bool m_memorizzando = false; // the store moves the focus on: its own checks speak
};

} // namespace schedule
