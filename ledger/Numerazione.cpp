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

qint64 AssegnazioneProtocollo::biglietto(int incremento)
{
    m_principale.start();
    db::Query q(m_db, &m_principale,
                QStringLiteral("SELECT\n  GEN_ID(GENSUPPNPROTOCOLLOPNOTA,%1) AS VALORE\nFROM\n  RDB$DATABASE")
                    .arg(incremento));
    return q.scalar().toLongLong();
}

int AssegnazioneProtocollo::Assegna(const QString &codiceInterno, bool aggiornaRegistro)
{
    bool ok = false;
    const qint64 chiave = codiceInterno.trimmed().toLongLong(&ok);

    // 1-2. The entry as the caller's transaction sees it.
    m_tr.start();
    QString tipo, numero;
    QDate data;
    if (ok) {
        db::Query q(m_db, &m_tr,
                    "SELECT\n  DATAREGISTRAZIONE,\n  TIPOREGISTROIVA,\n  NREGISTROIVA\nFROM\n  PNOTA\nWHERE\n"
                    "  CODICEINTERNO=:CODICE");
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
        try {
            prendiTurno(*turnoProprio, tipo, numero);
        } catch (const db::Error &e) {
            if (turnoProprio->active())
                turnoProprio->rollback();
            throw erroreInterno(QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:"), e);
        }
        turnoP = turnoProprio.get();
        if (delChiamante)
            m_turni->m_turni[{tipo, numero}] = std::move(turnoProprio);
    }
    db::Transaction &turno = *turnoP;
    // The turn ends here only when it is the assignment's own.
    auto finisciTurno = [&] {
        if (!delChiamante && turno.active())
            turno.rollback();
    };
    qint64 n = 0;
    for (int passaggio = 0;; ++passaggio) {
        if (passaggio > MassimoRipetizioni) {
            finisciTurno();
            throw db::Error(QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:") + "\r"
                            + QStringLiteral("altre assegnazioni contemporanee hanno impedito di completarla dopo "
                                             "%1 tentativi.")
                                  .arg(MassimoRipetizioni + 1));
        }
        // 3. Ticket, drawn within the register's turn: it still tells this
        // assignment that another one (of another register, or of a program
        // that does not take the turn) started meanwhile.
        const qint64 t1 = biglietto(1);
        if (Osservatore)
            Osservatore(Punto::BigliettoPreso, passaggio);
        try {
            // 4-5. The number, without the entry's own earlier one. A
            // repeated pass that finds the number it already committed has
            // nothing to change: what happened meanwhile was not on this
            // register.
            const qint64 prima = n;
            // Read in the turn's transaction (read committed): it sees every
            // number committed so far. Inside a caller's transaction also
            // the numbers that transaction wrote and has not committed yet.
            n = NProtocolloSuccessivo(m_db, turno, tipo, numero, anno, chiave);
            if (delChiamante)
                n = std::max(n, NProtocolloSuccessivo(m_db, m_tr, tipo, numero, anno, chiave));
            if (passaggio > 0 && n == prima)
                break;
            db::Query u(m_db, &m_tr, "UPDATE PNOTA SET\nNPROTOCOLLO=:NPROTOCOLLO\nWHERE\n  CODICEINTERNO=:CODICE");
            u.bind("NPROTOCOLLO", n);
            u.bind("CODICE", chiave);
            u.exec();
            if (u.rowsAffected() != 1)
                throw db::Error(QStringLiteral("Registrazione non trovata"));
            if (!delChiamante)
                m_tr.commitRetaining();
        } catch (const db::Error &e) {
            finisciTurno();
            throw erroreInterno(QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:"), e);
        }
        if (Osservatore)
            Osservatore(Punto::NumeroScritto, passaggio);
        // 6-7. Did another assignment start meanwhile?
        const qint64 t2 = biglietto(0);
        if (t2 == t1)
            break;
    }

    // 8. The register's last number, still within the register's turn, in
    // a short transaction of its own. (Not in the caller's transaction: that
    // one may predate the commit of the previous assignment on the register
    // and would then meet an update conflict on the register's row. Not in
    // the turn's: the turn ends with a rollback, which lets the next waiter
    // go on, where a commit would give it an update conflict.) Inside a
    // caller's transaction it is written there, to end with the number.
    try {
        if (aggiornaRegistro) {
            db::TransactionParams rp = db::TransactionParams::readCommitted(true);
            rp.lockTimeout = AttesaSecondi;
            std::unique_ptr<db::Transaction> registroProprio;
            if (!delChiamante) {
                registroProprio = std::make_unique<db::Transaction>(m_db, rp);
                registroProprio->start();
            }
            db::Transaction &registro = delChiamante ? m_tr : *registroProprio;
            db::Query r(m_db, &registro,
                        "UPDATE REGIVA SET\nNUMEROULTIMOPROTOCOLLO=:N\nWHERE\n  CODICE=:TIPO\n  AND\n  NUMERO=:NUMERO");
            r.bind("N", n);
            r.bind("TIPO", tipo);
            r.bind("NUMERO", numero);
            r.exec();
            if (registroProprio)
                registroProprio->commit();
        }
    } catch (const db::Error &e) {
        finisciTurno();
        throw erroreInterno(QStringLiteral("Errore interno durante l'aggiornamento del numero protocollo:"), e);
    }
    finisciTurno();
    return int(n);
}

void AssegnazioneProtocollo::prendiTurno(db::Transaction &turno, const QString &tipo, const QString &numero)
{
    for (int tentativo = 0;; ++tentativo) {
        turno.start();
        db::Query l(m_db, &turno,
                    "UPDATE PROTOCOLLOASSEGNAZIONE SET\n  NREGISTROIVA=NREGISTROIVA\nWHERE\n  TIPOREGISTROIVA=:TIPO\n"
                    "  AND\n  NREGISTROIVA=:NUMERO");
        l.bind("TIPO", tipo);
        l.bind("NUMERO", numero);
        l.exec();
        if (l.rowsAffected() == 1)
            return;
        if (tentativo > 0)
            throw db::Error(QStringLiteral("il turno del registro %1 %2 non si trova").arg(tipo, numero));
        // The register's first assignment on this archive: its row is added
        // and committed at once (a register the schema did not know yet).
        // Another assignment adding it at the same moment makes this insert
        // fail on the key once that one has committed: the row is there.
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
