#pragma once
// The schedule browser's work without a screen: the SQL a saved view
// selects, its count, the editing sessions over it (copy into EDITASCA with
// row numbers, lock, save back through the instalments' writer, reset) and
// the history step.
//
// Every value of a view reaches the SQL as a bound parameter, so a customer
// code with an apostrophe selects its own instalments and nothing else.

#include "schedule/RecordScadenze.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

namespace schedule { class TDataModuleScadPagF; class PresenzaSessione; }

namespace db {
class Database;
class Query;
class Transaction;
}

namespace schedule {

// The browser's mode: customers (ScadenzeClienti) or suppliers
// (ScadenzeFornitori), live or historic.
struct ModoScadenze {
    uint8_t tipo = 0;
    bool storico = false;

    bool fornitori() const { return tipo == ScadenzeFornitori; }
    // INTSCAC, INTSCAF, STOSCACLIT, STOSCAFORT.
    QString tabellaViste() const;
    // SCADCLI or SCADFOR.
    QString tabellaScadenze() const;
    // CLIENTI or FORNITO.
    QString tabellaSoggetti() const;
    // STOSCACLIR or STOSCAFORR.
    QString tabellaRigheStorico() const;
};

// One saved view, as its row holds it (null: no filter).
struct VistaScadenze {
    qint64 id = 0;
    QString titolo;
    QVariant dataStampa;
    QVariant dataScadenzaIniziale, dataScadenzaFinale;
    QVariant dataDocumentoIniziale, dataDocumentoFinale;
    QVariant codiceCliFor;
    QVariant codiceBanca, codicePagamento, codiceTipoPagamento, codiceNsBanca;
    QVariant tipoReport, ordinamento, selezione, selezione1, noteCreditoDetr;

    // From a row read by column name.
    static VistaScadenze daRiga(const std::function<QVariant(const QString &)> &campo);
};

// The instalments a view selects: the whole SELECT (with its ORDER BY) as
// lines, its parameters, and the pieces the session's numbering reuses.
struct SqlVista {
    QStringList righe;     // SELECT ... ORDER BY ...
    QVariantMap parametri; // by name, without the colon
    QStringList origine;   // FROM ... WHERE ... (no ORDER BY)
    QStringList ordine;    // the ORDER BY terms, last the key
    // FROM ... WHERE ... for the keys alone: without the join of the
    // customers or suppliers where the order does not read them (their key
    // is unique, so the join neither adds nor drops an instalment).
    QStringList origineChiavi;
};

// The view's SQL (the browser's ComponiSQLInterrogazione).
SqlVista ComponiSQLInterrogazione(const ModoScadenze &modo, const VistaScadenze &vista);

// Binds the parameters the statement names.
void legaParametri(db::Query &q, const QVariantMap &parametri);

// The numbered copy of a view's instalments, which a session's rows and a
// history's rows are (their writers put it into their tables): the SELECT
// of the copy's key (:CHIAVE), the instalment, its number in the view's
// order and its columns, the view's parameters bound by the caller; and the
// column list it fills, "(<chiave>, CODICEINTERNO, NRIGA, cols)".
QString SqlRigheNumerate(const ModoScadenze &modo, const SqlVista &v);
QString ColonneCopiaNumerata(const ModoScadenze &modo, const QString &chiave);

// The columns a session copies from an instalment (after CODICESESSIONE,
// CODICEINTERNO and NRIGA), in the order of the copy.
QStringList colonneSessione(const ModoScadenze &modo);

class SessioniScadenze {
public:
    SessioniScadenze(TDataModuleScadPagF &dm, const ModoScadenze &modo);
    // Lets go the presence of the sessions not reset (their rows stay, for
    // the next opening to remove).
    ~SessioniScadenze();
    SessioniScadenze(const SessioniScadenze &) = delete;
    SessioniScadenze &operator=(const SessioniScadenze &) = delete;

    const ModoScadenze &modo() const { return m_modo; }

    // Number of instalments the view selects; with the flag only those not
    // merged into a group instalment. Read in a short transaction of its own.
    int Conteggio(const VistaScadenze &vista, bool soloNonRaggruppate = false);

    // A new session code from CODICESESSIONEEDITASCACOUNTER.
    qint64 NuovoCodiceSessione();

    // Copies the view's instalments into EDITASCA under `sessione`, numbered
    // 1, 2, ... in the view's order, in one transaction of its own; then the
    // session grid's stored layout of `utente` sorts by NRIGA (situation
    // `situazioneGriglia`). Throws db::Error; nothing stays on failure.
    // The session's presence (schedule/PresenzaSessione.h) is taken first
    // and kept until Azzera.
    void Inizializza(qint64 sessione, const VistaScadenze &vista, int utente = 0, int situazioneGriglia = 0);

    // Deletes the session's rows and its lock row (unless its lock is still
    // held), in a transaction of its own; then lets its presence go.
    void Azzera(qint64 sessione);

    // Removes the rows (EDITASCA, EDITASCABLOCCO) of the sessions whose
    // program is gone without resetting them: those whose presence nobody
    // holds. A session another user, or another window, still has open is
    // left as it is, and so is one whose lock row another attachment holds,
    // and one given out before the archive refused the programs that hold
    // no presence (VERSIONEARCHIVIO; none at all on an archive without it).
    // Each session in a no-wait transaction of its own; returns the count
    // of sessions removed. Throws db::Error on a failure other than a lock
    // conflict.
    static int RimuoviAbbandonate(db::Database &archivio);

    // Locks (or with `blocca` false releases) the live instalments of the
    // session in the data module's no-wait lock transaction: the session's
    // one row, which every writer of instalments meets
    // (schedule/BlocchiSessioni.h).
    bool BloccaScadenze(qint64 sessione, bool blocca = true);

    // Writes the session back into SCADCLI / SCADFOR through the
    // instalments' writer (TScritturaScadenze::RiportaSessione), in a
    // transaction of its own: existing instalments are updated (never their
    // document), instalments deleted meanwhile come back with their key.
    // With `trattenuta` the session still holds its instalments (a writer
    // meets the hold until the write-back is committed; the caller lets go
    // after it); without, the caller has let them go first.
    void Salva(qint64 sessione, bool trattenuta = false);
    // The same in the caller's transaction, which it does not commit.
    void Salva(db::Transaction &scrittura, qint64 sessione, bool trattenuta = false);

    // Opening of a session, from a new code to the lock: a failure removes
    // the rows written for the session and releases the lock, and raises
    // the step's message (Apertura::messaggio) with the database's text.
    // A refusal of the archive itself (an exception its triggers raise, such
    // as an archive that wants a later program): RifiutoArchivio, with its
    // message alone, to be shown as it is.
    struct Apertura {
        enum Esito { Aperta, ErroreAzzeramento, ErroreInizializzazione, ScadenzeBloccate, RifiutoArchivio } esito =
            Aperta;
        qint64 sessione = 0;
        QString errore; // the database's text
    };
    Apertura Apri(const VistaScadenze &vista, int utente = 0, int situazioneGriglia = 0);

    // The lock of a session copied from `vista` a moment ago (Inizializza),
    // the last step of Apri: when another user changed one of its
    // instalments between the copy and the lock, the session is copied
    // again under the lock, so that it never writes back values older than
    // the change (and the lock taken again over the new copy). Aperta, or
    // ScadenzeBloccate when the lock is not taken or the instalments are
    // still changing after three copies (nothing undone here); throws
    // db::Error when a new copy fails.
    Apertura::Esito Prendi(qint64 sessione, const VistaScadenze &vista, int utente = 0, int situazioneGriglia = 0);

    // The history step: copies the view into a new header titled `titolo`
    // and the instalments it selects into its rows, numbered in the view's
    // order, all in one transaction. Returns the header's ID. Throws
    // db::Error (nothing stored).
    qint64 Storicizza(const VistaScadenze &vista, const QString &titolo);

private:
    TDataModuleScadPagF &m_dm;
    ModoScadenze m_modo;
    std::map<qint64, std::unique_ptr<PresenzaSessione>> m_presenze;
};

// Cuts an instalment's document number as the grouping marks it: "123"
// -> "123+", "123+" -> "123*", "123*" unchanged, "" unchanged.
QString NumeroRaggruppamento(const QString &numero);

} // namespace schedule
