#pragma once
// The periodic VAT settlement window: the history of the settlements
// (IVAMESI, one row per month or quarter), the next period created, the
// amounts the books do not hold typed and stored, the settlement computed
// from the consolidated VAT summary, printed and communicated.
//
// Locks and writes: "Edit X" and a new period hold the period's row lock
// (fiscal::liq::BloccoPeriodo) until the store or the cancel; the
// computation, the carry-over, the manual values and the delete take it for
// their write. A period another user holds is refused with a message,
// never overwritten. Every write goes through the lock's own transaction.

#include "fiscal/BloccoPeriodo.h"
#include "fiscal/LiquidazioneIva.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "fiscal/windows/StampaFiscaleForm.h"

#include <QDialog>
#include <QVariantHash>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::liq {
class TSLiqIvaFBForm : public fiscal::TStampaFiscaleForm {
    Q_OBJECT
public:
    // Window position: project 519, situation 49.
    static constexpr int SituazioneFinestra = 49;
    enum Stato { Consultazione = 0, Inserimento = 1, Modifica = 2 };

    TSLiqIvaFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TSLiqIvaFBForm() override;

    void Inizializzazione();
    // Shows the period (none: an empty window).
    void CaricaLiqIva(std::optional<qint64> id);
    void CaricaUltimaLiqIva();
    void SettaggioInterfaccia(Stato stato);
    void AbilitaDataEntry(bool on);

    void ButtonNuovoClick();
    void ButtonEditClick();
    void ButtonEliminaClick();
    void ButtonRicercheClick();
    void ButtonMemorizzaClick();
    void ButtonAnnullaClick();
    // credito: the previous credit, else the initial plafond.
    void ButtonManualeClick(bool credito);
    void ButtonSituazioneCompensazioneClick();
    void ButtonCalcolaClick();
    void ButtonCalcolaStampaClick();
    void ButtonEsportaClick();
    void ButtonPersonalizzaClick();

    // The carry-over of the previous period's credit and plafond; false
    // when its write failed or the period is held by another user.
    bool RiportaMesePrecedente();
    // The computation of the current period; throws std::runtime_error
    // with the message to show on a failed store. `dati` gets the detail.
    void CalcolaLiqIva(fiscal::liq::TDatiStampa &dati,
                       const QString &avviso = QStringLiteral("Calcolo in corso"));
    // The print dialog over the laid-out pages; `pagine` gets how many.
    bool AvviaStampa(const fiscal::liq::TDatiStampa &dati, int &pagine);
    void AggVisInteressi();

    Stato stato() const { return m_stato; }
    std::optional<qint64> IdCorrente() const { return m_id; }
    int Periodicita() const { return m_imp.periodicita; }
    const fiscal::liq::ImpostazioniLiq &Impostazioni() const { return m_imp; }

    // Header.
    QLineEdit *EditTipoLiqIva, *EditAnno, *EditPeriodo;
    QLabel *LabelPeriodo;
    QSpinBox *SpinNumeroPaginaBollato;
    // Amounts shown.
    QLineEdit *EditCreditoPrecedente, *EditImpostaACredito, *EditImpostaACreditoProRata, *EditProRata,
        *EditImpostaADebito, *EditImpostaDaPagare, *EditImpostaArrotondata, *EditPlafondDisponibIniziale,
        *EditPlafondUtilizzato, *EditPlafondResiduo, *EditInteressi;
    QLabel *LabelImpostaACredito, *LabelImpostaACreditoProRata, *LabelProRata, *LabelImpostaArrotondata,
        *LabelPercInteressi, *LabelInteressi;
    // Amounts and texts typed.
    QLineEdit *EditAccontoIVADicembre, *EditMetodoCalcoloAccontoIva, *EditRimborsoRichiesto, *EditEtichettaRimborso,
        *EditNoteRimborso, *EditImportoCompensato, *EditNoteCompensazione, *EditIvaEsigDiffDetrazione,
        *EditIvaEsigDiffAddizione, *EditFTFuoriMeseDetrazione, *EditFTFuoriMeseAddizione, *EditPercInteressi,
        *EditDataVersamento, *EditBancaVersamento, *EditABI, *EditCAB, *EditNumeroContoFiscale, *EditAnnCredPrec1,
        *EditAnnCredPrec2;
    QWidget *PannelloEsigDiff, *PannelloFTFuoriMese;
    QGroupBox *PannelloCheck;
    QCheckBox *CheckDisabRipDatiLiqPrec, *CheckMettiInCompensaz, *CheckUsaIvaInCompensaz;
    QLabel *PanelDaConsolidare;
    // Commands.
    QStackedWidget *PagineComandi; // 0 "Consultazione", 1 "Inserimento"
    QPushButton *ButtonNuovo, *ButtonEdit, *ButtonElimina, *ButtonRicerche, *ButtonMemorizza, *ButtonAnnulla,
        *ButtonCredPrec, *ButtonPlafondIniz, *ButtonSituazioneCompensazione, *ButtonGestioneFTFuoriMese,
        *ButtonCalcola, *ButtonCalcolaStampa, *ButtonEsporta, *ButtonInfoAcconto, *ButtonInfoMetodo;

protected:
    void beforeRelease() override;

private:
    bool periodoCorrente() const;
    bool bloccaCorrente();
    void rilascia();
    // Reads the typed values into what the store writes; false (with the
    // warning and the focus) when one is not valid.
    bool leggiDati(fiscal::liq::DatiMemorizzati &d);
    fiscal::liq::ValoriPeriodo valoriFinestra() const;
    void mostraImporto(QLineEdit *e, const QVariant &v);
    void aggiornaDicituraProRata();
    // The period checked, the question asked, the previous period carried
    // over and the period computed into `dati`; false (with its message)
    // when one of them stopped or nothing consolidated was found.
    bool calcolaPeriodo(const QString &domanda, fiscal::liq::TDatiStampa &dati, const QString &avviso);

    fiscal::liq::StoricoLiquidazioni m_storico;
    fiscal::liq::ImpostazioniLiq m_imp;
    bool m_mostraProRata = false;
    QString m_dicituraIvaInComp;
    Stato m_stato = Consultazione;
    std::optional<qint64> m_id;
    QString m_annoPeriodo, m_mese;
    QVariantHash m_riga;
    // The row lock held in insert and edit state.
    std::unique_ptr<fiscal::liq::BloccoPeriodo> m_blocco;
};

// The entry point's factory.
ModuleWindow *ShowSLiqIvaFBForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal::liq
