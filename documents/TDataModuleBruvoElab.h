#pragma once
// The document-processing data module, created over a session by the
// invoice-summary entry point: the interface through which the documents
// side of the suite posts its documents into the stock and order ledgers.
// It holds three references it does not own: the session, the documents
// data module and the stock data module, the last two supplied by its
// caller (SettaDataModuleVusk, SettaDataModuleMagF).
//
// Here: its settings accessors, its warehouse lookups and the supplier
// article codes of a goods-in note.

#include "documents/RigaDati.h"
#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"
#include "stock/TipiDocumento.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TTabXForm;
namespace stock { class TDataModuleMagF; }
namespace stock { class TDataModuleVusk; }
namespace stock { struct TArticolo; }

namespace documents {
struct GenereScarico;
enum class TipoRiporto;
class RiportoDocumento;
}

namespace documents {

class TDataModuleBruvoElab : public QObject {
    Q_OBJECT
public:
    TDataModuleBruvoElab(QObject *owner, TTabXForm *session);
    ~TDataModuleBruvoElab() override;

    TTabXForm *Sessione() const { return m_session; }
    stock::TDataModuleMagF *DataModuleMagF() const { return m_mag; }
    stock::TDataModuleVusk *DataModuleVusk() const { return m_vusk; }
    void SettaDataModuleMagF(stock::TDataModuleMagF *mag) { m_mag = mag; }
    void SettaDataModuleVusk(stock::TDataModuleVusk *vusk) { m_vusk = vusk; }
    db::Transaction &Transazione2() { return *m_transazione2; }
    // Who hears what this module's roads tell while they go on, their
    // errors included: bound by whoever creates the module (a window or the
    // entry road to the screen with ui::interlocutore()); unbound, nothing
    // is told. A road still returns its failure.
    const platform::Interlocutore &Interlocutore() const { return m_interlocutore; }
    void SettaInterlocutore(platform::Interlocutore i) { m_interlocutore = std::move(i); }

    // --- settings (TABX) --------------------------------------------------------
    QString ValoreTabX(const QString &nome, bool perUtente);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente);
    QString ValoreMTabX(const QString &nome, bool perUtente);
    bool SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente);

    // --- warehouse lookups -------------------------------------------------------
    // The warehouse of a document: that of its series (read from the header
    // `tabellaTestata` by id when `linea` is empty), else the stock data
    // module's current warehouse. `tabellaTestata` must be a document header
    // table of the archive.
    void MagazzinoLinea(const QString &linea, const QString &tabellaTestata, const QString &idDocumento,
                        QString &magazzino);
    void SubMagTipoMagazzino(const QString &magazzino, QString &tipo);
    void AperturaMagazzino(const QString &magazzino, QString &apertura);

    // Copies onto each row of the goods-in note taken from a supplier order
    // the supplier's article code of that order row, in the window's unit
    // (the session's main transaction) under a savepoint: the rows the
    // window has not saved get theirs too, and the codes are saved or
    // dropped with the window's work; a failure undoes only the codes, is
    // told, and gives false. Nothing is committed.
    bool AssegnaCodiceFornitore(const QString &idDocumento);

    // The failed-statement file of this data module: the user's "Directory
    // bin" followed by "DMBruvoElab.sql".
    QString FileErroreSql() const;

    // --- serial-number registry (ANASERMAG) --------------------------------------------
    // The documents side calls a step's check first and its write only when
    // the check allows it. Ids are document ids as decimal text; the writes
    // work in the session's main transaction and commit it (retaining). An
    // id that is no number, a kind or table not named here and a failed
    // write throw db::Error with the message to show; a check's questions
    // and its refusals go to `io`.
    //
    // Entry of a goods-in note (`ddtCar`, else a purchase invoice): 0 do not
    // load, 1 load in re-entry mode (a serial already known gets a fresh row,
    // its old one kept in ANASERMAGSTORESET), 2 load in update mode (a coded
    // serial not yet used keeps its row). Asks and warns as needed.
    int VerificaCaricaAnaSerMag(const QString &idDocumento, bool ddtCar, const platform::Interlocutore &io);
    // The load in that mode: every serial row of the document into the
    // registry, all of them or none (a failing statement throws its message,
    // its text kept in erroreAnaSerMag.sql).
    bool CaricaSerialeAnaSerMag(const QString &idDocumento, bool ddtCar, int modo);
    // Both counts, the goods-in note's serial rows and the registry rows it
    // entered, as the text to show when they are equally many; thrown, with
    // what to do, when they are not. Reads only.
    QString CheckCaricoAnaSerMagDDTCar(const QString &idDocumento);
    // The registry rows the document ("DDTCAR" or "FATTURECAR") entered,
    // deleted; refused (told to `io`, false) once any of them was committed
    // or went out.
    bool AnnullaCaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tabella,
                                       const platform::Interlocutore &io);
    // The reference checks: every serial of the order (exit document, kind
    // "DDT" or "FATTURE") in the registry, in stock, and not yet committed
    // (committed, committed and not out); the first failing serial is named
    // to `io`.
    bool VerificaImpegnoAnaSerMag(const QString &idOrdine, const platform::Interlocutore &io);
    bool VerificaAnnullaImpegnoAnaSerMag(const QString &idOrdine, const platform::Interlocutore &io);
    bool VerificaScaricaAnaSerMag(const QString &idDocumento, const QString &tipo, const platform::Interlocutore &io);
    // The order's serials committed to it (web reference, order, row); the
    // undo clears the serials this order committed, and only those.
    bool ImpegnoArticoliAnaSerMag(const QString &idOrdine);
    bool AnnullaImpegnoArticoliAnaSerMag(const QString &idOrdine);
    // The exit document's serials out of stock with its references; the
    // undo puts them back.
    bool ScaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tipo);
    bool AnnullaScaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tipo);
    // Swaps the serial on the customer order (and its web-cart row) for a
    // free serial of the same article that came in on the same series;
    // logs the attempt in LOGRIPARAAGO. True when a serial was swapped in.
    // A log not saved or a swap undone is told to the module's Interlocutore.
    bool RiparaAgo(const QString &idOrdine, const QString &seriale);

    // --- the window's unit --------------------------------------------------------
    // A documents window keeps its work unsaved in the session's main
    // transaction. The carries, the party of a header, the back-order mark,
    // the fulfilment mark and the goods dates work in that unit, under a
    // savepoint. Every other operation over a document commits on its own
    // and cannot see the window's unsaved work: while the window holds
    // unsaved work on a document or an order the operation touches (its
    // header or rows added, changed or deleted), it is refused with "... ha
    // modifiche non ancora salvate. Salvare prima il documento, poi
    // riprovare." (told, or thrown where the operation throws its
    // failures), nothing written.

    // --- orders into documents --------------------------------------------------
    // One order row carried into a delivery note (RIGHEDDT), a sales invoice
    // (RIGHE), a goods-in note (RIGHEDDTCAR) or a purchase invoice
    // (RIGHEFATTURECAR): mode "T" reads the whole-order query's fields, any
    // other mode the selection's ("Q.EVADERE", "Q.ANNULLARE", ...). The rows
    // (a kit's block, exploded as the customer's notes or the kit dialog
    // say), the order movement, the production rows and the ordered
    // article's progressive are written in the session's main transaction
    // and committed together (retaining), or none of them: a failure undoes
    // this row's work (and only it) and returns false after its message. A
    // missing field or a failed read throws, nothing of the row kept.
    bool RiportaRigaDDTC(const QString &idDocumento, const documents::RigaDati &riga, const QString &modo);
    bool RiportaRigaFTC(const QString &idDocumento, const documents::RigaDati &riga, const QString &modo);
    bool RiportaRigaDDTF(const QString &idDocumento, const documents::RigaDati &riga, const QString &modo);
    bool RiportaRigaFTF(const QString &idDocumento, const documents::RigaDati &riga, const QString &modo);

    // A whole order carried into a document: refused when a movement of the
    // order is already fulfilled or cancelled; otherwise the order-reference
    // rows, then every row of the order in its row order (all rows, text
    // rows included, or only those with an order movement), with the
    // article-note rows of each (delivery notes, `noteArticoli`), the
    // movements and the progressives of the articles: one transaction of
    // its own, committed once at the end or undone with nothing kept; the
    // session's main transaction, which holds the windows' pending work, is
    // neither committed nor rolled back.
    bool RiportaTuttoDDTC(const QString &idDocumento, const QString &idOrdine, bool tutteLeRighe,
                          bool noteArticoli);
    bool RiportaTuttoFTC(const QString &idDocumento, const QString &idOrdine, bool tutteLeRighe);
    bool RiportaTuttoDDTF(const QString &idDocumento, const QString &idOrdine, bool tutteLeRighe);
    bool RiportaTuttoFTF(const QString &idDocumento, const QString &idOrdine, bool tutteLeRighe);

    // The order reference of a customer order (the series' template or
    // "Rif.to a Ordine Numero NUMERODOC del DATADOC"), empty with
    // "EscludiRifOrdInDDTFT" = "1"; the customer's own reference (the
    // "***Rif" line of the order's note, when the series enables it).
    void ComponiRigaRifOrd(const QString &idOrdine, QString &testo);
    void RiportaRifVsOrdine(const QString &idOrdine, QString &testo);
    // A text split into lines of at most `larghezza` characters, at blanks
    // where a word fits, a longer word cut; line breaks kept as lines.
    static void DividiTesto(const QString &testo, int larghezza, QStringList &righe);

    // The customer's or supplier's code, name and address onto a document
    // header (destination columns, apostrophes as "´"), committed in a
    // transaction of its own (the session's main one, holding the windows'
    // pending work, is left alone). An empty code: false, nothing read. A
    // code the party table lacks, a document that does not exist or one
    // another user is changing: the refusal, the header unchanged.
    bool ImpostaCliConDDTC(const QString &idDocumento, const QString &codice);
    bool ImpostaFornConDDTF(const QString &idDocumento, const QString &codice);
    bool ImpostaCliConFTC(const QString &idDocumento, const QString &codice);
    bool ImpostaFornConFTF(const QString &idDocumento, const QString &codice);
    bool ImpostaCliConFATTC(const QString &idDocumento, const QString &codice);
    bool ImpostaCliConFATTF(const QString &idDocumento, const QString &codice);

    // The back-order mark of one order movement (fields BACKORD and ID of
    // the row), written in the caller's unit as the carries are: it is kept
    // when the caller saves its work and dropped with it (a movement with
    // nothing open keeps the mark 0).
    void MettiBackOrd(const documents::RigaDati &riga);
    // Marks an order ("ORDC" or "ORDF") as completely fulfilled when none of
    // its movements is open; true for another table name (nothing done).
    // The mark waits for the session's next commit.
    bool EvadiCompleto(const QString &idOrdine, const QString &tabella);

    // The net price of an article in a price band (the firm's price
    // procedure, "DocAbilitaFasce" = "1"), rounded to the decimals; 0 when
    // there is none or the lookup fails.
    platform::Importo PrezzoArticoloFascie(const QString &fascia, const QString &codice, const QString &estensione,
                                           const QString &quantita, const QString &agente);
    // The customer's price of an article (the stock data module's
    // PrezzoArticolo): fills the record's price; false when none.
    std::function<bool(const QString &cliente, const QString &data, const QString &quantita, const QString &agente,
                       stock::TArticolo &articolo)>
        PrezzoArticoloCliente;

    // --- the header of a document agreeing with the order it receives ---------
    // Destination, payment and bank, expenses (added up when `sommaSpese` and
    // the user agrees), the order's notes, INFO1 / INFO3 and, by setting, the
    // agent onto a delivery note (order table "ORDC") or goods-in note (the
    // supplier-order table). Refused, with the differences listed, when the
    // destination differs and the note already has goods, or when the
    // exemption data differ (unless "EsDocPiuRecente" lets the note's win
    // after a question). Everything it writes (the exemption VAT code given
    // to the order's rows included) commits together in a transaction of its
    // own, or nothing; the session's main transaction is not committed.
    // Questions and notices go to `io`; a refusal or a failure throws
    // db::Error with its message; false when the user declined.
    bool SettaDestinazione(const QString &idDocumento, const QString &idOrdine, const QString &tabellaOrdine,
                           bool sommaSpese, const platform::Interlocutore &io);
    // The expenses onto an invoice ("FT": a sales invoice from a customer
    // order; else a purchase invoice from that supplier-order table), with
    // the exemption-protocol check of a sales invoice.
    bool SettaDestinazioneFT(const QString &idFattura, const QString &idOrdine, const QString &tipo, bool sommaSpese,
                             const platform::Interlocutore &io);
    // The checks of SettaDestinazione without writing the header. A
    // destination that differs on a note with goods is told to `io` (the
    // refusal as an error, then the differences) and gives false.
    bool VerificaDestinazione(const QString &idDocumento, const QString &idOrdine, const QString &tabellaOrdine,
                              const platform::Interlocutore &io);
    // An invoice's exemption protocol that differs from the order's throws.
    bool VerificaDestinazioneFt(const QString &idFattura, const QString &idOrdine);
    // The order's transport data onto a document whose ten transport values
    // are all empty, committed in a transaction of its own; the session's
    // main transaction is not committed. A failure throws.
    bool PopolaTraspDDT(const QString &idDocumento, const QString &idOrdine, const QString &tabellaOrdine);
    bool PopolaTraspFT(const QString &idFattura, const QString &idOrdine, const QString &tabellaOrdine);
    // The customer order's agent (else its customer's) onto a delivery note,
    // what it does told to `io`; a failed write throws.
    bool SettaAgeDdtDaOrdC(const QString &idOrdine, const QString &idDdt, const platform::Interlocutore &io);
    // The exemption VAT code ("CodiceIVAEsenzione") onto the customer order's
    // rows with a quantity and no VAT code, committed in a transaction of its
    // own. Without
    // the setting: std::runtime_error naming it, nothing written.
    void EsDocPiuRecente_CheckCodIVA(const QString &idOrdine);


    // --- stock movements of documents ----------------------------------------------
    // Each posts one document (its id as decimal text) into the stock ledger in
    // a transaction of its own: a movement per eligible row, the movement's key
    // on the row, the header marked with the warehouse, the touched
    // progressives recalculated; all committed together, or nothing. False
    // with no message when no row is eligible; failures are shown. The first
    // versions forward to the second ones.
    bool ScaricaArticoliDDTC(const QString &id);
    bool ScaricaArticoliDDTCV2(const QString &id);
    bool ScaricaArticoliCorrisp(const QString &id);
    bool ScaricaArticoliCorrispV2(const QString &id);
    bool ScaricaArticoliDDTF(const QString &id);
    bool ScaricaArticoliDDTFV2(const QString &id);
    bool ScaricaArticoliFATTC(const QString &id);
    bool ScaricaArticoliFATTCV2(const QString &id);
    bool ScaricaArticoliFATTF(const QString &id);
    bool ScaricaArticoliFATTFV2(const QString &id);
    // A document marked posted without a movement (a posting of another
    // program cut short): its undo takes the mark away, so that it can be
    // posted. The undo: the document's movements (by id and series) deleted, the
    // progressives of the warehouses and locations they name recalculated,
    // the header mark and the rows' references cleared; one transaction.
    bool AnnullaScaricaArticoliDDTC(const QString &id);
    bool AnnullaScaricaArticoliDDTCV2(const QString &id);
    bool AnnullaScaricaArticoliCorrisp(const QString &id);
    bool AnnullaScaricaArticoliCorrispV2(const QString &id);
    bool AnnullaScaricaArticoliDDTF(const QString &id);
    bool AnnullaScaricaArticoliDDTFV2(const QString &id);
    bool AnnullaScaricaArticoliFATTC(const QString &id);
    bool AnnullaScaricaArticoliFATTCV2(const QString &id);
    bool AnnullaScaricaArticoliFATTF(const QString &id);
    bool AnnullaScaricaArticoliFATTFV2(const QString &id);
    // The additional-charges percentage of a note: the value after the first
    // "<PERCONERI=" (any case) up to ">" or the end, "," or "." as decimal
    // separator; 0 when absent or not a number.
    static double EstraiPercOneri(const QString &note);

    // --- order commitments ------------------------------------------------------------
    bool ImpegnoArticoliOrdF(const QString &id);
    bool ImpegnoArticoliOrdFV2(const QString &id);
    bool ImpegnoArticoliOrdC(const QString &id);
    bool ImpegnoArticoliOrdCV2(const QString &id);
    // The customer order with the kits of its kit-header rows ("***"), each
    // priced through PrezzoArticolo; no master, status or quantity filter.
    bool ImpegnoArticoliOrdCLancio(const QString &id);
    bool ImpegnoArticoliOrdCLancioV2(const QString &id);
    bool AnnullaImpegnoArticoliOrdC(const QString &id);
    bool AnnullaImpegnoArticoliOrdCV2(const QString &id);
    bool AnnullaImpegnoArticoliOrdF(const QString &id);
    bool AnnullaImpegnoArticoliOrdFV2(const QString &id);

    // --- pre-movements -------------------------------------------------------------------
    // The kind is the header table's name ("DDT", "DDTCAR", "CORRISP",
    // "FATTURE", "FATTURECAR"); any other gives false (-1 for the test).
    // One pre-movement (the type's CAUPREMAG) per article row, linked from
    // the row, progressives recalculated; one transaction. A document is
    // pre-moved once: the set a call before wrote goes in the same unit and
    // the new one takes its place.
    bool CreaPreMovElab(const QString &tipo, const QString &id);
    bool CreaPreMovElabV2(const QString &tipo, const QString &id);
    // The document's pre-movements removed, recalculated, the rows' links to
    // them cleared; true when there were none.
    bool AzzeraPreMovElab(const QString &tipo, const QString &id);
    bool AzzeraPreMovElabV2(const QString &tipo, const QString &id);
    // 1: the document's movements of the causal (definitive: CAUMAG, else
    // CAUPREMAG) match its rows as their writer wrote them; 0: they do not,
    // or there are none; -1: the type names no causal.
    int PreTestMovElab(const QString &tipo, const QString &id, bool definitivo);
    int PreTestMovElabV2(const QString &tipo, const QString &id, bool definitivo);

    // --- goods dates -------------------------------------------------------------------
    // With "CriteriDataPartenza" ("CriteriDataArrivo") at "1", a document
    // whose goods date is empty gets the server's date, committed (retaining)
    // in the session's main transaction. False only when that write failed.
    bool CheckDataPartenzaCorr(const QString &id);
    bool CheckDataPartenzaDDT(const QString &id);
    bool CheckDataPartenzaFT(const QString &id);
    bool CheckDataArrivoDDTCar(const QString &id);
    bool CheckDataArrivoFTCar(const QString &id);

    // --- guards, movement references on invoice rows, order references -------------
    // Whether an order ("C" customer, "F" supplier; any other side throws
    // std::invalid_argument) is committed: -1 it lacks date, number or
    // causal; 0 not committed; 1 committed and free to be undone; 2 committed
    // with rows or movements fulfilling it. Reasons are told to `io`.
    int VerificaImpegnato(const QString &idOrdine, const QString &lato, const platform::Interlocutore &io);
    // Whether a document (header table "DDT", "DDTCAR", "FATTURE",
    // "FATTURECAR", "CORRISP") is posted and whether the invoice made from it
    // lets it be touched: 0 not posted; 1 posted, not invoiced; 2 not to be
    // touched (reason told to `io`); 3 not posted, invoiced, invoice usable; 4
    // posted, invoiced, invoice usable. Reads only. Both read what is
    // committed when asked, in a transaction of their own.
    int VerificaScaricato(const QString &idDocumento, const QString &tabella, const platform::Interlocutore &io);
    // What VerificaScaricato judges, read as committed now (through `tr`
    // when given, so that a caller holding the header's lock reads in its
    // own unit): the document found, its type's causal, date and number set,
    // its stock movements, the invoice made from it (a note) and whether that
    // invoice is posted.
    struct StatoDocumento {
        bool trovato = false, causale = false, numerato = true, movimenti = false, fatturato = false,
             fatturaTrovata = false;
        QString idFattura;
        qint64 fatturaScaricata = 0;
    };
    StatoDocumento LeggiStatoDocumento(qint64 id, const QString &tabella, db::Transaction *tr = nullptr);
    // The note's ("DDT" or "DDTCAR") stock movements written onto (cleared
    // from) the rows of the invoice made from it: the k-th movement of an
    // article, in row order, to the k-th invoice row of that article, in row
    // order. Committed in a transaction of their own, or nothing kept; the
    // session's main transaction is not committed. A note without stock
    // causal or whose rows do not match: told to `io`, false; a table other
    // than those two or a failed write throws.
    bool PopolaRifMovMagFattura(const QString &tabella, const QString &idDocumento, const platform::Interlocutore &io);
    bool AzzeraRifMovMagFattura(const QString &tabella, const QString &idDocumento, const platform::Interlocutore &io);
    // The order-reference rows missing from the row numbering of every
    // document of a rows table (its key column named): each gap filled with
    // the reference of the order of the row after it (and, for RIGHE and
    // RIGHEDDT, the customer's own reference), all in the data module's own
    // transaction, committed at the end or rolled back. A row numbered below
    // the expected number is passed over. Table and column are checked
    // against the catalogue. What it finds and does is told to `io`; a
    // refused table or column, or a failed write, throws.
    void RigeneraRifOrd(const QString &tabella, const QString &chiave, const platform::Interlocutore &io);

    // --- deleting order-linked rows ---------------------------------------------------
    // The rows of a delivery or goods-in note ("DDT", else goods-in) or an
    // invoice ("FATTURE", else purchase) linked to order movements, with the
    // order-reference rows: the quantities given back to the movements (and
    // to the production work rows of a delivery note with
    // "AbilitaRilevazioneTempi" = "1"), the orders marked not fulfilled, the
    // ordered articles' progressives recalculated, the rows deleted and the
    // rest numbered again from 1: one transaction, all or nothing (a failure
    // throws db::Error with its message). With
    // `soloImpegni` only the commitments of the orders the rows point to are
    // undone (each in its own posting).
    bool EliminaRigheDDT(const QString &idDocumento, const QString &tipo, bool soloImpegni);
    bool EliminaRigheOrdFT(const QString &idFattura, const QString &tipo, bool soloImpegni);
    // The invoice's rows carrying a stock movement deleted, the source notes
    // no longer invoiced (or the invoice no longer unloaded), the movements
    // deleted when `movimenti` is 1 with their articles' progressives
    // recalculated, the rows renumbered: one transaction; a failure throws.
    bool EliminaRigheFattura(const QString &idFattura, const QString &tipo, int movimenti);
    // The rows of a document numbered 1, 2, 3 ... in the order of their
    // numbers, committed together (the data module's own transaction). A
    // table that is no document's rows, or a failed write, throws.
    bool SistemaNumerazioneRighe(const QString &idDocumento, const QString &tabellaRighe);

    // --- production from customer orders --------------------------------------------
    // The quantity of an article moved in the current warehouse with a causal
    // by an operation. The operations below throw a failure that ends them
    // (db::Error with the message to show), nothing written; false when the
    // order's id is not valid or a data module is missing (already said).
    double CalcolaQuantitaProdotta(const QString &codice, const QString &estensione, const QString &causale,
                                   const QString &operazione);
    // q kits of the order's kit block produced: components unloaded
    // ("CauMagScaricoProd") and their order movements fulfilled, the kit
    // loaded ("CauMagCaricoProd") at its sale price, the touched
    // progressives recalculated and the launch's terminal work rows
    // advanced: one transaction, all or nothing. The components that go
    // below zero are told to `chi`, and produced all the same.
    bool ProduciArticolo(const QString &idOrdine, int rigaTestata, const QString &codiceKit,
                         const QString &estensioneKit, const QString &causaleOrdine, const QString &numeroDoc,
                         const QString &dataDoc, const QString &serieDoc, const QString &operazione,
                         const QString &cliente, double quantita, const QDateTime &dataMovimento,
                         const platform::Interlocutore &chi);
    // The production's movements deleted, the order's movements reset, the
    // progressives recalculated, the work rows reset: one transaction.
    bool AnnullaProduzioneOrdine(const QString &idOrdine, const QString &causaleOrdine, const QString &numeroOrdine,
                                 const QString &dataOrdine, const QString &operazione);
    // A launched kit shrunk by `togliere`: the order's header and component
    // rows, their order movements, the progressives, the launch and its work
    // rows: one transaction.
    bool RidimensionaLancio(const QString &idOrdine, int rigaTestata, const QString &codiceKit,
                            const QString &estensioneKit, const QString &causaleOrdine, const QString &,
                            const QString &, double togliere);
    // The order's launches of a kit and their work rows deleted together.
    bool AnnullaLancio(const QString &idOrdine, const QString &codiceKit, const QString &estensioneKit);

    // --- invoices from delivery notes and goods-in notes ----------------------------
    // The caller groups the notes: it builds the header from the first note
    // of a group, then transfers every note of the group (the first too).
    //
    // Header builders: the header and its completion from the note (party,
    // agent, bank, payment, currency, the exemption text of a delivery note
    // that asks for it) are written and committed together, in a
    // transaction of their own (a purchase invoice's holding the series'
    // turn): a failure leaves no header and no number taken. A sales
    // invoice's or credit note's header is made without a number: the
    // transfer that gives it its first rows numbers it, so that a header no
    // note goes into leaves no hole in its series. The new key, 0 on failure
    // (shown). Dates "dd/MM/yyyy"; a date or key that is no such text throws
    // std::invalid_argument.
    int GeneraTestataFTDaDDTI(const QString &idDdt, const QString &data, const QString &tipo);
    int GeneraTestataFTCarDaDDTCarI(const QString &idDdtCar, const QString &data, const QString &tipo);
    int GeneraTestataFTCarNumDaDDTCarI(const QString &idDdtCar, const QString &data, const QString &numero,
                                       const QString &tipo);
    int GeneraTestataNotaCredDaDDTCarI(const QString &idDdtCar, const QString &data, const QString &tipo);
    // Transfers: one note into an invoice (purchase invoice, credit note):
    // its reference rows, the selected rows in their row order, its
    // expenses, the stamp duty over the invoice's rows (this transfer's
    // included), the totals and the note's invoiced mark, all in a
    // transaction of their own committed once; a failure leaves invoice and
    // note as they were, but for a header still without rows, which goes
    // rather than stay empty (a sales header numbered below its series'
    // last stays, its number not left a hole). Into a sales header without
    // a number, the transfer numbers it under the series' turn in its own
    // unit, waiting for the turn as the numbering does. A note
    // billed to another party than the invoice's is refused with nothing
    // written: an invoice has one buyer. The invoice key, 0 on failure
    // (shown). Selection:
    // 0 every row (a delivery note's without "<ESCL. FATT.>"), 1 rows with
    // an article, 2 those or "<DESC. AGG.>" rows, 3 rows with a quantity or
    // "<DESC. AGG.>" rows, any other value every row.
    int GiraDDTSuFTI(const QString &idDdt, const QString &idFattura, int selezione);
    // The header from a delivery note and that note transferred into it,
    // as the two calls above do, in one transaction that holds the series'
    // turn and commits once: a failure of either leaves no invoice, no
    // number taken and the note not invoiced. A note another user is
    // writing at that moment is waited for (AttesaTurnoSecondi) before it
    // is refused. The new key, 0 on failure (shown).
    int FatturaDaDDTI(const QString &idDdt, const QString &data, const QString &tipo, int selezione);
    // One invoice from several delivery notes of one party: the header from
    // the first, then every note transferred into it in the order given, in
    // that one transaction: any failure (a note of another party, one
    // already invoiced, one named twice, refused before anything is
    // written) leaves no invoice, no number taken and no note invoiced. The
    // new key, 0 on failure (shown).
    int FatturaDaDDTI(const QStringList &idDdt, const QString &data, const QString &tipo, int selezione);
    int GiraDDTCarSuFTCarI(const QString &idDdtCar, const QString &idFattura, int selezione);
    int GiraDDTCarSuNotaCredI(const QString &idDdtCar, const QString &idNota, int selezione);
    // The series' reference to a note ("RIFINFATT" with DATADOC and
    // NUMERODOC replaced), empty without one or with "NESSUNRIFERIMENTO".
    void ComponiDicituraRifInFatt(const QString &serie, const QString &data, const QString &numero, QString &testo);
    // The exemption text ("TestoEsenzione") for a customer's letter of
    // intent, empty for a customer that does not exist.
    void ComponiDicituraLettEs(const QString &cliente, const QString &protocollo, const QString &dataProtocollo,
                               QString &testo);

signals:
    // The progress of a posting, in percent, at each row.
    void Avanzamento(int percento);

private:
    // The serial registry's reference checks, its one-statement writes and
    // its exit and the exit's undo.
    enum class ControlloSeriali { Impegno, AnnullaImpegno, Scarico };
    bool verificaSeriali(ControlloSeriali controllo, const QString &idDocumento, const QString &tipo,
                         const platform::Interlocutore &io);
    bool aggiornaSeriali(const QString &sql, const QVariantList &valori,
                         const QString &errore = QStringLiteral("Fallito aggiornamento anagrafica seriali magazzino:"));
    bool scaricoSeriali(const QString &idDocumento, const QString &tipo, bool annulla);
    bool scarica(const documents::GenereScarico &g, const QString &id);
    bool annullaScarico(const documents::GenereScarico &g, const QString &id);
    bool impegna(bool cliente, const QString &id, bool lancio);
    bool annullaImpegno(bool cliente, const QString &id);
    // The data modules an operation needs, assigned by the caller; a message
    // and false when one is missing.
    bool moduliAssegnati(bool documenti);
    bool eliminaRigheOrdine(bool daFattura, const QString &idTesto, const QString &tipo, bool soloImpegni);
    bool controllaDataMerce(stock::Documento documento, const QString &colonna, const QString &impostazione,
                            const QString &messaggio, const QString &chiave);
    void codIvaEsenzione(const QString &idOrdine, db::Transaction &tr);
    bool confrontaEsenzione(bool cliente, const QString &idOrdine, int flagOrdine, int flagDocumento,
                            const QString &protOrdine, const QString &protDocumento, const QString &dataOrdine,
                            const QString &dataDocumento, db::Transaction *dentro, const platform::Interlocutore &io);
    bool popolaTrasporto(stock::Documento documento, const QString &idDocumento, const QString &tabellaOrdine,
                         const QString &idOrdine);
    QString tabellaOrdine(const QString &tabella) const;
    // Throws the refusal (db::Error) when the window's unit holds unsaved
    // work on the document.
    void nonSalvatoRifiutato(stock::Documento documento, qint64 id);
    // Throws the refusal when the window's unit holds unsaved work on the
    // customer order whose kit block a production reads.
    void kitSalvato(qint64 ordine, const QString &azione);
    bool riportaRiga(documents::TipoRiporto tipo, const QString &idDocumento, const documents::RigaDati &riga,
                     const QString &modo);
    bool riportaTutto(documents::TipoRiporto tipo, const QString &idDocumento, const QString &idOrdine,
                      bool tutteLeRighe, bool noteArticoli);
    bool documentoDelRiporto(documents::RiportoDocumento &rd, const QString &idDocumento);
    bool impostaParte(bool cliente, stock::Documento testata, const QString &idDocumento, const QString &codice,
                      const QString &messaggio, const QString &documento, bool erroreSql);
    db::Database &archivio() const;
    TTabXForm *m_session;
    stock::TDataModuleVusk *m_vusk = nullptr;
    stock::TDataModuleMagF *m_mag = nullptr;
    std::unique_ptr<db::Transaction> m_transazione2;
    platform::Interlocutore m_interlocutore;
};

} // namespace documents
