/*
 * Gives the instalment windows their access to the archive: row locks, lookups of customers,
 * suppliers, banks and payment terms, the instalments of a document, search descriptors and due
 * date computation. The constructor connects the session's archive and starts a set of
 * transactions that serve as locks: a lock lasts while its transaction stays open on the row, and
 * restarting the transaction gives it up. Lookups empty their output record first and return false
 * when nothing is found, and the computations start from terms decoded that way. When the archive
 * is not connected at construction, the lock transactions stay null and the lock methods refuse
 * every lock.
 */
#include "schedule/TDataModuleScadPagF.h"

#include <limits>

#include "contracts/QXVDescrittore.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "framework/session/PresenzaArchivio.h"
#include "platform/ui/Interaction.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/CalcoloScadenze.h"
#include "platform/db/CursoreChiuso.h"
#include "platform/db/ReadScope.h"
#include "platform/db/RowLock.h"
#include "platform/db/WriteScope.h"
#include "schedule/TScritturaScadenze.h"


#include <stdexcept>

namespace schedule {

// Keeps the amount in the variant as an Importo, so that ImportoDa gets it back unchanged, without
// passing through text or a double.
QVariant ValoreImporto(const Importo &importo) { return QVariant::fromValue(importo); }

// Accepts an amount in whatever form a column or a variant carries it. The order of the tests
// matters: the exact forms (Importo, canonical text) come before the double, which is the last
// resort. NULL and text that is not canonical both give a default Importo, so the caller cannot
// tell them from an amount stored with that value.
Importo ImportoDa(const QVariant &valore)
{
    if (valore.isNull() || !valore.isValid())
        return {};
    // canConvert alone would also accept other types that can be converted to Importo; the
    // comparison of the types keeps this branch for a variant that really holds one, and leaves
    // texts and numbers to the branches below.
    if (valore.canConvert<Importo>() && valore.metaType() == QMetaType::fromType<Importo>())
        return valore.value<Importo>();
    if (valore.typeId() == QMetaType::QString)
        return Importo::fromCanonical(valore.toString()).value_or(Importo());
    return Importo::fromDouble(valore.toDouble());
}

namespace {

// NULL, unreadable text and a stored 0 all come back as 0, so 0 works as "no code" for the
// callers. For example " 12 " gives 12, "12.5" gives 0 because it does not parse as an integer,
// and 3000000000 gives 0 both as a number and as text because it exceeds 32 bits.
int32_t intero(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    qlonglong n = 0;
    // An integer column as it is; any other value through its text, as a
    // code typed into a text column reads.
    if (v.typeId() == QMetaType::LongLong) {
        n = v.toLongLong();
        ok = true;
    } else {
        n = v.toString().trimmed().toLongLong(&ok);
    }
    // A text that is no code of ours (too large for one) reads as none.
    return ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max() ? int32_t(n) : 0;
}

QString testo(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

int32_t intero(const db::Query &q, const char *campo) { return intero(q.value(QString::fromLatin1(campo))); }
QString testo(const db::Query &q, const char *campo) { return testo(q.value(QString::fromLatin1(campo))); }
// Only the value 1 is true: NULL, 0 and any other number read as false.
bool flag(const db::Query &q, const char *campo) { return intero(q, campo) == 1; }

} // namespace

// The order counts: the connection parameters are put in the session first, then the archive is
// connected, and only on a live connection are the lock transactions created. Without a connection
// the constructor returns early with those pointers null, a state that blocca, bloccaSessione and
// ScriviVistaSottoBlocco each test for.
TDataModuleScadPagF::TDataModuleScadPagF(QObject *owner, TTabXForm *session) : QObject(owner), m_session(session)
{
    const std::pair<const char *, const char *> params[] = {
        {"Archivio", "Archivio"},
        {"Directory bin", "BinDir"},
        {"Directory tabelle temporanee", "TabTempDir"},
    };
    // Only variables still empty are loaded, so a value the session already has is kept.
    for (const auto &p : params)
        if (m_session->GetV(QString::fromUtf8(p.second)).isEmpty())
            m_session->InserisciQRV(QString::fromUtf8(p.second),
                                    m_session->CaricaParametro(QString::fromUtf8(p.first)));

    if (!m_session->IBDatabase1.connected()) {
        const QString archivio = m_session->GetV(QStringLiteral("Archivio"));
        if (session::ArchivioPresente(archivio)) {
            m_session->ConnettiDatabase1(QStringLiteral("Archivio"));
        } else {
            ui::message(ui::Kind::Warning,
                        QStringLiteral("Attenzione: l'archivio non è stato trovato.") + "\r\n"
                            + QStringLiteral("Impossibile procedere"),
                        ui::Ok, ui::Ok);
        }
    }
    if (!m_session->IBDatabase1.connected())
        return;

    db::Database &arch = m_session->IBDatabase1;
    // Each lock has a transaction of its own because releasing means restarting the whole
    // transaction: with a shared one, giving up one row would give up the others too. The views
    // (INTSCAC, INTSCAF) and the snapshots (STOSCACLIT, STOSCAFORT) do share theirs, in pairs, so
    // a window can hold one or the other but not both.
    std::unique_ptr<db::Transaction> *locks[] = {
        &TransactionLockScadCli,    &TransactionLockScadFor,     &TransactionLockScadCliO,
        &TransactionLockScadForO,   &TransactionLockIntScaC,     &TransactionLockIntScaF,
        &TransactionLockEditaScaCli, &TransactionLockEditaScaFor, &TransactionLockFrasiSegnalazScad,
    };
    for (auto *l : locks) {
        // A session's hold is its row, made (and committed) just before it
        // is held: its transaction must see it.
        const bool sessione = l == &TransactionLockEditaScaCli || l == &TransactionLockEditaScaFor;
        *l = std::make_unique<db::Transaction>(arch, sessione ? db::TransactionParams::readCommitted(false)
                                                              : db::TransactionParams::concurrencyNoWait());
        (*l)->start();
    }
    CodiceProgetto = 520;
    // Entries 1 to 48 each hold their own index; entry 0 is not written here. The numbers
    // DescrittoreRicerca passes to Situazione (9 to 24, 43 and 44) fall inside this range.
    for (int n = 1; n <= 48; ++n)
        CodiciSituazione[size_t(n)] = n;
}

TDataModuleScadPagF::~TDataModuleScadPagF() = default;

// --- locks ------------------------------------------------------------------

bool TDataModuleScadPagF::blocca(db::Transaction *tr, const QString &sql, const QString &chiave, bool bloccaRighe,
                                 std::optional<LatoScadenze> sessioni)
{
    // With no transaction nothing can be held, so a release (bloccaRighe false) succeeds and a
    // request for a lock is refused.
    if (!tr)
        return !bloccaRighe;
    try {
        // Restarting drops whatever this transaction held, so it holds at most one key at a time:
        // asking for key 7 while holding key 5 frees 5, even if 7 is then refused. It also lets
        // the attempt see the rows as they are now and not as they were when the transaction first
        // started.
        tr->restart();
        if (!bloccaRighe)
            return true;
        bool ok = false;
        // A key that is not a whole number, the empty one included, is refused. The restart has
        // already happened, so the previous lock is gone in this case too.
        const qlonglong n = chiave.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        // The statement text carries only table and column names; the key travels as parameter 0,
        // so the condition in sql must have its placeholder there.
        db::Query q(tr->database(), tr, db::Sql::Composta(sql));
        q.bind(0, n);
        q.exec();
        // An instalment an editing session holds is held as if locked.
        if (sessioni)
            schedule::BlocchiSessioni::RispettaChiave(*tr, *sessioni, n);
        // The transaction is left open on purpose: it is what keeps the row locked until the next
        // restart or commit.
        return true;
    } catch (const db::Error &) {
        // The row may already be locked when the check on the editing sessions fails, so the
        // transaction is restarted to avoid keeping a lock the caller has been told it does not
        // have.
        rilascia(tr);
        return false;
    }
}

// Gives up the lock by restarting the transaction. A database error here is swallowed, so a
// refused lock reaches the caller as a plain false and not as an exception. The pointer is not
// tested: both callers have done so already.
void TDataModuleScadPagF::rilascia(db::Transaction *tr)
{
    try {
        tr->restart();
    } catch (const db::Error &) {
    }
}

bool TDataModuleScadPagF::bloccaSessione(db::Transaction *tr, LatoScadenze lato, const QString &chiave,
                                         bool bloccaRighe, const QStringList &confronta, qint64 *cambiate)
{
    // Follows the same contract as blocca for a null transaction and for a release, but the hold
    // is taken by BlocchiSessioni::Blocca instead of a row lock statement.
    if (!tr)
        return !bloccaRighe;
    try {
        tr->restart();
        if (!bloccaRighe)
            return true;
        bool ok = false;
        const qlonglong n = chiave.trimmed().toLongLong(&ok);
        // A refusal can come as false or as a db::Error; neither returns from here, and both reach
        // the release below, as does a key that is not a number.
        if (ok && schedule::BlocchiSessioni::Blocca(*tr, lato, n, confronta, cambiate))
            return true;
    } catch (const db::Error &) {
    }
    rilascia(tr);
    return false;
}

namespace {
// Makes the lock statement for one row found by a single key column. For INTSCAC and ID the
// condition is "  ID=?", whose only placeholder is the one blocca binds.
QString sqlBloccoRiga(const char *tabella, const char *chiave)
{
    const QString c = QString::fromLatin1(chiave);
    return db::rowLockStatement(QString::fromLatin1(tabella), {c}, QStringLiteral("  %1=?").arg(c));
}
} // namespace

// Passing the side makes blocca consult the editing sessions as well as the row, so an instalment
// open in a session on the customers' side cannot be locked here.
bool TDataModuleScadPagF::CheckLockScadCli(const QString &k, bool b)
{
    return blocca(TransactionLockScadCli.get(), sqlBloccoRiga("SCADCLI", "CODICEINTERNO"), k, b,
                  LatoScadenze::Clienti);
}
bool TDataModuleScadPagF::CheckLockScadFor(const QString &k, bool b)
{
    return blocca(TransactionLockScadFor.get(), sqlBloccoRiga("SCADFOR", "CODICEINTERNO"), k, b,
                  LatoScadenze::Fornitori);
}
// No side is passed for the order instalments, here and in CheckLockScadForO, so only the row lock
// decides.
bool TDataModuleScadPagF::CheckLockScadCliO(const QString &k, bool b)
{
    return blocca(TransactionLockScadCliO.get(), sqlBloccoRiga("SCADCLIO", "CODICEINTERNO"), k, b);
}
bool TDataModuleScadPagF::CheckLockScadForO(const QString &k, bool b)
{
    return blocca(TransactionLockScadForO.get(), sqlBloccoRiga("SCADFORO", "CODICEINTERNO"), k, b);
}
// Besides locking, it records which view is held: the id after a successful lock, 0 after a
// release or a refusal. ScriviVistaSottoBlocco relies on this number to know whether it may write
// at once, so any code that restarts this transaction must keep it up to date.
bool TDataModuleScadPagF::CheckLockIntScaC(const QString &k, bool b)
{
    const bool ok = blocca(TransactionLockIntScaC.get(), sqlBloccoRiga("INTSCAC", "ID"), k, b);
    m_vistaBloccata[0] = ok && b ? k.trimmed().toLongLong() : 0;
    return ok;
}
bool TDataModuleScadPagF::CheckLockIntScaF(const QString &k, bool b)
{
    const bool ok = blocca(TransactionLockIntScaF.get(), sqlBloccoRiga("INTSCAF", "ID"), k, b);
    m_vistaBloccata[1] = ok && b ? k.trimmed().toLongLong() : 0;
    return ok;
}
// The snapshot lock uses the same transaction as the view lock, so the attempt drops any view
// held, whether it succeeds or not. The recorded id is cleared first for that reason; left in
// place, ScriviVistaSottoBlocco would write a view that is no longer locked.
bool TDataModuleScadPagF::CheckLockStoScaC(const QString &k, bool b)
{
    m_vistaBloccata[0] = 0;
    return blocca(TransactionLockIntScaC.get(), sqlBloccoRiga("STOSCACLIT", "ID"), k, b);
}
bool TDataModuleScadPagF::CheckLockStoScaF(const QString &k, bool b)
{
    m_vistaBloccata[1] = 0;
    return blocca(TransactionLockIntScaF.get(), sqlBloccoRiga("STOSCAFORT", "ID"), k, b);
}
bool TDataModuleScadPagF::CheckLockEditaScaCli(const QString &k, bool b)
{
    return bloccaSessione(TransactionLockEditaScaCli.get(), LatoScadenze::Clienti, k, b);
}
bool TDataModuleScadPagF::CheckLockEditaScaFor(const QString &k, bool b)
{
    return bloccaSessione(TransactionLockEditaScaFor.get(), LatoScadenze::Fornitori, k, b);
}
// Only takes the hold; it is released through CheckLockEditaScaCli or CheckLockEditaScaFor with
// false, which restart the same transaction. The lists confronta and cambiate go to
// BlocchiSessioni::Blocca untouched.
bool TDataModuleScadPagF::BloccaEditaSca(bool fornitori, qint64 sessione, const QStringList &confronta,
                                         qint64 *cambiate)
{
    return fornitori ? bloccaSessione(TransactionLockEditaScaFor.get(), LatoScadenze::Fornitori,
                                      QString::number(sessione), true, confronta, cambiate)
                     : bloccaSessione(TransactionLockEditaScaCli.get(), LatoScadenze::Clienti,
                                      QString::number(sessione), true, confronta, cambiate);
}
bool TDataModuleScadPagF::CheckLockFrasiSegnalazScad(const QString &k, bool b)
{
    return blocca(TransactionLockFrasiSegnalazScad.get(), sqlBloccoRiga("FRASISEGNALAZSCAD", "ID"), k, b);
}

// Writes a view through the very transaction that holds its lock, since a write from another
// transaction would run into that lock. The commit ends the lock together with the write. With
// view 7 locked by CheckLockIntScaC, a call for 7 writes directly; a second call for 7 finds the
// recorded id at 0 and locks the row again first. The callback must work on the transaction it
// receives and leave the commit to this method.
void TDataModuleScadPagF::ScriviVistaSottoBlocco(bool fornitori, qint64 id,
                                                 const std::function<void(db::Transaction &)> &scrittura)
{
    db::Transaction *blocco = fornitori ? TransactionLockIntScaF.get() : TransactionLockIntScaC.get();
    // Without lock transactions there is no lock to write under, so the write runs and commits in
    // a scope of its own.
    if (!blocco) {
        db::WriteScope w(Archivio());
        scrittura(w.transaction());
        w.commit();
        return;
    }
    // The lock is taken through the CheckLock methods and not through blocca, so that
    // m_vistaBloccata is updated along with it.
    auto prendi = [&] { return fornitori ? CheckLockIntScaF(QString::number(id), true)
                                         : CheckLockIntScaC(QString::number(id), true); };
    // A lock lost to an earlier failed write is taken again first: never a
    // write over another user's edit.
    if (m_vistaBloccata[fornitori ? 1 : 0] != id && !prendi())
        throw db::Error(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è "
                                       "già stata eliminata"));
    try {
        db::WriteScope w(*blocco);
        scrittura(w.transaction());
        w.commit();
        // The commit has ended the transaction and the lock with it, so the id must not stay
        // recorded as held.
        m_vistaBloccata[fornitori ? 1 : 0] = 0;
    } catch (...) {
        // The failed write took the lock with it: the view is locked again
        // while the user corrects it (when nobody took it meanwhile).
        m_vistaBloccata[fornitori ? 1 : 0] = 0;
        // The result is ignored because the original error matters more and is rethrown below. If
        // the lock cannot be had, the recorded id stays 0 and the next write tries again,
        // reporting the view as in use if that fails too.
        prendi();
        throw;
    }
    // Ready for the next lock, holding nothing.
    blocco->start();
}

// --- lookups -------------------------------------------------------------------

void TDataModuleScadPagF::ResetCliente(TCliente &c) { c = TCliente(); }
void TDataModuleScadPagF::ResetFornitore(TFornitore &f) { f = TFornitore(); }
void TDataModuleScadPagF::ResetBanca(TBanca &b) { b = TBanca(); }
// Decorrenza is set to -1 so that terms not found can be told from terms whose DECORRENZA is NULL,
// which leggiPagamento reads as 0.
void TDataModuleScadPagF::ResetPagamento(TPagamento &p)
{
    p = TPagamento();
    p.Decorrenza = -1;
}

namespace {
// One template serves both TCliente and TFornitore, since the two tables use the same column names
// for these data. A column added here must therefore exist in both CLIENTI and FORNITO, and its
// member in both records; what belongs to one side only is read by the caller, as INFO10 is.
template <class T> void leggiSoggetto(const db::Query &q, T &r)
{
    r.Codice = testo(q, "CODICE");
    r.RagSoc = testo(q, "RAGSOC");
    r.PI = testo(q, "PI");
    r.CF = testo(q, "CF");
    r.Indirizzo = testo(q, "INDIRIZZO");
    r.Citta = testo(q, "CITTA");
    r.CodiceBanca = intero(q, "CODICEBANCA");
    r.DescrizioneBanca = testo(q, "DESCRIZIONEBANCA");
    r.CodiceBancaABI = testo(q, "CODICEBANCAABI");
    r.CodiceSportelloCAB = testo(q, "CODICESPORTELLOCAB");
    r.CodiceIBAN = testo(q, "CODICEIBAN");
    r.CodicePagamento = intero(q, "CODICEPAGAMENTO");
    r.CIN = testo(q, "CIN");
    r.NContoCorrente = testo(q, "NCONTOCORRENTE");
    r.NsBanca = intero(q, "NSBANCA");
}
} // namespace

// The record is emptied before any test, so a false return never leaves the data of the customer
// decoded before. An empty code or a closed connection gives false without a query.
bool TDataModuleScadPagF::DecodificaCliente(const QString &codice, TCliente &cliente)
{
    ResetCliente(cliente);
    if (codice.isEmpty() || !Connesso())
        return false;
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(), u"SELECT\n  *\nFROM\n  CLIENTI\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return false;
    leggiSoggetto(q, cliente);
    // The column is looked for in the result before it is read, which works because the query
    // selects every column: naming INFO10 in the statement would make it fail on an archive
    // without it.
    if (q.fieldIndex(QStringLiteral("INFO10")) >= 0)
        cliente.Info10 = testo(q, "INFO10");
    return true;
}

bool TDataModuleScadPagF::DecodificaFornitore(const QString &codice, TFornitore &fornitore)
{
    ResetFornitore(fornitore);
    if (codice.isEmpty() || !Connesso())
        return false;
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(), u"SELECT\n  *\nFROM\n  FORNITO\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return false;
    leggiSoggetto(q, fornitore);
    return true;
}

// Code 0 means no bank, which is also what intero gives for a NULL bank code, so it is answered
// without a query.
bool TDataModuleScadPagF::DecodificaBanca(int32_t codice, TBanca &banca)
{
    ResetBanca(banca);
    if (codice == 0 || !Connesso())
        return false;
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(), u"SELECT\n  *\nFROM\n  BANCHE\nWHERE\n  CODICE=?");
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return false;
    banca.Codice = intero(q, "CODICE");
    banca.Descrizione = testo(q, "DESCRIZIONE");
    banca.CodiceBancaABI = testo(q, "CODICEBANCAABI");
    banca.CodiceSportelloCAB = testo(q, "CODICESPORTELLOCAB");
    banca.Agenzia = testo(q, "AGENZIA");
    banca.CodiceCIN = testo(q, "CODICECIN");
    banca.NsNumContoCorrente = testo(q, "NSNUMCONTOCORRENTE");
    return true;
}

// Tries the kept query, and after a database error prepares it again and tries once more. An error
// of the second attempt goes to the caller, so false means only code 0, no connection or terms not
// found.
bool TDataModuleScadPagF::DecodificaPagamento(int32_t codice, TPagamento &p)
{
    ResetPagamento(p);
    if (codice == 0 || !Connesso())
        return false;
    try {
        return leggiPagamento(codice, p);
    } catch (const db::Error &) {
        // The archive was connected again since the read was prepared:
        // prepare it once more.
        m_qPagamento.reset();
        // The query goes before the transaction because it was built with a pointer to it.
        m_trPagamento.reset();
        if (!Connesso())
            throw;
    }
    // The failed attempt may have filled part of the record before the error.
    ResetPagamento(p);
    return leggiPagamento(codice, p);
}

namespace {

// The columns of the terms that the computation and the windows use, in
// the order leggiPagamento reads them: by position, since the terms are
// read once per document whose instalments are computed.
enum ColonnaPagamento {
    PagCodice,
    PagDescrizione,
    PagTipoPagamento,
    PagDecorrenza,
    PagGiornoDecorrenza,
    PagRichiedeNContoCorrente,
    PagValoreMinimoRata,
    PagNumeroRate,
    PagMeseEscluso1,
    // Each group of three numbered columns names only its first position and the next entry skips
    // three. MESEESCLUSO1 to 3 are at 8, 9 and 10, so TIPOESCLUSIONE1 is at 11, GIORNOPOSTICIPO1
    // at 14 and DIFFGGRATA1DADECORR at 17.
    PagTipoEsclusione1 = PagMeseEscluso1 + 3,
    PagGiornoPosticipo1 = PagTipoEsclusione1 + 3,
    PagDiffGgRata1DaDecorr = PagGiornoPosticipo1 + 3,
    PagIntervalloMesiTraRate,
    PagIvaSuPrimaRata,
    PagPrimaRataSoloIva,
    PagCondizioniPagamento,
    PagModalitaPagamento,
};

// The select list and ColonnaPagamento must change together: a column inserted in only one of them
// shifts the ones after it, and the wrong fields would be read without any error.
const db::Sql sqlPagamento = u"SELECT\n  CODICE,\n  DESCRIZIONE,\n  TIPOPAGAMENTO,\n  DECORRENZA,\n"
                                 "  GIORNODECORRENZA,\n  RICHIEDENCONTOCORRENTE,\n  VALOREMINIMORATA,\n"
                                 "  NUMERORATE,\n  MESEESCLUSO1,\n  MESEESCLUSO2,\n  MESEESCLUSO3,\n"
                                 "  TIPOESCLUSIONE1,\n  TIPOESCLUSIONE2,\n  TIPOESCLUSIONE3,\n"
                                 "  GIORNOPOSTICIPO1,\n  GIORNOPOSTICIPO2,\n  GIORNOPOSTICIPO3,\n"
                                 "  DIFFGGRATA1DADECORR,\n  INTERVALLOMESITRARATE,\n  IVASUPRIMARATA,\n"
                                 "  PRIMARATASOLOIVA,\n  CONDIZIONIPAGAMENTO,\n  MODALITAPAGAMENTO\n"
                                 "FROM\n  PAGAMENT\nWHERE\n  CODICE=?";

} // namespace

// Fills the record from the terms with this code, false when there are none. The query and its
// transaction are created on the first call and kept for the next ones, so only the first pays for
// the preparation; DecodificaPagamento discards both after an error.
bool TDataModuleScadPagF::leggiPagamento(int32_t codice, TPagamento &p)
{
    if (!m_qPagamento) {
        // The transaction outlives the call, so read committed is needed for a later reading to
        // see terms changed and committed in the meantime.
        db::TransactionParams tp = db::TransactionParams::readCommitted();
        tp.readOnly = true;
        m_trPagamento = std::make_unique<db::Transaction>(Archivio(), tp);
        m_qPagamento = std::make_unique<db::Query>(Archivio(), m_trPagamento.get(), sqlPagamento);
        m_qPagamento->setDecodeOnDemand(true);
    }
    m_trPagamento->start();
    db::Query &q = *m_qPagamento;
    q.bind(0, codice);
    q.open();
    // Closes the cursor on every way out, including terms not found and an exception while
    // reading, so that the kept query can be bound to another code at the next call.
    struct Chiudi {
        db::Query &q;
        ~Chiudi() { q.close(); }
    } chiudi{q};
    if (q.eof())
        return false;
    // The qualified name is needed because the lambda hides the function it calls.
    auto intero = [&](int colonna) { return schedule::intero(q.value(colonna)); };
    p.Codice = intero(PagCodice);
    p.Descrizione = testo(q.value(PagDescrizione));
    p.TipoPagamento = int16_t(intero(PagTipoPagamento));
    p.Decorrenza = int16_t(intero(PagDecorrenza));
    p.GiornoDecorrenza = int16_t(intero(PagGiornoDecorrenza));
    p.RichiedeNContoCorrente = intero(PagRichiedeNContoCorrente) == 1;
    p.ValoreMinimoRata = ImportoDa(q.value(PagValoreMinimoRata));
    p.NumeroRate = intero(PagNumeroRate);
    // Walks the three groups side by side: with k = 1 it reads positions 9, 12 and 15, which are
    // MESEESCLUSO2, TIPOESCLUSIONE2 and GIORNOPOSTICIPO2.
    for (int k = 0; k < 3; ++k) {
        p.MeseEscluso[k] = intero(PagMeseEscluso1 + k);
        p.TipoEsclusione[k] = intero(PagTipoEsclusione1 + k);
        p.GiornoPosticipo[k] = intero(PagGiornoPosticipo1 + k);
    }
    p.DiffGgRata1DaDecorr = intero(PagDiffGgRata1DaDecorr);
    p.IntervalloMesiTraRate = intero(PagIntervalloMesiTraRate);
    p.IvaSuPrimaRata = intero(PagIvaSuPrimaRata) == 1;
    p.PrimaRataSoloIva = intero(PagPrimaRataSoloIva) == 1;
    p.CondizioniPagamento = testo(q.value(PagCondizioniPagamento));
    p.ModalitaPagamento = testo(q.value(PagModalitaPagamento));
    return true;
}

// Returns 0 both when no row has the title and when the archive is not connected. The table name
// goes into the text of the statement, so it must come from constants such as those of the four
// callers below; the title is bound.
int32_t TDataModuleScadPagF::idPerTitolo(const char *tabella, const QString &titolo)
{
    if (!Connesso())
        return 0;
    db::ReadScope l(Archivio());
    db::Query q(Archivio(), &l.transaction(), db::Sql::Composta(QStringLiteral("SELECT\n  ID\nFROM\n  %1\nWHERE\n  TITOLO=?").arg(QString::fromLatin1(tabella))));
    q.bind(0, titolo);
    q.open();
    return q.eof() ? 0 : intero(q, "ID");
}

int32_t TDataModuleScadPagF::IDIntScaC(const QString &t) { return idPerTitolo("INTSCAC", t); }
int32_t TDataModuleScadPagF::IDIntScaF(const QString &t) { return idPerTitolo("INTSCAF", t); }
int32_t TDataModuleScadPagF::IDStoScaCliT(const QString &t) { return idPerTitolo("STOSCACLIT", t); }
int32_t TDataModuleScadPagF::IDStoScaForT(const QString &t) { return idPerTitolo("STOSCAFORT", t); }

// --- instalments of a document ------------------------------------------------------

void TDataModuleScadPagF::CaricaScadDocumento(uint8_t tipo, const QDate &data, const QString &numero,
                                              const QString &linea, const QString &persona,
                                              ArrayOfScadenze &scadenze, int tipoDoc)
{
    scadenze.clear();
    // Only the customers' instalments are read with ID_GIRO_EFFETTO_A_BANCA. The same flag guards
    // the column in the statement and its reading in the loop, and the two must stay in step; for
    // the other tables the member keeps its initial value.
    const bool giro = tipo == ScadenzeClienti;
    QString sql = QStringLiteral("SELECT\n"
                                 "  NUMERORATA,\n"
                                 "  DATASCADENZA,\n"
                                 "  IMPORTORATA,\n"
                                 "  CODICEINTERNO,\n"
                                 "  CODICENSBANCA,\n"
                                 "  EMESSARICHIESTAPAGAMENTO,\n"
                                 "  PAGATO,\n"
                                 "  CONTABILIZZATO,\n"
                                 "  NOTE\n"
                                 "  ,ID_CONTABILIZZATO,\n"
                                 "  CONTABILIZZATO_INS,\n"
                                 "  ID_CONTABILIZZATO_INS,\n"
                                 "  CONTABILIZZATO_PAGINS,\n"
                                 "  ID_CONTABILIZZATO_PAGINS\n");
    if (giro)
        sql += QStringLiteral("  ,ID_GIRO_EFFETTO_A_BANCA\n");
    TDocumentoScadenze documento;
    documento.DataDocumento = data;
    documento.NumeroDocumento = numero;
    documento.LineaDocumento = linea;
    documento.CodicePersona = persona;
    // A negative tipoDoc means that the document type takes no part in the search. Type 0 is a
    // real one: it sets PerTipoDoc, while -1 leaves it false and TipoDoc at 0.
    documento.PerTipoDoc = tipoDoc >= 0;
    documento.TipoDoc = documento.PerTipoDoc ? tipoDoc : 0;
    QVariantList valori;
    // CondizioneDocumento writes the condition and fills valori with its values, so the binding
    // below must come after this and follow the order of the list.
    sql += QStringLiteral("FROM\n  %1\nWHERE\n").arg(TabellaScadenze(tipo))
           + TScritturaScadenze::CondizioneDocumento(documento, valori) + QStringLiteral("ORDER BY\n  NUMERORATA");

    // Kept prepared on the connection and read in its read transaction
    // (read committed, as a transaction of its own was): the posting reads
    // the instalments of every document it posts.
    db::Query &q = Archivio().keptStatement(db::Sql::Composta(sql), Archivio().keptReadTransaction());
    // The statement is kept by the connection after this call, so its cursor has to be closed on
    // every way out, an exception included.
    const db::CursoreChiuso chiusura(q);
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    for (q.open(); !q.eof(); q.next()) {
        TScadenza s;
        s.NumeroRata = int16_t(intero(q, "NUMERORATA"));
        // A NULL due date becomes an invalid QDate and is not converted.
        s.DataScadenza = q.isNull(QStringLiteral("DATASCADENZA")) ? QDate() : q.asDate(QStringLiteral("DATASCADENZA"));
        s.Importo = ImportoDa(q.value(QStringLiteral("IMPORTORATA")));
        s.CodiceInterno = intero(q, "CODICEINTERNO");
        s.CodiceNsBanca = intero(q, "CODICENSBANCA");
        s.EmessaRichiestaPagamento = flag(q, "EMESSARICHIESTAPAGAMENTO");
        s.Pagato = int16_t(intero(q, "PAGATO"));
        s.Contabilizzato = flag(q, "CONTABILIZZATO");
        s.Note = testo(q, "NOTE");
        s.ID_Contabilizzato = intero(q, "ID_CONTABILIZZATO");
        s.Contabilizzato_Ins = flag(q, "CONTABILIZZATO_INS");
        s.ID_Contabilizzato_Ins = intero(q, "ID_CONTABILIZZATO_INS");
        s.Contabilizzato_PagIns = flag(q, "CONTABILIZZATO_PAGINS");
        s.ID_Contabilizzato_PagIns = intero(q, "ID_CONTABILIZZATO_PAGINS");
        if (giro)
            s.ID_Giro_Effetto_A_Banca = intero(q, "ID_GIRO_EFFETTO_A_BANCA");
        scadenze.push_back(std::move(s));
    }
}

namespace {
// Turns the text of a document date into a date, or throws std::invalid_argument quoting the text.
// Searching with an invalid date would otherwise look to the caller like a document without
// instalments.
QDate dataDocumento(const QString &testo)
{
    const QDate d = fmt::strToDate(testo);
    if (!d.isValid())
        throw std::invalid_argument(QStringLiteral("\"%1\" non è una data valida").arg(testo).toStdString());
    return d;
}
} // namespace

void TDataModuleScadPagF::CaricaScadCliDocumento(const QString &data, const QString &numero, const QString &linea,
                                                 const QString &cliente, ArrayOfScadenze &scadenze, int tipoDoc)
{
    // The list is emptied here although CaricaScadDocumento does it too: dataDocumento runs before
    // that call and may throw, and the caller must not be left with the instalments of the
    // previous document. The three methods below do the same.
    scadenze.clear();
    CaricaScadDocumento(ScadenzeClienti, dataDocumento(data), numero, linea, cliente, scadenze, tipoDoc);
}

void TDataModuleScadPagF::CaricaScadForDocumento(const QString &data, const QString &numero, const QString &linea,
                                                 const QString &fornitore, ArrayOfScadenze &scadenze, int tipoDoc)
{
    scadenze.clear();
    CaricaScadDocumento(ScadenzeFornitori, dataDocumento(data), numero, linea, fornitore, scadenze, tipoDoc);
}

void TDataModuleScadPagF::CaricaScadCliODocumento(const QString &data, const QString &numero, const QString &linea,
                                                  const QString &cliente, ArrayOfScadenze &scadenze)
{
    scadenze.clear();
    // No document type is passed for orders, so the default of tipoDoc applies, here and for the
    // supplier orders.
    CaricaScadDocumento(ScadenzeOrdiniClienti, dataDocumento(data), numero, linea, cliente, scadenze);
}

void TDataModuleScadPagF::CaricaScadForODocumento(const QString &data, const QString &numero, const QString &linea,
                                                  const QString &fornitore, ArrayOfScadenze &scadenze)
{
    scadenze.clear();
    CaricaScadDocumento(ScadenzeOrdiniFornitori, dataDocumento(data), numero, linea, fornitore, scadenze);
}

// --- searches ------------------------------------------------------------------------

void TDataModuleScadPagF::RicercaQXVForm(const QString &descrittore, QString &risposta)
{
    ledger::TDataModuleQuadrel::MostraRicercaQXV(m_session->GetNumUser(), descrittore, risposta);
}

// Describes a search as text for RicercaQXVForm: the table, the columns to show with their labels,
// the column that gets the focus, the one whose value is returned, and the situation numbers of
// the form and of its grid, which are consecutive in every case below.
QString TDataModuleScadPagF::DescrittoreRicerca(Ricerca ricerca, const QString &inizio) const
{
    struct Def {
        const char *tabella;
        std::vector<std::pair<const char *, const char *>> campi;
        const char *focus;
        const char *ritorno;
        int form, griglia;
    };
    const std::vector<std::pair<const char *, const char *>> documento = {
        {"ID", "ID"}, {"LINEA", "Linea"}, {"DATADOCUMENTO", "Data doc."}, {"NDOCUMENTO", "Num. doc."}};
    // The four document searches share the first columns; only the code of the customer or of the
    // supplier differs, so each list is a copy with one column added.
    auto conCliente = documento, conFornitore = documento;
    conCliente.push_back({"CODICECLIENTE", "Cod. Cli."});
    conFornitore.push_back({"CODICEFORNITORE", "Cod. For."});
    Def d{"", {}, "", "", 0, 0};
    switch (ricerca) {
    case Ricerca::Fattura: d = {"FATTURE", conCliente, "DATADOCUMENTO", "ID", 9, 10}; break;
    case Ricerca::FatturaCar: d = {"FATTURECAR", conFornitore, "DATADOCUMENTO", "ID", 11, 12}; break;
    case Ricerca::OrdineCli: d = {"ORDC", conCliente, "DATADOCUMENTO", "ID", 13, 14}; break;
    case Ricerca::OrdineFor: d = {"ORDF", conFornitore, "DATADOCUMENTO", "ID", 15, 16}; break;
    case Ricerca::Cliente: d = {"CLIENTI", {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", "CODICE", 17, 18}; break;
    case Ricerca::Fornitore: d = {"FORNITO", {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", "CODICE", 19, 20}; break;
    case Ricerca::Banca:
        d = {"BANCHE",
             {{"CODICE", "Codice"},
              {"CONTO", "Conto"},
              {"DESCRIZIONE", "Descrizione"},
              {"CODICEBANCAABI", "ABI"},
              {"CODICESPORTELLOCAB", "CAB"}},
             "CODICE", "CODICE", 21, 22};
        break;
    case Ricerca::Pagamento:
        d = {"PAGAMENT", {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE", "CODICE", 23, 24};
        break;
    case Ricerca::FraseSegnalazScad:
        // The phrase is searched by title but returned by ID, so the focus column and the return
        // column differ here, as they do for the documents.
        d = {"FRASISEGNALAZSCAD", {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", "ID", 43, 44};
        break;
    }
    QXVDescrittore x;
    x.NomeTabella = QString::fromLatin1(d.tabella);
    x.CodiceProgettoForm = CodiceProgetto;
    x.SituazioneForm = Situazione(d.form);
    x.CodiceProgetto = CodiceProgetto;
    x.SituazioneQXVGrid = Situazione(d.griglia);
    for (const auto &c : d.campi)
        x.CampiRic << qMakePair(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    x.FocusIniziale = QString::fromLatin1(d.focus);
    x.CampiRitorno << QString::fromLatin1(d.ritorno);
    // The starting position is looked for in the return column, not in the focus one: inizio must
    // be an ID for documents and phrases, and a CODICE for customers, suppliers, banks and payment
    // terms.
    if (!inizio.isEmpty())
        x.Posiziona << qMakePair(QString::fromLatin1(d.ritorno), inizio);
    return x.testo();
}

void TDataModuleScadPagF::RicercaFattura(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::Fattura, i), r); }
void TDataModuleScadPagF::RicercaFatturaCar(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::FatturaCar, i), r); }
void TDataModuleScadPagF::RicercaOrdineCli(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::OrdineCli, i), r); }
void TDataModuleScadPagF::RicercaOrdineFor(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::OrdineFor, i), r); }
void TDataModuleScadPagF::RicercaCliente(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::Cliente, i), r); }
void TDataModuleScadPagF::RicercaFornitore(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::Fornitore, i), r); }
void TDataModuleScadPagF::RicercaBanca(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::Banca, i), r); }
void TDataModuleScadPagF::RicercaPagamento(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::Pagamento, i), r); }
void TDataModuleScadPagF::RicercaFraseSegnalazScad(const QString &i, QString &r) { RicercaQXVForm(DescrittoreRicerca(Ricerca::FraseSegnalazScad, i), r); }

// --- other services --------------------------------------------------------------------

QDate TDataModuleScadPagF::CalcolaDecorrenzaPagamento(int32_t codicePagamento, const QDate &dataDocumento)
{
    TPagamento p;
    // Terms that cannot be decoded give an invalid date, whereas CalcolaScadenze throws for the
    // same reason.
    if (!DecodificaPagamento(codicePagamento, p))
        return {};
    return schedule::CalcolaDecorrenza(p, dataDocumento);
}

// Unknown terms are an error here: it throws ErroreScadenze with the code, after emptying the
// list, so the caller cannot take a failed computation for a document without instalments.
void TDataModuleScadPagF::CalcolaScadenze(int32_t codicePagamento, int32_t nsBanca, const Importo &totale,
                                          const Importo &iva, const QDate &decorrenza, ArrayOfScadenze &scadenze)
{
    scadenze.clear();
    TPagamento p;
    if (!DecodificaPagamento(codicePagamento, p))
        throw schedule::ErroreScadenze(QStringLiteral("Pagamento %1 non riconosciuto").arg(codicePagamento));
    // The namespace must be written out, since the bare name would find this method and not the
    // function that computes.
    schedule::CalcolaScadenze(p, nsBanca, totale, iva, decorrenza, scadenze);
}

QDate TDataModuleScadPagF::CalcolaScadenzeDocumento(int32_t codicePagamento, int32_t nsBanca, const Importo &totale,
                                                    const Importo &iva, const QDate &dataDocumento,
                                                    ArrayOfScadenze &scadenze)
{
    // The start date and the instalments from the same reading of the
    // terms: a change committed between two readings could not mix them.
    scadenze.clear();
    TPagamento p;
    // Unknown terms give an invalid date and an empty list, without an exception; the caller has
    // to test the date.
    if (!DecodificaPagamento(codicePagamento, p))
        return {};
    return schedule::CalcolaScadenzeDocumento(p, nsBanca, totale, iva, dataDocumento, scadenze);
}

// A shorter form of CalcolaScadenzeDocumento with 0 as our bank. The returned date is dropped, so
// unknown terms show only as an empty list.
void TDataModuleScadPagF::CalcolaScadenzeLight(int32_t codicePagamento, ArrayOfScadenze &scadenze,
                                               const QDate &dataDocumento, const Importo &totale, const Importo &iva)
{
    CalcolaScadenzeDocumento(codicePagamento, 0, totale, iva, dataDocumento, scadenze);
}

} // namespace schedule
