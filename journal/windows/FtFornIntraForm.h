#pragma once
// The intra-EU supplier invoice window: the user picks the kind of document
// (which brings the three reasons and the two VAT registers) and types the
// supplier, the customer of the customer registration, the document, the
// amounts, the VAT codes, the payment terms and the currency. OK checks
// everything and writes, in one transaction, the supplier's purchase
// registration, the customer registration and the transfer between the two,
// with their VAT protocol numbers and the supplier's instalments.
//
// Created, shown modally (ui::execModal) and freed by its caller; after OK
// the caller reads CodiceInternoRegFornitore.

#include "journal/RegoleIntra.h"

#include <QDate>
#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
class TEditVirgola;
class TTabXForm;

namespace journal {

class TFtFornIntraForm : public QDialog {
    Q_OBJECT
public:
    TFtFornIntraForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const QDate &dataRegistrazione);
    ~TFtFornIntraForm() override;

    // The key (CODICEINTERNO) of the supplier registration written by OK.
    QString CodiceInternoRegFornitore;

    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonDataRegistroClick();

    bool VerificaEsistenzaScadFor(const QString &dataDocumento, const QString &numeroDocumento,
                                  const QString &codiceFornitore);
    void CheckNumProtocolloForn();
    void CheckNumProtocolloCli();
    void ComboTipoFatturaSelect();
    void ComboDivisaSelect();
    bool DecodificaFornitore();
    bool DecodificaCliente();
    bool DecodificaPagamentoFornitore();
    bool DecodificaPagamentoCliente();
    bool DecodificaCodIVAFornitore();
    bool DecodificaCodIVACliente();
    void AgganciaPagamentoFornitore();
    void AgganciaPagamentoCliente();

    // What entering, leaving and Enter do in the subject, payment, VAT-code
    // and document edits (the event filter calls them; tests too).
    void EntraEdit(QLineEdit *edit);
    void EsciEdit(QLineEdit *edit);
    void InvioEdit(QLineEdit *edit);

    void ButtonFornitoreClick();
    void ButtonClienteClick();
    void ButtonEditaForClick();
    void ButtonEditaCliClick();
    void ButtonPagamentoForClick();
    void ButtonPagamentoCliClick();
    void ButtonCodIVAFornitoreClick();
    void ButtonCodIVAClienteClick();

    QPushButton *ButtonDataRegistro;
    TEditData *EditDataRegistrazione;
    QPushButton *ButtonTipoFattura;
    QComboBox *ComboTipoFattura;
    QLineEdit *EditFt_Nc;
    QPushButton *ButtonCausaleFtForn, *ButtonCausaleFtCli, *ButtonCausaleGiro;
    QLineEdit *EditCausaleFtForn, *EditCausaleFtCli, *EditCausaleGiro;
    QLabel *StaticCausaleFtForn, *StaticCausaleFtCli, *StaticCausaleGiro;
    QPushButton *ButtonRegIVAForn, *ButtonRegIVACli;
    QLineEdit *EditTipoRegIVAForn, *EditNRegIVAForn, *EditTipoRegIVACli, *EditNRegIVACli;
    QLabel *LabelAvvisoForn, *LabelAvvisoCli;
    QPushButton *ButtonFornitore, *ButtonEditaFor, *ButtonContoFornitore;
    QLineEdit *EditCodiceFornitore;
    QLabel *StaticFornitore, *StaticContoFornitore;
    QPushButton *ButtonCliente, *ButtonEditaCli, *ButtonContoCliente;
    QLineEdit *EditCodiceCliente;
    QLabel *StaticCliente, *StaticContoCliente;
    QPushButton *ButtonCodIVAFornitore, *ButtonCodIVACliente;
    QLineEdit *EditCodIVAFornitore, *EditCodIVACliente;
    QLabel *StaticAliquotaFornitore, *StaticDescrizioneCodIVAFornitore;
    QLabel *StaticAliquotaCliente, *StaticDescrizioneCodIVACliente;
    QPushButton *ButtonPagamentoFor, *ButtonPagamentoCli;
    QLineEdit *EditPagamentoFor, *EditPagamentoCli;
    QLabel *StaticPagamentoFor, *StaticPagamentoCli;
    QPushButton *ButtonDataDocumento, *ButtonNDocumento;
    TEditData *EditDataDocumento;
    QLineEdit *EditNDocumento;
    QLabel *LabelScadenzePresenti;
    QPushButton *ButtonImporto, *ButtonImponibile, *ButtonDivisa, *ButtonCambio;
    TEditVirgola *EditImporto, *EditImponibile, *EditCambio;
    QComboBox *ComboDivisa, *ComboDivisaCodice, *ComboDivisaCambio;
    QLabel *LabelValutaBase;
    QPushButton *ButtonOk, *ButtonCancel;

    QTimer *TimerFornitore, *TimerCliente, *TimerPagamentoFor, *TimerPagamentoCli, *TimerCodIVAFornitore,
        *TimerCodIVACliente, *TimerNDocumento;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void creaControlli();
    void caricaListe();
    void checkNumProtocollo(QLineEdit *tipo, QLineEdit *numero, QLabel *avviso);
    bool decodificaSoggetto(bool fornitore);
    bool decodificaPagamento(QLineEdit *edit, QLabel *descrizione);
    bool decodificaCodIva(QLineEdit *edit, QLabel *aliquota, QLabel *descrizione);
    void agganciaPagamento(bool fornitore);
    void verificaScadenzePresenti();
    void cercaSoggetto(bool fornitore);
    void editaSoggetto(bool fornitore);
    void rifiuta(const QString &messaggio, QWidget *fuoco = nullptr);
    // The control of a field a refusal of OK names (none: nullptr).
    QWidget *campo(journal::intra::Campo c) const;
    bool scrivi(const journal::intra::Documento &doc, journal::intra::Lato &fornitore, journal::intra::Lato &cliente,
                const ledger::TCausale &causaleGiro, qint64 tipoPagamentoFor, const QStringList &bancaFornitore);

    ledger::TDataModuleQuadrel *m_dm;
    TTabXForm *m_sessione;
    // The text each edit held when it was entered.
    QHash<QLineEdit *, QString> m_ricordato;
};

} // namespace journal
