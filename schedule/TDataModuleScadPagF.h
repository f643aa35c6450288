#pragma once
// The schedule data module: created by every window that works on
// instalments over the caller's session. It holds the no-wait lock
// transactions of the schedule tables, reads customers, suppliers, banks and
// payment terms into records, loads the stored instalments of a document,
// runs the schedule's searches and computes instalments from payment terms.

#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"
#include "schedule/RecordScadenze.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>
#include <memory>
#include <optional>

namespace schedule {

enum class LatoScadenze; // schedule/TScritturaScadenze.h

// One instalment of a grouping's preview, as the preview shows it.
struct RigaRaggruppamento {
    QVariant dataDocumento;
    QString numeroDocumento, lineaDocumento;
    QString tipoDoc; // "F" or "N" (the preview of one group)
    QVariant dataScadenza;
    QVariant importoRata; // negative for a credit note in one group's preview
    QVariant importoDocumento;
    QString numeroRata, totaleRate, codiceInterno;
};

// What the grouping reads of a session's instalment (nulls as 0).
struct StatoRaggruppamento {
    int tipoDoc = 0;
    int emessa = 0;
    int pagato = 0;
    int contabilizzato = 0;
    int raggruppato = 0;
    qint64 codiceIntRaggrupp = 0;

    // Why a group may not start from the instalment: a credit note, a
    // member or a head of a group, or an instalment issued, paid or posted
    // (the head would ask again for what was asked or paid); empty when it
    // may.
    QString RifiutoPartenza() const;
    // Why the instalment may not belong to a group ("emessa", "insoluta",
    // "pagata", "contabilizzata", "già raggruppata"); empty when it may.
    QString Esclusione() const;
};

class TDataModuleScadPagF : public QObject {
    Q_OBJECT
public:
    TDataModuleScadPagF(QObject *owner, TTabXForm *session);
    ~TDataModuleScadPagF() override;

    TTabXForm *Sessione() const { return m_session; }
    db::Database &Archivio() const { return m_session->IBDatabase1; }
    bool Connesso() const { return m_session->IBDatabase1.connected(); }

    // --- row locks ----------------------------------------------------------
    // Lock false: releases the transaction's lock, true. Lock true: releases
    // it and locks the rows the key names; false when the statement fails
    // (another user holds or changed a row, the key is not a number, ...).
    // A key that matches no row is held (true).
    bool CheckLockScadCli(const QString &chiave, bool blocca);
    bool CheckLockScadFor(const QString &chiave, bool blocca);
    bool CheckLockScadCliO(const QString &chiave, bool blocca);
    bool CheckLockScadForO(const QString &chiave, bool blocca);
    bool CheckLockIntScaC(const QString &chiave, bool blocca);
    bool CheckLockIntScaF(const QString &chiave, bool blocca);
    bool CheckLockStoScaC(const QString &chiave, bool blocca); // shares IntScaC's transaction
    bool CheckLockStoScaF(const QString &chiave, bool blocca); // shares IntScaF's transaction
    // The key is an editing session: every live instalment copied into it,
    // held through the session's one row (schedule/BlocchiSessioni.h).
    bool CheckLockEditaScaCli(const QString &chiave, bool blocca);
    bool CheckLockEditaScaFor(const QString &chiave, bool blocca);
    // The same hold taken, with `*cambiate` the count of the session's
    // instalments whose live value of one of the columns `confronta` is no
    // longer the session's (BlocchiSessioni::Blocca).
    bool BloccaEditaSca(bool fornitori, qint64 sessione, const QStringList &confronta, qint64 *cambiate);
    bool CheckLockFrasiSegnalazScad(const QString &chiave, bool blocca);

    // A saved view of the browser (INTSCAF for suppliers, INTSCAC for
    // customers) written under the lock CheckLockIntScaF/C took on it:
    // `scrittura` runs in the lock's own transaction, which then commits, so
    // that the lock lasts until the row is stored and ends with it. An
    // exception undoes the write, takes the lock on `id` again (unless
    // another user took the view meanwhile) while the user corrects, and
    // passes on. A view whose lock was lost so is locked first: held by
    // another user, db::Error and nothing written. Without an archive the
    // write runs in a transaction of its own.
    void ScriviVistaSottoBlocco(bool fornitori, qint64 id, const std::function<void(db::Transaction &)> &scrittura);

    // --- lookups --------------------------------------------------------------
    static void ResetCliente(TCliente &c);
    static void ResetFornitore(TFornitore &f);
    static void ResetBanca(TBanca &b);
    static void ResetPagamento(TPagamento &p); // Decorrenza -1
    // False (record reset) for an empty code, 0, or no such row.
    bool DecodificaCliente(const QString &codice, TCliente &cliente);
    bool DecodificaFornitore(const QString &codice, TFornitore &fornitore);
    bool DecodificaBanca(int32_t codice, TBanca &banca);
    bool DecodificaPagamento(int32_t codice, TPagamento &pagamento);
    // Id of the first saved view or snapshot with that title; 0 when none.
    int32_t IDIntScaC(const QString &titolo);
    int32_t IDIntScaF(const QString &titolo);
    int32_t IDStoScaCliT(const QString &titolo);
    int32_t IDStoScaForT(const QString &titolo);

    // --- stored instalments of a document ---------------------------------------
    // The document date is text in the short date format; one that is not a
    // date raises std::invalid_argument. An empty series: the document has
    // none (rows stored "NO LINEA"); a series also takes the rows stored
    // "NO LINEA". In instalment order. `tipoDoc` 0 (invoice) or 1 (credit
    // note) reads only the instalments of that kind of document (none stored
    // counts as an invoice): an invoice and a credit note may share number,
    // date and series; below 0, those of either kind. Only the party's own:
    // another customer's invoice of the same number and date is another
    // document, and a document without its party has no instalments.
    void CaricaScadCliDocumento(const QString &data, const QString &numero, const QString &linea,
                                const QString &cliente, ArrayOfScadenze &scadenze, int tipoDoc = -1);
    void CaricaScadForDocumento(const QString &data, const QString &numero, const QString &linea,
                                const QString &fornitore, ArrayOfScadenze &scadenze, int tipoDoc = -1);
    void CaricaScadCliODocumento(const QString &data, const QString &numero, const QString &linea,
                                 const QString &cliente, ArrayOfScadenze &scadenze);
    void CaricaScadForODocumento(const QString &data, const QString &numero, const QString &linea,
                                 const QString &fornitore, ArrayOfScadenze &scadenze);
    // The same by kind and date.
    void CaricaScadDocumento(uint8_t tipo, const QDate &data, const QString &numero, const QString &linea,
                             const QString &persona, ArrayOfScadenze &scadenze, int tipoDoc = -1);

    // --- searches ---------------------------------------------------------------
    void RicercaQXVForm(const QString &descrittore, QString &risposta);
    // The descriptor of each search, positioned on `inizio` when given.
    enum class Ricerca { Fattura, FatturaCar, OrdineCli, OrdineFor, Cliente, Fornitore, Banca, Pagamento,
                         FraseSegnalazScad };
    QString DescrittoreRicerca(Ricerca ricerca, const QString &inizio) const;
    void RicercaFattura(const QString &inizio, QString &risposta);
    void RicercaFatturaCar(const QString &inizio, QString &risposta);
    void RicercaOrdineCli(const QString &inizio, QString &risposta);
    void RicercaOrdineFor(const QString &inizio, QString &risposta);
    void RicercaCliente(const QString &inizio, QString &risposta);
    void RicercaFornitore(const QString &inizio, QString &risposta);
    void RicercaBanca(const QString &inizio, QString &risposta);
    void RicercaPagamento(const QString &inizio, QString &risposta);
    void RicercaFraseSegnalazScad(const QString &inizio, QString &risposta);

    // --- other services ---------------------------------------------------------
    // Instalments from payment terms (see schedule/CalcoloScadenze.h). Unknown
    // terms: null start date; CalcolaScadenze raises schedule::ErroreScadenze
    // "Pagamento <code> non riconosciuto".
    QDate CalcolaDecorrenzaPagamento(int32_t codicePagamento, const QDate &dataDocumento);
    void CalcolaScadenze(int32_t codicePagamento, int32_t nsBanca, const Importo &totale, const Importo &iva,
                         const QDate &decorrenza, ArrayOfScadenze &scadenze);
    // The start date and the instalments of a document by one read of its
    // terms (each of the two above reads them); unknown terms or no start
    // date: a null date, no instalments and no error.
    QDate CalcolaScadenzeDocumento(int32_t codicePagamento, int32_t nsBanca, const Importo &totale,
                                   const Importo &iva, const QDate &dataDocumento, ArrayOfScadenze &scadenze);
    // CalcolaScadenzeDocumento without our bank.
    void CalcolaScadenzeLight(int32_t codicePagamento, ArrayOfScadenze &scadenze, const QDate &dataDocumento,
                              const Importo &totale, const Importo &iva);

    // --- grouping of a session's instalments (schedule/Raggruppamento.cpp) -----
    // The keys of the session's instalments that can join a group with
    // `chiave`, ascending: same person, due date and banks, open, not issued,
    // not posted, not grouped and no group head.
    void TrovaScadenzeRaggruppabili(int32_t sessione, int32_t chiave, ArrayOfInteger &risultato);
    // The refusal of a group started from the session's instalment
    // `chiave` (StatoRaggruppamento::RifiutoPartenza), read from the
    // session; empty when it may start one or is not in the session (the
    // grouping then says so).
    QString RifiutoPartenzaRaggruppamento(int32_t sessione, int32_t chiave);
    // Forms the group started from `partenza` with `membri` in one
    // transaction of its own: a new head instalment carrying the signed sum,
    // the members (and the start) marked as grouped. Returns the head's key.
    // The start is held to the members' states: a row of the group that is
    // not in the session, is issued, paid or posted, or already belongs to a
    // group is refused (std::runtime_error naming it), since the head asks
    // for the whole sum again. A failing statement raises std::runtime_error
    // "Errore interno: " + the database's text. Either way nothing is
    // written.
    int32_t RaggruppaScadenze(uint8_t tipo, int32_t sessione, int32_t partenza, const ArrayOfInteger &membri);
    // The session's instalments `chiavi`, by document: the preview of one
    // group.
    std::vector<RigaRaggruppamento> AnteprimaRaggruppamento(int32_t sessione, const ArrayOfInteger &chiavi);
    // The session's invoice instalments that may start a group (open, not
    // issued, not posted, not grouped), by document.
    std::vector<RigaRaggruppamento> PartenzeRaggruppamento(int32_t sessione);
    // The signed sum of each group's instalments, in one transaction.
    std::vector<Importo> ImportiRaggruppamenti(int32_t sessione, const std::vector<ArrayOfInteger> &gruppi);

    int CodiceProgetto = 0;
    std::array<int, 49> CodiciSituazione{}; // [1..48]
    int Situazione(int n) const { return (n >= 1 && n <= 48) ? CodiciSituazione[size_t(n)] : 0; }

private:
    // One lock transaction per locked table (concurrency, no wait); nobody
    // else holds them: a window asks for a lock (CheckLockXxx) or for a
    // write under it (ScriviVistaSottoBlocco).
    std::unique_ptr<db::Transaction> TransactionLockScadCli;
    std::unique_ptr<db::Transaction> TransactionLockScadFor;
    std::unique_ptr<db::Transaction> TransactionLockScadCliO;
    std::unique_ptr<db::Transaction> TransactionLockScadForO;
    std::unique_ptr<db::Transaction> TransactionLockIntScaC;
    std::unique_ptr<db::Transaction> TransactionLockIntScaF;
    std::unique_ptr<db::Transaction> TransactionLockEditaScaCli;
    std::unique_ptr<db::Transaction> TransactionLockEditaScaFor;
    std::unique_ptr<db::Transaction> TransactionLockFrasiSegnalazScad;
    // The saved view each of IntScaC's and IntScaF's transactions holds now
    // (0: none).
    qint64 m_vistaBloccata[2] = {0, 0};

    // With `sessioni` the row is a live instalment of that side, which an
    // editing session may hold.
    bool blocca(db::Transaction *tr, const QString &sql, const QString &chiave, bool bloccaRighe,
                std::optional<LatoScadenze> sessioni = std::nullopt);
    bool bloccaSessione(db::Transaction *tr, LatoScadenze lato, const QString &chiave, bool bloccaRighe,
                        const QStringList &confronta = {}, qint64 *cambiate = nullptr);
    static void rilascia(db::Transaction *tr);
    int32_t idPerTitolo(const char *tabella, const QString &titolo);
    bool leggiPagamento(int32_t codice, TPagamento &pagamento);
    TTabXForm *m_session;
    // The payment terms' read, prepared once: computing the instalments of
    // many documents reads the terms twice per document. Read committed and
    // read only, so every read sees what is committed at that moment.
    std::unique_ptr<db::Transaction> m_trPagamento;
    std::unique_ptr<db::Query> m_qPagamento;
};

// Amounts to and from the database.
QVariant ValoreImporto(const Importo &importo);
Importo ImportoDa(const QVariant &valore);

} // namespace schedule
