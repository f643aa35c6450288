#pragma once
// The table window: the one shape of every window that keeps a master table
// of the archive (accounting reasons, chart of accounts, register types, VAT
// registers, payment reasons, INTRA parameters, ...).
//
//   +-------------------------------------------------------------+
//   | NotebookEdit: "Consultazione" (view frame, follows the grid)|
//   |               "Inserimento"   (edit frame, filled by code)  |
//   +-------------------------------------------------------------+
//   | Grid (TQXVGrid) over Query (the table, every column)        |
//   +-------------------------------------------------------------+
//
// States: 0 browse, 1 insert, 2 edit. Nuovo asks the new key, inserts a
// placeholder row and goes to insert; Edit X locks the row and goes to edit;
// Memorizza validates and writes, Annulla gives up (deleting the placeholder
// in insert); Elimina and Duplica work from browse. Closing is refused in
// insert and edit.
//
// How to build a table window on it:
//
//   1. A view frame deriving TTabellaEdit1Frame: build read-only controls in
//      `Contenuto`, override MostraRiga(riga) to show the grid's current row
//      (riga.testo("COLONNA")), and Inizializza() for per-window setup.
//   2. An edit frame deriving TTabellaEdit2Frame: build editable controls in
//      `Contenuto` (tab order!), override SettaPerInserimento(chiave),
//      SettaPerEditazione(riga), Valida() (show the first failed check with
//      ui::warning and return false) and Valori() (the UPDATE's assignments
//      in order: Assegna("COL", value) with a null QVariant for NULL, free text
//      through TestoLibero(), AssegnaEspressione("COL", "CURRENT_DATE") for
//      server values). Every value is bound, never written into the SQL.
//   3. A window deriving TTabellaForm (in the ledger and the areas above it,
//      TTabellaContabile and its frames, which carry the accounting data
//      module typed): fill an Impostazioni (caption start,
//      table, key column, numeric key or not, window and grid situation
//      codes, which buttons), create the two frames and call
//      Inizializzazione(frame1, frame2) at the end of the constructor.
//      Override Blocca() with the data module's CheckLockXxx and
//      ScriviSottoBlocco() with its write under that lock; override
//      ChiediNuovaChiave() when the key is not a typed integer,
//      ValoriSegnaposto() when the placeholder needs more than the key,
//      VerificaUtilizzo() / DomandaEliminazione() for the delete rules, and
//      TestoQuery() for a filtered query.
//   4. Register the window in module/WindowTable.cpp.
//
// tests/table_window holds the piece's contract test, over a small window of
// its own.
//
// Locks and writes: Edit X takes the data module's row lock (a pending no-op
// update in the table's lock transaction) and the store writes THROUGH that
// transaction and commits it, so the lock is held until the write is done
// and no other user can slip in between. An insert locks its placeholder the
// same way. Delete also deletes through the lock it took. An UPDATE or
// DELETE that hits no row is reported as a failure. Store, delete and a
// window's own actions on a row (RegIva's protocol check, a subject's delete)
// all go through ModificaConBlocco: lock, ask, write through the lock, check
// the rows hit, commit or roll back, refresh. The statements themselves come
// from TTabellaSql (framework/forms/TableSql.h), which tests run without a
// screen, or from the owner of the table where a domain keeps it
// (InserisciRiga, AggiornaRiga, EliminaRiga). Placeholder inserts and
// removals run in short no-wait transactions of their own; the session's
// main transaction only reads (the grid), and is restarted by
// AggiornaVisualizzazione so that the grid sees what was committed.

#include "framework/forms/ModuleWindow.h"
#include "framework/forms/NavigazioneRighe.h"
#include "framework/forms/TDecodificatore.h"
#include "framework/forms/TTabellaEdit1Frame.h"
#include "framework/forms/TTabellaEdit2Frame.h"
#include "framework/forms/TableSql.h"
#include "framework/widgets/Campi.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

namespace grid {
class TQXVGrid;
class QXVDataset;
} // namespace grid


// LarghezzaInCaratteri, CampoTesto, BottoneDidascalia, TEditVirgola: see
// framework/widgets/Campi.h.

class TTabellaForm : public ModuleWindow {
    Q_OBJECT
public:
    enum Stato { Consultazione = 0, Inserimento = 1, Modifica = 2 };

    struct Impostazioni {
        QString titolo;       // caption start, e.g. "Causali contabili"
        QString tabella;      // e.g. "CAUSALI"
        QString colonnaChiave = QStringLiteral("CODICE");
        // Further key columns of a key of several columns: the key text is
        // then the values of all key columns joined by ";" (colonnaChiave
        // first), and every statement on the row matches them all.
        QStringList altreColonneChiave;
        bool chiaveNumerica = false;
        int situazioneFinestra = 0;
        int situazioneGriglia = 0;
        QString icona = QStringLiteral("Grafica\\DRUBOVA.ICO");
        bool duplica = false;
        // Texts of the numeric-key dialogs.
        QString promptNuovo = QStringLiteral("Inserire il codice:");
        QString promptDuplica = QStringLiteral("Inserire il codice:");
        // Delete confirmation.
        QString domandaEliminazione = QStringLiteral("Confermare l'eliminazione del record?");
        // Texts a window may word in its own way.
        QString msgNessunRecord = QStringLiteral("Nessun record selezionato");
        QString msgInUso; // empty: MsgInUso
        QString msgErroreInserimento = QStringLiteral("Errore interno durante l'inserimento del nuovo record:");
        // A refused store: the message's head (the database's text follows).
        QString msgErroreMemorizzazione = QStringLiteral("Errore interno durante il salvataggio dei dati:\n");
        // When set, a refused store also writes its statement and values to
        // this file of the current folder, for the assistance.
        QString fileErroreSql;
        // When set, the text (followed by the key) that asks to delete by
        // hand a new record whose placeholder could not be removed.
        QString msgCancellaManualmente;
    };

    // `dataModule` is the data module the window works over (an area's
    // window keeps its typed pointer, see tablewindows/TTabellaContabile.h);
    // `progetto` keys the stored grid layout and position.
    TTabellaForm(QObject *dataModule, TTabXForm *sessione, int progetto, const Impostazioni &imp,
                 QWidget *parent = nullptr);
    ~TTabellaForm() override;

    // --- operations (the buttons call them; tests too) ----------------------
    // Virtual so that a window may wrap them (caller protocols, own delete
    // rules); the wrapped behaviour stays the base's.
    virtual void Nuovo();
    virtual void Elimina();
    virtual void Edit();
    void Duplica();
    virtual bool Memorizzazione();
    virtual void Annulla();
    void Chiudi() { close(); }
    void AggiornaVisualizzazione();
    void SettaggioInterfaccia(int stato);

    int Stato() const { return m_stato; }
    QString ChiaveCorrente() const { return m_chiave; }
    TRigaCorrente RigaCorrente() const;
    int RigheQuery() const;
    // Makes the row whose key column holds `chiave` the grid's current row.
    bool Posiziona(const QString &chiave);
    bool PosizionaRiga(int riga);

    TTabXForm *Sessione() const { return m_sessione; }
    const Impostazioni &impostazioni() const { return m_imp; }
    // The window's statements (see TTabellaSql).
    const TTabellaSql &Sql() const { return m_sql; }

    grid::TQXVGrid *Griglia = nullptr;
    grid::QXVDataset *Query = nullptr;
    QSplitter *Divisore = nullptr; // pages above, grid below
    QTabWidget *NotebookEdit = nullptr;
    TTabellaEdit1Frame *EditFrame1 = nullptr;
    TTabellaEdit2Frame *EditFrame2 = nullptr;

    // The row locked by this window (for tests).
    bool PlaceholderPresente() const { return m_segnaposto; }

    // The edit frame; a window that builds it on first use (see
    // Inizializzazione) builds it now.
    TTabellaEdit2Frame *FrameEditazione();

protected:
    // Builds the window around the frames: call at the end of the subclass
    // constructor.
    void Inizializzazione(TTabellaEdit1Frame *f1, TTabellaEdit2Frame *f2);
    // The same with an edit frame built on first use: when the window goes
    // to insert or edit, when its page is shown, or when FrameEditazione() is
    // asked. A large edit frame then costs nothing to a user who only
    // browses. Until it is built EditFrame2 is null, and the window's first
    // size is measured on the view frame (give this form only to a window
    // whose two frames are about as tall, or taller than the screen).
    // `costruisci` makes the frame (parent: any); the window then does
    // what Inizializzazione does with a frame given at once.
    void Inizializzazione(TTabellaEdit1Frame *f1, std::function<TTabellaEdit2Frame *()> costruisci);

    // --- hooks ----------------------------------------------------------------
    virtual db::Sql TestoQuery() const;
    // The data module's row lock of the table (CheckLockXxx): take (true) or
    // release (false).
    virtual bool Blocca(const QString &chiave, bool blocca) = 0;
    // The write under the row lock Blocca took: `scrivi` runs in the
    // transaction that holds the lock, which then commits, so that the lock
    // lasts until the write is done and ends with it; an exception undoes
    // the write, ends the lock and passes on. When an earlier failed write
    // ended the lock, the row of `chiave` is locked again first (db::Error
    // with the in-use text when another user holds it; nothing written).
    // The owner of the locks does it: a window over a data module asks the
    // data module, and never holds its lock transactions. By default the
    // piece does it in TransazioneBlocco.
    virtual void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi);
    // The lock transaction of a window that keeps its locks itself, for the
    // default ScriviSottoBlocco; none otherwise.
    virtual db::Transaction *TransazioneBlocco() { return nullptr; }
    // Asks the new key; false when the user gives up. Default: the numeric
    // key dialog "Nuovo".
    virtual bool ChiediNuovaChiave(QString &chiave);
    // True when the row of the new key already exists (made by another
    // program on the window's request): New then inserts no placeholder but
    // treats that row as one (Cancel deletes it).
    virtual bool RigaNuovaGiaInserita() const { return false; }
    // The columns of the placeholder row; default: the key only.
    virtual std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave);
    // The warning that refuses deleting the row, empty when it may go.
    // Asked before the delete's question and again after its answer (the
    // row may have come into use meanwhile): a check without questions.
    virtual QString VerificaUtilizzo(const QString &chiave);
    // Columns copied by Duplica besides the key.
    virtual QStringList ColonneDuplicazione() const { return {}; }
    // The writes of the window's rows: the placeholder of an insert, the
    // store of the edit frame's values (Valori) on the row of `chiave`, the
    // delete of that row (and of a placeholder given up). Each runs in `tr`,
    // the caller's transaction, and answers the rows it hit. By default the
    // piece writes its table itself (TTabellaSql); a window whose table has
    // its owner in a domain (the registers, the chart of accounts, the
    // parties, the withholding rows) calls that owner instead, so that the
    // table has one writer.
    virtual qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori);
    virtual qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave);
    virtual qint64 EliminaRiga(db::Transaction &tr, const QString &chiave);
    // How a key is named in the messages ("CODICE \"X\"" by default).
    virtual QString DescrizioneChiave(const QString &chiave) const;
    // Called after the query opened (display formats and the like).
    virtual void DopoApertura() {}
    // The window's first size and split: the pages as tall as they need,
    // the grid a useful number of rows, the whole within the largest frame.
    void DimensioniIniziali();

    bool canClose() override;
    void beforeRelease() override;
    void keyPressEvent(QKeyEvent *e) override;

    // The transaction the grid reads through: the session's main transaction
    // unless the window gives one of its own before Inizializzazione (a
    // window whose refresh must not end the transaction its caller shares).
    void UsaTransazioneLettura(db::Transaction *t) { m_lettura = t; }
    db::Transaction &TransazioneLettura();

    // --- the locked edit ------------------------------------------------------
    // One write on a row, the same for the store, the delete and every
    // special action: lock the row (the in-use warning when another user
    // holds it), ask (checks and questions while the lock is held), write
    // through the lock's transaction (each statement that must hit the row
    // checks it, see TTabellaSql::eseguiSuUnaRiga), commit or roll back
    // (the message's head and the database's text), refresh.
    struct ModificaBloccata {
        QString chiave;
        // The lock was taken before (edit and insert): it is taken again
        // only when a failed write ended it.
        bool bloccoPreso = false;
        // The lock ends with the edit, written or not (delete, special
        // actions); otherwise a failure or a refusal keeps it.
        bool rilascia = true;
        // False gives up (after its own message, if any).
        std::function<bool()> chiedi;
        std::function<void(db::Transaction &)> scrivi;
        QString erroreScrittura;
        // A lock conflict during the write is told with the in-use text.
        bool conflittoInUso = false;
        // After the rollback, before the message is shown (which it may
        // change).
        std::function<void(QString &messaggio)> dopoErrore;
        // After the commit; default: the query read again, on the row.
        std::function<void()> aggiorna;
    };
    bool ModificaConBlocco(const ModificaBloccata &m);
    // The query closed and opened again on a fresh read transaction.
    void Riapri();

    // --- helpers for subclasses ---------------------------------------------
    // Asks an integer code not used yet (empty, non-numeric and used codes
    // are refused with their messages and asked again).
    bool ChiediCodiceNumerico(const QString &caption, const QString &prompt, QString &chiave);
    // Edit and delete start alike: browse state, a current row, its key
    // locked (the in-use warning otherwise). False when they cannot go on.
    bool BloccaRigaCorrente();
    // Asks a new text key of at most `lunghezza` characters: an empty, too
    // long or already used answer is refused with its message and asked
    // again. The key comes back as it is stored (free text with apostrophes
    // as "´", a code as typed); `usato` tells whether that stored form
    // exists. False on cancel.
    struct DomandaTesto {
        QString caption, prompt;
        int lunghezza;
        QString msgVuoto, msgLungo, msgUsato;
        bool testoLibero = true;
        // Asked again after "used", the box shows the text as it is stored
        // (apostrophes as the acute accent), not as it was typed.
        bool mostraMemorizzato = false;
    };
    static bool ChiediTestoNuovo(const DomandaTesto &d, const std::function<bool(const QString &)> &usato,
                                 QString &chiave);
    // Counts the rows of the table with that key (a short transaction).
    bool EsisteChiave(const QString &chiave);
    QVariant ValoreChiave(const QString &chiave) const;
    static const QString MsgInUso;
    // The key text of a row, the WHERE condition on the key columns and
    // its parameters.
    QString ChiaveDiRiga(const TRigaCorrente &riga) const;
    QString CondizioneChiave() const;
    QVariantList ParametriChiave(const QString &chiave) const;
    QString TestoInUso() const { return m_imp.msgInUso.isEmpty() ? MsgInUso : m_imp.msgInUso; }

private:
    // The list's rows (the grid over the query).
    TNavigazioneRighe Righe();
    // On failure `errore` is what the user reads (the insertion's words and
    // the error, or an archive's refusal alone).
    bool InserisciSegnaposto(db::Transaction &tr, QString &errore);
    bool EliminaSegnaposto(QString &errore);
    // The error that names a placeholder left in the table, to be removed
    // by hand.
    QString TestoCancellaManualmente(const QString &errore) const;
    void mostraRigaCorrente();
    void preparaFrameEditazione(TTabellaEdit2Frame *f2);

    QObject *m_dm;
    TTabXForm *m_sessione;
    int m_progetto;
    Impostazioni m_imp;
    TTabellaSql m_sql;
    int m_stato = Consultazione;
    QString m_chiave;
    bool m_segnaposto = false; // the placeholder of the insert is in the table
    db::Transaction *m_lettura = nullptr;
    std::function<TTabellaEdit2Frame *()> m_costruisciFrame2;
    QScrollArea *m_paginaModifica = nullptr;
};
