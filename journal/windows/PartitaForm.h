#pragma once
// The journal-entry window "Gestione partita doppia": the entries of PNOTA
// in a grid, the current entry with its rows in the view page, the edit page
// for a new or changed entry, the search page over the entries, and the
// ledger card of one account in place of the entry list.
//
// It opens three ways: by the entry point over the road's session and data
// module (which it then frees), over a caller's accounting data module
// (`TPartitaForm(owner, dm)`, which it never frees) and over a caller's
// session (`CreateConSessione`: it makes a data module of its own, which goes
// with the window once it has closed).
// Callers that show an account's ledger card call CaricaPartitario first
// and show the window only when it returns true; a caller that shows one
// entry calls ImpostaRicercaRegistrazioneSingola.
//
// Locks and writes: "Edit X" takes the entry's row lock and keeps it until
// the store has written header, rows, VAT protocol and withholding mark,
// all through the lock's transaction and committed together; a new entry's
// placeholder is locked the same way. Deleting keeps the lock through the
// question and deletes through it.

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QPointer>
#include <QTimer>

#include <optional>

class QLabel;
class QMenu;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QSplitter;
class QTabWidget;
namespace ledger { class TDataModuleQuadrel; }
namespace journal { class TFramePartitaRicerche; }
namespace journal { class TPartitaEdit1Frame; }
namespace journal { class TPartitaEdit2Frame; }
namespace journal { class TPaginaPartitario; }

namespace grid {
class QXVDataset;
class TQXVGrid;
} // namespace grid

namespace journal {

class TPartitaForm : public ModuleWindow {
    Q_OBJECT
public:
    enum Modo { Consultazione = 0, Inserimento = 1, Modifica = 2 };

    // Over a caller's accounting data module (not owned).
    TPartitaForm(QWidget *owner, ledger::TDataModuleQuadrel *dm);
    // Over a caller's session: the window makes and owns its data module.
    static TPartitaForm *CreateConSessione(QWidget *owner, TTabXForm *sessione);
    ~TPartitaForm() override;

    // --- state switches -----------------------------------------------------
    void SettaggioInterfaccia(int modo);
    void SettaPagina(int pagina);
    void SettaModalitaPagina1(int modo);
    int ModoCorrente() const { return m_modo; }
    int Pagina() const;
    int ModoPagina1() const { return m_modoPagina1; }

    // --- list -----------------------------------------------------------------
    void AggiornaVisualizzazione();
    void ImpostaRicercaRegistrazioneSingola(const QString &chiave);
    // Closes the entry list (the ledger rows are being followed: it reopens
    // on the entry of the row reached).
    void ChiudiListaRegistrazioni();
    void AttivaSelezione();
    void AnnullaSelezione();
    void Ritorna();
    void ChiudiRicerche();
    TRigaCorrente RigaCorrente() const;
    int RigheLista() const;
    bool Posiziona(const QString &codiceInterno);
    bool PosizionaRiga(int riga);
    bool SelezioneAttiva() const;
    QString DescrizioneSelezione() const;

    // --- entry life ------------------------------------------------------------
    void Nuovo();
    void Edit();
    void Elimina();
    bool Memorizzazione();
    void MemorizzaClick(); // "&Memorizza": Memorizzazione, then the instalment check
    // --- roads to other areas ----------------------------------------------------
    void Scadenze();            // "&Scadenze": the instalments of the entry's document
    void Ritenuta();            // "R": the withholding record of a professional's invoice
    void VisualizzaDocumento(); // "Visualizza doc.": the invoice in the document viewer
    void RegistrazioneInsoluti();
    void PagamentoFornitore();  // F11
    void IncassoCliente();      // F12
    void FattureFornitoreIntra();
    void ReverseCharge();
    void GiroBollaDoganale();
    // The popup menu of the view page (the roads above, in their order).
    QMenu *PopupMenuPartita = nullptr;
    void Annulla();
    bool BloccoData(const QDate &dataRegistrazione);
    bool BloccoStampaGiornale(qint64 nRigaBollato);
    bool BloccoChiusura(const QDate &dataRegistrazione);
    QString ChiaveCorrente() const { return m_chiave; }
    QDate UltimaDataRegistrazione() const { return m_ultimaData; }

    // --- ledger card -----------------------------------------------------------
    bool CaricaPartitario(const QString &conto);
    void PartitarioCorrente(); // F8
    void PartitarioGenerale(); // F10
    void TornaARegistrazioni();
    void MostraCodiceRicordato();

    // Grid on and off.
    void GridOnOff();

    ledger::TDataModuleQuadrel *DataModule() const { return m_dm; }
    TTabXForm *Sessione() const { return m_sessione; }

    grid::TQXVGrid *GridPNota = nullptr;
    grid::QXVDataset *QueryPNota = nullptr;
    QTabWidget *NotebookPartita = nullptr, *Pagina1_NotebookEdit = nullptr, *Pagina1_NotebookGrid = nullptr;
    TPartitaEdit1Frame *FramePartitaEdit1_1 = nullptr;
    TPartitaEdit2Frame *FramePartitaEdit2_1 = nullptr;
    journal::TFramePartitaRicerche *FramePartitaRicerche1 = nullptr;
    TPaginaPartitario *PaginaPartitario = nullptr;
    QWidget *PanelSelezione = nullptr;
    QLineEdit *EditSelezione = nullptr;
    QPushButton *ButtonAnnullaSelez = nullptr;

protected:
    bool canClose() override;
    void beforeRelease() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Lays out the page just shown: its grid and which commands are live.
    void MostraPagina(int pagina);
    void Inizializzazione();
    db::Sql TestoQuery();
    void mostraRigaCorrente();
    bool prendiBlocco(const QString &chiave);
    void rilasciaBlocco();
    // Releases the entry's lock when it leaves the scope.
    struct BloccoTenuto {
        TPartitaForm *finestra;
        ~BloccoTenuto() { finestra->rilasciaBlocco(); }
    };
    // In view mode with entries in the list; false otherwise (an empty list
    // is told to the user).
    bool consultazioneConRighe();
    bool guardie(const TRigaCorrente &riga);
    QStringList completamentoReverseCharge(const TRigaCorrente &riga);
    // Why the entry may not be deleted on its own (the reopening entry of a
    // logged closing, a completed reverse-charge purchase); empty: it may.
    QString rifiutoEliminazione(const TRigaCorrente &riga);
    void riapriLista(const QString &chiave);
    void naviga(int dove);
    void creaPopup();
    bool provaBlocco(const QString &chiave); // takes and releases the entry's lock
    // The entry a generating road starts from: in view mode, the current
    // entry, free and let through by the guards; none (the user told why)
    // otherwise.
    std::optional<TRigaCorrente> rigaPerGenerare();
    // The current entry of the refreshed list; none (the user told why)
    // when the list is empty.
    std::optional<TRigaCorrente> rigaAggiornata();
    void incassoPagamento(bool fornitori);
    bool tasto(int key);

    ledger::TDataModuleQuadrel *m_dm;
    TTabXForm *m_sessione;
    int m_modo = Consultazione;
    int m_modoPagina1 = 0;
    QString m_chiave;
    QDate m_ultimaData;
    QDate m_dataBlocco;
    QDate m_ultimaChiusura;
    int m_bloccaReg = 0;
    bool m_segnaposto = false;
    bool m_selezioneAttiva = false;
    int m_larghezzaGriglia = 0;
    int m_larghezzaEdit = 0;
    QWidget *m_pagina1 = nullptr, *m_ricerche = nullptr;
    QWidget *m_pannelloRegistrazioni = nullptr, *m_pannelloGrigliaRicerche = nullptr;
};

// The entry point's window factory.
ModuleWindow *ShowPartitaForm(QObject *dataModule, TTabXForm *sessione);

} // namespace journal
