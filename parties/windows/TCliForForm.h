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

#include "parties/RegoleScrittura.h"
#include "platform/db/Sql.h"
#include "tablewindows/TTabellaContabile.h"

#include <functional>
#include <memory>

class QKeyEvent;
namespace parties { class TDataModuleCliForF; }
namespace parties { class TDataModuleOrvane; }
class TDBRecordLocker;
namespace parties { class TFrameCliForEdit1; class TFrameCliForEdit2; }

namespace parties {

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
    db::Sql TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    db::Transaction *TransazioneBlocco() override { return &Transazione2; }
    bool ChiediNuovaChiave(QString &chiave) override;
    bool RigaNuovaGiaInserita() const override { return m_daPI; }
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    // The records' rows are the parties' writer's (ScritturaSoggetti).
    qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori) override;
    qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave) override;
    qint64 EliminaRiga(db::Transaction &tr, const QString &chiave) override;
    void beforeRelease() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void termina(int esito);
    // The checks of the search page's return for a caller (customers): a
    // blocked customer, a customer with a notice. False when refused.
    bool ControlliRitorno(const TRigaCorrente &riga);
    // A customer the firm has blocked, told to the user: no road hands it
    // to a caller.
    bool Bloccato(const TRigaCorrente &riga) const;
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

} // namespace parties
