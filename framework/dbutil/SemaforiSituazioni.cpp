/*
 * Keeps named semaphores in the database: holding one means holding a pending lock on its row of
 * SEMAFORI_SITUAZIONI. Occupa takes the lock through m_locker in m_transazione, which then stays
 * open, and Libera rolls that transaction back to free the row. Log rows and new semaphore rows go
 * through short transactions of their own, since committing m_transazione would drop the lock. An
 * object holds one semaphore at a time. VerificaStruttura makes the tables and the generator, so
 * it belongs before the first Occupa.
 */
#include "framework/dbutil/SemaforiSituazioni.h"
#include "platform/core/Testo.h"

#include "framework/dbutil/DBUtil.h"

using namespace dbutil;

namespace {

// Matches the Varchar(30) columns created in VerificaStruttura, so the two must change together. A
// longer semaphore name is refused, because cutting it could make two names share one lock.
constexpr int kLunghezzaNome = 30;

// For clean-up in the destructor and in error handlers, where a second exception would end the
// program or hide the first error. Only db::Error is swallowed.
void rollbackQuietly(db::Transaction &t)
{
    try {
        if (t.active())
            t.rollback();
    } catch (const db::Error &) {
    }
}

} // namespace

TSemaforiSituazioni::TSemaforiSituazioni(QObject *owner, qint16 operatore, db::Database &database)
    : QObject(owner), m_database(database), m_operatore(operatore)
{
    m_transazione = std::make_unique<db::Transaction>(database);
    ImpostaParametriTransazione(*m_transazione, MascheraNoWait);
    m_locker = new TDBRecordLocker(this);
    m_locker->Tabella = QStringLiteral("SEMAFORI_SITUAZIONI");
    m_locker->CampiChiave = QStringList{QStringLiteral("NOMESITUAZIONE")};
    m_locker->ImpostaTransazione(m_transazione.get());
}

TSemaforiSituazioni::~TSemaforiSituazioni()
{
    // Left to QObject, this child would be deleted by the base destructor, which runs after the
    // members and so after m_transazione is gone.
    delete m_locker; // its statement goes before the transaction
    m_locker = nullptr;
    // This frees the row but, unlike Libera, does not write the release time in the log.
    rollbackQuietly(*m_transazione);
}

bool TSemaforiSituazioni::VerificaStruttura(QString &messaggio)
{
    messaggio.clear();
    auto t = NuovaTransazione(m_database, MascheraNoWait);
    struct Passo {
        bool tabella;
        const char *nome;
        db::Sql ddl;
        const char *errore;
    };
    const Passo passi[] = {
        {true, "SEMAFORI_SITUAZIONI",
         "CREATE TABLE SEMAFORI_SITUAZIONI(\n"
         "NOMESITUAZIONE Varchar(30) NOT NULL,\n"
         "CONSTRAINT SEMAFORI_SITUAZIONI_PK PRIMARY KEY (NOMESITUAZIONE)\n"
         ")",
         "Fallita creazione tabella SEMAFORI_SITUAZIONI"},
        {true, "SEMAFORI_LOG",
         "CREATE TABLE SEMAFORI_LOG(\n"
         "ID Integer NOT NULL,\n"
         "DATAORA Timestamp,\n"
         "OPERATORE Smallint,\n"
         "SITUAZIONE Varchar(30),\n"
         "DETTAGLIOSITUAZIONE Varchar(30),\n"
         "SITUAZIONEOCCUPATA Smallint,\n"
         "DATAORALIBERAZIONE Timestamp,\n"
         "CONSTRAINT SEMAFORI_LOG_PK PRIMARY KEY (ID)\n"
         ")",
         "Fallita creazione tabella SEMAFORI_LOG"},
        {false, "ID_SEMAFORI_LOG_COUNTER", "CREATE GENERATOR ID_SEMAFORI_LOG_COUNTER",
         "Fallita creazione generatore ID_SEMAFORI_LOG_COUNTER"},
    };
    for (const Passo &p : passi) {
        try {
            const QString nome = QLatin1String(p.nome);
            const bool esiste = p.tabella ? EsisteTabella(nome, m_database, *t)
                                          : EsisteGeneratore(nome, m_database, *t);
            if (!esiste) {
                db::Query q(m_database, t.get(), p.ddl);
                q.exec();
                // Each object is committed as soon as it is made, and the transaction stays usable
                // for the next step. If a later step fails, the earlier objects remain, and the
                // next run finds them in the catalogue and skips them.
                t->commitRetaining();
            }
        } catch (const db::Error &e) {
            rollbackQuietly(*t);
            messaggio = QLatin1String(p.errore) + "\r" + e.message();
            return false;
        }
    }
    t->commit();
    return true;
}

bool TSemaforiSituazioni::Occupa(const QString &nome, const QString &dettaglio)
{
    if (nome.isEmpty() || nome.size() > kLunghezzaNome)
        throw db::Error(QStringLiteral("Nome semaforo non valido: \"%1\" (da 1 a %2 caratteri)")
                            .arg(nome)
                            .arg(kLunghezzaNome));
    // One transaction carries the lock, so the semaphore already held goes first, with its release
    // time logged. It is not taken back if the new name turns out to be occupied, not even when
    // both names are the same.
    if (m_occupato)
        Libera();
    m_transazione->restart();
    m_locker->Parametro(QStringLiteral("NOMESITUAZIONE")) = nome;
    int esito = m_locker->Blocca();
    if (esito == TDBRecordLocker::NessunRecord) {
        // First use of this name: add its row, then look again with a new
        // snapshot. A failed insert usually means that another user added
        // the row meanwhile; the second attempt tells.
        std::unique_ptr<db::Error> erroreInsert;
        // The row is committed in a transaction of its own, because m_transazione is rolled back
        // on release and would take the row with it. When two users start with the same new name,
        // one insert commits and the other can fail on the primary key; the loser's second Blocca
        // then finds the winner's row and reports whether it is locked.
        try {
            auto t = NuovaTransazione(m_database, MascheraNoWait);
            db::Query q(m_database, t.get(),
                        u"INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE)\nVALUES(:NOME)");
            q.bind("NOME", nome);
            q.exec();
            t->commit();
        } catch (const db::Error &e) {
            erroreInsert = std::make_unique<db::Error>(e);
        }
        m_transazione->restart();
        esito = m_locker->Blocca();
        if (esito == TDBRecordLocker::NessunRecord) {
            // Neither inserted nor there: not a conflict with another user.
            if (erroreInsert)
                throw *erroreInsert;
            throw db::Error(QStringLiteral("Semaforo \"%1\" non trovato dopo l'inserimento").arg(nome));
        }
    }
    if (esito == TDBRecordLocker::BloccatoDaAltri) {
        scriviLog(nome, dettaglio, true);
        // The kept ID is the one of a semaphore held: a refused attempt
        // keeps none, so a later Libera stamps no unrelated row.
        m_idLog = 0;
        return false;
    }
    m_occupato = true;
    // A log failure gives 0 here and does not undo the semaphore, which is already held; Libera
    // then has no row to stamp.
    m_idLog = scriviLog(nome, dettaglio, false);
    return true;
}

int TSemaforiSituazioni::scriviLog(const QString &nome, const QString &dettaglio, bool occupata)
{
    int id = 0;
    try {
        id = int(ValoreGeneratoreDB(QStringLiteral("ID_SEMAFORI_LOG_COUNTER"), m_database, 1));
        // Committed apart from m_transazione, so the log row survives the rollback in Libera and
        // writing it does not release the lock.
        auto t = NuovaTransazione(m_database, MascheraNoWait);
        db::Query q(m_database, t.get(),
                    u"INSERT INTO SEMAFORI_LOG(\n"
                     "ID,\n"
                     "DATAORA,\n"
                     "OPERATORE,\n"
                     "SITUAZIONE,\n"
                     "DETTAGLIOSITUAZIONE,\n"
                     "SITUAZIONEOCCUPATA\n"
                     ")\n"
                     "VALUES(\n"
                     ":ID,\n"
                     "CURRENT_TIMESTAMP,\n"
                     ":OPERATORE,\n"
                     ":SITUAZIONE,\n"
                     ":DETTAGLIO,\n"
                     ":OCCUPATA\n"
                     ")");
        q.bind("ID", id);
        q.bind("OPERATORE", int(m_operatore));
        q.bind("SITUAZIONE", nome);
        // The detail is a note for the log: a longer one is cut to the column.
        q.bind("DETTAGLIO", platform::primiCaratteri(dettaglio, kLunghezzaNome));
        // 1 records an attempt refused because another transaction held the row, 0 a semaphore
        // obtained.
        q.bind("OCCUPATA", occupata ? 1 : 0);
        q.exec();
        t->commit();
    } catch (const db::Error &) {
        // The number may already have been drawn, but no row carries it: 0 tells the caller that
        // there is nothing to stamp later.
        id = 0;
    }
    return id;
}

void TSemaforiSituazioni::Libera()
{
    m_occupato = false;
    // The locking update changes nothing worth keeping, so a rollback is enough to free the row.
    // It comes before the log update, so that a slow or failed write there does not keep other
    // users waiting.
    rollbackQuietly(*m_transazione);
    if (m_idLog == 0)
        return;
    try {
        auto t = NuovaTransazione(m_database, MascheraNoWait);
        db::Query q(m_database, t.get(),
                    u"UPDATE SEMAFORI_LOG SET\nDATAORALIBERAZIONE=CURRENT_TIMESTAMP\nWHERE\n  ID=:ID");
        q.bind("ID", m_idLog);
        q.exec();
        t->commit();
    } catch (const db::Error &) {
        // The release time is a note: the semaphore is released all the same.
    }
}
