#pragma once
// The customer and supplier windows (TClientiForm, TFornitoForm): the table
// window over CLIENTI or FORNITO with page 1 of the record, the yearly
// totals, the search page, and the caller protocols by which the journal
// entry opens them as viewer, editor or picker.
//
// They read through a transaction of their own (so that New and Refresh
// never end the transaction the caller's windows share), lock the edited
// row in a no-wait transaction of their own and write the store through
// that lock, so the lock holds until the UPDATE is done.
//
// Callers: create, then SettaPerConsultazione(code) (viewer), or
// AbilitaRitorno(true) and possibly SettaPerEditazione(code) (picker and
// editor); run Esegui(), which shows the window modally and returns
// QDialog::Accepted or Rejected; after Accepted, RigaRitornata() holds the
// returned record (CODICE, CODICEPAGAMENTO, ...).

#include "tablewindows/TTabellaContabile.h"
#include "parties/RegoleScrittura.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;
class TDataModuleCliForF;
namespace parties { class TDataModuleOrvane; }
class TDBRecordLocker;

namespace parties {
class TFramePagina1Edit1;
class TFramePagina1Edit2;
class TFramePagina2Edit1;
class TFramePagina2Edit2;
class TFrameInfoEdit1;
class TFrameInfoEdit2;
class PaginaCampi;

// The search page: criteria typed by the user, turned into bound conditions.
// Its controls are made when it is first shown or asked for (Costruisci);
// until then there are no criteria.
class TFrameRicerche : public QWidget {
    Q_OBJECT
public:
    TFrameRicerche(QWidget *parent, bool clienti);
    void Costruisci();
    // Called once, when the controls have been made.
    std::function<void(TFrameRicerche *)> AllaCostruzione;
    void setVisible(bool visible) override;
    // Appends the conditions of the non-empty criteria; returns the criteria
    // text of the selection bar.
    QString AggiungiSQLCriteriDiRicerca(QStringList &righe, QVariantMap &parametri) const;
    void AnnullaCriteriDiRicerca();
    QLineEdit *EditCodice = nullptr, *EditConto = nullptr, *MemoRagSoc = nullptr, *EditPI = nullptr;
    QPushButton *ButtonAttivaSel = nullptr, *ButtonAnnullaSel = nullptr, *ButtonRitorna = nullptr,
                *ButtonChiudi = nullptr;

private:
    bool m_clienti;
};

class TFrameCliForEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TFrameCliForEdit1(QWidget *parent, bool clienti);
    void MostraRiga(const TRigaCorrente &riga) override;
    // New, Edit and Delete only while editing is not disabled; the search,
    // return, close and folder commands with them.
    void AbilitaControlli(bool abilitati) override;
    bool EditazioneDisabilitata = false;
    QTabWidget *NoteBookConsultazione;
    TFramePagina1Edit1 *Pagina1;
    // Page 2 and the info page, built when first shown or asked for.
    TFramePagina2Edit1 *VistaPagina2();
    TFrameInfoEdit1 *VistaInfo();
    // Hands a page just built the window's session and data module and
    // initialises it (set by the window).
    std::function<void(PaginaCampi *)> PreparaPagina;
    QWidget *PaginaPagina2, *PaginaInfo;
    QWidget *Progressivi;
    // The search page, its controls made on this first call.
    TFrameRicerche *Ricerche();
    // The search page as it is (its controls possibly not made yet).
    TFrameRicerche *PaginaRicerche;
    QPushButton *ButtonRicerche, *ButtonQRCode, *ButtonFileCliente = nullptr, *ButtonRitornaZ, *ButtonRefresh;
    QLineEdit *EditSelezione;
    QWidget *PanelSelezione;
    QPushButton *ButtonAnnullaSelez;
    // The yearly totals' controls by column (empty until their page is
    // first shown).
    QHash<QString, QLineEdit *> Totali;

private:
    void costruisciProgressivi();
    void mostraTotali();
    TRigaCorrente m_riga;
    TFramePagina2Edit1 *m_pagina2 = nullptr;
    TFrameInfoEdit1 *m_info = nullptr;
};

class TFrameCliForEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TFrameCliForEdit2(QWidget *parent, bool clienti);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    void AbilitaControlli(bool abilitati) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;
    QTabWidget *NoteBookEditazione;
    TFramePagina1Edit2 *Pagina1;
    TFramePagina2Edit2 *Pagina2;
    TFrameInfoEdit2 *Info;
    QWidget *PaginaPagina2, *PaginaInfo;
    // Takes the data of a supplier (customer window) or of a customer
    // (supplier window): shown and enabled in insert state only.
    QPushButton *ButtonAcqDa;

private:
    Frammento m_frammento, m_frammento2, m_frammentoInfo;
    bool m_inserimento = false;
};
} // namespace parties

class TCliForForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    TCliForForm(QWidget *parent, TTabXForm *sessione, bool clienti);
    ~TCliForForm() override;

    bool clienti() const { return m_clienti; }

    // --- caller protocols --------------------------------------------------------
    bool SettaPerConsultazione(const QString &codice);
    void AbilitaRitorno(bool visibile);
    bool SettaPerEditazione(const QString &codice);
    void AbilitaRefresh(bool visibile);
    void DisabilitaEditazione();
    int Esegui();
    int Esito() const { return m_esito; }
    bool ModoChiamante() const { return m_chiamante; }
    const TRigaCorrente &RigaRitornata() const { return m_ritornata; }

    // --- commands -------------------------------------------------------------------
    void Nuovo() override;
    void Elimina() override;
    bool Memorizzazione() override;
    void Annulla() override;
    void Refresh();
    void AttivaSelezione();
    void AnnullaSelezione();
    void RitornaDaRicerche();
    void ChiudiDaRicerche();
    void RitornaZ();
    void ApriRicerche();
    void Edit() override;
    // The current record as tagged text, and a new record from such a text
    // (the popup items of page 1, through the clipboard).
    QString TestoCopia() const;
    void IncollaDaTesto(const QString &testo);
    void CopiaInRitaglio();
    void IncollaDaRitaglio();
    // "Qr Code": the import from an e-invoicing QR code.
    void ImportaQRCode();
    void Conto();
    // "D&uplica" of page 2: stores, edits again and, when the user agrees,
    // copies the invoice holder's address into destination 1.
    void DuplicaDestinatario();
    void FileCliente();
    void DatiRitenuteAcconto();
    // Insert state: fills the new record's edit frame from a party of the
    // other kind chosen in the search form; stores nothing.
    void AcquisisciDaAltroSoggetto();

    TDataModuleCliForF *CliFor() const { return m_cf; }
    parties::TDataModuleOrvane *Orvane() const { return m_orvane; }
    parties::TFrameCliForEdit1 *Frame1() const;
    // The edit frame, built on its first use.
    parties::TFrameCliForEdit2 *Frame2();
    db::Transaction Transazione2;
    db::Transaction TransazioneLetturaPropria;

protected:
    QStringList TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    db::Transaction *TransazioneBlocco() override { return &Transazione2; }
    bool ChiediNuovaChiave(QString &chiave) override;
    bool RigaNuovaGiaInserita() const override { return m_daPI; }
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    void beforeRelease() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void termina(int esito);
    // The checks of the search page's return for a caller (customers): a
    // blocked customer, a customer with a notice. False when refused.
    bool ControlliRitorno(const TRigaCorrente &riga);
    // Positions on the record, cancelling the selection when it hides it.
    bool PosizionaAncheFuoriSelezione(const QString &codice);
    QString TestoNonTrovatoInGriglia(const QString &codice) const;
    QString msg(const QString &cliente, const QString &fornitore) const { return m_clienti ? cliente : fornitore; }
    bool m_clienti;
    TDataModuleCliForF *m_cf;
    parties::TDataModuleOrvane *m_orvane;
    std::unique_ptr<TDBRecordLocker> m_locker;
    bool m_chiamante = false, m_solaLettura = false, m_editazioneDisabilitata = false, m_daPI = false;
    bool m_selezione = false, m_inChiusura = false, m_suRicerche = false;
    int m_esito = 0;
    TRigaCorrente m_ritornata;
};

class TClientiForm : public TCliForForm {
    Q_OBJECT
public:
    TClientiForm(QWidget *parent, TTabXForm *sessione) : TCliForForm(parent, sessione, true) {}
};

class TFornitoForm : public TCliForForm {
    Q_OBJECT
public:
    TFornitoForm(QWidget *parent, TTabXForm *sessione) : TCliForForm(parent, sessione, false) {}
};
