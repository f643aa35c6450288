#pragma once
// An FTP server on the loopback for the upload tests: Debian's pyftpdlib
// (package python3-pyftpdlib) run by python3 on a port of its own, with one
// user whose login folder is a temporary folder. When python3 or the
// library is missing the server does not start and says why: the tests
// skip with that reason.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qt {

class ServerFtpProva {
public:
    explicit ServerFtpProva(const QString &utente = QStringLiteral("esporta"),
                            const QString &password = QStringLiteral("segreta-ftp"));
    ~ServerFtpProva();

    bool avviato() const { return m_porta > 0; }
    QString motivo() const { return m_motivo; }
    int porta() const { return m_porta; }
    // The user's login folder on this machine.
    QString cartella() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QProcess m_processo;
    int m_porta = 0;
    QString m_motivo;
};

} // namespace qt
