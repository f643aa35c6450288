/*
 * Runs the master-data window of customers or of suppliers, with one flag, m_clienti, choosing
 * tables, captions, checks and writes. It gives the base table window the query text, the record
 * lock, the new key and the row writes, and adds searches, copy and paste, import and delete
 * around them. One transaction serves the reads of grid and pages, while Transazione2 holds the
 * lock on the record being worked on. When the window works for a caller, termina fixes the
 * outcome and the row to hand back before closing, and Esegui returns that outcome.
 */
#include "parties/windows/TCliForForm.h"

#include "contracts/QXVDescrittore.h"
#include "framework/dbutil/RecordLocker.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "parties/CartellaCliente.h"
#include "parties/CopiaIncolla.h"
#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/windows/QrCodeForm.h"
#include "parties/windows/DaRitAccForm.h"
#include "parties/windows/TFrameInfoEdit2.h"
#include "parties/windows/TFramePagina1Edit1.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/TFramePagina2Edit2.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "parties/windows/TFrameCliForEdit2.h"
#include "parties/windows/TFrameRicerche.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

using namespace parties;

// --- the window -----------------------------------------------------------------------

namespace parties {

namespace {
// Called while the base class is being constructed, when the window cannot yet be used as a
// parent. The module is therefore created without one, and the constructor's body gives it to the
// window, which then owns it.
ledger::TDataModuleQuadrel *nuovoDataModule(TTabXForm *s)
{
    auto *dm = new ledger::TDataModuleQuadrel(nullptr, s);
    dm->CodiceProgetto = TDataModuleCliForF::CodiceProgetto;
    return dm;
}

// Also evaluated before the window exists, so it may depend on nothing but the flag. The table
// named here is the one the record locker is given later, which keeps the grid and the lock on the
// same table.
TTabellaForm::Impostazioni impostazioniCliFor(bool clienti)
{
    TTabellaForm::Impostazioni i;
    i.titolo = clienti ? "Anagrafica clienti" : "Anagrafica fornitori";
    i.tabella = clienti ? TabellaClienti : TabellaFornitori;
    i.situazioneFinestra = clienti ? TDataModuleCliForF::FinestraClienti : TDataModuleCliForF::FinestraFornitori;
    i.situazioneGriglia = clienti ? TDataModuleCliForF::GrigliaClienti : TDataModuleCliForF::GrigliaFornitori;
    i.icona = "Grafica\\TURVAMEX.ICO";
    i.msgNessunRecord = "Premere Nuovo per inserire un nuovo record";
    i.msgInUso = clienti ? "Attenzione: il cliente corrente è in uso da un'altro utente"
                         : "Attenzione: il fornitore corrente è in uso da un'altro utente";
    i.msgErroreInserimento = "Errore interno: impossibile inserire un nuovo record";
    i.msgErroreMemorizzazione = "Errore interno: impossibile memorizzare le modifiche\n";
    i.fileErroreSql = "Errore.sql";
    i.msgCancellaManualmente = "Errore interno: cancellare manualmente il record con CODICE ";
    i.domandaEliminazione = "Eliminare il record selezionato?";
    return i;
}
} // namespace

TCliForForm::TCliForForm(QWidget *parent, TTabXForm *sessione, bool clienti)
    : tablewindows::TTabellaContabile(nuovoDataModule(sessione), impostazioniCliFor(clienti), parent),
      Transazione2(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait()),
      TransazioneLetturaPropria(sessione->IBDatabase1, db::TransactionParams::readCommitted()), m_clienti(clienti)
{
    setObjectName(clienti ? "TClientiForm" : "TFornitoForm");
    DataModule()->setParent(this);
    m_cf = new TDataModuleCliForF(this, sessione);
    m_orvane = new parties::TDataModuleOrvane(this, sessione);
    m_cf->Orvane = m_orvane;
    m_locker = std::make_unique<TDBRecordLocker>();
    // The locker works on the window's own table by its key CODICE, and through Transazione2, so
    // the lock lasts as long as that transaction. Blocca fills in the key's value each time.
    m_locker->Tabella = impostazioni().tabella;
    m_locker->CampiChiave = {"CODICE"};
    m_locker->ImpostaTransazione(&Transazione2);
    // Started before it is handed to the base window and to the pages, which keep a pointer to it
    // for their reads.
    TransazioneLetturaPropria.start();
    UsaTransazioneLettura(&TransazioneLetturaPropria);

    // The pointers are set before Inizializza, so that the page has its session, data module and
    // read transaction when it initializes. The helper after this one sets pointers only: whoever
    // uses it must call the page's Inizializza afterwards.
    auto pagina1 = [this, sessione](Pagina1Base *p) {
        p->Sessione = sessione;
        p->DataModule = m_cf;
        p->Orvane = m_orvane;
        p->Lettura = &TransazioneLetturaPropria;
        p->Inizializza();
    };
    auto prepara = [this, sessione](PaginaCampi *p) {
        p->Sessione = sessione;
        p->DataModule = m_cf;
        p->Lettura = &TransazioneLetturaPropria;
    };
    auto *f1 = new TFrameCliForEdit1(this, clienti);
    pagina1(f1->Pagina1);
    f1->PreparaPagina = prepara;
    // The edit frame (as many controls again) is built when first needed:
    // most openings only look records up.
    Inizializzazione(f1, [this, clienti, pagina1, prepara]() -> TTabellaEdit2Frame * {
        // This runs after the constructor has returned, so pagina1 and prepara are captured by
        // value; references to them would point at locals that are gone.
        auto *f2 = new TFrameCliForEdit2(this, clienti);
        pagina1(f2->Pagina1);
        prepara(f2->Pagina2);
        f2->Pagina2->Inizializza();
        prepara(f2->Info);
        f2->Info->Inizializza();
        connect(f2->Pagina2->ButtonDuplica, &QPushButton::clicked, this,
                [this] { ui::guard([this] { DuplicaDestinatario(); }); });
        // The page gets functions rather than values, so it sees the window's state and current
        // row at the moment it asks, not those at the time it was built.
        f2->Pagina1->InModifica = [this] { return Stato() == Inserimento || Stato() == Modifica; };
        f2->Pagina1->RigaCorrente = [this] { return RigaCorrente(); };
        connect(f2->ButtonAcqDa, &QPushButton::clicked, this,
                [this] { ui::guard([this] { AcquisisciDaAltroSoggetto(); }); });
        connect(f2->Pagina1->ButtonConto, &QPushButton::clicked, this, [this] { ui::guard([this] { Conto(); }); });
        return f2;
    });
    NotebookEdit->setTabText(1, "Editazione"); // one caption for both kinds of party
    resize(1340, 680);

    connect(f1->Pagina1->Copiaclienteinritaglio1, &QAction::triggered, this,
            [this] { ui::guard([this] { CopiaInRitaglio(); }); });
    connect(f1->Pagina1->Incollaclientedaritaglio1, &QAction::triggered, this,
            [this] { ui::guard([this] { IncollaDaRitaglio(); }); });
    connect(f1->ButtonRicerche, &QPushButton::clicked, this, [this] { ApriRicerche(); });
    connect(f1->ButtonQRCode, &QPushButton::clicked, this, [this] { ui::guard([this] { ImportaQRCode(); }); });
    connect(f1->ButtonRitornaZ, &QPushButton::clicked, this, [this] { RitornaZ(); });
    connect(f1->ButtonRefresh, &QPushButton::clicked, this, [this] { ui::guard([this] { Refresh(); }); });
    // This button and the withholding one below may be missing from the frame, hence the null
    // tests before connecting. Their commands check the kind of party again: FileCliente does
    // nothing for suppliers, DatiRitenuteAcconto nothing for customers.
    if (f1->ButtonFileCliente)
        connect(f1->ButtonFileCliente, &QPushButton::clicked, this, [this] { ui::guard([this] { FileCliente(); }); });
    if (f1->Pagina1->ButtonDatiRitenuteAcconto)
        connect(f1->Pagina1->ButtonDatiRitenuteAcconto, &QPushButton::clicked, this,
                [this] { ui::guard([this] { DatiRitenuteAcconto(); }); });
    connect(f1->ButtonAnnullaSelez, &QPushButton::clicked, this, [this] { ui::guard([this] { AnnullaSelezione(); }); });
    // The search page is seldom used: its controls are made when first needed.
    f1->PaginaRicerche->AllaCostruzione = [this](TFrameRicerche *r) {
        connect(r->ButtonAttivaSel, &QPushButton::clicked, this, [this] { ui::guard([this] { AttivaSelezione(); }); });
        connect(r->ButtonAnnullaSel, &QPushButton::clicked, this,
                [this] { ui::guard([this] { AnnullaSelezione(); }); });
        connect(r->ButtonRitorna, &QPushButton::clicked, this,
                [this] { ui::guard([this] { RitornaDaRicerche(); }); });
        connect(r->ButtonChiudi, &QPushButton::clicked, this, [this] { ui::guard([this] { ChiudiDaRicerche(); }); });
    };
    // Sending a read-only viewer back to tab 0 fires this handler a second time. The nested call
    // finds a record page and m_suRicerche still false, so it changes nothing.
    connect(f1->NoteBookConsultazione, &QTabWidget::currentChanged, this, [this, f1](int i) {
        const bool ricerche = f1->NoteBookConsultazione->widget(i) == f1->PaginaRicerche;
        if (ricerche && m_solaLettura) {
            f1->NoteBookConsultazione->setCurrentIndex(0); // the viewer has no searches
            return;
        }
        // The search page has its own commands; back from it, the browse
        // bar is enabled again (a supplier viewer's New, Edit and Delete too).
        if (ricerche != m_suRicerche) {
            // Only a passage to or from the search page acts on the command bar; moving between
            // two record pages leaves it alone. The flag is updated in every state, the bar only
            // while browsing.
            m_suRicerche = ricerche;
            if (Stato() == Consultazione)
                f1->AbilitaControlli(!ricerche);
        }
    });
}

// Defined here, where TDBRecordLocker is a complete type, as the smart pointer needs in order to
// delete it.
TCliForForm::~TCliForForm() = default;

// The casts hold because the constructor registers exactly these two frame types with the base
// window. The edit frame may not exist yet, so code that can run before the first edit has to test
// FrameEditazione first, as keyPressEvent does.
TFrameCliForEdit1 *TCliForForm::Frame1() const { return static_cast<TFrameCliForEdit1 *>(EditFrame1); }
TFrameCliForEdit2 *TCliForForm::Frame2() { return static_cast<TFrameCliForEdit2 *>(FrameEditazione()); }

// Although const, this also fills the query's parameters and the text of the selection panel.
// Statement and parameters come from the same call and must stay together: a statement used with
// the parameters of an earlier search would not match them. Without an active selection the
// criteria pointer is null and the whole table is listed.
db::Sql TCliForForm::TestoQuery() const
{
    QVariantMap parametri;
    QString criteri;
    const std::optional<CriteriSoggetti> ricerca =
        m_selezione ? Frame1()->PaginaRicerche->Criteri() : std::optional<CriteriSoggetti>();
    const db::Sql sql = LettureSoggetti::TestoElenco(m_clienti, ricerca ? &*ricerca : nullptr, parametri, criteri);
    Frame1()->EditSelezione->setText(criteri);
    Query->params = parametri;
    return sql;
}

// Locks or frees one record for this window. The lock is the life of Transazione2: it is taken in
// a fresh transaction and released by ending it.
bool TCliForForm::Blocca(const QString &chiave, bool blocca)
{
    // Releasing is a rollback, so anything written through Transazione2 must be committed before
    // the unlock or it is lost. Releasing when no transaction is active is harmless and also
    // answers true.
    if (!blocca) {
        if (Transazione2.active())
            Transazione2.rollback();
        return true;
    }
    // A restart drops any lock still held from before and begins a new transaction, so the row is
    // locked as it is now and not as an older transaction saw it.
    Transazione2.restart();
    m_locker->Parametro("CODICE") = chiave;
    const int esito = m_locker->Blocca();
    // Every outcome other than Bloccato counts as a refusal, and the transaction is rolled back so
    // that it does not stay open without a lock.
    if (esito != TDBRecordLocker::Bloccato) {
        Transazione2.rollback();
        return false;
    }
    return true;
}

// Gets the key of a new record and answers false when the insertion must stop: no proposal, prompt
// cancelled or emptied, code too long or already used. The key is written only on success, so the
// caller's variable is untouched after a refusal.
bool TCliForForm::ChiediNuovaChiave(QString &chiave)
{
    // Reset first, so that an attempt abandoned after a code taken from a VAT number does not mark
    // the next one.
    m_daPI = false;
    QString codice;
    bool daPI = false;
    const bool ok = m_clienti ? parties::ProponiNuovoCodiceClienteConPI(m_cf, true, daPI, codice)
                              : parties::ProponiNuovoCodiceFornitore(m_cf, codice);
    if (!ok || codice.isEmpty())
        return false;
    // A code that comes from the VAT number is taken as proposed: the prompt and the two checks
    // below apply to the other codes.
    if (daPI) {
        m_daPI = true;
        chiave = codice;
        return true;
    }
    if (!ui::input(m_clienti ? "Nuovo cliente" : "Nuovo fornitore", "Codice", codice) || codice.isEmpty())
        return false;
    if (const QString lungo = TDataModuleCliForF::AvvisoCodiceLungo(codice); !lungo.isEmpty()) {
        ui::warning(lungo);
        return false;
    }
    if (m_clienti ? m_cf->CodiceClienteGiaInUso(codice) : m_cf->CodiceFornitoreGiaInUso(codice)) {
        ui::warning("Attenzione: il codice inserito è già in uso");
        return false;
    }
    chiave = codice;
    return true;
}

// The few columns a new row is born with, before the user has typed anything: its key, the
// creation date and the user's number. The date is an SQL expression, so it follows the database
// server's clock and not the workstation's.
std::vector<TAssegnazione> TCliForForm::ValoriSegnaposto(const QString &chiave)
{
    return {Assegna("CODICE", chiave), AssegnaEspressione("DATACREAZIONE", "CURRENT_DATE"),
            Assegna("OP1", Sessione()->GetNumUser())};
}

// This and the next two methods choose the table by the kind of party and write in the transaction
// they are given. They neither commit nor roll back: that is left to whoever opened it.
qint64 TCliForForm::InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    return ScritturaSoggetti::InserisciRigaSoggetto(tr, m_clienti, valori);
}

qint64 TCliForForm::AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave)
{
    return ScritturaSoggetti::ScriviSoggetto(tr, m_clienti, valori, chiave);
}

qint64 TCliForForm::EliminaRiga(db::Transaction &tr, const QString &chiave)
{
    return ScritturaSoggetti::EliminaRigaSoggetto(tr, m_clienti, chiave);
}

void TCliForForm::Nuovo()
{
    if (Stato() != Consultazione)
        return;
    // The base may come back still browsing, for instance when no key was given, so the state is
    // tested again before touching the grid.
    TTabellaForm::Nuovo();
    m_daPI = false;
    if (Stato() == Inserimento) {
        // The grid shows the new row at once (its placeholder is committed).
        AggiornaVisualizzazione();
        if (!PosizionaAncheFuoriSelezione(ChiaveCorrente())) {
            // The row is gone (another user deleted it): nothing to edit.
            const QString codice = ChiaveCorrente();
            // The code is read before cancelling, as the message needs it afterwards. The base's
            // Annulla is called directly: this class's own would also close a window opened for a
            // caller, before the warning.
            TTabellaForm::Annulla();
            ui::warning(TestoNonTrovatoInGriglia(codice));
        }
    }
}

QString TCliForForm::TestoNonTrovatoInGriglia(const QString &codice) const
{
    return msg("Il cliente cod. ", "Il fornitore cod. ") + QLatin1Char('"') + codice + QLatin1Char('"') +
           " non è stato trovato in griglia";
}

// Moves the grid to a record even when the active search hides it, at the price of dropping that
// search. False means that the record is not in the whole table either.
bool TCliForForm::PosizionaAncheFuoriSelezione(const QString &codice)
{
    if (Posiziona(codice))
        return true;
    // The active selection hides the record (a new row, or one whose data
    // no longer match the criteria): the whole table is shown again.
    if (!m_selezione)
        return false;
    // The flag must be off before Riapri: TestoQuery looks at it to decide whether to add the
    // criteria, and with it still on the same filtered list would come back.
    Frame1()->PaginaRicerche->AnnullaCriteriDiRicerca();
    m_selezione = false;
    Frame1()->PanelSelezione->setVisible(false);
    Riapri();
    return Posiziona(codice);
}

// Stores the record, finds it again by its code and, for a caller, ends the window with it.
// Bloccato is the last condition tested because it shows a warning: it is asked only when a return
// was really due. Commands that store and then keep editing set m_inChiusura to hold that return
// back.
bool TCliForForm::Memorizzazione()
{
    const QString codice = ChiaveCorrente();
    const bool ok = TTabellaForm::Memorizzazione();
    if (!ok)
        return false;
    // The caller reads the record stored, never the row that happened to
    // be current.
    if (!PosizionaAncheFuoriSelezione(codice)) {
        // Still true: the result speaks of the store, which succeeded, and not of the grid. The
        // window stays open, since there is no row of this record to hand to a caller.
        ui::warning(TestoNonTrovatoInGriglia(codice));
        return true;
    }
    // Stored, but a blocked customer is not handed to the caller.
    if (m_chiamante && !m_inChiusura && !Bloccato(RigaCorrente()))
        termina(QDialog::Accepted);
    return true;
}

// In a window opened for a caller, giving up the edit also gives up the choice: the window closes
// with Rejected. While browsing nothing happens, so the window is not closed by mistake.
void TCliForForm::Annulla()
{
    if (Stato() == Consultazione)
        return;
    TTabellaForm::Annulla();
    AggiornaVisualizzazione();
    if (m_chiamante)
        termina(QDialog::Rejected);
}

void TCliForForm::Refresh() { AggiornaVisualizzazione(); }

// The outcome and the row are fixed before close, because closing leads to the release of the
// data, and Esegui reads the outcome once the window is closed.
void TCliForForm::termina(int esito)
{
    m_esito = esito;
    m_ritornata = RigaCorrente();
    close();
}

// The last chance to read the current row before the base releases the window. A row already set
// by termina is kept; a window closed by its frame still leaves its row here, while the outcome
// stays what Esegui set, Rejected.
void TCliForForm::beforeRelease()
{
    if (m_ritornata.vuota())
        m_ritornata = RigaCorrente();
    TTabellaForm::beforeRelease();
}

// Shows the window and waits in a local event loop until it has closed for good. The outcome
// starts as Rejected, so closing in any way other than termina counts as a refusal. The signal is
// connected before show so that it cannot be missed, and the window object must outlive its
// closing, as m_esito is read after the loop.
int TCliForForm::Esegui()
{
    m_esito = QDialog::Rejected;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop ciclo;
    connect(this, &ModuleWindow::closedForGood, &ciclo, &QEventLoop::quit);
    show();
    ciclo.exec();
    return m_esito;
}

// Opens the window as a viewer on one record; false when the code is not in the grid. The
// read-only flag, which keeps the search tab closed, is set for customers only: a supplier viewer
// can still reach that tab.
bool TCliForForm::SettaPerConsultazione(const QString &codice)
{
    m_chiamante = true;
    m_solaLettura = m_clienti;
    Frame1()->Pagina1->Copiaclienteinritaglio1->setEnabled(false);
    for (QPushButton *b : {Frame1()->ButtonNuovo, Frame1()->ButtonEdit, Frame1()->ButtonElimina, Frame1()->ButtonRicerche})
        b->setEnabled(false);
    return Posiziona(codice);
}

void TCliForForm::Edit()
{
    // Enter on the grid of a viewer, or with editing disabled, edits nothing.
    if (Stato() == Consultazione && !Frame1()->ButtonEdit->isEnabled())
        return;
    // Conto, DuplicaDestinatario and SettaPerEditazione come through here as well, so a disabled
    // Edit button stops them too. They must look at the state afterwards instead of assuming that
    // the edit began.
    TTabellaForm::Edit();
}

void TCliForForm::ImportaQRCode()
{
    TQrCodeForm f(this, m_cf, m_clienti ? QStringLiteral("clienti") : QStringLiteral("fornitori"));
    if (ui::execModal(&f) != QDialog::Accepted || f.CodiceCreato.isEmpty())
        return;
    // The dialog inserted the record by its own write, so the list is read again before looking
    // for the new code; an active search that hides it is dropped.
    Refresh();
    PosizionaAncheFuoriSelezione(f.CodiceCreato);
}

// F3 and F4 step back and forward through the record pages of the notebook in use, browsing or
// editing. The keypad flag is removed from the modifiers for the comparison, so that Alt with the
// keypad plus is seen as Alt alone; the keypad itself is then tested on the original modifiers.
void TCliForForm::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mod = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_F3 || e->key() == Qt::Key_F4) && mod == Qt::NoModifier) {
        // The record pages: every tab but the searches.
        QTabWidget *nb = Stato() == Consultazione ? Frame1()->NoteBookConsultazione
                                                  : (FrameEditazione() ? Frame2()->NoteBookEditazione : nullptr);
        if (!nb || nb->currentWidget() == Frame1()->PaginaRicerche)
            return;
        // The search page is taken to be the last tab. With four tabs, the search among them,
        // ultima goes from 3 to 2 and F4 stops at index 2. The edit notebook has no such page,
        // indexOf gives -1 and its last tab remains reachable.
        int ultima = nb->count() - 1;
        if (nb->indexOf(Frame1()->PaginaRicerche) >= 0)
            --ultima;
        const int i = nb->currentIndex();
        // The step is clamped at both ends, so the keys stop at the first and last page instead of
        // wrapping round. F4 needs at least one row in the list; F3 does not.
        if (e->key() == Qt::Key_F3)
            nb->setCurrentIndex(std::max(0, i - 1));
        else if (RigheQuery() > 0)
            nb->setCurrentIndex(std::min(ultima, i + 1));
        return;
    }
    if (m_clienti && e->key() == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier) && mod == Qt::AltModifier) {
        ui::guard([this] { Refresh(); });
        return;
    }
    tablewindows::TTabellaContabile::keyPressEvent(e);
}

// The window counts as opened for a caller even when the button is hidden, so storing or
// cancelling an edit ends it in both cases.
void TCliForForm::AbilitaRitorno(bool visibile)
{
    m_chiamante = true;
    Frame1()->ButtonRitornaZ->setVisible(visibile);
}

void TCliForForm::AbilitaRefresh(bool visibile) { Frame1()->ButtonRefresh->setVisible(visibile); }

// Disabling the Edit button is more than appearance: Edit reads its state, so Enter on the grid is
// stopped too. Pasting is disabled with the rest because it creates a record.
void TCliForForm::DisabilitaEditazione()
{
    m_editazioneDisabilitata = true;
    Frame1()->Pagina1->Incollaclientedaritaglio1->setEnabled(false);
    Frame1()->EditazioneDisabilitata = true;
    for (QPushButton *b : {Frame1()->ButtonNuovo, Frame1()->ButtonEdit, Frame1()->ButtonElimina})
        b->setEnabled(false);
}

// Opens the window straight on the editing of one record, reached through a search by its code.
// When nothing is found it returns false before setting m_chiamante, and the empty selection stays
// active. True means that the record was found, not that the edit began: another user may hold it.
bool TCliForForm::SettaPerEditazione(const QString &codice)
{
    Frame1()->Ricerche()->AnnullaCriteriDiRicerca();
    Frame1()->Ricerche()->EditCodice->setText(codice);
    AttivaSelezione();
    if (RigheQuery() == 0)
        return false;
    m_chiamante = true;
    // As the search page's return: its warnings are shown, and their
    // answers do not stop the editing.
    ControlliRitorno(RigaCorrente());
    Edit();
    return true;
}

void TCliForForm::ApriRicerche()
{
    if (m_solaLettura)
        return;
    if (Stato() != Consultazione) {
        ui::warning("Attenzione: è possibile accedere alle ricerche solo in modalità di consultazione");
        return;
    }
    // Changing the tab fires the handler set in the constructor, which disables the browse
    // commands while the searches are shown.
    Frame1()->NoteBookConsultazione->setCurrentWidget(Frame1()->PaginaRicerche);
    Frame1()->Ricerche()->EditCodice->setFocus();
}

// Applies the criteria of the search page. The flag is raised before the query is reopened,
// because TestoQuery takes the criteria only when it is set. The query is closed before its
// transaction restarts, and the new one also shows what others have committed meanwhile.
void TCliForForm::AttivaSelezione()
{
    m_selezione = true;
    Frame1()->PanelSelezione->setVisible(true);
    Query->close();
    TransazioneLettura().restart();
    Query->open();
    if (RigheQuery() > 0)
        PosizionaRiga(0);
}

// Goes back to the whole table and stays on the same record. The code is read first, since closing
// the query loses the current row; with an empty result there is nothing to return to.
void TCliForForm::AnnullaSelezione()
{
    const QString codice = RigheQuery() > 0 ? RigaCorrente().testo("CODICE") : QString();
    Frame1()->PaginaRicerche->AnnullaCriteriDiRicerca();
    m_selezione = false;
    Frame1()->PanelSelezione->setVisible(false);
    Query->close();
    TransazioneLettura().restart();
    Query->open();
    if (!codice.isEmpty())
        Posiziona(codice);
}

// Takes the search result back: to the caller if there is one, otherwise to the first record page
// with the selection still active. An empty result or a refused check keeps the user on the search
// page.
void TCliForForm::RitornaDaRicerche()
{
    if (RigheQuery() == 0) {
        ui::warning("Nessun record trovato");
        return;
    }
    const TRigaCorrente riga = RigaCorrente();
    if (m_chiamante) {
        if (!ControlliRitorno(riga))
            return;
        termina(QDialog::Accepted);
        return;
    }
    Frame1()->NoteBookConsultazione->setCurrentIndex(0);
}

// Not a plain test: when the customer is blocked it also shows the warning, so it should be called
// only where a return is about to happen. Suppliers are never held here.
bool TCliForForm::Bloccato(const TRigaCorrente &riga) const
{
    if (!m_clienti || riga.testo("BLOCCO") != QLatin1String("1"))
        return false;
    ui::warning("Cliente bloccato");
    return true;
}

// The checks before a customer is handed back. The block comes first and is final; the notice is
// only a question, where No keeps the window open. It is skipped when its text is empty or when
// the AttenuaSegnalazCliRCli setting is 1.
bool TCliForForm::ControlliRitorno(const TRigaCorrente &riga)
{
    if (!m_clienti)
        return true;
    if (Bloccato(riga))
        return false;
    if (riga.testo("SEGNALAZIONE") == QLatin1String("1") && !riga.testo("TESTOSEGNALAZIONE").isEmpty() &&
        m_cf->ValoreTabX("AttenuaSegnalazCliRCli", false) != QLatin1String("1"))
        return ui::message(ui::Kind::Confirmation, "Segnalazione:\n" + riga.testo("TESTOSEGNALAZIONE") + "\nProseguire?",
                           ui::Yes | ui::No, ui::Yes) == ui::Yes;
    return true;
}

// Leaves the searches without a choice: a caller gets Rejected, otherwise the selection is dropped
// and the first page shown. RitornaDaRicerche, by contrast, keeps the selection.
void TCliForForm::ChiudiDaRicerche()
{
    if (m_chiamante) {
        termina(QDialog::Rejected);
        return;
    }
    AnnullaSelezione();
    Frame1()->NoteBookConsultazione->setCurrentIndex(0);
}

void TCliForForm::RitornaZ()
{
    if (RigheQuery() == 0) {
        ui::warning("Nessun record trovato");
        return;
    }
    // The caller takes what it is given: a customer the firm has blocked is
    // held here as on the search page.
    if (Bloccato(RigaCorrente()))
        return;
    // Only the block is tested on this way out; the question about the notice belongs to
    // ControlliRitorno and is not asked here.
    termina(QDialog::Accepted);
}

// Chooses the party's account. The record is stored first and then opened again for editing, so
// that the choice works on a record that exists with its final data. If any step fails the command
// stops there, with what was stored left stored.
void TCliForForm::Conto()
{
    if (Stato() != Inserimento && Stato() != Modifica)
        return;
    const QString codice = ChiaveCorrente();
    m_inChiusura = true; // the store is the first step of the command: no return to the caller
    const bool memorizzato = Memorizzazione();
    m_inChiusura = false;
    if (!memorizzato)
        return;
    // The plain search is enough: Memorizzazione has already dropped a selection that would hide
    // the record. Not finding it now means that it is gone.
    if (!Posiziona(codice))
        return;
    Edit();
    // The store released the record, so the new edit has to win the lock again; if it did not, the
    // account field must not be touched.
    if (Stato() != Modifica)
        return;
    QLineEdit *conto = Frame2()->Pagina1->edit("CONTO");
    conto->setFocus();
    // An external program that handles the accounts replaces the internal choice altogether, and
    // what it returns goes into the field as it is. The internal window instead changes the field
    // only when it answers true. Either way the account is only in the control until the next
    // store.
    if (m_orvane->HookAttivo(parties::TDataModuleOrvane::ImpostaPConti)) {
        conto->setText(m_clienti ? m_orvane->ImpostaPContiCliEst(conto->text(), codice)
                                 : m_orvane->ImpostaPContiForEst(conto->text(), codice));
        return;
    }
    const auto &scegliConto = ledger::finestreContabili().ScegliContoSoggetto;
    if (!scegliConto) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    QString scelto;
    if (scegliConto(this, DataModule(), codice, conto->text(), m_clienti ? 0 : 1, scelto))
        conto->setText(scelto);
}

// Copies the invoice address into the first delivery destination. It stores first, because the
// values copied are read from the stored row and not from the controls: anything just typed would
// otherwise be left out.
void TCliForForm::DuplicaDestinatario()
{
    if (Stato() != Inserimento && Stato() != Modifica)
        return;
    const QString codice = ChiaveCorrente();
    m_inChiusura = true; // the store is the first step of the command: no return to the caller
    const bool memorizzato = Memorizzazione();
    m_inChiusura = false;
    if (!memorizzato || !Posiziona(codice))
        return;
    Edit();
    if (Stato() != Modifica)
        return;
    Frame2()->NoteBookEditazione->setCurrentWidget(Frame2()->PaginaPagina2);
    // By now the record is already stored and open again; answering No only skips the copy and
    // leaves the user on page 2.
    if (!ui::ask(QStringLiteral("Duplico i dati intestatario fattura in destinatario1?")))
        return;
    // Each pair is source and destination, so CITTA goes into DCITTA1. An empty source is copied
    // too and replaces what the destination held. The results stay in the controls until the user
    // stores them.
    const TRigaCorrente riga = RigaCorrente();
    TFramePagina2Edit2 *p = Frame2()->Pagina2;
    const QPair<const char *, const char *> copie[] = {{"RAGSOC", "DRAGSOC1"},       {"INDIRIZZO", "DINDIRIZZO1"},
                                                       {"CAP", "DCAP1"},             {"CITTA", "DCITTA1"},
                                                       {"PROVINCIA", "DPROVINCIA1"}, {"NAZIONE", "DNAZIONE1"},
                                                       {"CODICEPAESE", "DCODICEPAESE1"}, {"TIPOPAESE", "DTIPOPAESE1"}};
    for (const auto &[da, a] : copie)
        p->imposta(QLatin1String(a), riga.testo(QLatin1String(da)));
}

// --- copy and paste of a record ----------------------------------------------------

QString TCliForForm::TestoCopia() const
{
    if (RigheQuery() == 0)
        return {};
    // Every field of the query is written with its name, so that the paste can match values to
    // columns by name and not by position.
    const TRigaCorrente riga = RigaCorrente();
    std::vector<std::pair<QString, QString>> valori;
    for (const auto &campo : Query->fields())
        valori.emplace_back(campo.name, riga.testo(campo.name));
    return TestoRitaglio(valori);
}

void TCliForForm::CopiaInRitaglio()
{
    // With no row the clipboard is left as it was; TestoCopia would give an empty text and wipe
    // it.
    if (RigheQuery() == 0)
        return;
    QGuiApplication::clipboard()->setText(TestoCopia());
}

void TCliForForm::IncollaDaRitaglio() { IncollaDaTesto(QGuiApplication::clipboard()->text()); }

// Creates a new record from a copied text. The text is examined first, so that one with nothing
// usable stops before a code is asked for; the record always gets a new code, never the one it was
// copied from without a check that it is free.
void TCliForForm::IncollaDaTesto(const QString &testo)
{
    QStringList colonne;
    for (const auto &campo : Query->fields())
        colonne << campo.name;
    const Incolla incolla = ComponiIncolla(m_clienti, testo, colonne);
    if (incolla.vuoto) {
        ui::warning(QStringLiteral("Nessuna informazione rilevata"));
        return;
    }
    QString codice;
    if (m_clienti)
        parties::ProponiNuovoCodiceCliente(m_cf, codice);
    else
        parties::ProponiNuovoCodiceFornitore(m_cf, codice);
    // An empty code is no key: the prompt's empty answer stops as Cancel.
    if (!ui::input(m_clienti ? "Nuovo cliente" : "Nuovo fornitore", "Codice", codice) || codice.isEmpty())
        return;
    if (const QString lungo = TDataModuleCliForF::AvvisoCodiceLungo(codice); !lungo.isEmpty()) {
        ui::warning(lungo);
        return;
    }
    if (m_clienti ? m_cf->CodiceClienteGiaInUso(codice) : m_cf->CodiceFornitoreGiaInUso(codice)) {
        ui::warning("Attenzione: il codice inserito è già in uso");
        return;
    }
    // A value that could not be converted is reported here, after the code has been accepted but
    // before any write, so no partial record is made.
    if (!incolla.errore.isEmpty()) {
        ui::error(QStringLiteral("Errore interno durante il salvataggio dei dati\n") + incolla.errore);
        return;
    }
    try {
        ScritturaSoggetti(Sessione()->IBDatabase1).IncollaSoggetto(m_clienti, codice, ColonneIncolla(m_clienti),
                                                                   incolla.valori);
    } catch (const db::Error &e) {
        // The failed statement is kept in Errore.sql in the current folder, which is overwritten
        // each time and so holds the last failure only. If the file cannot be opened the user
        // still gets the error below.
        QFile f(QDir::current().filePath(QStringLiteral("Errore.sql")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QString t = ScritturaSoggetti::TestoIncolla(m_clienti, ColonneIncolla(m_clienti)) + "\n";
            // The code is the first parameter and the pasted values follow, in the order of
            // ColonneIncolla. They are listed from 1, so the code is always on line "-- 1:", and a
            // null is written as NULL to tell it from an empty text.
            const QVariantList parametri = QVariantList{codice} + incolla.valori;
            for (int i = 0; i < parametri.size(); ++i)
                t += "-- " + QString::number(i + 1) + ": " +
                     (parametri[i].isNull() ? QStringLiteral("NULL") : parametri[i].toString()) + "\n";
            t += "-- " + e.message() + "\n";
            f.write(t.toUtf8());
        }
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio dei dati\n"), e));
        return;
    }
    // The list is read again first, as the new row is not in it yet; then a search that hides the
    // row is dropped.
    AggiornaVisualizzazione();
    PosizionaAncheFuoriSelezione(codice);
}

void TCliForForm::FileCliente()
{
    if (!m_clienti)
        return;
    if (RigheQuery() == 0) {
        ui::warning("Nessun cliente selezionato");
        return;
    }
    const TRigaCorrente riga = RigaCorrente();
    ApriCartellaCliente(*Sessione(), riga.testo("CODICE"), riga.testo("RAGSOC"));
}

void TCliForForm::DatiRitenuteAcconto()
{
    if (m_clienti || RigheQuery() == 0)
        return;
    const TRigaCorrente riga = RigaCorrente();
    // Kept apart because the list is reloaded after the dialog, and the supplier has to be found
    // again by code.
    const QString codice = riga.testo("CODICE");
    // The data and the supplier's mark are written together by Ok.
    parties::TDaRitAccForm f(this, riga, Sessione(), true, TestoInUso());
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    AggiornaVisualizzazione();
    Posiziona(codice);
}

// --- take data from the other kind of party -------------------------------------------

void TCliForForm::AcquisisciDaAltroSoggetto()
{
    // Allowed only on a new record, so that an existing party's data are never replaced by those
    // of another.
    if (Stato() != Inserimento)
        return;
    // A customer takes a supplier's data, a supplier a customer's.
    const QString altra = m_clienti ? TabellaFornitori : TabellaClienti;
    // The search runs on the other party's table and returns the code alone; the columns are read
    // afterwards from the table itself. An empty code means that nothing was chosen, and the
    // controls stay as they are.
    QXVDescrittore d;
    d.NomeTabella = altra;
    d.CodiceProgettoForm = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneForm = m_clienti ? TDataModuleCliForF::RicFornitoriForm : TDataModuleCliForF::RicClientiForm;
    d.CodiceProgetto = TDataModuleCliForF::CodiceProgetto;
    d.SituazioneQXVGrid = m_clienti ? TDataModuleCliForF::RicFornitoriGriglia : TDataModuleCliForF::RicClientiGriglia;
    d.CampiRic = {{"CODICE", "Codice ID"}, {"RAGSOC", "Ragione sociale"}, {"CITTA", "Citta"}};
    d.CampiRitorno = {"CODICE"};
    QString codice;
    DataModule()->RicercaQXVForm(d.testo(), codice);
    if (codice.isEmpty())
        return;
    // The page-1 columns the other party lends and its two delivery
    // destinations of page 2; the code, the account and every other column
    // of the new record stay as they are.
    const QStringList &pagina1 = LettureSoggetti::ColonneDaAltroSoggetto();
    const QStringList &pagina2 = LettureSoggetti::DestinazioniDaAltroSoggetto();
    // The negated flag is deliberate: the values come from the other kind of party. The lengths
    // read further down use the plain flag, since they are those of the table that will receive
    // them.
    const QHash<QString, QString> valori =
        LettureSoggetti::Colonne(Sessione()->IBDatabase1, !m_clienti, codice, pagina1 + pagina2);
    // A party deleted meanwhile empties the controls, as an empty column does.
    // Each value comes whole, also when longer than what its field lets the
    // user type (a foreign IBAN, a long account number: cut, they would be
    // another one), cut only to what the record's own column holds (a
    // customer's e-mail into a supplier's shorter column).
    const QHash<QString, int> lunghezze = LettureSoggetti::LunghezzeTesti(Sessione()->IBDatabase1, m_clienti);
    // A generic lambda, as the two pages have different types but both offer mostra. A column with
    // no known length gives n = 0 and its value is passed uncut; with a length of 30, a value of
    // 42 characters keeps its first 30.
    const auto mostra = [&](auto *p, const QStringList &colonne) {
        for (const QString &c : colonne) {
            const int n = lunghezze.value(c);
            const QString v = valori.value(c);
            p->mostra(c, n > 0 ? v.left(n) : v);
        }
    };
    // The values only fill the controls; they reach the database when the user stores the new
    // record.
    mostra(Frame2()->Pagina1, pagina1);
    mostra(Frame2()->Pagina2, pagina2);
}

// --- delete -------------------------------------------------------------------------

void TCliForForm::Elimina()
{
    if (Stato() != Consultazione)
        return;
    if (RigheQuery() == 0) {
        ui::warning("La tabella è vuota");
        return;
    }
    const QString codice = RigaCorrente().testo("CODICE");
    // Remembered because the record will be gone afterwards: the same position then shows the one
    // that followed it.
    const int riga = Griglia->currentIndex().row();
    // The row is read again and locked: a record deleted meanwhile is told,
    // and nobody starts editing it while the checks and questions run.
    Transazione2.restart();
    QString conto;
    {
        // Read through Transazione2, so that the row found is also the row locked. No result means
        // that the record is gone, while an empty text means a party without an account.
        const auto c = LettureSoggetti::Conto(Sessione()->IBDatabase1, Transazione2, m_clienti, codice);
        if (!c) {
            ui::warning("Il record selezionato è già stato cancellato da un altro utente");
            Transazione2.rollback();
            return;
        }
        conto = *c;
    }
    // The row stays locked through the checks and questions, and the
    // record and its account go together, through the lock.
    bool eliminaConto = false;
    // The functions below capture locals by reference, so they may run only while this method
    // does. One of them sets eliminaConto, which is read after the record has been deleted.
    ModificaBloccata m;
    m.chiave = codice;
    // Both tests and tells: true means that the user has already seen the refusal. It is used
    // before the questions and again after the answers.
    const auto contoConMovimenti = [&] {
        if (!ledger::PianoDeiConti(DataModule()->Archivio()).Movimentato(conto))
            return false;
        ui::warning(msg("Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti",
                        "Attenzione: Il fornitore non si può eliminare perchè associato ad un conto con movimenti"));
        return true;
    };
    m.chiedi = [&]() -> bool {
        // 1. The account: refused when it has journal rows.
        bool contoEliminabile = false;
        if (!conto.isEmpty()) {
            // When an external program checks the accounts its answer replaces the internal
            // checks, and contoEliminabile stays false: the account is then never offered for
            // deletion here. The same holds for a code that is not in the chart of accounts.
            if (m_orvane->HookAttivo(parties::TDataModuleOrvane::VerificaDelPConti)) {
                const bool puo = m_clienti ? m_orvane->VerificaDelPContiCliEst(codice) : m_orvane->VerificaDelPContiForEst(codice);
                if (!puo)
                    return false;
            } else if (ledger::PianoDeiConti(DataModule()->Archivio()).Esiste(conto)) {
                if (contoConMovimenti())
                    return false;
                // An account another customer or supplier also has is
                // theirs too: it stays, and is not offered.
                contoEliminabile = !LettureSoggetti::ContoDiAltri(Sessione()->IBDatabase1, m_clienti, codice, conto);
            }
        }
        // 2. The documents, in their order; a table this archive lacks holds none.
        const QList<QPair<QString, QString>> documenti =
            m_clienti ? QList<QPair<QString, QString>>{{"CORRISP", "Attenzione: presenti corrispettivi collegati al cliente corrente"},
                                                       {"ORDC", "Attenzione: presenti ordini collegati al cliente corrente"},
                                                       {"DDT", "Attenzione: presenti DDT collegati al cliente corrente"},
                                                       {"DDTCAR", "Attenzione: presenti DDT di carico collegati al cliente corrente"},
                                                       {"FATTURE", "Attenzione: presenti fatture collegate al cliente corrente"},
                                                       {"MOVORD", "Attenzione: presenti movimenti ordini collegati al cliente corrente"},
                                                       {"MOVMAG", "Attenzione: presenti movimenti magazzino collegati al cliente corrente"}}
                      : QList<QPair<QString, QString>>{{"ORDF", "Attenzione: presenti ordini collegati al fornitore corrente"},
                                                       {"DDT", "Attenzione: presenti DDT collegati al fornitore corrente"},
                                                       {"DDTCAR", "Attenzione: presenti DDT di carico collegati al fornitore corrente"},
                                                       {"FATTURECAR", "Attenzione: presenti fatture di carico collegate al fornitore corrente"},
                                                       {"MOVORD", "Attenzione: presenti movimenti ordini collegati al fornitore corrente"},
                                                       {"MOVMAG", "Attenzione: presenti movimenti magazzino collegati al fornitore corrente"}};
        struct Riferimento {
            QString tabella, colonna, avviso;
        };
        // The document tables and the journal name the party in this same column; the tables that
        // use another column are added one by one below. The order of the list is the order of the
        // checks, so it decides which warning is shown.
        const QString colonna = m_clienti ? "CODICECLIENTE" : "CODICEFORNITORE";
        QList<Riferimento> riferimenti;
        for (const auto &[t, avviso] : documenti)
            riferimenti.push_back({t, colonna, avviso});
        // Journal entries and instalments name the party by its code, with
        // or without an account: deleting it would leave them pointing at
        // nobody.
        const QString registrazioni = msg("Attenzione: presenti registrazioni contabili collegate al cliente corrente",
                                          "Attenzione: presenti registrazioni contabili collegate al fornitore corrente");
        const QString scadenze = msg("Attenzione: presenti scadenze collegate al cliente corrente",
                                     "Attenzione: presenti scadenze collegate al fornitore corrente");
        riferimenti.push_back({"PNOTA", colonna, registrazioni});
        // An instalment can name the party in either of two columns, and both are checked: a party
        // named only as the alternative one is kept too.
        for (const QString &t : m_clienti ? QStringList{"SCADCLI", "SCADCLIO"} : QStringList{"SCADFOR", "SCADFORO"}) {
            riferimenti.push_back({t, "CODICEPERSONA", scadenze});
            riferimenti.push_back({t, "CODICEPERSONAALTERNATIVO", scadenze});
        }
        // The customer a supplier's reverse charge is posted to (the
        // supplier's column the firm's setting names; one this archive
        // lacks names nobody).
        if (m_clienti) {
            // The setting holds a column name typed by the firm, so spaces and lower case are
            // evened out before use. When it is empty there is no such link to check.
            const QString campo = Sessione()->ValoreTabX("CampoRifCliRevChar", false).trimmed().toUpper();
            if (!campo.isEmpty())
                riferimenti.push_back(
                    {"FORNITO", campo, "Attenzione: presenti fornitori collegati al cliente corrente"});
        }
        // A supplier's withholding records are owed to the tax office and
        // certified to him: they keep him.
        if (!m_clienti)
            riferimenti.push_back(
                {"FATTRA", "FORNITORE", "Attenzione: presenti ritenute d'acconto collegate al fornitore corrente"});
        // A customer's own prices and a supplier's brand name the party by
        // its code: left behind, they would become those of the next party
        // given the same code.
        riferimenti.push_back(
            m_clienti ? Riferimento{"PREZZIFASCE", "CLIENTE",
                                    "Attenzione: presenti prezzi particolari collegati al cliente corrente"}
                      : Riferimento{"CASEFORN", "CODICEFORNITORE",
                                    "Attenzione: presenti case collegate al fornitore corrente"});
        // Stops at the first table that names the party, so the user sees one warning and not a
        // series. It is a function because the same checks are repeated after the questions.
        const auto nominato = [&] {
            for (const Riferimento &r : riferimenti) {
                if (LettureSoggetti::Nominato(Sessione()->IBDatabase1, r.tabella, r.colonna, codice)) {
                    ui::warning(r.avviso);
                    return true;
                }
            }
            return false;
        };
        if (nominato())
            return false;
        // 3. The questions; nothing is deleted before both answers.
        eliminaConto =
            contoEliminabile &&
            ui::ask(msg("Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto?",
                        "Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto?"));
        // No here cancels everything, even after a Yes about the account: the function answers
        // false and the account is not reached.
        if (!ui::ask(impostazioni().domandaEliminazione))
            return false;
        // 4. The answers may come long after the checks: what another user
        // wrote meanwhile on the account or naming the party (the lock does
        // not stop it) still refuses the delete, or it would point at nobody.
        return !(contoEliminabile && contoConMovimenti()) && !nominato();
    };
    m.scrivi = [&](db::Transaction &tr) {
        ScritturaSoggetti::EliminaSoggetto(tr, m_clienti, codice,
                                           "Il record selezionato è già stato cancellato da un altro utente");
    };
    m.erroreScrittura = "Errore interno: impossibile eliminare il record selezionato\n";
    // After deleting row 4 the grid goes to the new row 4. If the last of ten was deleted, index 9
    // no longer exists and the last remaining row, index 8, is chosen.
    m.aggiorna = [&] {
        AggiornaVisualizzazione();
        if (!PosizionaRiga(riga))
            PosizionaRiga(RigheQuery() - 1);
    };
    // The order of the two tests matters: eliminaConto gets its value while ModificaConBlocco
    // runs. A record that was not deleted always leaves its account alone.
    if (!ModificaConBlocco(m) || !eliminaConto)
        return;
    // A party given the account while the questions were open keeps it.
    if (LettureSoggetti::ContoDiAltri(Sessione()->IBDatabase1, m_clienti, codice, conto))
        return;
    // The account goes once its record is gone; a refusal (another program
    // uses the account, another user holds it) is told as what it is: the
    // record is deleted, the account is not, and why. Never a retry of a
    // delete that is done.
    try {
        // This runs apart from the delete of the record, which is already done, so a failure here
        // cannot bring the record back. The message therefore says first what was done and then
        // why the account stayed.
        ledger::PianoDeiConti(Sessione()->IBDatabase1).Elimina(conto);
    } catch (const db::Error &e) {
        const QString fatto = msg("Il cliente è stato eliminato, ma il suo conto %1 no:\n",
                                  "Il fornitore è stato eliminato, ma il suo conto %1 no:\n")
                                  .arg(conto);
        // An account held by another user gets a plain explanation with what to do later; any
        // other failure shows the database's own message.
        ui::error(fatto + (e.isLockConflict()
                               ? QStringLiteral("il conto è in uso da un altro utente. Eliminarlo dal piano dei conti "
                                                "quando non sarà più in uso.")
                               : db::messaggioPasso(QStringLiteral("Errore interno durante l'eliminazione del conto:\n"),
                                                    e)));
    }
}

} // namespace parties
