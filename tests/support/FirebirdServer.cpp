/*
 * Runs a private Firebird server for a test, with its configuration, security database, locks and
 * data in a temporary folder, listening on a loopback port. The constructor prepares the folder
 * and calls start, which launches the process and returns once the port accepts connections or the
 * attempt has failed. Failures are not thrown: they leave a text in the error member, which the
 * caller checks. ArchivioServito puts one existing archive behind such a server and points
 * dati.ini and the login variables of the test process at it.
 */
#include "tests/support/FirebirdServer.h"
#include "tests/support/Processi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qt {

namespace {

// A port of the loopback address that nobody listens on now.
int freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick an unused port, which getsockname then reads back. A failure on
    // the way returns 0, and start() does nothing with port 0.
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof(a);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    // A completed connect is the whole test: nothing is sent, and the socket is closed straight
    // away.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
    ::close(s);
    return ok;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // A short write counts as a failure too, because the byte count must equal the text's size.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

QString FirebirdServer::serverProgram()
{
    const QByteArray p = qgetenv("QUADREL_FIREBIRD_SERVER");
    // An empty variable counts as unset and gives the default path.
    return p.isEmpty() ? QStringLiteral("/usr/sbin/firebird") : QString::fromLocal8Bit(p);
}

QString FirebirdServer::user() { return QStringLiteral("SYSDBA"); }
QString FirebirdServer::password()
{
    QFile f(QStringLiteral(QUADREL_TEMPLATE_DIR) + "/security3.fdb.password");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

FirebirdServer::FirebirdServer(const std::map<QString, QString> &aliases)
{
    const QString root = m_dir.path();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (!QFile::exists(serverProgram())) {
        m_error = serverProgram() + QStringLiteral(" missing (package firebird3.0-server)");
        return;
    }
    QDir().mkpath(root + "/lock");
    QDir().mkpath(root + "/tmp");
    QDir().mkpath(root + "/data");
    const QString security = root + "/security3.fdb";
    if (!QFile::copy(QStringLiteral(QUADREL_TEMPLATE_DIR) + "/security3.fdb", security)) {
        m_error = QStringLiteral("no security database template");
        return;
    }
    // The copy takes over the template's permissions, which may be read-only, while the server has
    // to write to its security database.
    QFile(security).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Chosen once, before the configuration that records it. A later stop() and start() reuse the
    // same file and therefore the same port.
    m_port = freePort();
    QByteArray conf;
    conf += "ServerMode = Super\n";
    conf += "RemoteServicePort = " + QByteArray::number(m_port) + "\n";
    conf += "RemoteBindAddress = 127.0.0.1\n";
    conf += "SecurityDatabase = " + security.toLocal8Bit() + "\n";
    conf += "AuthServer = Srp\n";
    conf += "UserManager = Srp\n";
    // Full access lets clients open a database by its path as well as by alias, which the files
    // put in the data folder need, as they get no alias.
    conf += "DatabaseAccess = Full\n";
    QByteArray dbs;
    // One line for each alias, in the form "ditta = /path/to/archive.fdb".
    for (const auto &[alias, path] : aliases)
        dbs += alias.toLocal8Bit() + " = " + path.toLocal8Bit() + "\n";
    if (!writeFile(root + "/firebird.conf", conf) || !writeFile(root + "/databases.conf", dbs)) {
        m_error = QStringLiteral("cannot write the configuration");
        return;
    }

    start();
}

void FirebirdServer::start()
{
    // A second call while the server runs changes nothing. After stop() it starts again on the
    // same folder, so the databases in it are kept.
    if (running() || m_port == 0)
        return;
    const QString root = m_dir.path();
    m_error.clear();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD names the root folder where the server looks for firebird.conf and databases.conf,
    // so the machine's own installation settings are not used.
    env.insert("FIREBIRD", root);
    env.insert("FIREBIRD_LOCK", root + "/lock");
    env.insert("FIREBIRD_TMP", root + "/tmp");
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(root);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(root + "/server.out");
    // The server ends with the test process, whatever way that ends.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(serverProgram(), {});
    if (!m_process->waitForStarted(kLimiteProcessoMs)) {
        m_error = QStringLiteral("the server did not start: ") + m_process->errorString();
        m_process.reset();
        return;
    }
    QElapsedTimer inAscolto;
    inAscolto.start();
    // A started process is not yet a listening one, so the port is tried every 50 ms up to the
    // limit. A server that dies early ends the loop at once instead of using up the time.
    while (inAscolto.elapsed() < kLimiteProcessoMs && !accepts(m_port)) {
        if (m_process->state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    // The loop has three ways out, so the outcome is checked afresh. The server's own output goes
    // into the message before stop() drops the process, after which running() is false and the
    // error text remains.
    if (m_process->state() != QProcess::Running || !accepts(m_port)) {
        QFile out(root + "/server.out");
        out.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("the server does not answer on port %1: %2").arg(m_port).arg(QString::fromLocal8Bit(out.readAll()));
        stop();
    }
}

FirebirdServer::~FirebirdServer() { stop(); }

bool FirebirdServer::running() const { return m_process && m_process->state() == QProcess::Running; }

QString FirebirdServer::host() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }

// The trailing slash matters: copyTemplateForServer appends the file name directly.
QString FirebirdServer::dataFolder() const { return m_dir.path() + "/data/"; }

void FirebirdServer::stop()
{
    if (!m_process)
        return;
    // A polite termination lets the server close its databases; after 10 seconds it is killed, and
    // that wait has no limit, so no process is left when the object is dropped.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    m_process.reset();
}

ArchivioServito::ArchivioServito(const QString &archivio)
    : m_server(std::map<QString, QString>{{QStringLiteral("ditta"), archivio}})
{
    if (!m_server.running()) {
        m_errore = m_server.error();
        return;
    }
    QFile ini(QFileInfo(archivio).absolutePath() + "/dati.ini");
    if (!ini.open(QIODevice::WriteOnly)) {
        m_errore = QStringLiteral("dati.ini: ") + ini.errorString();
        return;
    }
    ini.write(("[CONFIG]\nNome Server=" + m_server.host() + "\nAlias=ditta\n").toUtf8());
    ini.close();
    // The variables belong to the whole process, so the earlier values are kept for the
    // destructor. m_login is set last: after an early return there is nothing to put back.
    m_utente = qgetenv("ISC_USER");
    m_password = qgetenv("ISC_PASSWORD");
    qputenv("ISC_USER", FirebirdServer::user().toUtf8());
    qputenv("ISC_PASSWORD", FirebirdServer::password().toUtf8());
    m_login = true;
}

ArchivioServito::~ArchivioServito()
{
    // This runs before the member server is destroyed, so the login is restored first and the
    // server stops afterwards.
    if (m_login) {
        qputenv("ISC_USER", m_utente);
        qputenv("ISC_PASSWORD", m_password);
    }
}

QString copyTemplateForServer(const FirebirdServer &server, const QString &templ, const QString &fileName,
                              bool forcedWrites)
{
    const QString dest = server.dataFolder() + fileName;
    // QFile::copy does not overwrite, so a file left by an earlier call under the same name has to
    // go first.
    QFile::remove(dest);
    QFile::copy(QStringLiteral(QUADREL_TEMPLATE_DIR) + "/" + templ + ".fdb", dest);
    QFile(dest).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!forcedWrites) {
        // Before the server opens it, through the local engine.
        QProcess gfix;
        // Asynchronous writes spare the wait for the disk at each commit. The setting is stored in
        // the database file, so it still holds when the server opens it.
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), FirebirdServer::user(), QStringLiteral("-write"),
                                            QStringLiteral("async"), dest});
        attendiFine(gfix);
    }
    return dest;
}

} // namespace qt
