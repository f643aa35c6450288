// The embedded engine set up from an installation's folder, as on a user's
// machine (no FIREBIRD or FIREBIRD_LOCK in the environment), loads its
// character sets: an archive with WIN1252 and ISO8859_1 columns is written and
// read back, and the engine's log has no complaint about its INTL module.
//
// The engine reads its configuration once per process, when the client
// loads: the archive is used by this test program run again on one test of
// its own, SetDiCaratteriProcesso.Figlio.

#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char *const kInstallazione = "QUADREL_PROVA_INTL_INSTALLAZIONE";
// The engine's log on Debian (its place is fixed when the engine is built).
const char *const kLogMotore = "/var/log/firebird/firebird3.0.log";

const QString kTesto1252 = QString::fromUtf8("Caffè «più» € 10 – così");
const QString kTestoLatin1 = QString::fromUtf8("àèéìòù ÀÈÌ ç ñ ß");

} // namespace

// Run only as a process of the test below.
TEST(SetDiCaratteriProcesso, Figlio)
{
    const QString installazione = qEnvironmentVariable(kInstallazione);
    if (installazione.isEmpty())
        GTEST_SKIP() << "solo come processo della prova dei set di caratteri";
    ASSERT_TRUE(db::preparaMotoreCondiviso(installazione + "/firebird"));
    db::Database d;
    db::ConnectParams p;
    p.database = installazione + "/archivio.fdb";
    d.create(p);
    d.execute("CREATE TABLE CARATTERI (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(40) CHARACTER SET WIN1252, "
              "B VARCHAR(40) CHARACTER SET ISO8859_1)");
    {
        db::Transaction t(d);
        t.start();
        db::Query q(d, &t, "INSERT INTO CARATTERI (ID, A, B) VALUES (1, ?, ?)");
        q.bind(0, kTesto1252);
        q.bind(1, kTestoLatin1);
        q.exec();
        t.commit();
    }
    d.disconnect();
    d.connect(p);
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, "SELECT A, B, OCTET_LENGTH(A) FROM CARATTERI WHERE ID = 1");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString(), kTesto1252);
    EXPECT_EQ(q.value(1).toString(), kTestoLatin1);
    // Stored in the column's own character set: one byte a character.
    EXPECT_EQ(q.value(2).toInt(), kTesto1252.size());
    q.close();
    t.commit();
}

TEST(SetDiCaratteri, ArchiveWithWin1252AndLatin1ColumnsThroughTheInstallationsEngine)
{
    QTemporaryDir installazione;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD");
    env.remove("FIREBIRD_LOCK");
    env.insert(kInstallazione, installazione.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=SetDiCaratteriProcesso.Figlio"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString uscita = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains("[  PASSED  ] 1 test")) << uscita.toStdString();
    EXPECT_TRUE(QFile::exists(installazione.path() + "/firebird/firebird.conf"));
    // No complaint about this installation's character sets in the engine's log.
    QFile log(kLogMotore);
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray testo = log.readAll();
        EXPECT_FALSE(testo.contains(QFile::encodeName(installazione.path() + "/firebird/intl")))
            << "the engine could not load its character sets";
    }
}
