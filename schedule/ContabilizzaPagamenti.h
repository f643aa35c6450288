#pragma once
// Posting of paid (or issued) instalments and of single collections and
// payments: the payment reason (CAUPAGC / CAUPAGF) read and checked, the
// preview of an editing session's instalments ready to post, the journal
// entries composed (one for all, or one per instalment) and written with
// the marks of the instalments they post.
//
// An entry and the marks of its instalments are one transaction of their
// own (ledger::ScritturaRegistrazioni): a failure keeps neither, and a run
// keeps nothing of itself. The mark of the live instalment is written in
// the entries' transaction and re-checks that the instalment is still
// unposted, so that two users never post one instalment twice; in an
// editing session the session's rows are written into the live table then
// too (all of the run's by one statement before the commit), so that
// closing the session without saving never loses the marks of entries that
// exist.

#include "ledger/TCausale.h"
#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
namespace schedule { class TDataModuleScadPagF; }

namespace db {
class Database;
class Transaction;
}

namespace schedule {

// A payment reason ready to post with.
struct CausalePagamento {
    QString testo;             // the ID as typed
    ledger::TCausale causale;          // its accounting reason
    QString conto1, segno1;    // the first two template rows with an account
    QString conto2, segno2;
    bool spese = false;        // additional expenses
    QString segnoSpese, contoSpese;
    platform::Importo importoSpese;
    bool ripDataNum = false, ripDataNumDesc = false;
};

// Reads the payment reason `testo` of the kind (0 CAUPAGC, 1 CAUPAGF) and its
// accounting reason in `tr`, with their checks in order; the refusal to
// show, empty when usable. `secondoConto`, when given, is asked for the
// second account when the accounting reason has only one (after the
// accounts' checks, before the expenses'): it fills conto2/segno2 or
// returns its refusal.
QString LeggiCausalePagamento(ledger::TDataModuleQuadrel &dm, db::Transaction &tr, uint8_t tipo, const QString &testo,
                              CausalePagamento &c,
                              const std::function<QString(CausalePagamento &)> &secondoConto = {});

// The amounts of an instalment posted on its own entry. The party's row
// (row 2) is credited (or debited) with the instalment; row 1, the bank,
// with what reached it: the instalment plus expenses charged to the party
// (on the other side of row 1), less a commission the bank kept (on its
// side); the expenses' row carries their cost.
platform::Importo ImportoConto1(const CausalePagamento &c, const platform::Importo &rata);
// The refusal of an instalment whose bank row would not be positive (a
// commission as large as the instalment); empty when it may be posted.
QString RifiutoSpese(const CausalePagamento &c, const platform::Importo &rata);

// Title and description of the payment reason `id` of the kind (0 CAUPAGC,
// 1 CAUPAGF), read in a read-committed transaction of its own; false when
// there is no such reason. The reason edits of the posting windows show them.
bool DecodificaCausalePagamento(db::Database &a, uint8_t tipo, qlonglong id, QString &titolo,
                                QString &descrizione);

// "FT N° <number> <note>" or "FT N° <number> del <date>".
QString DescrizioneFattura(const QString &numero, const QDate &data, const QString &note);

// A collection or payment straight on a live instalment (SCADCLI or
// SCADFOR, by `modo`): the entry and the instalment's posted mark (and,
// with `paga`, its paid mark) in one transaction, the mark refused when
// the instalment is posted or unpaid meanwhile. Throws db::Error, nothing
// kept; the entry's key comes back in it. `attesaSecondi` bounds the wait
// for another user's write on the instalment.
void ScriviIncasso(ledger::TDataModuleQuadrel *&dm, const ModoScadenze &modo, ledger::TRegistrazione &registrazione, qint64 chiave,
                   bool paga, int attesaSecondi = 30);

// Session rows written into the live table within a caller's transaction
// (SqlRiportaScadenza): each row refused when its live instalment already
// has the guard column set ("già contabilizzata"), the members of a group
// head written with it, unguarded, so that the live table learns the group.
// The session's own lock is let go by the caller for the write: another
// open session that has one of the instalments refuses it.
class RiportoInVivo {
public:
    RiportoInVivo(db::Transaction &tr, const ModoScadenze &modo, qint64 sessione, const QString &guardia);
    ~RiportoInVivo();
    void Riporta(qint64 chiave, bool capogruppo);
    // Riporta of each (key, group head) pair, whose session rows are the
    // ones the transaction has written, by one statement for them all; a
    // refusal names the instalment as Riporta does.
    void RiportaMarcate(const std::vector<std::pair<qint64, bool>> &righe);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One instalment of the preview.
struct RigaAnteprima {
    QDate dataDoc;
    QString numeroDoc, lineaDoc, soggetto;
    platform::Importo importoRata;
    QDate dataScad, dataContabilizzazione;
    QString tipoPag;
    int codicePagamento = 0, numeroRata = 0;
    QString codiceSoggetto, conto, note;
    bool contoCodificato = false, soggettoCodificato = false;
    qint64 codiceInterno = 0;
    bool capogruppo = false; // heads a group of the session
};

class ContabilizzazionePagamenti {
public:
    // `storico`: the state and the posted mark are read and written on the
    // live instalments (a historic snapshot); otherwise on the session copy
    // (and the live instalment with it). `emissione`: issued instead of paid.
    ContabilizzazionePagamenti(ledger::TDataModuleQuadrel *&dm, const ModoScadenze &modo, qint64 sessione, bool storico,
                               bool emissione);

    // A historic snapshot posted from its session copy ("Contabilizza
    // Distinta"): the session rows are marked, and the live instalments get
    // the posted mark alone (the snapshot's other columns may be stale).
    bool Distinta = false;

    // The lock the session holds on its live instalments (on true: take
    // it, false when refused; on false: let it go). The marks of the live
    // instalments are written with the entries, so Scrivi lets the lock go
    // for the write and takes it again after it; BloccoRipreso says whether
    // it could.
    std::function<bool(bool)> BloccoSessione;
    bool BloccoRipreso = true;

    // The bound of each wait for another user's write (an instalment, a
    // session holding one, a register's turn).
    int AttesaSecondi = 30;

    // The company setting TipoControlloContabScad read: issued instalments
    // are posted when it is "1" (or in the issue mode, for customers).
    bool ControlloSuEmissione() const;

    std::vector<RigaAnteprima> CaricaAnteprima();

    // The checks of the rows (parties and their accounts, one date for a
    // single entry) and of the reason; the refusal, empty when the run may
    // start. Fills `causale`.
    QString Verifica(const std::vector<RigaAnteprima> &righe, const QString &testoCausale, bool unica,
                     CausalePagamento &causale);

    // The entries of the run, in the preview's order: one for all, or one
    // per instalment. `stdContabScad` 1: the grouped description.
    std::vector<ledger::TRegistrazione> Componi(const std::vector<RigaAnteprima> &righe, const CausalePagamento &causale,
                                        bool unica, int stdContabScad);

    // Writes the entries with the marks of their instalments, all in one
    // transaction; `progresso` (done, total) after each entry. Throws
    // db::Error, nothing kept. The keys of the entries come back in them.
    void Scrivi(std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<RigaAnteprima> &righe, bool unica,
                const std::function<void(int, int)> &progresso = {});

    // "EF.FT. n.12+13-14 sc.31/01/2024": the documents of a group head's
    // members (or the instalment's own) and its due date.
    QString ComponiDescrSupplStd2(qint64 chiave);

private:
    void scrivi(std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<RigaAnteprima> &righe, bool unica,
                const std::function<void(int, int)> &progresso);
    ledger::TDataModuleQuadrel *&m_dm;
    ModoScadenze m_modo;
    qint64 m_sessione;
    bool m_storico, m_emissione;
};

} // namespace schedule
