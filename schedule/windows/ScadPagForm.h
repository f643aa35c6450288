#pragma once
// "Scadenze pagamenti": the modal window that shows, generates, edits and
// stores the instalments of one document. Its caller describes the document
// in a TDocumentoScadenze; "Ok" replaces the document's stored instalments
// with the rows of the grid in one transaction that waits for no other user.

#include "schedule/RecordScadenze.h"
#include "schedule/TScritturaScadenze.h"

#include <QDialog>

#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class TEditData;
class TTabXForm;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TScadPagForm : public QDialog {
    Q_OBJECT
public:
    TScadPagForm(QWidget *owner, TTabXForm *session, const TDocumentoScadenze &info);
    ~TScadPagForm() override;

    // Generates the instalments from the payment terms and appends them to
    // the grid (rows already there are not looked at). An error of the
    // calculation is shown as a warning and leaves the grid as it was.
    void GeneraScadenze();

    // One row of the grid.
    struct Riga {
        int NRata = 0;
        QDate DataScadenza;
        std::optional<Importo> ImportoRata;
        int32_t CodiceNsBanca = 0; // 0: none
        QString Note;
        int EmessaRichPagamento = 0;
        int Pagato = 0;
        int Contabilizzato = 0, Contabilizzato_Ins = 0, Contabilizzato_PagIns = 0;
        int32_t ID_Contabilizzato = 0, ID_Contabilizzato_Ins = 0, ID_Contabilizzato_PagIns = 0;
        int32_t ID_Giro_Effetto_A_Banca = 0;
    };
    const std::vector<Riga> &Righe() const { return m_righe; }
    int RigaCorrente() const { return m_corrente; }
    void SelezionaRiga(int riga);
    bool ModoScadenze() const { return m_modoScadenze; }
    const TDocumentoScadenze &Info() const { return m_info; }

    // Header.
    QLineEdit *EditDataDocumento, *EditNumeroDocumento, *EditLineaDocumento, *EditIDDocumento;
    QGroupBox *RadioTipoDoc;
    QRadioButton *RadioFattura, *RadioNotaCredito;
    QPushButton *ButtonCodicePersona;
    QLineEdit *EditCodicePersona;
    QPlainTextEdit *MemoRagSocPersona;
    QLabel *LabelCodicePersonaAlternativo;
    QLineEdit *EditCodicePersonaAlternativo;
    QLineEdit *EditCodicePagamento, *EditDescrizionePagamento;
    QLineEdit *EditCodiceTipoPagamento, *EditDescrizioneTipoPagamento;
    QLineEdit *EditCodiceBanca, *EditDescrizioneBanca, *EditABI, *EditCAB, *EditNContoCorrente, *EditCIN,
        *EditCodiceIBAN;
    QLineEdit *EditTotaleImposta, *EditTotaleDocumento, *EditDecorrenza;
    // Proposal of our bank for new instalments.
    QPushButton *ButtonNsBanca1;
    QLineEdit *EditNsBanca1, *EditNsBancaDescr1;

    // Grid and row editors.
    QTableWidget *Griglia;
    QLineEdit *EditNRata;
    TEditData *EditDataScadenza;
    QLineEdit *EditImporto;
    QPlainTextEdit *MemoNote;
    QCheckBox *CheckEmessaRichPagamento;
    QGroupBox *RadioPagato;
    QRadioButton *RadioPagatoVoci[4];
    QCheckBox *CheckContabilizzato, *CheckContabInsoluto, *CheckContabPagIns;
    QLineEdit *EditContabilizzato, *EditContabInsoluto, *EditContabPagIns;
    QLabel *LabelIDGiroEffettoBanca;
    QLineEdit *EditIDGiroEffettoBanca;
    QPushButton *ButtonNsBanca2;
    QLineEdit *EditNsBanca2, *EditNsBancaDescr2;
    QPushButton *ButtonNRata, *ButtonDataScadenza, *ButtonImporto, *ButtonNote;

    QPushButton *ButtonGeneraScadenze, *ButtonNuovo, *ButtonMemorizza, *ButtonAnnulla, *ButtonElimina,
        *ButtonAzzeraTutto;
    QPushButton *ButtonOk, *ButtonCancel;

    // The button actions (also for tests).
    void GeneraClick();
    void NuovoClick();
    void MemorizzaClick(); // posts the pending row edit
    void AnnullaClick();
    void EliminaClick();
    void AzzeraTuttoClick();
    void OkClick();
    bool InModifica() const { return m_inModifica; }

private:
    void costruisci();
    void mostraTestata();
    void AbilitaInserimento(bool scadenze);
    void aggiungiScadenze(const ArrayOfScadenze &scadenze);
    void aggiornaGriglia();
    void mostraRiga();
    void modificato();
    bool posta();
    bool controllaNsBanca(QLineEdit *edit, QLineEdit *descrizione, bool avvisa);
    void decodificaNsBanca(QLineEdit *edit, QLineEdit *descrizione);
    bool memorizza();
    // The posting marks of the stored instalments `salvate` that the grid
    // no longer carries, one line each.
    QStringList marchePerse(const ArrayOfScadenze &salvate) const;
    // Whether one of the stored instalments `salvate` (TScritturaScadenze::
    // Stati) is not as this window read it: another user's work set a state
    // on it, or stored it, since.
    bool statiCambiati(const ArrayOfScadenze &salvate) const;
    // The document as stored, of the kind the user chose.
    TDocumentoScadenze documento() const;
    // The document whose instalments the window read: of the kind it was
    // opened with.
    TDocumentoScadenze letto() const;

    TTabXForm *m_session;
    TDataModuleScadPagF *m_dm;
    TDocumentoScadenze m_info;
    bool m_codPersAlternativo = false;
    std::vector<Riga> m_righe;
    // The document's instalments as the window read them.
    ArrayOfScadenze m_lette;
    int m_corrente = -1;
    bool m_modoScadenze = false;
    bool m_inModifica = false;
    bool m_mostrando = false;
    QTimer *m_timerBanca1, *m_timerBanca2;
};

} // namespace schedule
