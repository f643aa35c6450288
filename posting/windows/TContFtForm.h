#pragma once
// The invoice-posting window: sales invoices (mode 0, series of type 'FT')
// or purchase invoices (mode 1, series of type 'FCAR'). The user chooses a
// series, the ranges and a posting mode, runs the analysis (one preview row
// per document, coloured by outcome, and the findings in the memo), then
// posts the documents that passed. "Controllo &scad." checks the stored
// instalments against the payment terms.

#include "framework/forms/ModuleWindow.h"
#include "posting/ContabilizzazioneFatture.h"
#include "posting/FiltroFatture.h"
#include "posting/windows/GrigliaAnteprima.h"
#include "posting/TContabilizzazioneDoc.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;

namespace posting {

class TContFtForm : public ModuleWindow {
    Q_OBJECT
public:
    TContFtForm(QWidget *owner, int modo, ledger::TDataModuleQuadrel *dataModule);
    ~TContFtForm() override;

    int Modo() const { return m_modo; }
    // The filter as the fields give it (dates already checked).
    posting::FiltroFatture Filtro() const;
    // The documents the last analysis prepared for posting.
    const std::vector<AnteprimaDocumento> &Preparati() const { return m_preparati; }

    // Controls (public for tests).
    QComboBox *ComboLinea;
    TEditData *EditDataIniziale;
    TEditData *EditDataFinale;
    QLineEdit *EditNumeroIniziale;
    QLineEdit *EditNumeroFinale;
    QLineEdit *EditFornitoreIniziale;
    QLineEdit *EditFornitoreFinale;
    QPushButton *ButtonLinea, *ButtonDataIniziale, *ButtonDataFinale, *ButtonNumeroIniziale, *ButtonNumeroFinale,
        *ButtonFornitoreIniziale, *ButtonFornitoreFinale;
    QGroupBox *RadioTipoFiltro;
    QRadioButton *RadioFiltroDocumento, *RadioFiltroReceptionTime;
    QCheckBox *CheckEscludiControlloTotaleRate;
    QGroupBox *RadioTipoContabilizzazione;
    QRadioButton *RadioModalita[3];
    QPushButton *ButtonHelp, *ButtonAnalizza, *ButtonGenera, *ButtonAnalisiScadenze, *ButtonChiudi;
    QLabel *LabelTotaleDocumenti;
    GrigliaAnteprima *GridAnteprima;
    QPlainTextEdit *MemoEsito;

    // Preview columns.
    enum Colonna {
        ColLinea, ColDataDocumento, ColReceptionTime, ColDataRegistrazione, ColNProtocollo, ColNDocumento,
        ColTipoDocumento, ColSoggetto, ColRagSoc, ColCausale1, ColPagamento, ColEffetti, ColTipoEffetti,
        ColCausale2, ColContiRighe, ColTotaleDaPagare, ColTotaleRate, ColAvvisi, ColErrori, ColStatus, ColID,
        NumeroColonne
    };
    posting::Modalita ModalitaScelta() const;

    void ButtonAnalizzaClick();
    void ButtonGeneraClick();
    void ButtonAnalisiScadenzeClick();
    void ButtonHelpClick();
    void RadioTipoContabilizzazioneClick();
    void CheckEscludiControlloTotaleRateClick();
    void RadioTipoFiltroClick();

    // The comma text of a list, cut to 64 characters.
    static QString TestoVirgole(const QStringList &l);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Inizializzazione();
    bool DateValide();
    // The analysis shown; the failure that ended it, if any.
    QString CaricaAnteprima();
    void AggiungiRigaAnteprima(const RigaAnteprimaFattura &riga);
    // The road over what the controls say.
    ContabilizzazioneFatture Servizio() const;
    QString ImpostazioneNome(const char *vendite, const char *acquisti) const;

    ledger::TDataModuleQuadrel *m_dm;
    enum TContabilizzazioneDoc::TipoDocumenti m_modo;
    std::vector<AnteprimaDocumento> m_preparati;
};

// The window of each mode over an entry point's data module.
ModuleWindow *ShowContFtForm(QObject *dataModule, TTabXForm *session);
ModuleWindow *ShowContFtCarForm(QObject *dataModule, TTabXForm *session);

} // namespace posting
