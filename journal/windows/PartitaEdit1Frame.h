#pragma once
// The read-only "Consultazione" page of the journal-entry window: the
// current entry's header (fields shown by its accounting reason), its plain
// and VAT rows, its balance, the subject's name and the payment and currency
// descriptions, and the window's main buttons.

#include "ledger/TCausale.h"
#include "framework/forms/TTabellaForm.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
namespace schedule { struct TDocumentoScadenze; }
namespace journal {
struct VoceGiornale;
}

namespace grid {
class QXVDataset;
class QXVGridModel;
} // namespace grid

namespace journal {

class TPartitaEdit1Frame : public QWidget {
    Q_OBJECT
public:
    explicit TPartitaEdit1Frame(QWidget *parent = nullptr);
    ~TPartitaEdit1Frame() override;

    void Inizializza();
    void AbilitaControlli(bool abilitati);
    // Shows the window's current entry (an empty row clears the page).
    void MostraRiga(const TRigaCorrente &riga);
    bool AgganciaCausale(const QString &codice);
    void AggiornaGriglieMovimenti(const QString &chiave);
    void CalcolaQuadratura(const QString &chiave);
    // Runs the pending timers at once (entry rows and reason).
    void EseguiPendenti();
    // The balance of the selected plain row's account on the F7 button.
    void CalcolaSaldo();
    // The selected row of the focused rows grid (VAT grid when it has the
    // focus, plain grid otherwise): false with `vuoto` when it has no rows.
    bool ContoMovimentoSelezionato(QString &conto, bool &vuoto) const;
    // The stored instalments of the current entry's document: PanelScadenze
    // shows when it has some (checked only for an entry of a VAT register
    // with its document and, for a supplier reason, its supplier).
    void VerificaPresenzaScadenze(const QString &chiave);
    bool ScadenzePresenti() const { return m_scadenzePresenti; }
    // After a store: a purchase invoice whose document has no instalments
    // yet gets them generated in the instalments editor. The request is
    // made from `memorizzata`, the entry as the store wrote it, when given
    // (nothing is generated when the page shows another entry), else from
    // the entry shown.
    void CheckScadenze(const journal::VoceGiornale *memorizzata = nullptr);
    // The instalments request of the current entry (payment terms, document
    // kind, totals); the reason must have a subject kind.
    void RichiestaScadenze(schedule::TDocumentoScadenze &documento);
    const TRigaCorrente &Riga() const { return m_riga; }
    // Closes the row queries (before the session goes).
    void Chiudi();

    const ledger::TCausale &Causale() const { return m_causale; }
    QString CausaleBloccata() const { return m_causaleBloccata; }
    int TipoSoggetto() const { return m_tipoSoggetto; }

    TTabXForm *Sessione = nullptr;
    ledger::TDataModuleQuadrel *DataModule = nullptr;

    // Header.
    QLineEdit *EditDataRegistrazione, *EditNRegistrazione, *EditCausale, *EditDescrizioneCausale, *EditEsercizio;
    QLineEdit *EditTipoRegIva, *EditNRegIva, *EditAnnoCompLiqIva, *EditMeseCompLiqIva, *EditNProtocollo;
    QLineEdit *EditDataDoc, *EditNDoc, *EditImporto, *EditImponibile, *EditPersona, *EditRagSocPersona;
    QLineEdit *EditPagamento, *EditDescrizionePagamento, *EditDescrSuppl, *EditDivisa, *EditCambio;
    QLineEdit *EditCodiceInterno, *EditQuadratura, *EditSegnoQuadratura;
    QPushButton *ButtonPersona, *ButtonConsulta, *ButtonDescrSuppl, *ButtonCausale;
    QLabel *LabelCompLiqIva, *LabelCausaleLocked;
    QWidget *PanelScadenze;
    // Rows.
    QTableView *GridMovimenti1, *GridMovimenti2;
    grid::QXVDataset *QueryMovimenti1 = nullptr, *QueryMovimenti2 = nullptr;
    // Buttons.
    QPushButton *ButtonCalcolaSaldo, *ButtonMovimenti1_Partitario, *ButtonMovimenti1_PartitarioGen;
    QPushButton *ButtonScadenze, *ButtonRitenuta, *ButtonTempCodiceInterno;
    QToolButton *ButtonCodiceInternoLock, *ButtonCausaleUnLock, *ButtonCausaleLock;
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonRicerche, *ButtonAggiorna, *ButtonGridOnOff;
    QPushButton *ButtonVisualizzaDoc, *ButtonChiudi;
    QToolButton *NavPrimo, *NavPrecedente, *NavSuccessivo, *NavUltimo;
    QTimer TimerCodiceInterno, TimerCausale;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void codiceInternoCambiato();
    void timerCodiceInterno();
    void causaleCambiata();
    void applicaCausale();
    void consulta();
    void descrizioneSupplementare();
    void bloccaCausale(bool blocca);
    bool pulsanteScadenze() const;
    ledger::TCausale m_causale;
    TRigaCorrente m_riga;
    bool m_scadenzePresenti = false;
    int m_tipoSoggetto = 0;
    QString m_causaleBloccata;
    QString m_note, m_descrSuppl;
    QString m_cliente, m_fornitore;
    grid::QXVGridModel *m_modello1 = nullptr, *m_modello2 = nullptr;
    QHash<QString, QWidget *> m_etichette;
};

} // namespace journal
