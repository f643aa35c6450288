#pragma once
// Writing the instalments of one document: its stored rows are deleted and
// the given instalments inserted again with new keys, copying their flags
// and posting ids. The writer works inside its caller's transaction and
// commits nothing; its statements are prepared once and reused for every
// document it writes. An instalment an open editing session holds is met
// as a locked row (schedule/BlocchiSessioni.h): the write fails with the
// engine's lock conflict, or waits, as the caller's transaction says.

#include "platform/db/Database.h"
#include "platform/db/QueryPreparate.h"
#include "schedule/RecordScadenze.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace schedule {

// The side of the live instalments a mark is set on: the customers'
// (SCADCLI) or the suppliers' (SCADFOR). The writer maps it to its table.
enum class LatoScadenze { Clienti, Fornitori };
inline LatoScadenze LatoDi(bool fornitori) { return fornitori ? LatoScadenze::Fornitori : LatoScadenze::Clienti; }
// The marks of the work done on a live instalment that guard a session's
// write-back (each a flag column of both sides' tables).
enum class MarcaScadenza { Contabilizzato, ContabilizzatoIns, ContabilizzatoPagIns, Pagato, EmessaRichiestaPagamento };
// The mark's flag column; the entry that set it, where it names one, is in
// "ID_" followed by it.
QString ColonnaMarca(MarcaScadenza marca);
// The side of a kind's instalments (TabellaScadenze) when they are live
// ones; none for the orders'.
inline std::optional<LatoScadenze> LatoVivo(uint8_t tipo)
{
    switch (tipo) {
    case ScadenzeOrdiniClienti:
    case ScadenzeOrdiniFornitori: return std::nullopt;
    case ScadenzeFornitori: return LatoScadenze::Fornitori;
    default: return LatoScadenze::Clienti;
    }
}

class TScritturaScadenze {
public:
    TScritturaScadenze(db::Database &database, db::Transaction &transazione);
    ~TScritturaScadenze();

    // Deletes the document's stored instalments and inserts `scadenze` in
    // order (TOTALERATE the number of them). A database error passes;
    // instalments of a document without its party are refused
    // (ledger::ErroreRegola, MsgPersonaObbligatoria), nothing written.
    void Scrivi(const TDocumentoScadenze &documento, const ArrayOfScadenze &scadenze);

    // The document's stored instalments, those Scrivi replaces, with their
    // key, number, posting marks and the states other work sets on them
    // (payment request issued, paid, our bank, transfer to the bank for
    // customers), the other columns left as a new one has them, by number.
    // Read in the writer's transaction.
    ArrayOfScadenze Memorizzate(const TDocumentoScadenze &documento);

    // The document's instalments that have a life of their own (payment
    // request issued, paid or unpaid, posted, transferred to the bank, part
    // of a group), one line each: "Rata 1 del 31/12/2026 di 491,29: pagata".
    // Read in the writer's transaction.
    QStringList ScadenzeAvviate(const TDocumentoScadenze &documento);
    // The document's instalments with no life of their own (those that go
    // with it), one line each: "Rata 1 del 31/12/2026 di 491,29".
    QStringList ScadenzeNonAvviate(const TDocumentoScadenze &documento);
    // The instalments of a document that is going away (its entry deleted):
    // those with no life of their own are deleted; the answer is the others,
    // as ScadenzeAvviate. When it is not empty the document cannot go and the
    // caller undoes its transaction (instalments may have been deleted).
    QStringList EliminaDocumento(const TDocumentoScadenze &documento);
    // The instalments of a document whose entry now names another one `a`
    // (another party, or other references): its rows move onto `a` (its
    // date, number, series and kind where they changed, its party) and,
    // with `pagatore`, take the payer's data of `a` (the bank, account, CIN,
    // IBAN, our bank they are presented to and, for customers, the
    // alternative payer), the data of the party they now belong to. Their
    // number is written as ledger::NumeroDocumento spells it. Only those with no life of their own move: the
    // answer names the others (as ScadenzeAvviate), or the rows `a` already
    // holds of its own (then nothing is written); when it is not empty the
    // document cannot move and the caller undoes its transaction.
    QStringList SpostaDocumento(const TDocumentoScadenze &da, const TDocumentoScadenze &a, bool pagatore);

    // A collection or payment entry `registrazione` that goes (also the
    // posting of an unpaid bill or of its payment, and the transfer of bills
    // to the bank): its instalments, of customers and of suppliers, no longer
    // name it; with `azzera` what it did to them is undone first (those it
    // had paid and posted become unpaid and unposted again, an unpaid bill's
    // posting marks are cleared, the bills it transferred are open again).
    void SganciaIncasso(qint64 registrazione, bool azzera);

    // The marks that say an instalment's work was done, each set only while
    // not yet set, in the writer's transaction, by the key `rata` of a live
    // instalment of the side `lato`. The answer is the rows
    // marked: 0 tells the mark was already there (another user, another run)
    // or the row is gone, and the caller refuses its work. The statements
    // are prepared once a table. Every mark naming an entry is undone with
    // that entry by SganciaIncasso.
    //
    // CONTABILIZZATO: posted by `registrazione` (ID_CONTABILIZZATO); with
    // `stato` ("PAGATO" or "EMESSARICHIESTAPAGAMENTO") only while that state
    // is still set.
    qint64 SegnaContabilizzata(LatoScadenze lato, qint64 rata, qint64 registrazione, const QString &stato = {});
    // PAGATO: paid.
    qint64 SegnaPagata(LatoScadenze lato, qint64 rata);
    // A collection or payment posted by `registrazione`: CONTABILIZZATO (and
    // PAGATO with `pagata`), while neither posted, returned unpaid nor merged
    // into a group.
    qint64 SegnaIncassata(LatoScadenze lato, qint64 rata, qint64 registrazione, bool pagata);
    // The same marks on the live instalments of an editing session's rows
    // (EDITASCA of `sessione`): PAGATO on those not merged into a group and
    // not unpaid (PAGATO 2 or 3: they keep their state),
    // EMESSARICHIESTAPAGAMENTO (payment request issued) on all of them.
    qint64 SegnaPagateSessione(LatoScadenze lato, qint64 sessione);
    qint64 SegnaEmesseSessione(LatoScadenze lato, qint64 sessione);
    // A slip's instalment posted ("Contabilizza Distinta"): CONTABILIZZATO
    // by `registrazione` and `stato` ("PAGATO" or
    // "EMESSARICHIESTAPAGAMENTO") with it, while not posted and, for
    // PAGATO, not returned unpaid (2, 3: the bank did not pay it).
    qint64 SegnaContabilizzataDistinta(LatoScadenze lato, qint64 rata, qint64 registrazione, const QString &stato);
    // The bills of a session's rows (not members of a group) transferred to
    // the bank by `registrazione` (ID_GIRO_EFFETTO_A_BANCA), paid: only
    // those still unpaid and not transferred.
    qint64 SegnaGirateSessione(LatoScadenze lato, qint64 sessione, qint64 registrazione);

    // An editing session's rows (EDITASCA of `sessione`) written back into
    // the live instalments of the side `lato` (SCADCLI or SCADFOR) by one MERGE
    // each: an instalment is updated (never its document), or inserted with
    // its key when the live table lacks it (a group head made in the
    // session, an instalment deleted meanwhile). With a guard (`guardia`,
    // one of the marks) an existing instalment is updated only while it
    // does not carry that mark; none writes it whatever it carries. The answer
    // is the rows written: fewer than the session's rows tell that some
    // carry the mark already.
    //
    // Every row of the session, unguarded.
    qint64 RiportaSessione(LatoScadenze lato, qint64 sessione);
    // The session's row of the instalment `rata`.
    qint64 RiportaRigaSessione(LatoScadenze lato, qint64 sessione, qint64 rata,
                               std::optional<MarcaScadenza> guardia);
    // The session's rows the writer's transaction has written (a posting's
    // marks, set on the session's copy in the transaction of its entries).
    qint64 RiportaMarcateSessione(LatoScadenze lato, qint64 sessione, std::optional<MarcaScadenza> guardia);
    // The columns the write-back sets on an existing instalment of the side
    // `lato`: those an editing session may change.
    static QStringList ColonneRiportate(LatoScadenze lato);

    // The writer and its prepared statements carried into `transazione`, the
    // caller's next unit of a long run.
    void Transazione(db::Transaction &transazione);

    // The marks by which the schedule's postings name their entry: the
    // reference column, the columns that undo the posting, the condition
    // that tells the posting is still in force, and whether only customers'
    // instalments have it.
    struct MarcaRegistrazione {
        QString riferimento, azzera, fatta;
        bool soloClienti = false;
        // The mark a group's posting also leaves on the group's head, which
        // names no entry (empty: none).
        QString capo;
        // The condition for customers' instalments where it differs (empty:
        // the same).
        QString fattaClienti;
        // The condition for the live instalments of the side `lato`.
        const QString &fattaIn(LatoScadenze lato) const
        {
            return lato == LatoScadenze::Clienti && !fattaClienti.isEmpty() ? fattaClienti : fatta;
        }
    };
    static const std::vector<MarcaRegistrazione> &MarcheRegistrazione();

    // Whether the document has instalments in a group (merged into one, or
    // heading one) in the table of its kind (TabellaScadenze), read in a
    // short transaction of its own.
    static bool RateRaggruppate(db::Database &database, const TDocumentoScadenze &documento);
    // The same, read in the writer's transaction.
    bool RateRaggruppate(const TDocumentoScadenze &documento);

    // The condition that selects a document's rows, with its values: its
    // date, number (as ledger::NumeroDocumento spells it, or with the
    // apostrophes earlier versions stored) and series, its party's code (a
    // document without one selects nothing), its kind with PerTipoDoc.
    static QString CondizioneDocumento(const TDocumentoScadenze &documento, QVariantList &valori);
    // The values alone, in the condition's order.
    static QVariantList ValoriDocumento(const TDocumentoScadenze &documento);

    // The live instalments' table of a side.
    static QString TabellaViva(LatoScadenze lato);

private:
    db::Query &preparata(const QString &chiave, const std::function<db::Sql()> &sql);
    // The steps of Scrivi: the document's stored rows deleted; the insert of
    // an instalment of the kind `tipo`, the one for a fresh instalment (no
    // note, no state) or the full one.
    void cancellaDocumento(const TDocumentoScadenze &documento);
    db::Query &inserimento(uint8_t tipo, bool fresca);
    db::Database &m_db;
    db::Transaction *m_tr;
    db::QueryPreparate m_preparate;
    // The delete by the document's kind and shape, the inserts by its kind
    // and the instalment's (owned by m_preparate).
    QHash<int, db::Query *> m_cancella, m_inserisci;
};

} // namespace schedule
