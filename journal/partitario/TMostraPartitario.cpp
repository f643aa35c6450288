#include "journal/partitario/TMostraPartitario.h"

#include "framework/grid/GridStore.h"
#include "journal/partitario/TCalcolaPartitario.h"
#include "journal/partitario/ValoriPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/WriteScope.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace journal::partitario {

namespace {

db::Error conTesto(const QString &testo, const db::Error &e)
{
    // Another user's held row is said alone; any other failure keeps the step.
    return db::Error(e.isLockConflict() ? e.message() : testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

QVariant nullSeZero(qint64 v) { return v == 0 ? QVariant() : QVariant(qlonglong(v)); }
QVariant nullSeVuoto(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant nullSeNonValida(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant nullSeNonPositivo(const platform::Importo &i) { return i.sign() > 0 ? valoreDb(i) : QVariant(); }

constexpr int kColonne = TMostraPartitario::NumeroColonne;
constexpr int kRigheBlocco = 32;

// One statement inserting `righe` display rows, their values bound in row
// order (the parameters take the types of the table's own columns).
QString bloccoInserimenti(int righe)
{
    QStringList colonne, parametri, inserimenti;
    for (const char *c : TMostraPartitario::Colonne())
        colonne << QLatin1String(c);
    for (int r = 0; r < righe; ++r) {
        QStringList valori;
        for (int c = 0; c < kColonne; ++c) {
            const QString p = QStringLiteral("P%1_%2").arg(r).arg(c);
            parametri << QStringLiteral("%1 TYPE OF COLUMN PARTITARI.%2 = ?").arg(p, colonne[c]);
            valori << ':' + p;
        }
        inserimenti << QStringLiteral("  INSERT INTO PARTITARI(%1) VALUES(%2);\n")
                           .arg(colonne.join(','), valori.join(','));
    }
    return QStringLiteral("EXECUTE BLOCK (%1)\nAS\nBEGIN\n%2END").arg(parametri.join(QStringLiteral(",\n")),
                                                                     inserimenti.join(QString()));
}

db::TransactionParams senzaAttesa()
{
    db::TransactionParams p = db::TransactionParams::readCommitted(false);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// The writer of display sessions: a second attachment to the archive with a
// thread of its own. Its one transaction deletes the previous session's rows
// and inserts the new session's, committed together after the last row: the
// deletion runs while the card is read, the inserts while the rest of it is
// composed.
class TMostraPartitario::Scrittore {
public:
    explicit Scrittore(const db::ConnectParams &parametri) { m_db.connect(parametri); }
    ~Scrittore() { annulla(); }

    // Deletes the rows of `vecchia` (0: none), then inserts the rows handed
    // as those of `nuova`, numbered from 1 in the order they come.
    void avvia(qint64 vecchia, qint64 nuova)
    {
        annulla();
        m_vecchia = vecchia;
        m_nuova = nuova;
        m_coda.clear();
        m_chiusa = m_annullata = m_finito = false;
        m_errore = nullptr;
        m_inCancellazione = true;
        m_scritte = 0;
        m_thread = std::thread([this] { corri(); });
    }

    void aggiungi(const ledger::TPartitario_Riga *righe, size_t n)
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_coda.insert(m_coda.end(), righe, righe + n);
        }
        m_cv.notify_one();
    }

    // No more rows: waits until they are written and committed, calling
    // `avanzamento` with the rows written now and then. Throws the
    // writer's error (everything rolled back).
    void concludi(const std::function<void(size_t)> &avanzamento)
    {
        {
            std::unique_lock<std::mutex> l(m_mutex);
            m_chiusa = true;
            m_cv.notify_one();
            while (!m_finito) {
                m_cvFine.wait_for(l, std::chrono::milliseconds(40));
                if (avanzamento) {
                    l.unlock();
                    avanzamento(m_scritte);
                    l.lock();
                }
            }
        }
        m_thread.join();
        if (m_errore)
            std::rethrow_exception(m_errore);
    }

    // True when the error came while deleting the previous session.
    bool erroreInCancellazione() const { return m_inCancellazione; }

    // Stops and rolls back whatever was done.
    void annulla() noexcept
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_annullata = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

private:
    void corri();

    db::Database m_db;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv, m_cvFine;
    std::vector<ledger::TPartitario_Riga> m_coda;
    bool m_chiusa = false, m_annullata = false, m_finito = false;
    std::exception_ptr m_errore;
    std::atomic<bool> m_inCancellazione{false};
    std::atomic<size_t> m_scritte{0};
    qint64 m_vecchia = 0, m_nuova = 0;
};

void TMostraPartitario::Scrittore::corri()
{
    try {
        db::Transaction tr(m_db);
        tr.start();
        if (m_vecchia > 0) {
            db::Query d(m_db, &tr, "DELETE FROM PARTITARI WHERE CODICESESSIONE=:C");
            d.bind("C", m_vecchia);
            d.exec();
        }
        m_inCancellazione = false;

        // The rows go in blocks of kRigheBlocco inserts (one statement
        // each), the last few one by one.
        db::Query blocco(m_db, &tr, db::Sql::Composta(bloccoInserimenti(kRigheBlocco)));
        db::Query ins(m_db, &tr, db::Sql::Composta(bloccoInserimenti(1)));
        blocco.prepare();
        ins.prepare();
        const qint64 codice = m_nuova;
        size_t numero = 0;
        auto lega = [codice, &numero](db::Query &q, int base, const ledger::TPartitario_Riga &r) {
            const auto valori = TMostraPartitario::Valori(codice, numero++, r);
            for (int c = 0; c < kColonne; ++c)
                q.bind(base + c, valori[size_t(c)]);
        };
        std::vector<ledger::TPartitario_Riga> righe;
        size_t fatte = 0;
        for (;;) {
            bool chiusa = false;
            {
                std::unique_lock<std::mutex> l(m_mutex);
                m_cv.wait(l, [&] {
                    return m_annullata || m_chiusa || m_coda.size() + (righe.size() - fatte) >= size_t(kRigheBlocco);
                });
                if (m_annullata)
                    break;
                righe.erase(righe.begin(), righe.begin() + std::ptrdiff_t(fatte));
                fatte = 0;
                righe.insert(righe.end(), std::make_move_iterator(m_coda.begin()),
                             std::make_move_iterator(m_coda.end()));
                m_coda.clear();
                chiusa = m_chiusa;
            }
            for (; righe.size() - fatte >= size_t(kRigheBlocco); fatte += kRigheBlocco) {
                for (int k = 0; k < kRigheBlocco; ++k)
                    lega(blocco, k * kColonne, righe[fatte + size_t(k)]);
                blocco.exec();
                m_scritte += kRigheBlocco;
            }
            if (chiusa) {
                for (; fatte < righe.size(); ++fatte) {
                    lega(ins, 0, righe[fatte]);
                    ins.exec();
                    ++m_scritte;
                }
                tr.commit();
                break;
            }
        }
    } catch (...) {
        m_errore = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_finito = true;
    }
    m_cvFine.notify_all();
}

// A replacement of the shown session under way: the new code, registered
// and held by `presa` before any of its rows is written.
struct TMostraPartitario::Sostituzione {
    qint64 vecchio = 0, nuovo = 0;
    std::unique_ptr<db::Transaction> presa;
};

// ---------------------------------------------------------------------------
const std::array<const char *, TMostraPartitario::NumeroColonne> &TMostraPartitario::Colonne()
{
    static const std::array<const char *, NumeroColonne> colonne = {
        "CODICESESSIONE", "NRIGA", "DATAREGISTRAZIONE", "NREGISTRAZIONE", "CAUSALE", "DESCRIZIONESUPPLEMENTARE",
        "DARE", "AVERE", "CONTROPARTITA", "DESCRIZIONEOPERAZIONE", "NPROTOCOLLO", "SALDOPROG", "CODICEINTERNOREG",
        "DATADOCUMENTO", "NUMERODOCUMENTO"};
    return colonne;
}

// What is not there is NULL; amounts that are not positive are not shown in
// their column (the balance shows them). The values are those the engine
// gives back: whole numbers as 64-bit integers, amounts of four decimals.
std::array<QVariant, TMostraPartitario::NumeroColonne> TMostraPartitario::Valori(qint64 sessione, size_t i,
                                                                                 const ledger::TPartitario_Riga &r)
{
    return {QVariant(qlonglong(sessione)),
            QVariant(qlonglong(i + 1)),
            nullSeNonValida(r.DataRegistrazione),
            nullSeZero(r.NRegistrazione),
            nullSeVuoto(r.Causale),
            nullSeVuoto(r.DescrizioneSupplementare),
            nullSeNonPositivo(r.Dare),
            nullSeNonPositivo(r.Avere),
            nullSeVuoto(r.ControPartita),
            nullSeVuoto(r.DescrizioneOperazione),
            nullSeZero(r.NProtocollo),
            valoreDb(r.SaldoProg),
            nullSeZero(r.CodiceInternoReg),
            nullSeNonValida(r.DataDocumento),
            nullSeVuoto(r.NumeroDocumento)};
}

TMostraPartitario::TMostraPartitario(ledger::TDataModuleQuadrel *dataModule)
    : QObject(nullptr), m_dm(dataModule)
{
}

TMostraPartitario::~TMostraPartitario()
{
    m_scrittore.reset();
    try {
        if (m_dm->Connesso())
            cancellaSessioneCorrente();
    } catch (...) {
    }
    m_presa.reset();
}

bool TMostraPartitario::registro()
{
    if (m_registro < 0)
        m_registro = m_dm->Archivio().tableExists(QStringLiteral("PARTITARI_SESSIONI")) ? 1 : 0;
    return m_registro == 1;
}

bool TMostraPartitario::Mostra(const QString &conto)
{
    Sostituzione s;
    avvia(s);
    auto partitario = std::make_shared<ledger::TPartitario>();
    try {
        TCalcolaPartitario calcolo(nullptr, m_dm);
        calcolo.DataInizio = DataInizio;
        calcolo.DataFine = DataFine;
        calcolo.RiportaTotaliIniziali = RiportaTotaliIniziali;
        calcolo.Avanzamento = Avanzamento;
        m_dm->ResetPartitario(*partitario);
        partitario->Conto = conto;
        calcolo.Calcola(*partitario);
    } catch (...) {
        annulla(s);
        throw;
    }
    if (Passo)
        Passo(QStringLiteral("Preparazione della visualizzazione"));
    try {
        concludi(s, 0);
    } catch (...) {
        if (CodiceSessione().toLongLong() == s.nuovo) {
            // The previous card's session is gone: nothing left to show.
            m_partitario = std::make_shared<const ledger::TPartitario>();
            m_scritte = true;
        }
        throw;
    }
    m_partitario = std::move(partitario);
    m_scritte = m_partitario->Righe.empty();
    return true;
}

// Progress while the rows go in: a card of many rows takes a while.
void TMostraPartitario::ScriviRighe()
{
    if (m_scritte || m_codice <= 0)
        return;
    if (!m_scrittore)
        m_scrittore = std::make_unique<Scrittore>(m_dm->Archivio().params());
    const std::shared_ptr<const ledger::TPartitario> partitario = m_partitario;
    const size_t n = partitario->Righe.size();
    m_scrittore->avvia(0, m_codice);
    m_scrittore->aggiungi(partitario->Righe.data(), n);
    int ultimo = -1;
    try {
        m_scrittore->concludi([&](size_t scritte) {
            const int p = n ? int(std::lround(double(scritte) / double(n) * 100.0)) : 100;
            if (Avanzamento && p != ultimo)
                Avanzamento(ultimo = p);
        });
    } catch (const db::Error &e) {
        throw conTesto(QStringLiteral("Errore durante la composizione del partitario"), e);
    }
    m_scritte = true;
}

// ---------------------------------------------------------------------------
bool TMostraPartitario::ScriviSessione()
{
    Sostituzione s;
    avvia(s);
    const std::shared_ptr<const ledger::TPartitario> partitario = m_partitario;
    m_scrittore->aggiungi(partitario->Righe.data(), partitario->Righe.size());
    concludi(s, partitario->Righe.size());
    m_scritte = true;
    return true;
}

// Clears the old sessions, takes and registers the new code and sets the
// writer going: the current session's rows are deleted at once, the new
// ones inserted as they are handed.
void TMostraPartitario::avvia(Sostituzione &s)
{
    db::Database &a = m_dm->Archivio();
    s.vecchio = m_codice;
    if (m_codice > 0) {
        try {
            cancellaSessioniVecchie(m_codice - DistanzaSessioniVecchie);
        } catch (const db::Error &e) {
            throw conTesto(QStringLiteral("Errore durante l'azzeramento della sessione"), e);
        }
    }
    try {
        if (!m_scrittore)
            m_scrittore = std::make_unique<Scrittore>(a.params());
        s.nuovo = a.nextGeneratorValue(QStringLiteral("SESSIONE_PARTITARI_COUNTER"));
        if (registro()) {
            // Registered and held before its rows are written, so that no
            // clean-up takes it.
            db::Transaction tr(a);
            tr.start();
            db::Query r(a, &tr, "INSERT INTO PARTITARI_SESSIONI(CODICESESSIONE) VALUES(:C)");
            r.bind("C", s.nuovo);
            r.exec();
            tr.commit();
            s.presa = std::make_unique<db::Transaction>(a, senzaAttesa());
            s.presa->start();
            db::Query h(a, s.presa.get(),
                        "UPDATE PARTITARI_SESSIONI SET CODICESESSIONE=CODICESESSIONE WHERE CODICESESSIONE=:C");
            h.bind("C", s.nuovo);
            h.exec();
        }
    } catch (const db::Error &e) {
        rilascia(s);
        throw conTesto(QStringLiteral("Errore durante la composizione del partitario"), e);
    }
    m_scrittore->avvia(s.vecchio, s.nuovo);
}

// Waits for the writer. Written: the new session is the current one and the
// previous one's registration goes (its rows went with the writer's
// commit). A failed deletion keeps the current session and writes nothing;
// a failed insert leaves the new session current without rows and the
// previous one removed.
void TMostraPartitario::concludi(Sostituzione &s, size_t n)
{
    int ultimo = -1;
    if (Avanzamento)
        Avanzamento(0);
    try {
        m_scrittore->concludi([&](size_t scritte) {
            const int p = n ? int(std::lround(double(scritte) / double(n) * 100.0)) : 100;
            if (Avanzamento && p != ultimo)
                Avanzamento(ultimo = p);
        });
    } catch (const db::Error &e) {
        if (m_scrittore->erroreInCancellazione()) {
            rilascia(s);
            throw conTesto(QStringLiteral("Errore durante l'azzeramento della sessione"), e);
        }
        try {
            cancellaSessioneCorrente();
        } catch (const db::Error &) {
        }
        m_codice = s.nuovo;
        m_presa = std::move(s.presa);
        throw conTesto(QStringLiteral("Errore durante la composizione del partitario"), e);
    }
    if (Avanzamento)
        Avanzamento(100);
    try {
        cancellaSessioneCorrente(false);
    } catch (const db::Error &) {
        // An unheld registration without rows: cleared with the old ones.
    }
    m_codice = s.nuovo;
    m_presa = std::move(s.presa);
}

// The computation failed: the writer rolls back, the new code is released.
void TMostraPartitario::annulla(Sostituzione &s) noexcept
{
    if (m_scrittore)
        m_scrittore->annulla();
    rilascia(s);
}

// Removes the new code's registration (errors ignored: an unheld
// registration without rows goes with the old sessions).
void TMostraPartitario::rilascia(Sostituzione &s) noexcept
{
    if (s.nuovo <= 0 || !s.presa)
        return;
    try {
        db::Query d(m_dm->Archivio(), s.presa.get(), "DELETE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE=:C");
        d.bind("C", s.nuovo);
        d.exec();
        s.presa->commit();
    } catch (...) {
    }
    s.presa.reset();
}

bool TMostraPartitario::AzzeraSessione()
{
    if (m_codice <= 0)
        return true;
    cancellaSessioneCorrente();
    cancellaSessioniVecchie(m_codice - DistanzaSessioniVecchie);
    return true;
}

// The own session, through the transaction that holds it (with `righe`
// false only its registration: its rows are gone).
void TMostraPartitario::cancellaSessioneCorrente(bool righe)
{
    if (m_codice <= 0)
        return;
    db::Database &a = m_dm->Archivio();
    std::unique_ptr<db::Transaction> proprio;
    db::Transaction *t = m_presa.get();
    if (!t || !t->active()) {
        proprio = std::make_unique<db::Transaction>(a);
        t = proprio.get();
    }
    {
        db::WriteScope scrittura(*t);
        if (righe) {
            db::Query d(a, t, "DELETE FROM PARTITARI WHERE CODICESESSIONE=:C");
            d.bind("C", m_codice);
            d.exec();
        }
        if (registro()) {
            db::Query s(a, t, "DELETE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE=:C");
            s.bind("C", m_codice);
            s.exec();
        }
        scrittura.commit();
    }
    m_presa.reset();
}

// Sessions at or below `limite`: each is taken (deleted) without waiting; a
// session another window holds refuses and is kept. Rows of sessions that
// were never registered are old rows of windows that are gone.
void TMostraPartitario::cancellaSessioniVecchie(qint64 limite)
{
    if (!registro())
        return;
    db::Database &a = m_dm->Archivio();
    std::vector<qint64> codici;
    {
        db::TransactionParams p = db::TransactionParams::readCommitted();
        p.readOnly = true;
        db::Transaction lettura(a, p);
        db::Query q(a, &lettura, "SELECT CODICESESSIONE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE<=:L");
        q.bind("L", limite);
        for (q.open(); !q.eof(); q.next())
            codici.push_back(q.value(0).toLongLong());
    }
    for (const qint64 codice : codici) {
        try {
            db::WriteScope scrittura(a, senzaAttesa());
            db::Transaction &t = scrittura.transaction();
            db::Query s(a, &t, "DELETE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE=:C");
            s.bind("C", codice);
            s.exec();
            db::Query d(a, &t, "DELETE FROM PARTITARI WHERE CODICESESSIONE=:C");
            d.bind("C", codice);
            d.exec();
            scrittura.commit();
        } catch (const db::Error &e) {
            if (!e.isLockConflict())
                throw;
        }
    }
    db::Transaction t(a, senzaAttesa());
    t.start();
    db::Query d(a, &t,
                "DELETE FROM PARTITARI P\n"
                "WHERE\n"
                "  P.CODICESESSIONE<=:L\n"
                "  AND\n"
                "  NOT EXISTS(SELECT 1 FROM PARTITARI_SESSIONI S WHERE S.CODICESESSIONE=P.CODICESESSIONE)");
    d.bind("L", limite);
    d.exec();
    t.commit();
}

void TMostraPartitario::ImpostaOrdinamentoGriglia(int situazione, db::Transaction &tr)
{
    db::Database &a = m_dm->Archivio();
    if (!tr.active())
        tr.start();
    try {
        grid::sortByRowNumber(a, tr, {m_dm->CodiceProgetto, situazione, m_dm->Sessione()->GetNumUser()});
        tr.commitRetaining();
    } catch (const db::Error &) {
        tr.rollbackRetaining();
        throw;
    }
}

} // namespace journal::partitario
