#include "ledger/TurniRegistrazione.h"

#include "ledger/RegolePeriodo.h"

#include "platform/db/WriteScope.h"

#include <QElapsedTimer>

namespace ledger {

namespace {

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

// The date's turn taken (its row updated to itself in the turn's
// transaction: the statement waits while another writer holds it) and the
// next number read, in one statement: one exchange with the server while
// the others wait. TURNO 0: the date has no row yet. With P_REGOLE 1 the
// same exchange reads the writer's period rules for its unit (after the
// wait: as they stand when the turn is taken), the journal book's prints on
// rows of their own after the first.
const QString &turnoENumero()
{
    static const QString sql = QStringLiteral("EXECUTE BLOCK (P_DATA DATE = ?, P_ESCLUSO BIGINT = ?, P_CHIAVE SMALLINT = ?,\n"
                                              "  P_REGOLE SMALLINT = ?)\n"
                                              "RETURNS (TURNO INTEGER, NUMERO BIGINT, CHIAVE BIGINT, %1)\n"
                                              "AS\n"
                                              "BEGIN\n"
                                              "  UPDATE REGISTRAZIONEASSEGNAZIONE SET\n"
                                              "    DATAREGISTRAZIONE=DATAREGISTRAZIONE\n"
                                              "  WHERE\n"
                                              "    DATAREGISTRAZIONE=:P_DATA;\n"
                                              "  TURNO = ROW_COUNT;\n"
                                              "  SELECT\n"
                                              "    COALESCE(MAX(NREGISTRAZIONE),0)+1\n"
                                              "  FROM\n"
                                              "    PNOTA\n"
                                              "  WHERE\n"
                                              "    DATAREGISTRAZIONE=:P_DATA\n"
                                              "    AND\n"
                                              "    CODICEINTERNO<>:P_ESCLUSO\n"
                                              "  INTO\n"
                                              "    :NUMERO;\n"
                                              "  IF (TURNO > 0 AND P_CHIAVE = 1) THEN\n"
                                              "    CHIAVE = GEN_ID(PNOTACODICEINTERNO, 1);\n"
                                              "  IF (TURNO > 0 AND P_REGOLE = 1) THEN\n"
                                              "  BEGIN\n"
                                              "%2"
                                              "  END\n"
                                              "  SUSPEND;\n"
                                              "  IF (TURNO > 0 AND P_REGOLE = 1) THEN\n"
                                              "  BEGIN\n"
                                              "%3"
                                              "  END\n"
                                              "END")
                                   .arg(RegolePeriodo::ColonneLettura(), RegolePeriodo::PsqlLettura(),
                                        RegolePeriodo::PsqlStampe());
    return sql;
}

void TurniRegistrazione::VerificaData(const QDate &data)
{
    // A day that does not exist (30/02) is no turn anybody holds.
    if (!data.isValid())
        throw errore(QStringLiteral("la data di registrazione non è una data esistente."));
}

void TurniRegistrazione::apri()
{
    if (!m_turno) {
        // Read committed: each read sees every number committed so far. The
        // wait for another writer's turn is bounded.
        db::TransactionParams p = db::TransactionParams::readCommitted(true);
        p.lockTimeout = m_attesa > 0 ? m_attesa : 0;
        m_turno = std::make_unique<db::Transaction>(m_db, p);
    }
    m_turno->start();
}

qint64 TurniRegistrazione::Prossimo(const QDate &data, qint64 escluso, qint64 *chiave, RegolePeriodo *regole)
{
    VerificaData(data);
    if (m_date.count(data)) {
        db::Query &q = m_db.keptStatement(u"SELECT\n"
                                           "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                                           "FROM\n"
                                           "  PNOTA\n"
                                           "WHERE\n"
                                           "  DATAREGISTRAZIONE=:DATA\n"
                                           "  AND\n"
                                           "  CODICEINTERNO<>:ESCLUSO",
                                          *m_turno);
        q.bind("DATA", data);
        q.bind("ESCLUSO", escluso);
        return q.scalar().toLongLong();
    }
    apri();
    QElapsedTimer attesa;
    attesa.start();
    for (int creata = 0;;) {
        db::Query &u = m_db.keptStatement(db::Sql::Composta(turnoENumero()), *m_turno);
        qint64 numero = 0;
        bool presa = false;
        try {
            const bool conRegole = regole && !regole->Letto();
            u.bind(0, data);
            u.bind(1, escluso);
            u.bind(2, chiave ? 1 : 0);
            u.bind(3, conRegole ? 1 : 0);
            u.exec();
            presa = !u.eof() && u.value(0).toInt() > 0;
            numero = u.eof() ? 0 : u.value(1).toLongLong();
            if (presa && chiave)
                *chiave = u.value(2).toLongLong();
            if (presa && conRegole)
                regole->Leggi(u, 3);
            u.close();
        } catch (const db::Error &e) {
            u.close();
            // The row was committed by the writer this one waited for (the
            // first of the date adding it): that turn is over, take it again.
            // A wait run out is reported alike (and a deadlock between two
            // holders of several dates): tried again until the wait is over.
            // Anything else is said as the engine says it.
            if (!(e.hasCode(db::code::updateConflict) || e.hasCode(db::code::lockConflict)))
                throw errore(QString(), &e);
            if (m_attesa > 0 && attesa.elapsed() >= qint64(m_attesa) * 1000)
                throw errore(QStringLiteral("un altro utente sta registrando nella stessa data."), &e);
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

void TurniRegistrazione::CreaTurno(const QDate &data)
{
    // The date's first registration on this archive: its row is added and
    // committed at once; another writer adding it at the same moment makes
    // this insert fail on the key once it has committed: it is there.
    try {
        db::TransactionParams cp = db::TransactionParams::readCommitted(true);
        cp.lockTimeout = m_attesa;
        db::WriteScope crea(m_db, cp);
        db::Query i(m_db, &crea.transaction(),
                    "INSERT INTO REGISTRAZIONEASSEGNAZIONE (DATAREGISTRAZIONE) VALUES (:DATA)");
        i.bind("DATA", data);
        i.exec();
        crea.commit();
    } catch (const db::Error &e) {
        if (!e.hasCode(db::code::uniqueKeyViolation) && !e.hasCode(db::code::noDup))
            throw errore(QString(), &e);
    }
}

bool TurniRegistrazione::Doppio(const QDate &data, qint64 numero, qint64 codiceInterno)
{
    VerificaData(data);
    apri();
    db::Query &q = m_db.keptStatement(u"SELECT FIRST 1 1 FROM PNOTA WHERE DATAREGISTRAZIONE=:DATA AND "
                                       "NREGISTRAZIONE=:NUMERO AND CODICEINTERNO<>:CODICE",
                                      *m_turno);
    q.bind("DATA", data);
    q.bind("NUMERO", numero);
    q.bind("CODICE", codiceInterno);
    return !q.scalar().isNull();
}

} // namespace ledger
