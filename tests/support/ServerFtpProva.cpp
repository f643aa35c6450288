/*
 * Runs a small Python FTP server as a child process and learns its port from the first line it
 * prints. The constructor blocks until that line arrives, the process ends or the time limit
 * passes. Each failure leaves m_porta at 0 and a reason in m_motivo, so callers check avviato()
 * before using the port. The destructor ends the process, which otherwise serves forever.
 */
#include "tests/support/Processi.h"
#include "tests/support/ServerFtpProva.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace qt {

namespace {

// The server: one user with every right in its folder, no delay after a
// refused login, the port it got printed on the first line.
const char *const kServer = R"(
import logging, os, sys
logging.basicConfig(level=logging.ERROR)
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    print("manca", flush=True)
    sys.exit(3)
a = DummyAuthorizer()
a.add_user(os.environ["FTP_UTENTE"], os.environ["FTP_PASSWORD"], os.environ["FTP_CARTELLA"], perm="elradfmw")
class Gestore(FTPHandler):
    pass
Gestore.authorizer = a
Gestore.auth_failed_timeout = 0
Gestore.timeout = 30
s = FTPServer(("127.0.0.1", 0), Gestore)
print(s.address[1], flush=True)
s.serve_forever(timeout=0.1)
)";

// Debian's python first: a python of the user's own may lack the library.
QString python()
{
    // Returns an empty string when neither place has an interpreter; the constructor turns that
    // into its first reason.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

ServerFtpProva::ServerFtpProva(const QString &utente, const QString &password)
{
    const QString py = python();
    if (py.isEmpty()) {
        m_motivo = QStringLiteral("python3 non trovato: il server FTP di prova (python3-pyftpdlib) non parte");
        return;
    }
    // The password through the environment, never on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the system environment, so the interpreter still finds its usual
    // settings. The three names must match those the script reads from os.environ.
    env.insert(QStringLiteral("FTP_UTENTE"), utente);
    env.insert(QStringLiteral("FTP_PASSWORD"), password);
    env.insert(QStringLiteral("FTP_CARTELLA"), m_home.path());
    m_processo.setProcessEnvironment(env);
    // Keeps error output apart from standard output, where the port line is parsed; it is read
    // further down only to explain a failed start.
    m_processo.setProcessChannelMode(QProcess::SeparateChannels);
    m_processo.start(py, {QStringLiteral("-c"), QString::fromLatin1(kServer)});
    if (!m_processo.waitForStarted(kLimiteProcessoMs)) {
        m_motivo = QStringLiteral("python3 non si avvia: ") + m_processo.errorString();
        return;
    }
    QElapsedTimer t;
    t.start();
    QByteArray riga;
    // Output can arrive in pieces, so it is gathered until a newline shows the line is whole; a
    // port cut short would still parse as a number. The 200 ms wait lets the loop notice a process
    // that has ended instead of using up the whole limit.
    while (t.elapsed() < kLimiteProcessoMs && !riga.contains('\n')) {
        if (!m_processo.waitForReadyRead(200) && m_processo.state() != QProcess::Running)
            break;
        riga += m_processo.readAllStandardOutput();
    }
    riga = riga.trimmed();
    // Tested before the number, so that a missing library gets its own reason instead of the
    // general start failure.
    if (riga == "manca") {
        m_motivo = QStringLiteral("pyftpdlib non installata (pacchetto python3-pyftpdlib): test FTP saltato");
        return;
    }
    bool ok = false;
    const int porta = riga.toInt(&ok);
    // A line such as "40123" gives that port; an empty line, after a timeout or an early exit,
    // fails toInt and ends here with up to 500 characters of the error output.
    if (!ok || porta <= 0) {
        m_motivo = QStringLiteral("il server FTP di prova non è partito: ") +
                   QString::fromUtf8(m_processo.readAllStandardError()).left(500);
        return;
    }
    // Set last, as a positive port is what avviato() reports as started.
    m_porta = porta;
}

ServerFtpProva::~ServerFtpProva()
{
    if (m_processo.state() != QProcess::NotRunning) {
        // The wait follows the kill so that the process is gone before the members are destroyed
        // and the temporary folder it serves is removed.
        m_processo.kill();
        m_processo.waitForFinished(-1);
    }
}

} // namespace qt
