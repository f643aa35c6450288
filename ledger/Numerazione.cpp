// Registration numbers per date, VAT protocol numbers per register and year.

#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"

#include <algorithm>

namespace ledger {

namespace {

db::Error erroreInterno(const QString &testo, const db::Error &e)
{
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

} // namespace

qint64 NRegistrazioneSuccessiva(db::Database &archivio, const QDate &data)
{
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(archivio, &tr,
                "SELECT\n"
                "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                "FROM\n"
                "  PNOTA\n"
                "WHERE\n"
                "  DATAREGISTRAZIONE=:DATA");
    q.bind("DATA", data);
    return q.scalar().toLongLong();
}

qint64 NProtocolloSuccessivo(db::Database &archivio, const QString &tipoRegistro, const QString &numeroRegistro,
                             int anno, qint64 escludiCodiceInterno)
{
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    return NProtocolloSuccessivo(archivio, tr, tipoRegistro, numeroRegistro, anno, escludiCodiceInterno);
}

qint64 NProtocolloSuccessivo(db::Database &archivio, db::Transaction &tr, const QString &tipoRegistro,
                             const QString &numeroRegistro, int anno, qint64 escludiCodiceInterno)
{
    // The year as a date range, so that the register index serves it.
    db::Query q(archivio, &tr,
                "SELECT\n"
                "  COALESCE(MAX(NPROTOCOLLO),0) AS MASSIMO\n"
                "FROM\n"
                "  PNOTA\n"
                "WHERE\n"
                "  TIPOREGISTROIVA=:TIPO\n"
                "  AND\n"
                "  NREGISTROIVA=:NUMERO\n"
                "  AND\n"
                "  DATAREGISTRAZIONE>=:INIZIO\n"
                "  AND\n"
                "  DATAREGISTRAZIONE<=:FINE\n"
                "  AND\n"
                "  CODICEINTERNO<>:ESCLUSO");
    q.bind("TIPO", tipoRegistro);
    q.bind("NUMERO", numeroRegistro);
    q.bind("INIZIO", QDate(anno, 1, 1));
    q.bind("FINE", QDate(anno, 12, 31));
    q.bind("ESCLUSO", escludiCodiceInterno);
    return q.scalar().toLongLong() + 1;
}

AssegnazioneProtocollo::AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale,
                                               db::Transaction &transazione)
    : m_db(archivio), m_principale(principale), m_tr(transazione)
{
}

AssegnazioneProtocollo::AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale,
                                               db::Transaction &transazione, TurniProtocollo &turni)
    : m_db(archivio), m_principale(principale), m_tr(transazione), m_turni(&turni)
{
}

void TurniProtocollo::Rilascia() noexcept
{
    for (auto &t : m_turni) {
        try {
            if (t.second && t.second->active())
                t.second->rollback();
        } catch (...) {
        }
    }
    m_turni.clear();
}

namespace {

// One pass's first step in the turn's transaction, in one statement: the
// register's turn (its row of PROTOCOLLOASSEGNAZIONE updated to itself; the
// statement waits while another assignment holds it; a row this transaction
// already holds is taken again at once), the ticket, and the highest number
// of the register in the year without the entry's own, as one row. TURNO 0:
// the register has no row yet.
const char *const kPasso =
    "EXECUTE BLOCK (\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?,\n"
    "  P_INIZIO DATE = ?,\n"
    "  P_FINE DATE = ?,\n"
    "  P_ESCLUSO BIGINT = ?)\n"
    "RETURNS (TURNO INTEGER, BIGLIETTO BIGINT, MASSIMO BIGINT)\n"
    "AS\n"
    "BEGIN\n"
    "  UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
    "    NREGISTROIVA=NREGISTROIVA\n"
    "  WHERE\n"
    "    TIPOREGISTROIVA=:P_TIPO\n"
    "    AND\n"
    "    NREGISTROIVA=:P_NUMERO;\n"
    "  TURNO = ROW_COUNT;\n"
    "  IF (TURNO > 0) THEN\n"
    "  BEGIN\n"
    "    BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 1);\n"
    "    SELECT\n"
    "      COALESCE(MAX(NPROTOCOLLO),0)\n"
    "    FROM\n"
    "      PNOTA\n"
    "    WHERE\n"
    "      TIPOREGISTROIVA=:P_TIPO\n"
    "      AND\n"
    "      NREGISTROIVA=:P_NUMERO\n"
    "      AND\n"
    "      DATAREGISTRAZIONE>=:P_INIZIO\n"
    "      AND\n"
    "      DATAREGISTRAZIONE<=:P_FINE\n"
    "      AND\n"
    "      CODICEINTERNO<>:P_ESCLUSO\n"
    "    INTO\n"
    "      :MASSIMO;\n"
    "  END\n"
    "  SUSPEND;\n"
    "END";

// A pass's last step when the assignment commits its own number, in the
// turn's transaction once the number is committed: the ticket read again
// and, when no other assignment started meanwhile and the register's last
// number is asked for, that number, written and committed by a transaction
// of its own inside the statement (the turn itself ends with a rollback, so
// that the next assignment waiting for it goes on without an update
// conflict). A NULL ticket writes the register's last number without
// comparing.
const char *const kChiusura =
    "EXECUTE BLOCK (\n"
    "  P_BIGLIETTO BIGINT = ?,\n"
    "  P_REGISTRO SMALLINT = ?,\n"
    "  P_N INTEGER = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?)\n"
    "RETURNS (BIGLIETTO BIGINT)\n"
    "AS\n"
    "BEGIN\n"
    "  BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0);\n"
    "  IF (P_REGISTRO = 1 AND (P_BIGLIETTO IS NULL OR BIGLIETTO = P_BIGLIETTO)) THEN\n"
    "    IN AUTONOMOUS TRANSACTION DO\n"
    "      UPDATE REGIVA SET\n"
    "        NUMEROULTIMOPROTOCOLLO=:P_N\n"
    "      WHERE\n"
    "        CODICE=:P_TIPO\n"
    "        AND\n"
    "        NUMERO=:P_NUMERO;\n"
    "  SUSPEND;\n"
    "END";

// The same inside the caller's transaction, where the register's last
// number is written to end with it.
const char *const kChiusuraDelChiamante =
    "EXECUTE BLOCK (\n"
    "  P_BIGLIETTO BIGINT = ?,\n"
    "  P_REGISTRO SMALLINT = ?,\n"
    "  P_N INTEGER = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?)\n"
    "RETURNS (BIGLIETTO BIGINT)\n"
    "AS\n"
    "BEGIN\n"
    "  BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0);\n"
    "  IF (P_REGISTRO = 1 AND (P_BIGLIETTO IS NULL OR BIGLIETTO = P_BIGLIETTO)) THEN\n"
    "    UPDATE REGIVA SET\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_N\n"
    "    WHERE\n"
    "      CODICE=:P_TIPO\n"
    "      AND\n"
    "      NUMERO=:P_NUMERO;\n"
    "  SUSPEND;\n"
    "END";

// The entry's number, in the caller's transaction, with the rows it hit, as
// one row (a single answer from the server: the turn waits on it). With
// P_CONTA 1 the number is at least the highest one this transaction sees on
// the register plus one: inside a caller's transaction the numbers that
// transaction wrote and has not committed yet count too.
const char *const kScrivi =
    "EXECUTE BLOCK (\n"
    "  P_N BIGINT = ?,\n"
    "  P_CODICE BIGINT = ?,\n"
    "  P_CONTA SMALLINT = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?,\n"
    "  P_INIZIO DATE = ?,\n"
    "  P_FINE DATE = ?)\n"
    "RETURNS (RIGHE INTEGER, N BIGINT)\n"
    "AS\n"
    "DECLARE VARIABLE M BIGINT;\n"
    "BEGIN\n"
    "  N = P_N;\n"
    "  IF (P_CONTA = 1) THEN\n"
    "  BEGIN\n"
    "    SELECT\n"
    "      COALESCE(MAX(NPROTOCOLLO),0)\n"
    "    FROM\n"
    "      PNOTA\n"
    "    WHERE\n"
    "      TIPOREGISTROIVA=:P_TIPO\n"
    "      AND\n"
    "      NREGISTROIVA=:P_NUMERO\n"
    "      AND\n"
    "      DATAREGISTRAZIONE>=:P_INIZIO\n"
    "      AND\n"
    "      DATAREGISTRAZIONE<=:P_FINE\n"
    "      AND\n"
    "      CODICEINTERNO<>:P_CODICE\n"
    "    INTO\n"
    "      :M;\n"
    "    IF (M + 1 > N) THEN\n"
    "      N = M + 1;\n"
    "  END\n"
    "  UPDATE PNOTA SET\n"
    "    NPROTOCOLLO=:N\n"
    "  WHERE\n"
    "    CODICEINTERNO=:P_CODICE;\n"
    "  RIGHE = ROW_COUNT;\n"
    "  SUSPEND;\n"
    "END";

} // namespace

int AssegnazioneProtocollo::Assegna(const QString &codiceInterno, bool aggiornaRegistro)
{
    bool ok = false;
    const qint64 chiave = codiceInterno.trimmed().toLongLong(&ok);

    // 1-2. The entry as the caller's transaction sees it.
    m_tr.start();
    QString tipo, numero;
    QDate data;
    if (ok) {
        db::Query &q = m_db.keptStatement(
            QStringLiteral("SELECT\n  DATAREGISTRAZIONE,\n  TIPOREGISTROIVA,\n  NREGISTROIVA\nFROM\n  PNOTA\nWHERE\n"
                           "  CODICEINTERNO=:CODICE"),
            m_tr);
        q.bind("CODICE", chiave);
        q.open();
        if (!q.eof()) {
            data = q.asDate("DATAREGISTRAZIONE");
            tipo = q.asString("TIPOREGISTROIVA").trimmed();
            numero = q.isNull("NREGISTROIVA") ? QString() : q.asString("NREGISTROIVA");
        }
        q.close();
    }
    if (!ok || tipo.isEmpty() || numero.isEmpty())
        throw db::Error(QStringLiteral("Registrazione non trovata"));
    const int anno = (data.isValid() ? data : QDate::currentDate()).year();
    const QString erroreAssegnazione = QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:");
    const QString erroreRegistro = QStringLiteral("Errore interno durante l'aggiornamento del numero protocollo:");

    // Only one assignment per register at a time: the register's row of
    // PROTOCOLLOASSEGNAZIONE is updated (to itself) in a waiting transaction
    // that stays open until the number is committed and is then rolled back,
    // so that the others wait for it in turn. An update of an existing row,
    // not an insert: waiters on a pending insert that is undone can all
    // stall, waiters on an update are let go one by one.
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaSecondi;
    // Inside a caller's transaction the turn is kept until the caller's
    // transaction has ended (one turn per register, taken once).
    const bool delChiamante = m_turni != nullptr;
    std::unique_ptr<db::Transaction> turnoProprio;
    db::Transaction *turnoP = nullptr;
    if (delChiamante) {
        const auto t = m_turni->m_turni.find({tipo, numero});
        if (t != m_turni->m_turni.end())
            turnoP = t->second.get();
    }
    if (!turnoP) {
        turnoProprio = std::make_unique<db::Transaction>(m_db, tp);
        turnoP = turnoProprio.get();
    }
    db::Transaction &turno = *turnoP;
    // The turn ends here when it is the assignment's own, or when it was
    // not handed to the caller's turns yet.
    auto finisciTurno = [&] {
        if ((!delChiamante || turnoProprio) && turno.active())
            turno.rollback();
    };

    // The register's last number, once the number is committed and no other
    // assignment started meanwhile: within the register's turn, by the
    // statement that reads the ticket again, in a transaction of its own that
    // the statement commits (not in the caller's transaction: that one may
    // predate the commit of the previous assignment on the register and would
    // then meet an update conflict on the register's row; not in the turn's:
    // the turn ends with a rollback, which lets the next waiter go on, where
    // a commit would give it an update conflict). Inside a caller's
    // transaction it is written there, to end with the number.
    //
    // Every statement is prepared before the turn is taken, so that the
    // others wait only for their executions; they stay prepared on the
    // connection for the next assignments.
    db::Query &passo = m_db.keptStatement(QString::fromLatin1(kPasso), turno);
    db::Query &scrivi = m_db.keptStatement(QString::fromLatin1(kScrivi), m_tr);
    db::Query &chiusura = m_db.keptStatement(
        QString::fromLatin1(delChiamante ? kChiusuraDelChiamante : kChiusura), delChiamante ? m_tr : turno);
    try {
        turno.start();
        passo.prepare();
        scrivi.prepare();
        chiusura.prepare();
    } catch (const db::Error &e) {
        finisciTurno();
        throw erroreInterno(erroreAssegnazione, e);
    }
    // Steps 6-8 of a pass: did another assignment start meanwhile? When none
    // did (or `biglietto` is null), the register's last number.
    auto chiudi = [&](const QVariant &biglietto, qint64 n) {
        try {
            chiusura.bind(0, biglietto);
            chiusura.bind(1, aggiornaRegistro ? 1 : 0);
            chiusura.bind(2, n);
            chiusura.bind(3, tipo);
            chiusura.bind(4, numero);
            chiusura.exec();
            const qint64 t2 = chiusura.value(0).toLongLong();
            chiusura.close();
            return t2;
        } catch (const db::Error &e) {
            finisciTurno();
            throw erroreInterno(aggiornaRegistro ? erroreRegistro : erroreAssegnazione, e);
        }
    };

    qint64 n = 0;
    for (int passaggio = 0;; ++passaggio) {
        if (passaggio > MassimoRipetizioni) {
            finisciTurno();
            throw db::Error(erroreAssegnazione + "\r"
                            + QStringLiteral("altre assegnazioni contemporanee hanno impedito di completarla dopo "
                                             "%1 tentativi.")
                                  .arg(MassimoRipetizioni + 1));
        }
        // 3. The turn and a ticket, drawn within the register's turn: it
        // still tells this assignment that another one (of another
        // register, or of a program that does not take the turn) started
        // meanwhile. With them the highest number, read in the turn's
        // transaction (read committed): it sees every number committed so
        // far.
        qint64 t1 = 0, massimo = 0;
        try {
            for (int tentativo = 0, conflitti = 0;; ++tentativo) {
                passo.bind(0, tipo);
                passo.bind(1, numero);
                passo.bind(2, QDate(anno, 1, 1));
                passo.bind(3, QDate(anno, 12, 31));
                passo.bind(4, chiave);
                try {
                    passo.exec();
                } catch (const db::Error &e) {
                    // The turn row was committed by the transaction this
                    // one waited for (the row's first assignment adding
                    // it): that turn is over, take it again.
                    if (!e.hasCode(db::code::updateConflict) || ++conflitti > MassimoRipetizioni)
                        throw;
                    passo.close();
                    --tentativo;
                    continue;
                }
                const bool preso = passo.value(0).toInt() > 0;
                t1 = passo.value(1).toLongLong();
                massimo = passo.value(2).toLongLong();
                passo.close();
                if (preso)
                    break;
                if (tentativo > 0)
                    throw db::Error(QStringLiteral("il turno del registro %1 %2 non si trova").arg(tipo, numero));
                creaTurno(tipo, numero);
            }
        } catch (const db::Error &e) {
            finisciTurno();
            throw erroreInterno(erroreAssegnazione, e);
        }
        if (delChiamante && turnoProprio)
            m_turni->m_turni[{tipo, numero}] = std::move(turnoProprio);
        if (Osservatore)
            Osservatore(Punto::BigliettoPreso, passaggio);
        try {
            // 4-5. The number, without the entry's own earlier one. A
            // repeated pass that finds the number it already committed has
            // nothing to change: what happened meanwhile was not on this
            // register.
            const qint64 prima = n;
            n = massimo + 1;
            if (passaggio > 0 && n == prima && !delChiamante) {
                chiudi(QVariant(), n);
                break;
            }
            scrivi.bind(0, n);
            scrivi.bind(1, chiave);
            scrivi.bind(2, delChiamante ? 1 : 0);
            scrivi.bind(3, tipo);
            scrivi.bind(4, numero);
            scrivi.bind(5, QDate(anno, 1, 1));
            scrivi.bind(6, QDate(anno, 12, 31));
            scrivi.exec();
            const int righe = scrivi.eof() ? 0 : scrivi.value(0).toInt();
            n = scrivi.eof() ? n : scrivi.value(1).toLongLong();
            scrivi.close();
            if (righe != 1)
                throw db::Error(QStringLiteral("Registrazione non trovata"));
            if (passaggio > 0 && n == prima) {
                chiudi(QVariant(), n);
                break;
            }
            if (!delChiamante)
                m_tr.commitRetaining();
        } catch (const db::Error &e) {
            finisciTurno();
            throw erroreInterno(erroreAssegnazione, e);
        }
        if (Osservatore)
            Osservatore(Punto::NumeroScritto, passaggio);
        if (chiudi(t1, n) == t1)
            break;
    }
    finisciTurno();
    return int(n);
}

void AssegnazioneProtocollo::creaTurno(const QString &tipo, const QString &numero)
{
    // The register's first assignment on this archive: its row is added and
    // committed at once (a register the schema did not know yet). Another
    // assignment adding it at the same moment makes this insert fail on the
    // key once that one has committed: the row is there.
    db::TransactionParams cp = db::TransactionParams::readCommitted(true);
    cp.lockTimeout = AttesaSecondi;
    try {
        db::WriteScope crea(m_db, cp);
        db::Query i(m_db, &crea.transaction(),
                    "INSERT INTO PROTOCOLLOASSEGNAZIONE(TIPOREGISTROIVA,NREGISTROIVA) VALUES(:TIPO,:NUMERO)");
        i.bind("TIPO", tipo);
        i.bind("NUMERO", numero);
        i.exec();
        crea.commit();
    } catch (const db::Error &e) {
        if (!e.hasCode(db::code::uniqueKeyViolation) && !e.hasCode(db::code::noDup))
            throw;
    }
}

} // namespace ledger

// --- the data module's numbering operations --------------------------------

void TDataModuleQuadrel::CalcolaNRegistrazione(const QDate &dataRegistrazione, QString &numero)
{
    if (!m_qNRegistrazione) {
        m_trNRegistrazione = std::make_unique<db::Transaction>(Archivio(), db::TransactionParams::readCommitted());
        m_trNRegistrazione->start();
        m_qNRegistrazione = std::make_unique<db::Query>(Archivio(), m_trNRegistrazione.get(),
                                                        "SELECT\n"
                                                        "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                                                        "FROM\n"
                                                        "  PNOTA\n"
                                                        "WHERE\n"
                                                        "  DATAREGISTRAZIONE=:DATA");
        m_qNRegistrazione->prepare();
    }
    // Read committed: each read sees what others committed up to now.
    m_trNRegistrazione->start();
    m_qNRegistrazione->bind("DATA", dataRegistrazione);
    numero = m_qNRegistrazione->scalar().toString();
}

int TDataModuleQuadrel::CalcolaNProtocolloDaPNota(const QString &tipoRegistro, const QString &numeroRegistro,
                                                  const QString &dataRegistrazione)
{
    int anno = QDate::currentDate().year();
    if (!dataRegistrazione.trimmed().isEmpty()) {
        const QDate d = fmt::strToDate(dataRegistrazione);
        if (!d.isValid())
            throw db::Error(QStringLiteral("'%1' non è una data valida").arg(dataRegistrazione));
        anno = d.year();
    }
    return int(ledger::NProtocolloSuccessivo(Archivio(), tipoRegistro, numeroRegistro, anno));
}

int TDataModuleQuadrel::CalcolaNumProtocolloDaRegistro(const QString &tipoRegistro, const QString &numeroRegistro)
{
    db::Transaction tr(Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(Archivio(), &tr,
                "SELECT\n  NUMEROULTIMOPROTOCOLLO\nFROM\n  REGIVA\nWHERE\n  CODICE=:TIPO\n  AND\n  NUMERO=:NUMERO");
    q.bind("TIPO", tipoRegistro);
    q.bind("NUMERO", numeroRegistro);
    q.open();
    const int r = q.eof() ? 1 : int(q.asInt("NUMEROULTIMOPROTOCOLLO")) + 1;
    q.close();
    return r;
}

int TDataModuleQuadrel::AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro,
                                                db::Transaction &transazione)
{
    ledger::AssegnazioneProtocollo a(Archivio(), TransazionePrincipale(), transazione);
    return a.Assegna(codiceInterno, aggiornaRegistro);
}
