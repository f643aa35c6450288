#include "ledger/TurniRegistrazione.h"

#include "ledger/Numerazione.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ledger {

namespace {

// The short wait for a register's row another user holds.
constexpr int kAttesaRegistroSecondi = 1;

db::Error errore(const QString &testo, const db::Error *e = nullptr)
{
    const QString t = QStringLiteral("Impossibile assegnare il numero di registrazione: ") + testo;
    return e ? db::Error(t + "\r" + e->message(), e->codes(), e->sqlCode()) : db::Error(t);
}

} // namespace

TurniRegistrazione::TurniRegistrazione(db::Database &archivio, int attesaSecondi, bool trattieni)
    : m_db(archivio), m_attesa(attesaSecondi), m_trattieni(trattieni)
{
}

TurniRegistrazione::~TurniRegistrazione() { Termina(); }

void TurniRegistrazione::Rilascia() noexcept
{
    // A rollback, never a commit: a writer waiting for the date's row is let
    // go without an update conflict. Retaining or not, the turn's
    // transaction ends, and its row with it.
    if (m_trattieni && !m_date.empty()) {
        try {
            if (m_turno && m_turno->active())
                m_turno->rollbackRetaining();
            m_date.clear();
            return;
        } catch (...) {
        }
    }
    if (m_trattieni && m_date.empty())
        return;
    Termina();
}

void TurniRegistrazione::Termina() noexcept
{
    try {
        if (m_turno && m_turno->active())
            m_turno->rollback();
    } catch (...) {
    }
    m_date.clear();
}


void TurniRegistrazione::VerificaData(const QDate &data)
{
    // A day that does not exist (30/02) is no turn anybody holds.
    if (!data.isValid())
        throw errore(QStringLiteral("la data di registrazione non è una data esistente."));
}

void TurniRegistrazione::ancora(const db::Error &e, const QElapsedTimer &attesa) const
{
    // The row was committed by the writer this one waited for (the first of
    // the date adding it): that turn is over, take it again. A wait run out
    // is reported alike (and a deadlock between two holders of several
    // dates): tried again until the wait is over. Anything else is said as
    // the engine says it.
    if (!(e.hasCode(db::code::updateConflict) || e.hasCode(db::code::lockConflict)))
        throw errore(QString(), &e);
    if (m_attesa > 0 && attesa.elapsed() >= qint64(m_attesa) * 1000)
        throw errore(QStringLiteral("un altro utente sta registrando nella stessa data."), &e);
}

qint64 TurniRegistrazione::Prossimo(const QDate &data, qint64 escluso, qint64 *chiave)
{
    VerificaData(data);
    if (m_date.count(data)) {
        db::Query &q = m_db.keptStatement(QStringLiteral("SELECT\n"
                                                         "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                                                         "FROM\n"
                                                         "  PNOTA\n"
                                                         "WHERE\n"
                                                         "  DATAREGISTRAZIONE=:DATA\n"
                                                         "  AND\n"
                                                         "  CODICEINTERNO<>:ESCLUSO"),
                                          *m_turno);
        q.bind("DATA", data);
        q.bind("ESCLUSO", escluso);
        return q.scalar().toLongLong();
    }
    inizia();
    QElapsedTimer attesa;
    attesa.start();
    for (int creata = 0;;) {
        db::Query &u = Numerazione::TurnoENumero(m_db, *m_turno);
        qint64 numero = 0;
        bool presa = false;
        try {
            u.bind(0, data);
            u.bind(1, escluso);
            u.bind(2, chiave ? 1 : 0);
            u.exec();
            presa = !u.eof() && u.value(0).toInt() > 0;
            numero = u.eof() ? 0 : u.value(1).toLongLong();
            if (presa && chiave)
                *chiave = u.value(2).toLongLong();
            u.close();
        } catch (const db::Error &e) {
            u.close();
            ancora(e, attesa);
            continue;
        }
        if (presa) {
            m_date.insert(data);
            return numero;
        }
        if (creata++ > 0)
            throw errore(QStringLiteral("il turno della data %1 non si trova.").arg(data.toString("dd/MM/yyyy")));
        CreaTurno(data);
    }
}

void TurniRegistrazione::inizia()
{
    if (!m_turno) {
        // Read committed: each read sees every number committed so far. The
        // transaction's own wait for a lock is short: it is also the wait for
        // a register's row another user holds (the joint turn reaches it);
        // the wait for another writer's turn is made of such waits, up to
        // the whole wait given.
        db::TransactionParams p = db::TransactionParams::readCommitted(true);
        p.lockTimeout = m_attesa > 0 ? std::min(m_attesa, kAttesaRegistroSecondi) : kAttesaRegistroSecondi;
        m_turno = std::make_unique<db::Transaction>(m_db, p);
    }
    m_turno->start();
}

TurniRegistrazione::Congiunto TurniRegistrazione::ProssimiConProtocollo(const QDate &data, qint64 escluso,
                                                                        const QString &tipo, int numero, int anno,
                                                                        bool registro, qint64 passoBiglietto,
                                                                        bool chiave)
{
    VerificaData(data);
    inizia();
    QElapsedTimer attesa;
    attesa.start();
    bool dataCreata = false, registroCreato = false, ritentatoRegistro = false;
    for (;;) {
        db::Query &u = Numerazione::TurnoCongiunto(m_db, *m_turno);
        Congiunto c;
        int turno = 0, turnoRegistro = 0, esitoRegistro = 0;
        try {
            u.bind(0, data);
            u.bind(1, escluso);
            u.bind(2, chiave ? 1 : 0);
            u.bind(3, tipo);
            u.bind(4, qint64(numero));
            u.bind(5, QDate(anno, 1, 1));
            u.bind(6, QDate(anno, 12, 31));
            u.bind(7, registro ? 1 : 0);
            u.bind(8, passoBiglietto);
            u.exec();
            if (!u.eof()) {
                turno = u.value(0).toInt();
                c.numero = u.value(1).toLongLong();
                c.chiave = u.value(2).toLongLong();
                turnoRegistro = u.value(3).toInt();
                c.biglietto = u.value(4).toLongLong();
                c.protocollo = u.value(5).toLongLong();
                esitoRegistro = u.value(6).toInt();
                c.registroPrima = u.value(7);
            }
            u.close();
        } catch (const db::Error &e) {
            u.close();
            ancora(e, attesa);
            continue;
        }
        if (turno > 0)
            m_date.insert(data);
        if (turno == 0) {
            if (dataCreata)
                throw errore(QStringLiteral("il turno della data %1 non si trova.").arg(data.toString("dd/MM/yyyy")));
            dataCreata = true;
            CreaTurno(data);
            continue;
        }
        if (turnoRegistro == 0) {
            if (registroCreato)
                throw db::Error(QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:\r"
                                               "il turno del registro %1 %2 non si trova")
                                    .arg(tipo)
                                    .arg(numero));
            registroCreato = true;
            Numerazione::CreaTurnoRegistro(m_db, tipo, numero, m_attesa);
            continue;
        }
        // The register's row was held: once more (its holder may have
        // committed while this one waited, which the engine reports as a
        // wait run out), then the protocol is refused.
        if (esitoRegistro < 0 && !ritentatoRegistro) {
            ritentatoRegistro = true;
            continue;
        }
        c.registroInUso = esitoRegistro < 0;
        c.registroScritto = esitoRegistro > 0;
        return c;
    }
}

TurniRegistrazione::Doppi TurniRegistrazione::VerificaDoppi(const QDate &data, qint64 numero, qint64 codiceInterno,
                                                            const QString &tipo, int registro, int anno,
                                                            const QVariant &protocollo)
{
    inizia();
    db::Query &q = Numerazione::VerificaDoppi(m_db, *m_turno);
    q.bind(0, data);
    q.bind(1, numero);
    q.bind(2, codiceInterno);
    q.bind(3, tipo);
    q.bind(4, qint64(registro));
    q.bind(5, QDate(anno, 1, 1));
    q.bind(6, QDate(anno, 12, 31));
    q.bind(7, protocollo);
    q.exec();
    Doppi d;
    if (!q.eof()) {
        d.doppio = q.value(0).toInt() > 0;
        d.doppioProtocollo = q.value(1).toInt() > 0;
        d.biglietto = q.value(2).toLongLong();
    }
    q.close();
    return d;
}

void TurniRegistrazione::CreaTurno(const QDate &data)
{
    try {
        Numerazione::CreaTurnoData(m_db, data, m_attesa);
    } catch (const db::Error &e) {
        throw errore(QString(), &e);
    }
}

bool TurniRegistrazione::Doppio(const QDate &data, qint64 numero, qint64 codiceInterno)
{
    if (!m_date.count(data))
        Prossimo(data);
    db::Query &q = m_db.keptStatement(QStringLiteral("SELECT FIRST 1 1 FROM PNOTA WHERE DATAREGISTRAZIONE=:DATA AND "
                                                     "NREGISTRAZIONE=:NUMERO AND CODICEINTERNO<>:CODICE"),
                                      *m_turno);
    q.bind("DATA", data);
    q.bind("NUMERO", numero);
    q.bind("CODICE", codiceInterno);
    return !q.scalar().isNull();
}

} // namespace ledger
