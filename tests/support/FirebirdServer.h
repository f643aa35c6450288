#pragma once
// A real Firebird server (SuperServer) for the tests of several users: its
// own process on a free port of the loopback address, with its own
// configuration, security database, lock and temporary folders in a folder
// of its own. Stopped (and its folder removed) by the destructor; it also
// dies with the test process.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace qt {

class FirebirdServer {
public:
    // `aliases`: alias -> database path, written into the server's
    // databases.conf.
    explicit FirebirdServer(const std::map<QString, QString> &aliases = {});
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // False when the server could not be started; error() says why.
    bool running() const;
    QString error() const { return m_error; }

    // The server as a "Nome Server" of dati.ini: "127.0.0.1/port".
    QString host() const;
    int port() const { return m_port; }
    // "host:path" for a database of this server.
    QString remote(const QString &pathOrAlias) const { return host() + ":" + pathOrAlias; }
    // A folder for the server's databases (removed with the server).
    QString dataFolder() const;

    // The administrator login of the test servers.
    static QString user();
    static QString password();

    // Stops the server now (SIGTERM, then SIGKILL after a while).
    void stop();
    // Starts it again after stop(), on the same port, configuration and
    // databases (as a server that comes back after a failure).
    void start();

    // The server program (QUADREL_FIREBIRD_SERVER, else the Debian path).
    static QString serverProgram();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// A test installation's archive served by a Firebird server of its own: the
// server started with the archive as alias "ditta", a dati.ini beside the
// archive naming it, and Firebird's login (ISC_USER, ISC_PASSWORD) set to
// the server's administrator until this object goes, then put back.
class ArchivioServito {
public:
    explicit ArchivioServito(const QString &archivio);
    ~ArchivioServito();
    ArchivioServito(const ArchivioServito &) = delete;
    ArchivioServito &operator=(const ArchivioServito &) = delete;

    // Empty when the server runs and dati.ini names it; else what failed.
    QString errore() const { return m_errore; }
    const FirebirdServer &server() const { return m_server; }
    FirebirdServer &server() { return m_server; }

private:
    FirebirdServer m_server;
    QString m_errore;
    bool m_login = false;
    QByteArray m_utente, m_password;
};

// Copies a template database into the server's data folder; returns its path.
// Without forced writes unless asked (the tests' own copies: a commit then
// costs no wait for the disk).
QString copyTemplateForServer(const FirebirdServer &server, const QString &templ, const QString &fileName,
                              bool forcedWrites = false);

} // namespace qt
