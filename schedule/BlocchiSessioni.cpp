#include "schedule/BlocchiSessioni.h"

#include "platform/db/RigaEliminata.h"
#include "platform/db/WriteScope.h"
#include "schedule/TScritturaScadenze.h"

#include <QList>
#include <QSet>

namespace schedule {

namespace {

// The sessions of `tabella` that have an instalment `esiste` names (an
// EXISTS over the session's rows E, correlated to L), read with what is
// committed now: without a session, one short read.
QList<qint64> sessioni(db::Database &d, const QString &tabella, const QString &esiste, const QVariantList &valori)
{
    const QString sql = QStringLiteral("SELECT\n  L.CODICESESSIONE\nFROM\n  EDITASCABLOCCO L\nWHERE\n"
                                       "  L.TABELLA='%1'\n  AND\n  ")
                            .arg(tabella)
                        + esiste;
    db::Transaction &t = d.keptReadTransaction();
    db::Query &q = d.keptStatement(db::Sql::Composta(sql), t);
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    QList<qint64> r;
    for (q.open(); !q.eof(); q.next())
        r << q.value(0).toLongLong();
    q.close();
    return r;
}

const db::Sql kTocca = u"UPDATE EDITASCABLOCCO SET\n  TABELLA=TABELLA\nWHERE\n  CODICESESSIONE=?";

// One session's row touched: false when the row was deleted by the
// session's reset while the touch waited for it (the session is over, and
// holds nothing).
bool toccaRiga(db::Query &q, qint64 sessione)
{
    q.bind(0, sessione);
    try {
        q.exec();
    } catch (const db::Error &e) {
        if (!db::rigaEliminata(e))
            throw;
        return false;
    }
    return true;
}

// Touches the sessions' rows in `t`: an open session's row is a lock
// conflict (or a wait, as `t` says).
void tocca(db::Transaction &t, const QList<qint64> &sessioni)
{
    db::Query q(t.database(), &t, kTocca);
    for (qint64 s : sessioni)
        toccaRiga(q, s);
}

// The transaction of a writer's touch: read committed, without waiting. A
// session holds its row from its start to its close, which no writer can
// wait out; and while the writer waited, its own write (made before the
// touch) held the instalment against that session's posting, which then
// waited for the writer in turn. Whoever meets an open session is told at
// once.
db::TransactionParams parametriTocco(db::Transaction &)
{
    return db::TransactionParams::readCommitted(false);
}

// The touch of a writer: in a transaction of its own, undone at once.
void toccaPerScrittura(db::Transaction &scrittura, const QList<qint64> &sessioni)
{
    if (sessioni.isEmpty())
        return;
    db::Transaction t(scrittura.database(), parametriTocco(scrittura));
    t.start();
    tocca(t, sessioni);
    t.rollback();
}

} // namespace

void BlocchiSessioni::RispettaChiave(db::Transaction &scrittura, LatoScadenze lato, qint64 chiave,
                                     qint64 propria)
{
    const QString t = TScritturaScadenze::TabellaViva(lato);
    // One probe of the session's rows by their key per session.
    toccaPerScrittura(scrittura,
                      sessioni(scrittura.database(), t,
                               QStringLiteral("L.CODICESESSIONE<>?\n  AND\n  EXISTS(\n    SELECT\n      1\n    FROM\n"
                                              "      EDITASCA E\n    WHERE\n      E.CODICESESSIONE=L.CODICESESSIONE\n"
                                              "      AND\n      E.CODICEINTERNO=?\n  )"),
                               {propria, chiave}));
}

void BlocchiSessioni::RispettaScritte(db::Transaction &scrittura, LatoScadenze lato, qint64 propria,
                                      QSet<qint64> *tenute)
{
    const QString t = TScritturaScadenze::TabellaViva(lato);
    db::Database &d = scrittura.database();
    // Read in the writer's transaction (read committed, as the kept read
    // is): the rows it wrote are seen there alone. The other sessions are
    // few; each is probed once for all the run's rows, by their key.
    const QString comuni = QStringLiteral("      EDITASCA A\n      JOIN EDITASCA E ON\n      E.CODICESESSIONE=%1\n"
                                          "      AND\n      E.CODICEINTERNO=A.CODICEINTERNO\n    WHERE\n"
                                          "      A.CODICESESSIONE=?\n      AND\n"
                                          "      A.RDB$RECORD_VERSION=CURRENT_TRANSACTION");
    db::Query q(d, &scrittura,
                db::Sql::Composta(QStringLiteral("SELECT\n  L.CODICESESSIONE\nFROM\n  EDITASCABLOCCO L\nWHERE\n  L.TABELLA='%1'\n  AND\n"
                               "  L.CODICESESSIONE<>?\n  AND\n  EXISTS(\n    SELECT\n      1\n    FROM\n")
                        .arg(t)
                    + comuni.arg(QStringLiteral("L.CODICESESSIONE")) + QStringLiteral("\n  )")));
    q.bind(0, propria);
    q.bind(1, propria);
    QList<qint64> altre;
    for (q.open(); !q.eof(); q.next())
        altre << q.value(0).toLongLong();
    q.close();
    if (altre.isEmpty())
        return;
    db::Transaction tocco(d, parametriTocco(scrittura));
    tocco.start();
    db::Query u(d, &tocco, kTocca);
    for (qint64 s : altre) {
        try {
            toccaRiga(u, s);
        } catch (const db::Error &e) {
            if (!e.isLockConflict() || !tenute)
                throw;
            // The refusing session's rows among the written ones, for the
            // caller to name one.
            db::Query k(d, &scrittura,
                        db::Sql::Composta(QStringLiteral("SELECT\n  A.CODICEINTERNO\nFROM\n") + comuni.arg(QStringLiteral("?"))));
            k.bind(0, s);
            k.bind(1, propria);
            for (k.open(); !k.eof(); k.next())
                tenute->insert(k.value(0).toLongLong());
            k.close();
            throw;
        }
    }
    tocco.rollback();
}

void BlocchiSessioni::RispettaCondizione(db::Transaction &scrittura, LatoScadenze lato,
                                         const QString &condizione, const QVariantList &valori)
{
    const QString t = TScritturaScadenze::TabellaViva(lato);
    // The instalments are found by the condition (its index) and each looked
    // up among the session's rows by their key.
    toccaPerScrittura(scrittura,
                      sessioni(scrittura.database(), t,
                               QStringLiteral("EXISTS(\n    SELECT\n      1\n    FROM\n      (\n        SELECT\n"
                                              "          CODICEINTERNO\n        FROM\n          %1\n        WHERE\n")
                                       .arg(t)
                                   + condizione
                                   + QStringLiteral("\n      ) Z\n      JOIN EDITASCA E ON\n"
                                                    "      E.CODICESESSIONE=L.CODICESESSIONE\n      AND\n"
                                                    "      E.CODICEINTERNO=Z.CODICEINTERNO\n  )"),
                               valori));
}

namespace {

// The other sessions of `tabella` that have one of the instalments of
// `sessione` (with `propria` the session itself too).
QList<qint64> sessioniSovrapposte(db::Database &d, const QString &tabella, qint64 sessione, bool propria)
{
    return sessioni(d, tabella,
                    (propria ? QStringLiteral("(\n    L.CODICESESSIONE=?\n    OR\n")
                             : QStringLiteral("L.CODICESESSIONE<>?\n  AND\n  (\n"))
                        + QStringLiteral("    EXISTS(\n      SELECT\n        1\n      FROM\n        EDITASCA A\n"
                                         "        JOIN EDITASCA E ON\n        E.CODICESESSIONE=L.CODICESESSIONE\n"
                                         "        AND\n        E.CODICEINTERNO=A.CODICEINTERNO\n      WHERE\n"
                                         "        A.CODICESESSIONE=?\n    )\n  )"),
                    {sessione, sessione});
}

} // namespace

void BlocchiSessioni::RispettaSessione(db::Transaction &scrittura, LatoScadenze lato, qint64 sessione,
                                       bool propria)
{
    const QString t = TScritturaScadenze::TabellaViva(lato);
    toccaPerScrittura(scrittura, sessioniSovrapposte(scrittura.database(), t, sessione, propria));
}

bool BlocchiSessioni::Blocca(db::Transaction &blocco, LatoScadenze lato, qint64 sessione,
                             const QStringList &confronta, qint64 *cambiate)
{
    if (cambiate)
        *cambiate = 0;
    const QString t = TScritturaScadenze::TabellaViva(lato);
    db::Database &d = blocco.database();
    // The session's row, made once and committed on its own: the writers
    // must see it to meet it.
    {
        db::Transaction &k = d.keptReadTransaction();
        db::Query &q = d.keptStatement(
            u"SELECT\n  TABELLA\nFROM\n  EDITASCABLOCCO\nWHERE\n  CODICESESSIONE=?", k);
        q.bind(0, sessione);
        const QVariant presente = q.scalar();
        if (presente.isNull() || presente.toString() != t) {
            db::WriteScope w(d, db::TransactionParams::readCommitted(false));
            db::Query u(d, &w.transaction(),
                        u"UPDATE OR INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA)\n"
                         "VALUES (?, CAST(? AS VARCHAR(10)))\nMATCHING (CODICESESSIONE)");
            u.bind(0, sessione);
            u.bind(1, t);
            try {
                u.exec();
                w.commit();
            } catch (const db::Error &e) {
                if (e.isLockConflict())
                    return false; // another holds it
                throw;
            }
        }
    }
    try {
        db::Query q(d, &blocco, kTocca);
        q.bind(0, sessione);
        q.exec();
        // What the session must not meet, read apart from its hold: a
        // change not yet committed is a conflict here.
        db::TransactionParams p = db::TransactionParams::readCommitted(false);
        p.recVersion = false;
        db::Transaction v(d, p);
        v.start();
        tocca(v, sessioniSovrapposte(d, t, sessione, false));
        // The columns compared are the caller's own names, never data.
        QStringList diverse;
        for (const QString &c : confronta)
            diverse << QStringLiteral("Z.%1 IS DISTINCT FROM A.%1").arg(c);
        db::Query letti(d, &v,
                        db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*)%2\nFROM\n  EDITASCA A\n  JOIN %1 Z ON\n"
                                       "  Z.CODICEINTERNO=A.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=?")
                            .arg(t, diverse.isEmpty() ? QString()
                                                      : QStringLiteral(",\n  SUM(IIF(%1, 1, 0))")
                                                            .arg(diverse.join(QStringLiteral(" OR\n  "))))));
        letti.bind(0, sessione);
        letti.open();
        if (cambiate && !diverse.isEmpty() && !letti.eof())
            *cambiate = letti.value(1).toLongLong();
        letti.close();
        v.rollback();
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            return false;
        throw;
    }
    return true;
}

void BlocchiSessioni::Elimina(db::Transaction &scrittura, qint64 sessione)
{
    // A conflict (the row held) is let pass inside the block, which keeps
    // the rest of the caller's transaction.
    db::Query q(scrittura.database(), &scrittura,
                u"EXECUTE BLOCK (S INTEGER = ?)\nAS\nBEGIN\n"
                 "  DELETE FROM EDITASCABLOCCO\n  WHERE\n    CODICESESSIONE=:S;\n"
                 "  WHEN ANY DO\n  BEGIN\n  END\nEND");
    q.bind(0, sessione);
    q.exec();
}

void BlocchiSessioni::EliminaLasciata(db::Transaction &scrittura, qint64 sessione)
{
    db::Query q(scrittura.database(), &scrittura,
                u"DELETE FROM EDITASCABLOCCO\nWHERE\n  CODICESESSIONE=?");
    q.bind(0, sessione);
    q.exec();
}

} // namespace schedule
