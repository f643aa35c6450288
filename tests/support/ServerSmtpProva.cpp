/*
 * Plays the server side of one SMTP session on a thread of its own. The constructor opens the
 * listening socket, stores its port and starts servi(), which accepts one client, answers its
 * commands line by line and records them. The test thread reads the records through getters that
 * share m_mutex with the server thread. The atomic m_fine tells the server to stop: each wait on a
 * socket lasts at most 100 ms before it is looked at again, so the destructor can join soon.
 */
#include "tests/support/ServerSmtpProva.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace qt {

namespace {

// One session's socket, read line by line with a short poll so the server
// notices when the test ends.
class Sessione {
public:
    // Takes over the descriptor and closes it on destruction, so every return from servi() also
    // ends the connection. The flag is held by reference and must outlive the session.
    Sessione(int fd, const std::atomic<bool> &fine) : m_fd(fd), m_fine(fine) {}
    ~Sessione() { ::close(m_fd); }
    // MSG_NOSIGNAL keeps a client that has already hung up from killing the test process with
    // SIGPIPE. The result is ignored; a closed connection shows up at the next riga().
    void invia(const QByteArray &r) { (void)!::send(m_fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL); }
    // Returns the next line without its CRLF, or nothing once the test ends, the client closes or
    // reading fails. Bytes after the line stay in m_buffer: with "NOOP\r\nQU" received, the first
    // call returns "NOOP" and "QU" waits for the rest.
    std::optional<QByteArray> riga()
    {
        for (;;) {
            const qsizetype i = m_buffer.indexOf("\r\n");
            if (i >= 0) {
                QByteArray r = m_buffer.left(i);
                m_buffer.remove(0, i + 2);
                return r;
            }
            pollfd p{m_fd, POLLIN, 0};
            const int n = ::poll(&p, 1, 100);
            // Checked after every poll, whatever its result, so that a client sending nothing
            // cannot hold up the destructor.
            if (m_fine.load())
                return std::nullopt;
            if (n <= 0)
                continue;
            char b[4096];
            const ssize_t letti = ::recv(m_fd, b, sizeof b, 0);
            if (letti <= 0)
                return std::nullopt;
            m_buffer.append(b, letti);
        }
    }

private:
    int m_fd;
    const std::atomic<bool> &m_fine;
    QByteArray m_buffer;
};

} // namespace

ServerSmtpProva::ServerSmtpProva(Passo rifiuta, bool muto, const QString &password)
    : m_rifiuta(rifiuta), m_muto(muto), m_passwordAttesa(password)
{
    m_ascolto = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so tests can run side by side; getsockname() below
    // reads back which it was.
    a.sin_port = 0;
    ::bind(m_ascolto, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_ascolto, 4);
    socklen_t l = sizeof a;
    ::getsockname(m_ascolto, reinterpret_cast<sockaddr *>(&a), &l);
    m_porta = ntohs(a.sin_port);
    // Started last, because servi() uses the socket prepared above. A client may connect as soon
    // as the constructor returns: the connection waits in the listen queue until it is accepted.
    m_thread = std::thread([this] { servi(); });
}

ServerSmtpProva::~ServerSmtpProva()
{
    // The order matters: the flag ends the loops, the join waits for the thread, and only then is
    // the listening socket closed, as the thread may still be polling it.
    m_fine = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_ascolto);
}

// Polls the recorded commands every 10 ms until QUIT appears, for at most five seconds. QUIT is
// recorded before its reply is sent, so this may return slightly before the connection closes; a
// session that ends without QUIT uses up the full time.
void ServerSmtpProva::attendiFine()
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limite) {
        if (!m_thread.joinable())
            return;
        {
            // Held only for the check and released before the sleep, otherwise the server thread
            // could not record the very command awaited here.
            std::lock_guard g(m_mutex);
            if (m_comandi.contains(QStringLiteral("QUIT")) || m_fine.load())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// This getter and those below return copies made under the lock, so a test may call them while the
// session is still running.
QStringList ServerSmtpProva::comandi() const
{
    std::lock_guard g(m_mutex);
    return m_comandi;
}
QString ServerSmtpProva::utente() const
{
    std::lock_guard g(m_mutex);
    return m_utente;
}
QString ServerSmtpProva::password() const
{
    std::lock_guard g(m_mutex);
    return m_password;
}
QByteArray ServerSmtpProva::messaggio() const
{
    std::lock_guard g(m_mutex);
    return m_messaggio;
}
QStringList ServerSmtpProva::destinatari() const
{
    std::lock_guard g(m_mutex);
    return m_destinatari;
}

void ServerSmtpProva::servi()
{
    int fd = -1;
    // Wakes at least every 100 ms to look at m_fine, so a test that never connects can still end.
    // A failed accept leaves fd negative and the loop tries again.
    while (!m_fine.load() && fd < 0) {
        pollfd p{m_ascolto, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            fd = ::accept(m_ascolto, nullptr, nullptr);
    }
    if (fd < 0)
        return;
    ++m_sessioni;
    Sessione s(fd, m_fine);
    if (m_muto) {
        // Reads and drops whatever arrives, which keeps the connection open without a reply until
        // the client leaves or the test ends.
        while (!m_fine.load() && s.riga()) {
        }
        return;
    }
    // Takes m_mutex itself, so it must not be called with that lock held: std::mutex is not
    // recursive.
    auto annota = [this](const QString &c) {
        std::lock_guard g(m_mutex);
        m_comandi << c;
    };
    if (m_rifiuta == Passo::Saluto) {
        s.invia("554 5.3.2 servizio non disponibile\r\n");
        // A refused greeting ends the session at once. Refusals at the later steps leave it open,
        // so the client can still send QUIT.
        return;
    }
    s.invia("220 prova.local ESMTP\r\n");
    while (auto r = s.riga()) {
        const QByteArray riga = *r;
        const QByteArray verbo = riga.left(riga.indexOf(' ') < 0 ? riga.size() : riga.indexOf(' ')).toUpper();
        if (verbo == "EHLO" || verbo == "HELO") {
            annota(QString::fromLatin1(verbo));
            if (m_rifiuta == Passo::Ehlo)
                s.invia("550 5.7.1 non gradito\r\n");
            else if (verbo == "HELO")
                s.invia("250 prova.local\r\n");
            else
                s.invia("250-prova.local\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n");
        } else if (verbo == "AUTH") {
            // Ten characters are exactly "AUTH LOGIN", so a user name sent on the same line stays
            // out of the recorded commands.
            annota(QString::fromLatin1(riga.left(10).toUpper()));
            const QList<QByteArray> parti = riga.split(' ');
            QByteArray u;
            // The user name may come as a third word on the AUTH line or as the answer to a first
            // prompt; the password is always asked for separately.
            if (parti.size() > 2) {
                u = parti[2];
            } else {
                s.invia("334 VXNlcm5hbWU6\r\n");
                auto x = s.riga();
                if (!x)
                    return;
                u = *x;
            }
            s.invia("334 UGFzc3dvcmQ6\r\n");
            auto p = s.riga();
            if (!p)
                return;
            const QString pw = QString::fromUtf8(QByteArray::fromBase64(*p));
            {
                // Stored before the check, so a test can see the login even when it is refused.
                // Only the password is compared; the user name is just recorded.
                std::lock_guard g(m_mutex);
                m_utente = QString::fromUtf8(QByteArray::fromBase64(u));
                m_password = pw;
            }
            if (m_rifiuta == Passo::Autenticazione || pw != m_passwordAttesa)
                s.invia("535 5.7.8 credenziali non valide\r\n");
            else
                s.invia("235 2.7.0 autenticato\r\n");
        } else if (verbo == "MAIL") {
            annota(QString::fromLatin1(riga));
            s.invia(m_rifiuta == Passo::Mittente ? "550 5.1.0 mittente rifiutato\r\n" : "250 2.1.0 ok\r\n");
        } else if (verbo == "RCPT") {
            annota(QString::fromLatin1(riga));
            {
                std::lock_guard g(m_mutex);
                const qsizetype a = riga.indexOf('<'), b = riga.indexOf('>');
                m_destinatari << QString::fromLatin1(riga.mid(a + 1, b - a - 1));
            }
            s.invia(m_rifiuta == Passo::Destinatario ? "550 5.1.1 destinatario sconosciuto\r\n" : "250 2.1.5 ok\r\n");
        } else if (verbo == "DATA") {
            annota(QStringLiteral("DATA"));
            if (m_rifiuta == Passo::Dati) {
                s.invia("554 5.6.0 messaggio rifiutato\r\n");
                // Refused before the message is sent, so no lines of it follow and the next line
                // is read as a command.
                continue;
            }
            s.invia("354 avanti\r\n");
            QByteArray m;
            while (auto x = s.riga()) {
                // A single dot ends the message. The sender doubles a dot that starts a line, so
                // "..x" is stored as ".x"; the CRLF that riga() removed is put back. A connection
                // lost midway also ends the loop, and the lines received so far are stored.
                if (*x == ".")
                    break;
                m += (x->startsWith("..") ? x->mid(1) : *x) + "\r\n";
            }
            {
                // The message is gathered in a local and published in one step, so the lock is not
                // held while waiting for the client.
                std::lock_guard g(m_mutex);
                m_messaggio = m;
            }
            s.invia("250 2.0.0 accodato\r\n");
        } else if (verbo == "QUIT") {
            annota(QStringLiteral("QUIT"));
            s.invia("221 2.0.0 arrivederci\r\n");
            return;
        } else if (verbo == "RSET" || verbo == "NOOP") {
            annota(QString::fromLatin1(verbo));
            s.invia("250 2.0.0 ok\r\n");
        } else {
            // An unknown command is recorded whole and refused, and the session goes on.
            annota(QString::fromLatin1(riga));
            s.invia("502 5.5.1 comando sconosciuto\r\n");
        }
    }
}

} // namespace qt
