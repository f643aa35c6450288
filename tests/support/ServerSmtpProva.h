#pragma once
// A tiny SMTP server on the loopback for the mailing tests: it accepts one
// session on a port of its own, speaks the few replies of a plain session
// with AUTH LOGIN, records what the client said and the message it sent,
// and can refuse at a chosen step or stay silent (to try time limits).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace qt {

class ServerSmtpProva {
public:
    enum class Passo { Nessuno, Saluto, Ehlo, Autenticazione, Mittente, Destinatario, Dati };

    // `rifiuta`: the step answered with a 5xx reply; `muto`: accepts the
    // connection and never answers. The password the login must carry.
    explicit ServerSmtpProva(Passo rifiuta = Passo::Nessuno, bool muto = false,
                             const QString &password = QStringLiteral("segreta"));
    ~ServerSmtpProva();

    int porta() const { return m_porta; }
    // Waits (up to a few seconds) for the session to end.
    void attendiFine();

    // What the client sent, one command a line (the message's lines left
    // out), the login decoded, the message's bytes as received (dot-
    // unstuffed, without the final ".").
    QStringList comandi() const;
    QString utente() const;
    QString password() const;
    QByteArray messaggio() const;
    QStringList destinatari() const;
    bool sessioni() const { return m_sessioni.load() > 0; }

private:
    void servi();

    Passo m_rifiuta;
    bool m_muto;
    QString m_passwordAttesa;
    int m_ascolto = -1;
    int m_porta = 0;
    std::atomic<bool> m_fine{false};
    std::atomic<int> m_sessioni{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_comandi, m_destinatari;
    QString m_utente, m_password;
    QByteArray m_messaggio;
};

} // namespace qt
