// Opening an archive named by dati.ini on a real Firebird server: what works
// connects, every failure is reported with the database's reason and opens
// or creates nothing else.

#include "framework/session/DatabaseOpen.h"
#include "platform/core/IniFile.h"
#include "tests/support/ConteggiScritture.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

class AperturaServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        archivio = dir.path() + "/server/archivio.fdb";
        QDir().mkpath(dir.path() + "/server");
        QFile::copy(qt::templatePath("archive"), archivio);
        QFile(archivio).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        server = std::make_unique<qt::FirebirdServer>(std::map<QString, QString>{{"ditta", archivio}});
        ASSERT_TRUE(server->running()) << server->error().toStdString();
        // The firm's folder on this computer, with a stale copy of the
        // archive that must never be opened while a server is named.
        cartella = dir.path() + "/ditta/";
        QDir().mkpath(cartella);
        QFile::copy(qt::templatePath("archive"), cartella + "archivio.fdb");
        QFile(cartella + "archivio.fdb").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void datiIni(const QString &testo)
    {
        QFile f(cartella + "dati.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo.toUtf8());
    }
    QString datiIniOra()
    {
        QFile f(cartella + "dati.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool apri(db::Database &d, const QString &password = qt::FirebirdServer::password())
    {
        return session::ApriDatabase(d, cartella, QString(), qt::FirebirdServer::user(), password);
    }
    QStringList fileDelServer() { return QDir(dir.path() + "/server").entryList(QDir::Files); }

    QTemporaryDir dir;
    QString archivio, cartella;
    std::unique_ptr<qt::FirebirdServer> server;
};

TEST_F(AperturaServer, AliasKnownToTheServerConnects)
{
    datiIni("[CONFIG]\nNome Server=" + server->host() + "\nAlias=ditta\n");
    ui::ScriptedInteraction script;
    db::Database d;
    EXPECT_TRUE(apri(d));
    EXPECT_EQ(d.name(), server->host() + ":ditta");
    EXPECT_UI_CLEAN(script);
}

// Each failure: the reason of the database, nothing created, the local copy
// not opened, dati.ini as it was.
struct Guasto {
    const char *titolo;
    QString ini;              // with $S for the server
    QString reason;           // part of the message
    bool wrongPassword = false;
    bool serverDown = false;
};

TEST_F(AperturaServer, FailuresAreReportedAndOpenNothingElse)
{
    QFile rotto(dir.path() + "/server/rotto.fdb");
    ASSERT_TRUE(rotto.open(QIODevice::WriteOnly));
    rotto.write(QByteArray(16384, 'x'));
    rotto.close();
    const Guasto casi[] = {
        {"unknown alias", "[CONFIG]\nNome Server=$S\nAlias=sconosciuto\n", "sconosciuto"},
        {"wrong password", "[CONFIG]\nNome Server=$S\nAlias=ditta\n", "ISC_PASSWORD", true},
        {"damaged copy on the server", "[CONFIG]\nNome Server=$S\nAlias=" + dir.path() + "/server/rotto.fdb\n",
         "rotto.fdb"},
        {"server named without alias, wrong password", "[CONFIG]\nNome Server=$S\n", "ISC_PASSWORD", true},
        {"server down", "[CONFIG]\nNome Server=$S\nAlias=ditta\n", "127.0.0.1", false, true},
    };
    const QStringList primaFile = fileDelServer();
    for (const Guasto &c : casi) {
        SCOPED_TRACE(c.titolo);
        if (c.serverDown)
            server->stop();
        const QString ini = QString(c.ini).replace("$S", server->host());
        datiIni(ini);
        ui::ScriptedInteraction script;
        script.expectMessage(ui::Kind::Error, "Apertura / creazione del database non riuscita!");
        db::Database d;
        EXPECT_FALSE(apri(d, c.wrongPassword ? QStringLiteral("sbagliata") : qt::FirebirdServer::password()));
        EXPECT_FALSE(d.connected());
        EXPECT_UI_CLEAN(script);
        ASSERT_EQ(script.log().size(), 1);
        EXPECT_TRUE(script.log().first().contains(c.reason, Qt::CaseInsensitive)) << script.log().first().toStdString();
        // Said in Italian: the engine's own words go to the log.
        for (const char *inglese : {"Your user name", "Unable to complete", "Error while", "not a valid", "I/O error"})
            EXPECT_FALSE(script.log().first().contains(QLatin1String(inglese))) << script.log().first().toStdString();
        EXPECT_EQ(fileDelServer(), primaFile);
        EXPECT_EQ(datiIniOra(), ini);
    }
}

// A server named without an alias reaches the firm's folder through it; a
// file the server finds missing there is created (and only then).
TEST_F(AperturaServer, ServerWithoutAliasReachesTheFolderThroughTheServer)
{
    datiIni("[CONFIG]\nNome Server=" + server->host() + "\n");
    {
        ui::ScriptedInteraction script;
        db::Database d;
        EXPECT_TRUE(apri(d));
        EXPECT_EQ(d.name(), server->host() + ":" + cartella + "archivio.fdb");
        EXPECT_UI_CLEAN(script);
    }
    QFile::remove(cartella + "archivio.fdb");
    ui::ScriptedInteraction script;
    script.expectMessage("Effettuata creazione data base");
    db::Database d;
    EXPECT_TRUE(apri(d));
    EXPECT_TRUE(QFile::exists(cartella + "archivio.fdb"));
    EXPECT_UI_CLEAN(script);
}

// No server named, and the folder's file held by a server: the file is
// there but locked, which is reported as it is (no server question, no
// creation, nothing written into dati.ini).
TEST_F(AperturaServer, ALocalFileHeldByAServerIsReportedAsLocked)
{
    db::Database tenuto;
    db::ConnectParams p;
    p.database = server->remote(cartella + "archivio.fdb");
    p.user = qt::FirebirdServer::user();
    p.password = qt::FirebirdServer::password();
    tenuto.connect(p);
    ASSERT_TRUE(tenuto.connected());
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Error, "Apertura / creazione del database non riuscita!");
    db::Database d;
    EXPECT_FALSE(apri(d));
    EXPECT_FALSE(d.connected());
    EXPECT_UI_CLEAN(script);
    ASSERT_EQ(script.log().size(), 1);
    EXPECT_TRUE(script.log().first().contains("archivio.fdb")) << script.log().first().toStdString();
    EXPECT_FALSE(QFile::exists(cartella + "dati.ini"));
}

// No dati.ini and no database in the folder (nor a way to create one): the
// server question; an answer that leads nowhere is not written down.
TEST_F(AperturaServer, TheServerAnswerIsKeptOnlyWhenItWorks)
{
    const QString vuota = dir.path() + "/manca/sotto/";
    cartella = vuota; // a folder that does not exist: nothing can be created there
    {
        ui::ScriptedInteraction script;
        script.expectMessage("Non trovato dati.ini").expectInput({"127.0.0.1/1", ""});
        script.expectMessage(ui::Kind::Error, "Apertura / creazione del database non riuscita!");
        db::Database d;
        EXPECT_FALSE(apri(d));
        EXPECT_UI_CLEAN(script);
        EXPECT_FALSE(QFile::exists(vuota + "dati.ini"));
    }
}

} // namespace

namespace {

// Through a server the count of a write is a question of its own to the
// server, asked only when wanted: the answers are those of the embedded
// engine.
TEST_F(AperturaServer, WritesReportTheRowsOfTheirLastRun)
{
    db::Database d;
    db::ConnectParams p;
    p.database = server->remote(QStringLiteral("ditta"));
    p.user = qt::FirebirdServer::user();
    p.password = qt::FirebirdServer::password();
    d.connect(p);
    qt::verificaConteggiScritture(d);
}

} // namespace
