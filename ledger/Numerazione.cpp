// Registration numbers per date, VAT protocol numbers per register and year.

#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/Numerazione.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TableSql.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ledger {

namespace {

// A row held by another transaction: waited for until the lock timeout ran
// out, or until the holder committed a change to it (Firebird reports both
// alike).
bool conflittoDiBlocco(const db::Error &e)
{
    return e.hasCode(db::code::updateConflict) || e.hasCode(db::code::lockConflict);
}

db::Error erroreInterno(const QString &testo, const db::Error &e)
{
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

QString erroreAssegnazione()
{
    return QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:");
}

QString erroreRegistro()
{
    return QStringLiteral("Errore interno durante l'aggiornamento del numero protocollo:");
}

} // namespace

qint64 NRegistrazioneSuccessiva(db::Database &archivio, const QDate &data, qint64 escludiCodiceInterno)
{
    db::Query &q = archivio.keptStatement(QStringLiteral("SELECT\n"
                                                         "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                                                         "FROM\n"
                                                         "  PNOTA\n"
                                                         "WHERE\n"
                                                         "  DATAREGISTRAZIONE=:DATA\n"
                                                         "  AND\n"
                                                         "  CODICEINTERNO<>:ESCLUSO"),
                                          archivio.keptReadTransaction());
    q.bind("DATA", data);
    q.bind("ESCLUSO", escludiCodiceInterno);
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

void RestituisciProtocollo(db::Database &archivio, db::Transaction &tr, const QString &tipoRegistro,
                           qint64 numeroRegistro, qint64 protocollo)
{
    db::Query r(archivio, &tr,
                QStringLiteral("UPDATE REGIVA SET\nNUMEROULTIMOPROTOCOLLO=NUMEROULTIMOPROTOCOLLO-1\nWHERE\n"
                               "  CODICE=:TIPO\n  AND\n  NUMERO=:NUMERO\n  AND\n  NUMEROULTIMOPROTOCOLLO=:PROT"));
    r.bind("TIPO", tipoRegistro);
    r.bind("NUMERO", numeroRegistro);
    r.bind("PROT", protocollo);
    r.exec();
}

void Numerazione::ScriviUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo,
                                         const QString &messaggioAssente)
{
    TTabellaSql::eseguiSuUnaRiga(
        tr,
        {QStringLiteral("UPDATE REGIVA SET\n  NUMEROULTIMOPROTOCOLLO=?\nWHERE\n  CODICE=?\n  AND\n  NUMERO=?"),
         {protocollo, tipo, numero}},
        messaggioAssente);
}

void Numerazione::AlzaUltimoProtocollo(db::Database &archivio, const QString &tipo, int numero, qint64 protocollo)
{
    for (int tentativo = 0;; ++tentativo) {
        db::Transaction tr(archivio, db::TransactionParams::readCommitted());
        tr.start();
        try {
            db::Query u(archivio, &tr,
                        QStringLiteral("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=? WHERE CODICE=? AND "
                                       "NUMERO=? AND COALESCE(NUMEROULTIMOPROTOCOLLO,0)<?"));
            u.bind(0, protocollo);
            u.bind(1, tipo);
            u.bind(2, qint64(numero));
            u.bind(3, protocollo);
            u.exec();
            tr.commit();
            return;
        } catch (const db::Error &err) {
            if (!err.isLockConflict() || tentativo >= 5)
                throw;
        }
    }
}

bool Numerazione::PrendiTurnoRegistro(db::Database &archivio, db::Transaction &turno, const QString &tipo,
                                      const QVariant &numero)
{
    db::Query &u = archivio.keptStatement(QStringLiteral("UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
                                                         "  NREGISTROIVA=NREGISTROIVA\nWHERE\n"
                                                         "  TIPOREGISTROIVA=?\n  AND NREGISTROIVA=?"),
                                          turno);
    u.bind(0, tipo);
    u.bind(1, numero);
    u.exec();
    return u.rowsAffected() > 0;
}

void Numerazione::CreaTurnoRegistro(db::Database &archivio, const QString &tipo, const QVariant &numero,
                                    int attesaSecondi)
{
    // The register's first turn on this archive (a register the schema did
    // not know yet). Another writer adding it at the same moment makes this
    // insert fail on the key once that one has committed: the row is there.
    db::TransactionParams cp = db::TransactionParams::readCommitted(true);
    cp.lockTimeout = attesaSecondi;
    try {
        db::WriteScope crea(archivio, cp);
        db::Query i(archivio, &crea.transaction(),
                    "INSERT INTO PROTOCOLLOASSEGNAZIONE(TIPOREGISTROIVA,NREGISTROIVA) VALUES(?,?)");
        i.bind(0, tipo);
        i.bind(1, numero);
        i.exec();
        crea.commit();
    } catch (const db::Error &e) {
        if (!e.hasCode(db::code::uniqueKeyViolation) && !e.hasCode(db::code::noDup))
            throw;
    }
}

void Numerazione::ScriviNRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                       qint64 numero)
{
    // Kept prepared on the connection: the writers number here within the
    // date's turn, where a prepare would be one more exchange to wait for.
    db::Query &u = archivio.keptStatement(
        QStringLiteral("UPDATE PNOTA SET NREGISTRAZIONE=:NUMERO WHERE CODICEINTERNO=:CODICE"), tr);
    u.bind("NUMERO", numero);
    u.bind("CODICE", codiceInterno);
    u.exec();
    if (u.rowsAffected() != 1)
        throw db::Error(QStringLiteral("Registrazione non trovata"));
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

namespace {

// One pass's first step in the turn's transaction, in one statement: the
// register's turn (its row of PROTOCOLLOASSEGNAZIONE updated to itself; the
// statement waits while another assignment holds it; a row this transaction
// already holds is taken again at once), the ticket (the generator advanced
// by P_PASSO), and the highest number of the register in the year without
// the entry's own, as one row. TURNO 0: the register has no row yet.
//
// NUOVO is the number the pass gives: MASSIMO+1, or P_N (the number an
// earlier pass committed on the entry) while no other entry of the register
// and year holds it.
//
// With P_REGISTRO the register's row is reached too, BEFORE the entry's
// number is written, by a transaction of its own that the statement starts
// and commits inside the server: 1 writes NUOVO as the register's last
// number (unless the pass keeps P_N), 2 only finds out that the row is free
// (an update to itself). A row another user holds (the register window
// locks it while it is edited) is waited for as long as the turn's
// transaction waits for a lock (short), then REGISTRO is -1 and nothing was
// written; so too when the holder committed while this one waited.
// REGISTRO 1: done, PRIMA the register's last number before it.
const char *const kPasso =
    "EXECUTE BLOCK (\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?,\n"
    "  P_INIZIO DATE = ?,\n"
    "  P_FINE DATE = ?,\n"
    "  P_ESCLUSO BIGINT = ?,\n"
    "  P_REGISTRO SMALLINT = ?,\n"
    "  P_PASSO BIGINT = ?,\n"
    "  P_N BIGINT = ?)\n"
    "RETURNS (TURNO INTEGER, BIGLIETTO BIGINT, NUOVO BIGINT, REGISTRO SMALLINT, PRIMA INTEGER)\n"
    "AS\n"
    "DECLARE VARIABLE MASSIMO BIGINT;\n"
    "BEGIN\n"
    "  UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
    "    NREGISTROIVA=NREGISTROIVA\n"
    "  WHERE\n"
    "    TIPOREGISTROIVA=:P_TIPO\n"
    "    AND\n"
    "    NREGISTROIVA=:P_NUMERO;\n"
    "  TURNO = ROW_COUNT;\n"
    "  REGISTRO = 0;\n"
    "  IF (TURNO > 0) THEN\n"
    "  BEGIN\n"
    "    BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, :P_PASSO);\n"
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
    "    NUOVO = MASSIMO + 1;\n"
    "    IF (P_N IS NOT NULL) THEN\n"
    "      IF (P_N > MASSIMO OR NOT EXISTS(\n"
    "        SELECT\n"
    "          1\n"
    "        FROM\n"
    "          PNOTA\n"
    "        WHERE\n"
    "          TIPOREGISTROIVA=:P_TIPO\n"
    "          AND\n"
    "          NREGISTROIVA=:P_NUMERO\n"
    "          AND\n"
    "          NPROTOCOLLO=:P_N\n"
    "          AND\n"
    "          DATAREGISTRAZIONE>=:P_INIZIO\n"
    "          AND\n"
    "          DATAREGISTRAZIONE<=:P_FINE\n"
    "          AND\n"
    "          CODICEINTERNO<>:P_ESCLUSO)) THEN\n"
    "        NUOVO = P_N;\n"
    "    IF (P_REGISTRO > 0 AND NUOVO IS DISTINCT FROM P_N) THEN\n"
    "    BEGIN\n"
    "      IN AUTONOMOUS TRANSACTION DO\n"
    "        UPDATE REGIVA SET\n"
    "          NUMEROULTIMOPROTOCOLLO=IIF(:P_REGISTRO = 1, :NUOVO, NUMEROULTIMOPROTOCOLLO)\n"
    "        WHERE\n"
    "          CODICE=:P_TIPO\n"
    "          AND\n"
    "          NUMERO=:P_NUMERO\n"
    "        RETURNING\n"
    "          OLD.NUMEROULTIMOPROTOCOLLO\n"
    "        INTO\n"
    "          :PRIMA;\n"
    "      REGISTRO = 1;\n"
    "      WHEN GDSCODE lock_conflict, GDSCODE lock_timeout, GDSCODE deadlock, GDSCODE update_conflict DO\n"
    "        REGISTRO = -1;\n"
    "    END\n"
    "  END\n"
    "  SUSPEND;\n"
    "END";

// The ticket read again (the generator's current value).
const char *const kBiglietto = "SELECT GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0) FROM RDB$DATABASE";

// The step by which an assignment advances the ticket generator. Another
// program's assignment advances it by one; the module's own assignments by
// this step, so that an assignment that reads the ticket again after it has
// let its turn go can tell the module's later assignments (a multiple of
// the step) from another program's (which the module's turn does not hold
// back).
constexpr qint64 kPassoBiglietto = qint64(1) << 20;

// An assignment that fails after its first step wrote the register's last
// number puts the earlier one back (while nobody changed it since).
const char *const kRipristino =
    "EXECUTE BLOCK (\n"
    "  P_PRIMA INTEGER = ?,\n"
    "  P_N INTEGER = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?)\n"
    "AS\n"
    "BEGIN\n"
    "  IN AUTONOMOUS TRANSACTION DO\n"
    "    UPDATE REGIVA SET\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_PRIMA\n"
    "    WHERE\n"
    "      CODICE=:P_TIPO\n"
    "      AND\n"
    "      NUMERO=:P_NUMERO\n"
    "      AND\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_N;\n"
    "END";

// Inside the caller's transaction: the ticket read again and, when no other
// assignment started meanwhile and the register's last number is asked for,
// that number, written in the caller's transaction to end with it. A NULL
// ticket writes it without comparing.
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

// --- the assignment's steps ---------------------------------------------------

int AssegnazioneProtocollo::RegistroNelPasso(bool aggiornaRegistro, bool delChiamante, bool registroGiaScritto)
{
    // When the assignment commits its own number, the first step of each
    // pass writes the register's last number (MASSIMO+1), by a transaction
    // of its own committed inside the server, before the number is written:
    // a register row held by another user is found out while nothing is
    // committed yet, within a short wait, and the assignment stops there.
    // (Not in the caller's transaction: that one may predate the commit of
    // the previous assignment on the register and would then meet an update
    // conflict on the register's row; not in the turn's: the turn ends with
    // a rollback, which lets the next assignment waiting for it go on, where
    // a commit would give it an update conflict.) Inside a caller's
    // transaction the number is written in that transaction, to end with it;
    // the first step then only finds out that the row is free, the first
    // time the transaction reaches the register.
    if (!aggiornaRegistro)
        return 0;
    if (!delChiamante)
        return 1;
    return registroGiaScritto ? 0 : 2;
}

QVariant AssegnazioneProtocollo::NumeroDaTenere(int passaggio, bool delChiamante, qint64 numero)
{
    // A repeated pass of an assignment that commits its own number keeps the
    // number it committed while no other entry holds it (the assignments
    // that took the turn after it may have given higher ones: a new number
    // would leave a gap).
    return passaggio > 0 && !delChiamante ? QVariant(numero) : QVariant();
}

bool AssegnazioneProtocollo::SoloDelModulo(qint64 bigliettoPreso, qint64 bigliettoRiletto)
{
    // The module's own assignments advance the ticket by whole steps (they
    // took the turn after this one: their numbers follow); anything else is
    // another program's assignment, which may have taken the same number.
    return (bigliettoRiletto - bigliettoPreso) % kPassoBiglietto == 0;
}

AssegnazioneProtocollo::Lavoro AssegnazioneProtocollo::leggiRegistrazione(const QString &codiceInterno,
                                                                          bool aggiornaRegistro)
{
    Lavoro w;
    bool ok = false;
    w.chiave = codiceInterno.trimmed().toLongLong(&ok);
    w.aggiornaRegistro = aggiornaRegistro;
    w.delChiamante = m_turni != nullptr;
    m_tr.start();
    QDate data;
    if (ok) {
        db::Query &q = m_db.keptStatement(
            QStringLiteral("SELECT\n  DATAREGISTRAZIONE,\n  TIPOREGISTROIVA,\n  NREGISTROIVA\nFROM\n  PNOTA\nWHERE\n"
                           "  CODICEINTERNO=:CODICE"),
            m_tr);
        q.bind("CODICE", w.chiave);
        q.open();
        if (!q.eof()) {
            data = q.asDate("DATAREGISTRAZIONE");
            w.tipo = q.asString("TIPOREGISTROIVA").trimmed();
            w.numero = q.isNull("NREGISTROIVA") ? QString() : q.asString("NREGISTROIVA");
        }
        q.close();
    }
    if (!ok || w.tipo.isEmpty() || w.numero.isEmpty())
        throw db::Error(QStringLiteral("Registrazione non trovata"));
    w.anno = (data.isValid() ? data : QDate::currentDate()).year();
    return w;
}

void AssegnazioneProtocollo::scegliTurno(Lavoro &w)
{
    // Only one assignment per register at a time: the register's row of
    // PROTOCOLLOASSEGNAZIONE is updated (to itself) in a waiting transaction
    // that stays open until the number is committed and is then rolled back,
    // so that the others wait for it in turn. An update of an existing row,
    // not an insert: waiters on a pending insert that is undone can all
    // stall, waiters on an update are let go one by one.
    //
    // The transaction's own lock timeout is the short wait for the
    // register's row (reached within the turn, see kPasso); the wait for the
    // turn is made of such waits, up to AttesaSecondi.
    const int attesaRegistro = std::max(1, AttesaRegistroSecondi);
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaSecondi > 0 ? std::min(AttesaSecondi, attesaRegistro) : attesaRegistro;
    // Inside a caller's transaction the turn is kept until the caller's
    // transaction has ended (one turn per register, taken once).
    const std::pair<QString, QString> registro{w.tipo, w.numero};
    w.turno = nullptr;
    if (w.delChiamante) {
        const auto t = m_turni->m_turni.find(registro);
        if (t != m_turni->m_turni.end())
            w.turno = t->second.get();
    }
    if (!w.turno) {
        w.turnoProprio = std::make_unique<db::Transaction>(m_db, tp);
        w.turno = w.turnoProprio.get();
    }
    w.registroNelPasso =
        RegistroNelPasso(w.aggiornaRegistro, w.delChiamante, w.delChiamante && m_turni->m_registri.count(registro));
}

void AssegnazioneProtocollo::finisciTurno(Lavoro &w)
{
    // The turn ends here when it is the assignment's own, or when it was not
    // handed to the caller's turns yet.
    if ((!w.delChiamante || w.turnoProprio) && w.turno->active())
        w.turno->rollback();
}

void AssegnazioneProtocollo::fallita(Lavoro &w)
{
    // A failure after the first step wrote the register's last number puts
    // the earlier one back.
    if (w.registroScritto) {
        try {
            db::Query r(m_db, w.turno, QString::fromLatin1(kRipristino));
            r.bind(0, w.registroPrima);
            r.bind(1, w.n);
            r.bind(2, w.tipo);
            r.bind(3, w.numero);
            r.exec();
        } catch (const db::Error &) {
            // The failure reported is the assignment's.
        }
        w.registroScritto = false;
    }
    finisciTurno(w);
}

void AssegnazioneProtocollo::prepara(Lavoro &w)
{
    // Every statement is prepared before the turn is taken, so that the
    // others wait only for their executions; they stay prepared on the
    // connection for the next assignments.
    w.passo = &m_db.keptStatement(QString::fromLatin1(kPasso), *w.turno);
    w.scrivi = &m_db.keptStatement(QString::fromLatin1(kScrivi), m_tr);
    w.chiusura = &m_db.keptStatement(QString::fromLatin1(w.delChiamante ? kChiusuraDelChiamante : kBiglietto), m_tr);
    try {
        w.turno->start();
        w.passo->prepare();
        w.scrivi->prepare();
        w.chiusura->prepare();
    } catch (const db::Error &e) {
        finisciTurno(w);
        throw erroreInterno(erroreAssegnazione(), e);
    }
}

AssegnazioneProtocollo::Passo AssegnazioneProtocollo::prendiTurno(Lavoro &w, const QVariant &numeroDaTenere,
                                                                  const QElapsedTimer &attesa)
{
    // The turn and a ticket, drawn within the register's turn: it still
    // tells this assignment that another one (of a program that does not
    // take the turn) started meanwhile, and tells such a program about this
    // one. With them the number, from the highest one read in the turn's
    // transaction (read committed): it sees every number committed so far.
    Passo p;
    db::Query &passo = *w.passo;
    for (int tentativo = 0;; ++tentativo) {
        passo.bind(0, w.tipo);
        passo.bind(1, w.numero);
        passo.bind(2, QDate(w.anno, 1, 1));
        passo.bind(3, QDate(w.anno, 12, 31));
        passo.bind(4, w.chiave);
        passo.bind(5, w.registroNelPasso);
        passo.bind(6, kPassoBiglietto);
        passo.bind(7, numeroDaTenere);
        try {
            passo.exec();
        } catch (const db::Error &e) {
            passo.close();
            // The turn row was committed by the transaction this one waited
            // for (the row's first assignment adding it: that turn is over),
            // or the short wait of the turn's transaction ran out while
            // another assignment holds the turn (the engine reports both as
            // an update conflict): take the turn again, up to AttesaSecondi
            // in all.
            if (!conflittoDiBlocco(e) || (AttesaSecondi > 0 && attesa.elapsed() >= qint64(AttesaSecondi) * 1000))
                throw;
            --tentativo;
            continue;
        }
        const bool preso = passo.value(0).toInt() > 0;
        p.biglietto = passo.value(1).toLongLong();
        p.nuovo = passo.value(2).toLongLong();
        p.esitoRegistro = passo.value(3).toInt();
        p.registroPrima = passo.value(4);
        passo.close();
        // The register's row was held: once more (the holder may have
        // committed while this one waited, which the engine reports as it
        // reports a wait run out), then give up.
        if (preso && p.esitoRegistro < 0 && !w.ritentatoRegistro) {
            w.ritentatoRegistro = true;
            --tentativo;
            continue;
        }
        if (preso)
            return p;
        if (tentativo > 0)
            throw db::Error(QStringLiteral("il turno del registro %1 %2 non si trova").arg(w.tipo, w.numero));
        creaTurno(w.tipo, w.numero);
    }
}

int AssegnazioneProtocollo::scriviNumero(Lavoro &w, qint64 nuovo)
{
    // The number, without the entry's own earlier one; inside a caller's
    // transaction at least the highest that transaction sees plus one.
    db::Query &scrivi = *w.scrivi;
    w.n = nuovo;
    scrivi.bind(0, w.n);
    scrivi.bind(1, w.chiave);
    scrivi.bind(2, w.delChiamante ? 1 : 0);
    scrivi.bind(3, w.tipo);
    scrivi.bind(4, w.numero);
    scrivi.bind(5, QDate(w.anno, 1, 1));
    scrivi.bind(6, QDate(w.anno, 12, 31));
    scrivi.exec();
    const int righe = scrivi.eof() ? 0 : scrivi.value(0).toInt();
    w.n = scrivi.eof() ? w.n : scrivi.value(1).toLongLong();
    scrivi.close();
    return righe;
}

qint64 AssegnazioneProtocollo::rileggiBiglietto(Lavoro &w, const QVariant &biglietto)
{
    // The ticket read again. Inside a caller's transaction, when no other
    // assignment started meanwhile (or `biglietto` is null), also the
    // register's last number, written in that transaction to end with it.
    db::Query &chiusura = *w.chiusura;
    try {
        if (w.delChiamante) {
            chiusura.bind(0, biglietto);
            chiusura.bind(1, w.aggiornaRegistro ? 1 : 0);
            chiusura.bind(2, w.n);
            chiusura.bind(3, w.tipo);
            chiusura.bind(4, w.numero);
        }
        chiusura.exec();
        const qint64 t2 = chiusura.value(0).toLongLong();
        chiusura.close();
        return t2;
    } catch (const db::Error &e) {
        fallita(w);
        throw erroreInterno(w.delChiamante && w.aggiornaRegistro ? erroreRegistro() : erroreAssegnazione(), e);
    }
}

int AssegnazioneProtocollo::Assegna(const QString &codiceInterno, bool aggiornaRegistro)
{
    Lavoro w = leggiRegistrazione(codiceInterno, aggiornaRegistro);
    scegliTurno(w);
    prepara(w);
    const std::pair<QString, QString> registro{w.tipo, w.numero};

    QElapsedTimer attesa;
    attesa.start();
    for (int passaggio = 0;; ++passaggio) {
        if (passaggio > MassimoRipetizioni) {
            fallita(w);
            throw db::Error(erroreAssegnazione() + "\r"
                            + QStringLiteral("altre assegnazioni contemporanee hanno impedito di completarla dopo "
                                             "%1 tentativi.")
                                  .arg(MassimoRipetizioni + 1));
        }
        const QVariant numeroDaTenere = NumeroDaTenere(passaggio, w.delChiamante, w.n);
        Passo p;
        try {
            p = prendiTurno(w, numeroDaTenere, attesa);
        } catch (const db::Error &e) {
            fallita(w);
            throw erroreInterno(erroreAssegnazione(), e);
        }
        if (p.esitoRegistro < 0) {
            fallita(w);
            throw db::Error(QStringLiteral("Attenzione: il registro IVA %1 %2 è in uso da parte di un altro utente: "
                                           "il numero protocollo non è stato assegnato")
                                .arg(w.tipo, w.numero));
        }
        if (w.registroNelPasso == 1 && p.esitoRegistro > 0) {
            if (!w.registroScritto)
                w.registroPrima = p.registroPrima;
            w.registroScritto = true;
        }
        if (w.delChiamante && w.turnoProprio)
            m_turni->m_turni[registro] = std::move(w.turnoProprio);
        if (Osservatore)
            Osservatore(Punto::BigliettoPreso, passaggio);
        // A repeated pass that keeps the number has nothing to change: what
        // happened meanwhile did not take this entry's number.
        if (!numeroDaTenere.isNull() && p.nuovo == w.n)
            break;
        const qint64 prima = w.n;
        try {
            if (scriviNumero(w, p.nuovo) != 1)
                throw db::Error(QStringLiteral("Registrazione non trovata"));
        } catch (const db::Error &e) {
            fallita(w);
            throw erroreInterno(erroreAssegnazione(), e);
        }
        if (w.delChiamante && passaggio > 0 && w.n == prima) {
            rileggiBiglietto(w, QVariant());
            break;
        }
        if (!w.delChiamante) {
            try {
                m_tr.commitRetaining();
            } catch (const db::Error &e) {
                fallita(w);
                throw erroreInterno(erroreAssegnazione(), e);
            }
        }
        if (Osservatore)
            Osservatore(Punto::NumeroScritto, passaggio);
        if (w.delChiamante) {
            // The turn is kept to the end of the caller's transaction: any
            // other ticket drawn meanwhile makes the pass run again.
            if (rileggiBiglietto(w, p.biglietto) == p.biglietto)
                break;
            continue;
        }
        // The number is committed: the turn goes to the next assignment now,
        // and the ticket is read once it has gone.
        finisciTurno(w);
        if (SoloDelModulo(p.biglietto, rileggiBiglietto(w, QVariant())))
            break;
    }
    if (w.delChiamante && w.aggiornaRegistro)
        m_turni->m_registri.insert(registro);
    finisciTurno(w);
    return int(w.n);
}

void AssegnazioneProtocollo::creaTurno(const QString &tipo, const QString &numero)
{
    Numerazione::CreaTurnoRegistro(m_db, tipo, numero, AttesaSecondi);
}

} // namespace ledger

// --- the data module's numbering operations --------------------------------

void ledger::TDataModuleQuadrel::CalcolaNRegistrazione(const QDate &dataRegistrazione, QString &numero)
{
    numero = QString::number(ledger::NRegistrazioneSuccessiva(Archivio(), dataRegistrazione));
}

int ledger::TDataModuleQuadrel::CalcolaNProtocolloDaPNota(const QString &tipoRegistro, const QString &numeroRegistro,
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

int ledger::TDataModuleQuadrel::CalcolaNumProtocolloDaRegistro(const QString &tipoRegistro, const QString &numeroRegistro)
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

int ledger::TDataModuleQuadrel::AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro,
                                                db::Transaction &transazione)
{
    ledger::AssegnazioneProtocollo a(Archivio(), TransazionePrincipale(), transazione);
    return a.Assegna(codiceInterno, aggiornaRegistro);
}
