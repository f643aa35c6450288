// Sharing a firm's archive through a Firebird server as the README tells it:
// the archive moved where the server keeps it, an alias in the server's
// databases.conf, and only dati.ini with "Nome Server" and "Alias" left in
// the folder the user parameter "Archivio" names. Every road that opens the
// archive reaches it through the server, and none looks for the file in
// the folder first.

#include "framework/forms/ModuleWindow.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "module/EntryRoad.h"
#include "schedule/TDataModuleScadPagF.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace {

class SondaRicetta : public ModuleWindow {
public:
    SondaRicetta(QObject *dm, TTabXForm *s) : ModuleWindow(nullptr, dm, s, 519, 7) {}
};

// Firebird's login set to the server's administrator while it lives.
struct LoginServer {
    LoginServer()
        : utente(qgetenv("ISC_USER")), password(qgetenv("ISC_PASSWORD"))
    {
        qputenv("ISC_USER", qt::FirebirdServer::user().toUtf8());
        qputenv("ISC_PASSWORD", qt::FirebirdServer::password().toUtf8());
    }
    ~LoginServer()
    {
        qputenv("ISC_USER", utente);
        qputenv("ISC_PASSWORD", password);
    }
    QByteArray utente, password;
};

TEST(RicettaServer, OnlyDatiIniLeftInTheFirmsFolderReachesTheArchiveThroughTheServer)
{
    qt::TestInstallation inst{"demo"};
    QTemporaryDir cartellaServer;
    ASSERT_TRUE(cartellaServer.isValid());
    const QString spostato = cartellaServer.filePath("archivio.fdb");
    ASSERT_TRUE(QFile::rename(inst.archivePath(), spostato));
    qt::FirebirdServer server(std::map<QString, QString>{{QStringLiteral("ditta"), spostato}});
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    {
        QFile ini(QFileInfo(inst.archivePath()).absolutePath() + "/dati.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[CONFIG]\r\nNome Server=" + server.host() + "\r\nAlias=ditta\r\n").toUtf8());
    }
    LoginServer login;
    const QString remoto = server.host() + ":ditta";

    ui::ScriptedInteraction script;
    {
        TTabXForm s;
        ASSERT_TRUE(s.SetUserPerNum(1));
        ledger::TDataModuleQuadrel dm(nullptr, &s);
        EXPECT_TRUE(dm.Connesso());
        EXPECT_EQ(s.IBDatabase1.name(), remoto);
    }
    {
        TTabXForm s;
        ASSERT_TRUE(s.SetUserPerNum(1));
        schedule::TDataModuleScadPagF dm(nullptr, &s);
        EXPECT_TRUE(s.IBDatabase1.connected());
        EXPECT_EQ(s.IBDatabase1.name(), remoto);
    }
    // A function opened from the host, as a user opens it.
    QString raggiunto;
    entry::registerWindow(entry::Function::Causali, [&](QObject *dm, TTabXForm *s) {
        raggiunto = s->IBDatabase1.name();
        return new SondaRicetta(dm, s);
    });
    entry::run(entry::Function::Causali, 1, 23);
    entry::unregisterWindow(entry::Function::Causali);
    EXPECT_EQ(raggiunto, remoto);
    for (ModuleWindow *w : ModuleWindow::openWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_UI_CLEAN(script);
    // Nothing was made in the firm's folder in the archive's place.
    EXPECT_FALSE(QFile::exists(inst.archivePath()));
}

} // namespace

namespace {

// A dati.ini naming a server but no alias is no archive kept elsewhere: with
// the file gone from the folder, both data modules say it was not found and
// nothing is made there or on the server in its place.
TEST(RicettaServer, AServerWithoutAnAliasIsNoArchiveAndNothingIsMade)
{
    qt::TestInstallation inst{"demo"};
    ASSERT_TRUE(QFile::remove(inst.archivePath()));
    {
        QFile ini(QFileInfo(inst.archivePath()).absolutePath() + "/dati.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[CONFIG]\r\nNome Server=localhost\r\n");
    }
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere");
    {
        TTabXForm s;
        ASSERT_TRUE(s.SetUserPerNum(1));
        ledger::TDataModuleQuadrel dm(nullptr, &s);
        EXPECT_FALSE(dm.Connesso());
    }
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(QFile::exists(inst.archivePath()));
}

} // namespace
