#pragma once
// A gate for tests of two users writing at once: every insert into a table
// stops, before its row is stored, until the test opens the gate; the test
// waits until the writers it expects stand at the gate (each one's arrival
// is committed at once, apart from its writer's transaction), so that all of
// them have read what they read before any of them has written. The gate is
// a key held uncommitted by the test: a writer's insert of the same key
// waits for it, and once it is committed the insert fails and the failure is
// swallowed. Writers that run in transactions that wait for locks only.

#include "platform/db/Database.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <thread>

namespace qt {

class Porta {
public:
    // With `condizione` (a condition of the trigger, on NEW or
    // CURRENT_CONNECTION) only the inserts that meet it stop at the gate.
    Porta(const QString &archivio, const QString &tabella, const QString &condizione = QString())
    {
        db::ConnectParams cp;
        cp.database = archivio;
        m_db.connect(cp);
        m_db.execute(u"CREATE TABLE PORTA_CHIAVE (K INTEGER NOT NULL PRIMARY KEY)");
        m_db.execute(u"CREATE TABLE PORTA_ARRIVI (CONNESSIONE BIGINT)");
        m_db.execute(db::Sql::Composta(QStringLiteral("CREATE TRIGGER PORTA_%1 FOR %1 BEFORE INSERT AS\n"
                                    "BEGIN\n"
                                    "  IF (%2) THEN\n"
                                    "  BEGIN\n"
                                    "    IN AUTONOMOUS TRANSACTION DO\n"
                                    "      INSERT INTO PORTA_ARRIVI VALUES (CURRENT_CONNECTION);\n"
                                    "    BEGIN\n"
                                    "      INSERT INTO PORTA_CHIAVE VALUES (1);\n"
                                    "      WHEN ANY DO BEGIN END\n"
                                    "    END\n"
                                    "  END\n"
                                    "END")
                         .arg(tabella, condizione.isEmpty() ? QStringLiteral("1=1") : condizione)));
        m_chiusa = std::make_unique<db::Transaction>(m_db, db::TransactionParams::readCommitted());
        m_chiusa->start();
        db::Query q(m_db, m_chiusa.get(), u"INSERT INTO PORTA_CHIAVE VALUES (1)");
        q.exec();
    }
    ~Porta()
    {
        apri();
        m_db.disconnect();
    }

    // Waits until `scrittori` attachments have come to the gate (or
    // `limiteMs` have passed); whether they have.
    bool attendi(int scrittori, int limiteMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limiteMs) {
            db::Transaction tr(m_db, db::TransactionParams::readCommitted());
            tr.start();
            db::Query q(m_db, &tr, u"SELECT COUNT(DISTINCT CONNESSIONE) FROM PORTA_ARRIVI");
            const bool arrivati = q.scalar().toInt() >= scrittori;
            tr.commit();
            if (arrivati)
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Lets every writer at the gate, and every later one, go on.
    void apri()
    {
        if (m_chiusa && m_chiusa->active())
            m_chiusa->commit();
    }

private:
    db::Database m_db;
    std::unique_ptr<db::Transaction> m_chiusa;
};

} // namespace qt
