#pragma once
// The module's network client, over libcurl: the transfers the module makes
// to servers the firm names in its settings: an e-mail through an SMTP
// server, files uploaded to an FTP server, and the login to either alone (to
// try the settings), all with the same server record and the same outcome.
//
// Every transfer runs on the caller's thread and has time limits, so a
// silent server cannot freeze a window: one for the connection, one for the
// whole transfer. Passwords travel only to libcurl: never into a message,
// an outcome or a log.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::net {

// A server of the firm's settings.
struct Server {
    QString host;             // a name or an address, nothing else
    int porta = 0;            // 0: the protocol's default
    QString utente;
    QString password;
    int secondiConnessione = 30; // the connection, greeting and login included
    int secondiTrasferimento = 300; // the whole transfer
};

// A server field as users type it: a host, or a host and a port
// ("ftp.example.com:2121", "[::1]:2121"). The port is left as it is when
// the text has none.
void ImpostaHostPorta(Server &server, const QString &testo);

// How a transfer ended. `errore` is a text for the user (never a secret).
struct Esito {
    bool ok = false;
    // The failure came before a session with the server was open (the name
    // not found, the connection refused or silent): the caller says it could
    // not connect.
    bool connessione = false;
    QString errore;
};

// --- e-mail -------------------------------------------------------------------------
struct Messaggio {
    QString descrizioneMittente; // the sender's display name
    QString indirizzoMittente;
    QStringList destinatari;     // bare addresses
    QString oggetto;
    QString testo;               // line breaks CR, LF or CR LF
    QStringList allegati;        // full paths, attached in this order
};

// The addresses of a recipients field as a mail program reads it: separated
// by "," or ";", blanks dropped, "Name <address>" taken as the address.
QStringList IndirizziDestinatari(const QString &testo);
// True for an address of the form local@domain without blanks, quotes,
// angle brackets or control characters.
bool IndirizzoValido(const QString &indirizzo);
// True for a host name or an IPv4/IPv6 address (no scheme, path or user).
bool HostValido(const QString &host);

// The message as sent (headers and MIME body, CR LF lines): the sender as
// "description <address>", texts outside ASCII as UTF-8 (encoded words in
// the headers, base64 in the body), the attachments in order under their
// file names. Throws std::runtime_error when an attachment cannot be read or
// an address is not valid.
QByteArray ComponiMessaggio(const Messaggio &m, const QDateTime &data, const QString &idMessaggio);

class ClienteRete {
public:
    // Sends through the SMTP server (AUTH LOGIN with the server's user and
    // password; STARTTLS when the server offers it; port 465 speaks TLS
    // from the start; port 0 is 25).
    static Esito InviaPosta(const Server &server, const Messaggio &messaggio);
    // The session alone, nothing sent: greeting, EHLO, STARTTLS when
    // offered, AUTH LOGIN when the server has a user, NOOP, QUIT.
    static Esito ProvaPosta(const Server &server);
};

// --- FTP ------------------------------------------------------------------------------
// A session with an FTP server, as a user works it: log in, change to a
// folder, upload files. The connection stays open between the calls and is
// closed (QUIT) when the session ends. Every call keeps within the server's
// time limits; an upload that stalls for the connection limit stops too.
// Passive mode, binary transfers; TLS when the server offers it.
class SessioneFtp {
public:
    explicit SessioneFtp(const Server &server);
    ~SessioneFtp();
    SessioneFtp(const SessioneFtp &) = delete;
    SessioneFtp &operator=(const SessioneFtp &) = delete;

    // Connects and logs in. A failure here is a connection failure (also a
    // refused login: `connessione` then says whether a session ever opened).
    Esito Connetti();
    // Changes to `cartella`: relative to the login folder, or absolute when
    // it begins with "/". The uploads that follow go there.
    Esito CambiaCartella(const QString &cartella);
    // Uploads the local file `locale` under `nomeRemoto` (a bare name) into
    // the current folder, replacing a file of that name.
    Esito Carica(const QString &locale, const QString &nomeRemoto);

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace platform::net
