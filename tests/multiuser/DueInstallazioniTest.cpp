// Two installations of the module on one computer whose archive is the same
// file, each process with the embedded engine set up from its own
// installation folder, as on a user's machine (no FIREBIRD or FIREBIRD_LOCK
// in the environment): their engines share one lock table, so a row one of
// them holds is held for the other too, and writers of both leave a sound
// archive.
//
// The processes are this test program run again on one test of its own,
// DueInstallazioniProcesso.Figlio, told what to do through the environment.

#include "platform/db/Database.h"
#include "tests/support/Processi.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Registrazioni.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char *const kAzione = "QUADREL_PROVA_AZIONE";
const char *const kInstallazione = "QUADREL_PROVA_INSTALLAZIONE";
const char *const kArchivio = "QUADREL_PROVA_ARCHIVIO";

// The row both processes reach: the archive's first entry.
const char *const kAggiorna =
    "UPDATE PNOTA SET NOTE='prova' WHERE CODICEINTERNO=(SELECT MIN(CODICEINTERNO) FROM PNOTA)";

class Processo {
public:
    Processo(const QString &azione, const QString &installazione, const QString &archivio)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("FIREBIRD");
        env.remove("FIREBIRD_LOCK");
        env.insert(kAzione, azione);
        env.insert(kInstallazione, installazione);
        env.insert(kArchivio, archivio);
        m_p.setProcessEnvironment(env);
        m_p.start(QFile::symLinkTarget("/proc/self/exe"),
                  {"--gtest_filter=DueInstallazioniProcesso.Figlio", "--gtest_also_run_disabled_tests"});
    }
    ~Processo()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(-1);
        }
    }
    // The next line the process writes that starts with "@" (its answers).
    QString risposta(int ms = qt::kLimiteProcessoMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (m_p.canReadLine()) {
                const QString riga = QString::fromUtf8(m_p.readLine()).trimmed();
                m_tutto += riga + "\n";
                if (riga.startsWith('@'))
                    return riga.mid(1);
            }
            if (m_p.state() == QProcess::NotRunning)
                break;
            m_p.waitForReadyRead(200);
        }
        return QStringLiteral("(nessuna risposta) ") + m_tutto + QString::fromUtf8(m_p.readAllStandardError());
    }
    void chiudiIngresso() { m_p.closeWriteChannel(); }
    bool fine() { return qt::attendiFine(m_p) && m_p.exitStatus() == QProcess::NormalExit && m_p.exitCode() == 0; }

private:
    QProcess m_p;
    QString m_tutto;
};

qint64 conta(db::Database &d, const QString &sql)
{
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, db::Sql::Composta(sql));
    return q.scalar().toLongLong();
}

} // namespace

// Run only as a process of the test below.
TEST(DueInstallazioniProcesso, Figlio)
{
    const QString azione = qEnvironmentVariable(kAzione);
    if (azione.isEmpty())
        GTEST_SKIP() << "solo come processo della prova delle due installazioni";
    ASSERT_TRUE(db::preparaMotoreCondiviso(qEnvironmentVariable(kInstallazione) + "/firebird"));
    db::Database d;
    db::ConnectParams p;
    p.database = qEnvironmentVariable(kArchivio);
    d.connect(p);
    const auto rispondi = [](const QString &s) {
        std::printf("@%s\n", qPrintable(s));
        std::fflush(stdout);
    };
    if (azione == "tieni") {
        // Holds the row until its input is closed.
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        d.execute(db::Sql::Composta(QString::fromUtf8(kAggiorna)), &t);
        rispondi("pronto");
        std::string riga;
        while (std::getline(std::cin, riga)) {
        }
        t.rollback();
    } else if (azione == "prova") {
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        try {
            d.execute(db::Sql::Composta(QString::fromUtf8(kAggiorna)), &t);
            rispondi("scritto");
        } catch (const db::Error &e) {
            rispondi(e.isLockConflict() ? "conflitto" : "errore " + e.message());
        }
        t.rollback();
    } else if (azione == "scrivi") {
        // 50 entries of three rows, each committed on its own, through the
        // registration writer (its key and its number in the date's turn).
        const QString nota(200, QChar('x')), descrizione(100, QChar('y'));
        for (int i = 0; i < 50; ++i)
            qt::Registrazione(QDate(2024, 6, 3))
                .esercizio("C")
                .descrizione(nota)
                .dare("05001000001", 20, descrizione)
                .avere("05001000001", 10, descrizione)
                .avere("05001000001", 10, descrizione)
                .scrivi(d);
        rispondi("fatto");
    }
}

TEST(DueInstallazioni, IMotoriDiDueInstallazioniSuUnArchivioCondividonoIBlocchi)
{
    qt::TestInstallation archivio{"demo"};
    QTemporaryDir prima, seconda;
    ASSERT_TRUE(prima.isValid() && seconda.isValid());

    // A row held by a process of one installation is held for a process of
    // the other.
    {
        Processo tiene("tieni", prima.path(), archivio.archivePath());
        ASSERT_EQ(tiene.risposta(), "pronto");
        Processo prova("prova", seconda.path(), archivio.archivePath());
        EXPECT_EQ(prova.risposta(), "conflitto");
        EXPECT_TRUE(prova.fine());
        tiene.chiudiIngresso();
        EXPECT_TRUE(tiene.fine());
    }
    EXPECT_TRUE(QFile::exists(prima.path() + "/firebird/firebird.conf"));
    EXPECT_FALSE(QDir(prima.path() + "/firebird/lock").exists());

    // Writers of both at once: every entry and row is there and readable.
    db::Database d;
    db::ConnectParams p;
    p.database = archivio.archivePath();
    d.connect(p);
    const qint64 testate = conta(d, "SELECT COUNT(*) FROM PNOTA");
    const qint64 righe = conta(d, "SELECT COUNT(*) FROM PNOTAMOV");
    d.disconnect();
    {
        Processo a("scrivi", prima.path(), archivio.archivePath());
        Processo b("scrivi", seconda.path(), archivio.archivePath());
        EXPECT_EQ(a.risposta(), "fatto");
        EXPECT_EQ(b.risposta(), "fatto");
        EXPECT_TRUE(a.fine());
        EXPECT_TRUE(b.fine());
    }
    d.connect(p);
    EXPECT_EQ(conta(d, "SELECT COUNT(*) FROM PNOTA"), testate + 100);
    EXPECT_EQ(conta(d, "SELECT COUNT(*) FROM PNOTAMOV"), righe + 300);
    EXPECT_EQ(conta(d, "SELECT COUNT(*) FROM PNOTA WHERE CHAR_LENGTH(NOTE)=200 AND DATAREGISTRAZIONE='2024-06-03'"),
              100);
    EXPECT_EQ(conta(d, "SELECT COUNT(*) FROM PNOTAMOV WHERE CHAR_LENGTH(DESCRIZIONESUPPLEMENTARE)=100"), 300);
}
