/*
 * Sends mail and uploads files by FTP through libcurl. For mail the whole message is composed in
 * memory first, then fed to libcurl by a read callback. An FTP session keeps one handle for its
 * life: Connetti must succeed before CambiaCartella or Carica, and each of them is a separate
 * request on that handle. The outcome of a transfer is turned into an Esito by esitoDi, while
 * ComponiMessaggio reports by exception, which InviaPosta catches.
 */
#include "platform/net/ClienteRete.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace platform::net {

namespace {

const QByteArray kCrLf("\r\n");

// --- libcurl: one global initialisation, one handle per transfer -----------------------------

void inizializzaCurl()
{
    // The global initialisation must run once before the first handle, even when two threads make
    // theirs together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns the libcurl handle and the recipients' list. It cannot be copied: two owners would free
// both twice, and libcurl holds the address of this object's `errore`.
struct Handle {
    CURL *h = nullptr;
    curl_slist *lista = nullptr;
    char errore[CURL_ERROR_SIZE] = {};
    Handle()
    {
        inizializzaCurl();
        h = curl_easy_init();
        if (!h)
            throw std::runtime_error("libcurl: impossibile creare una connessione");
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errore);
        // Without this libcurl may use signals for its time limits, which disturbs a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    }
    ~Handle()
    {
        // libcurl does not copy the list, so it has to live until the transfer is over; a null
        // list is accepted here.
        curl_slist_free_all(lista);
        curl_easy_cleanup(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

// The common options of a transfer to `server`: time limits and login.
// The password goes to libcurl only.
void impostaServer(Handle &c, const Server &server)
{
    // Zero would mean libcurl's own default here and no limit at all for the whole transfer, so
    // the least value is 1 second.
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, long(std::max(1, server.secondiConnessione)));
    curl_easy_setopt(c.h, CURLOPT_TIMEOUT, long(std::max(1, server.secondiTrasferimento)));
    // Also a server that answers and then falls silent stops within the limit.
    curl_easy_setopt(c.h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, server.secondiConnessione)));
    if (!server.utente.isEmpty()) {
        // libcurl copies the text options, so these temporary byte arrays may die at the end of
        // the line.
        curl_easy_setopt(c.h, CURLOPT_USERNAME, server.utente.toUtf8().constData());
        curl_easy_setopt(c.h, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    }
}

// The user's reason for the failures a user meets and can act on (the
// library's own texts are English); empty for the others, whose library
// text is shown as it is.
QString reasonOf(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Server sconosciuto: verificare il nome del server e la rete");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Il server non accetta la connessione: verificare server, porta e rete");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Il server non ha risposto entro il tempo massimo");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Accesso negato dal server: verificare utente e password");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Accesso negato dal server");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Indirizzo del server non valido");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Connessione protetta (SSL/TLS) non riuscita");
    default:
        return QString();
    }
}

// The outcome of curl_easy_perform: a failure before the session opened is
// a connection failure.
Esito esitoDi(Handle &c, CURLcode rc)
{
    Esito e;
    if (rc == CURLE_OK) {
        e.ok = true;
        return e;
    }
    // Three sources in order: the user's words, the detail libcurl wrote in the buffer, then its
    // general text for the code, so that the message is not left empty.
    QString testo = reasonOf(rc);
    if (testo.isEmpty())
        testo = QString::fromUtf8(c.errore).trimmed();
    if (testo.isEmpty())
        testo = QString::fromUtf8(curl_easy_strerror(rc));
    e.errore = testo;
    // The last reply code tells how far the session got; 0 means that no reply came. A timeout
    // with 0 is a connection failure, one after a reply such as 250 is not.
    long risposta = 0;
    curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &risposta);
    e.connessione = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT || rc == CURLE_SSL_CONNECT_ERROR ||
                    rc == CURLE_URL_MALFORMAT || (rc == CURLE_OPERATION_TIMEDOUT && risposta == 0) ||
                    (rc == CURLE_WEIRD_SERVER_REPLY && risposta == 0);
    return e;
}

QString urlServer(const QString &schema, const Server &s, int portaPredefinita)
{
    QString host = s.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return schema + QStringLiteral("://") + host + QLatin1Char(':') +
           QString::number(s.porta > 0 ? s.porta : portaPredefinita);
}

// Any control character (a line break above all) in a text that becomes part
// of a command to the server.
bool haControlli(const QString &t)
{
    for (const QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Claims to have taken all the bytes, as a smaller count makes libcurl stop with an error. Without
// a write function the data would go to standard output.
size_t scarta(char *, size_t size, size_t nitems, void *) { return size * nitems; }

// --- message composition -------------------------------------------------------------------

bool soloAsciiStampabile(const QString &t)
{
    // An empty text passes, having no character to refuse.
    for (const QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// A header text on one line: line breaks and other controls become blanks.
QString unaRiga(const QString &t)
{
    // A line break left in the text would end the header and start another one. Each control
    // becomes one blank, so a CR LF pair leaves two.
    QString r = t;
    for (QChar &c : r) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return r.trimmed();
}

// RFC 2047 encoded words (UTF-8, base64), each whole characters and at most
// 75 characters long, separated by a folding blank.
QByteArray paroleCodificate(const QString &t)
{
    QByteArray out;
    QByteArray parola;
    auto chiudi = [&] {
        if (parola.isEmpty())
            return;
        // Readers drop the white space between neighbouring encoded words, so this fold does not
        // show in the text.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + parola.toBase64() + "?=";
        parola.clear();
    };
    for (qsizetype i = 0; i < t.size();) {
        // A surrogate pair is taken as one, since half of it has no valid UTF-8 form.
        const qsizetype n = t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
        const QByteArray b = t.mid(i, n).toUtf8();
        // 39 bytes make 52 base64 characters, and with the 12 of the frame a word of 64, within
        // the limit of 75. With 38 bytes gathered, a two-byte letter would make 40, so the word is
        // closed first.
        if (parola.size() + b.size() > 39)
            chiudi();
        parola += b;
        i += n;
    }
    chiudi();
    return out;
}

QByteArray testoIntestazione(const QString &t)
{
    const QString r = unaRiga(t);
    return soloAsciiStampabile(r) ? r.toLatin1() : paroleCodificate(r);
}

QByteArray mittente(const QString &descrizione, const QString &indirizzo)
{
    const QString d = unaRiga(descrizione);
    // Without a description the address stands alone, with no angle brackets.
    if (d.isEmpty())
        return indirizzo.toLatin1();
    QByteArray nome;
    if (!soloAsciiStampabile(d)) {
        nome = paroleCodificate(d);
    } else {
        QString q = d;
        // Backslashes come first: done after the quotes, this would double the backslashes added
        // for them. The name a"b goes out as "a\"b".
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        nome = '"' + q.toLatin1() + '"';
    }
    return nome + " <" + indirizzo.toLatin1() + ">";
}

// A header line folded at its blanks so that no line passes 78 characters
// where a blank allows it.
QByteArray intestazione(const QByteArray &nome, const QByteArray &valore)
{
    // The value is cut at its blanks and each piece is put back with one after it; the blank left
    // at the end of a line is trimmed.
    QByteArray out;
    QByteArray riga = nome + ": ";
    for (const QByteArray &pezzo : valore.split(' ')) {
        // The cut removed the blank that follows the line break; adding it again restores the
        // fold.
        if (pezzo.contains("\r\n")) { // already folded encoded words
            riga += pezzo + ' ';
            continue;
        }
        // The second condition keeps a line that holds just the name, or just the folding blank,
        // from being closed empty. A piece longer than the limit therefore goes out whole.
        if (riga.size() + pezzo.size() > 78 && riga.trimmed().size() > nome.size() + 1) {
            out += riga.trimmed() + "\r\n";
            riga = " ";
        }
        riga += pezzo + ' ';
    }
    out += riga.trimmed();
    return out + "\r\n";
}

QByteArray base64Righe(const QByteArray &dati)
{
    // MIME allows 76 characters a line. 100 bytes become 136 characters: one line of 76 and one of
    // 60. Empty data gives no line.
    const QByteArray b = dati.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + kCrLf;
    return out;
}

// The attachment's name in the headers: its file name, quotes and
// backslashes dropped; outside ASCII also as an RFC 2231 parameter.
QByteArray parametriNome(const QString &param, const QString &nomeFile)
{
    QString n = unaRiga(nomeFile);
    n.remove(QLatin1Char('"'));
    n.remove(QLatin1Char('\\'));
    // The plain form is for printable ASCII. Otherwise the starred form goes out: "perché.pdf" as
    // filename gives filename*=UTF-8''perch%C3%A9.pdf.
    if (soloAsciiStampabile(n))
        return param.toLatin1() + "=\"" + n.toLatin1() + '"';
    return param.toLatin1() + "*=UTF-8''" + n.toUtf8().toPercentEncoding();
}

QByteArray testoCrLf(const QString &testo)
{
    QString t = testo;
    // All line ends are first brought to a bare LF; turning LF into CR LF directly would give CR
    // CR LF where the pair was already there.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t.toUtf8();
}

QByteArray dataRfc(const QDateTime &data)
{
    // The C locale gives the English day and month names that mail requires, whatever the user's
    // language.
    const QLocale c = QLocale::c();
    // The sign is written apart from the digits, or it would be lost under one hour. An offset of
    // -12600 seconds is -210 minutes and gives "-0330".
    const int offset = data.offsetFromUtc() / 60;
    const QString zona = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(data, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zona).toLatin1();
}

} // namespace

void ImpostaHostPorta(Server &server, const QString &testo)
{
    const QString t = testo.trimmed();
    // The host part takes colons only inside brackets, so a bare "::1" is not cut and becomes the
    // host as it is.
    static const QRegularExpression conPorta(QStringLiteral("^(\\[[^\\]]*\\]|[^:\\[\\]]*):([0-9]{1,5})$"));
    const auto m = conPorta.match(t);
    // "server:587" sets both fields. With a port outside 1-65535 the whole text becomes the host
    // and the old port stays; HostValido then refuses that host for its colon.
    if (m.hasMatch() && m.captured(2).toInt() > 0 && m.captured(2).toInt() < 65536) {
        server.host = m.captured(1);
        server.porta = m.captured(2).toInt();
    } else {
        server.host = t;
    }
}

QStringList IndirizziDestinatari(const QString &testo)
{
    // Semicolons and commas separate alike, and empty parts are skipped, so a trailing separator
    // does no harm. The addresses are not checked here.
    QString t = testo;
    t.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList indirizzi;
    for (QString parte : t.split(QLatin1Char(','))) {
        parte = parte.trimmed();
        // With angle brackets just what they enclose is kept: "Nome <x>; y" gives "x" and "y".
        const qsizetype a = parte.lastIndexOf(QLatin1Char('<'));
        const qsizetype b = parte.lastIndexOf(QLatin1Char('>'));
        if (a >= 0 && b > a)
            parte = parte.mid(a + 1, b - a - 1).trimmed();
        if (!parte.isEmpty())
            indirizzi << parte;
    }
    return indirizzi;
}

bool IndirizzoValido(const QString &indirizzo)
{
    static const QRegularExpression re(QStringLiteral("^[^\\s@<>\"(),;:\\\\\\[\\]]+@[A-Za-z0-9._-]+$"));
    // Comes before the pattern because "$" also matches ahead of a final line break. It also makes
    // the later toLatin1 calls lossless.
    if (!soloAsciiStampabile(indirizzo))
        return false;
    const qsizetype at = indirizzo.indexOf(QLatin1Char('@'));
    // The domain needs a dot that is not its first character: with no dot indexOf gives -1, with a
    // leading one at + 1, and both are refused. A final dot is refused too.
    return re.match(indirizzo).hasMatch() && at > 0 && !indirizzo.endsWith(QLatin1Char('.')) &&
           indirizzo.indexOf(QLatin1Char('.'), at) > at + 1;
}

bool HostValido(const QString &hostIn)
{
    QString host = hostIn.trimmed();
    // inet_pton wants an IPv6 address without its brackets.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return false;
    // Sixteen bytes hold an IPv6 address; an IPv4 one fills four.
    unsigned char indirizzo[16];
    const QByteArray h = host.toLatin1();
    if (inet_pton(AF_INET, h.constData(), indirizzo) == 1 || inet_pton(AF_INET6, h.constData(), indirizzo) == 1)
        return true;
    // Labels of 1 to 63 letters, digits and hyphens that do not start with a hyphen, with a final
    // dot allowed. Characters that would change the meaning of a URL, such as "/" and "@", do not
    // pass.
    static const QRegularExpression nome(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return host.size() <= 253 && nome.match(host).hasMatch();
}

QByteArray ComponiMessaggio(const Messaggio &m, const QDateTime &data, const QString &idMessaggio)
{
    // Addresses are checked before an attachment is read, as they go unescaped into the headers
    // and into the server's commands.
    if (!IndirizzoValido(m.indirizzoMittente))
        throw std::runtime_error(
            QStringLiteral("Indirizzo del mittente non valido: %1").arg(m.indirizzoMittente).toStdString());
    if (m.destinatari.isEmpty())
        throw std::runtime_error("Nessun destinatario");
    for (const QString &d : m.destinatari) {
        if (!IndirizzoValido(d))
            throw std::runtime_error(QStringLiteral("Indirizzo del destinatario non valido: %1").arg(d).toStdString());
    }
    // The bodies of the parts are all base64, which has no "_", so the boundary cannot occur
    // inside them.
    const QByteArray confine = "=_confine_" + QUuid::createUuid().toByteArray(QUuid::Id128);

    QByteArray out;
    out += intestazione("Date", dataRfc(data));
    out += intestazione("From", mittente(m.descrizioneMittente, m.indirizzoMittente));
    out += intestazione("To", m.destinatari.join(QStringLiteral(", ")).toLatin1());
    // The subject does not pass through intestazione: encoded words carry their own folds, and a
    // plain ASCII subject stays on one line however long.
    out += "Subject: " + testoIntestazione(m.oggetto) + kCrLf;
    out += intestazione("Message-ID", "<" + unaRiga(idMessaggio).toLatin1() + ">");
    out += "MIME-Version: 1.0" + kCrLf;
    // The first line would reach 31 + 53 = 84 characters, so intestazione puts the boundary on a
    // line of its own.
    out += intestazione("Content-Type", "multipart/mixed; boundary=\"" + confine + "\"");
    // The empty line ends the headers; each part below has one too, before its body.
    out += kCrLf;
    out += "--" + confine + kCrLf;
    out += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
    out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
    // The output of base64Righe ends with a line break, which the next boundary needs in order to
    // start a line.
    out += base64Righe(testoCrLf(m.testo));
    for (const QString &percorso : m.allegati) {
        QFile f(percorso);
        // An attachment that cannot be read stops the whole message, so it does not leave
        // incomplete.
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Impossibile leggere l'allegato \"%1\": %2")
                                         .arg(percorso, f.errorString())
                                         .toStdString());
        const QByteArray dati = f.readAll();
        // Just the file name goes into the message, not the local folders.
        const QString nome = QFileInfo(percorso).fileName();
        out += "--" + confine + kCrLf;
        out += "Content-Type: application/octet-stream; " + parametriNome(QStringLiteral("name"), nome) + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        out += "Content-Disposition: attachment; " + parametriNome(QStringLiteral("filename"), nome) + kCrLf + kCrLf;
        out += base64Righe(dati);
    }
    out += "--" + confine + "--" + kCrLf;
    return out;
}

namespace {

// The reading position in a message that belongs to the caller, who must keep it until the
// transfer ends.
struct Lettura {
    const QByteArray *dati;
    qsizetype pos = 0;
};

size_t leggiBlocco(char *buffer, size_t size, size_t nitems, void *utente)
{
    auto *l = static_cast<Lettura *>(utente);
    // Gives the lesser of the room and the rest: 100000 bytes with room for 65536 go as 65536,
    // then 34464, then 0, which libcurl takes as the end.
    const size_t n = std::min<size_t>(size * nitems, size_t(l->dati->size() - l->pos));
    memcpy(buffer, l->dati->constData() + l->pos, n);
    l->pos += qsizetype(n);
    return n;
}

// A server name that HostValido refuses: a connection failure, said with
// the name as typed.
Esito nomeServerNonValido(const QString &host)
{
    Esito e;
    e.connessione = true;
    e.errore = QStringLiteral("Nome del server non valido: \"%1\"").arg(unaRiga(host));
    return e;
}

// A transfer to the mail server: SMTP over TLS on port 465, otherwise plain
// SMTP that moves to TLS when the server offers it; the login, if any, by
// AUTH LOGIN.
void impostaPosta(Handle &c, const Server &server)
{
    // On this port TLS starts with the connection, so the schema is "smtps". A port left at 0
    // becomes 25.
    const bool tls = server.porta == 465;
    curl_easy_setopt(c.h, CURLOPT_URL,
                     urlServer(tls ? QStringLiteral("smtps") : QStringLiteral("smtp"), server, 25).toUtf8().constData());
    if (!tls)
        curl_easy_setopt(c.h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    impostaServer(c, server);
    if (!server.utente.isEmpty())
        curl_easy_setopt(c.h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
}

} // namespace

Esito ClienteRete::InviaPosta(const Server &server, const Messaggio &messaggio)
{
    if (!HostValido(server.host))
        return nomeServerNonValido(server.host);
    Esito e;
    QByteArray dati;
    try {
        // The Message-ID takes the sender's domain. An address without "@" gives an empty one
        // here, but ComponiMessaggio then refuses the sender.
        const QString dominio = messaggio.indirizzoMittente.section(QLatin1Char('@'), 1);
        dati = ComponiMessaggio(messaggio, QDateTime::currentDateTime(),
                                QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + dominio);
    } catch (const std::exception &ex) {
        e.errore = QString::fromStdString(ex.what());
        return e;
    }
    // The connection is prepared once the message is ready: a wrong address or a missing
    // attachment fails without reaching the server.
    Handle c;
    impostaPosta(c, server);
    curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, ("<" + messaggio.indirizzoMittente.toUtf8() + ">").constData());
    // The list copies each text, and the new head is kept in the handle's `lista`, which frees it.
    for (const QString &d : messaggio.destinatari)
        c.lista = curl_slist_append(c.lista, ("<" + d.toUtf8() + ">").constData());
    curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.lista);
    Lettura l{&dati};
    curl_easy_setopt(c.h, CURLOPT_READFUNCTION, leggiBlocco);
    curl_easy_setopt(c.h, CURLOPT_READDATA, &l);
    curl_easy_setopt(c.h, CURLOPT_UPLOAD, 1L);
    // The cast matters: this option reads a curl_off_t from a variable argument list, where
    // nothing converts the type.
    curl_easy_setopt(c.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(dati.size()));
    return esitoDi(c, curl_easy_perform(c.h));
}

Esito ClienteRete::ProvaPosta(const Server &server)
{
    if (!HostValido(server.host))
        return nomeServerNonValido(server.host);
    Handle c;
    impostaPosta(c, server);
    // Without recipients nor message libcurl sends the one command given.
    curl_easy_setopt(c.h, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, scarta);
    return esitoDi(c, curl_easy_perform(c.h));
}

// --- FTP ------------------------------------------------------------------------------

struct SessioneFtp::Dati {
    Server server;
    // One handle for the whole session lets libcurl use the same connection again from one request
    // to the next.
    Handle c;
    QString base;     // ftp://host:port
    QString cartella; // the path of the current folder in the URL ("" or "a/b/")
    // Set by Connetti alone: a later request that fails does not lower it.
    bool connesso = false;
};

namespace {

size_t leggiFile(char *buffer, size_t size, size_t nitems, void *utente)
{
    auto *f = static_cast<QFile *>(utente);
    const qint64 n = f->read(buffer, qint64(size * nitems));
    // A read error must abort the transfer: a 0 would look like the end of the file and leave a
    // cut copy as if complete.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

Esito errore(const QString &testo)
{
    Esito e;
    e.errore = testo;
    return e;
}

// A request for the folder at `url` (the login folder, or one below it):
// connection, login and the change of folder, nothing transferred.
Esito richiestaCartella(Handle &c, const QString &url)
{
    curl_easy_setopt(c.h, CURLOPT_URL, url.toUtf8().constData());
    // The handle keeps its options between requests, so what an earlier Carica set has to be
    // turned back here.
    curl_easy_setopt(c.h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c.h, CURLOPT_NOBODY, 1L);
    return esitoDi(c, curl_easy_perform(c.h));
}

} // namespace

SessioneFtp::SessioneFtp(const Server &server) : d(std::make_unique<Dati>())
{
    // Nothing is opened here: these options stay on the handle for all the requests of the
    // session.
    d->server = server;
    d->base = urlServer(QStringLiteral("ftp"), server, 21);
    impostaServer(d->c, server);
    curl_easy_setopt(d->c.h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // One CWD with the whole folder, as the user typed it.
    curl_easy_setopt(d->c.h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(d->c.h, CURLOPT_WRITEFUNCTION, scarta);
    // A transfer that moves nothing for the connection limit stops.
    curl_easy_setopt(d->c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(d->c.h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, server.secondiConnessione)));
}

// Defined here, where Dati is complete, as the unique_ptr needs in order to delete it.
SessioneFtp::~SessioneFtp() = default;

Esito SessioneFtp::Connetti()
{
    if (!HostValido(d->server.host))
        return nomeServerNonValido(d->server.host);
    // The login folder: connection and login only.
    const Esito e = richiestaCartella(d->c, d->base + QLatin1Char('/'));
    // A failed attempt closes the way to the other methods. The folder goes back to the login one,
    // even on a second connection.
    d->connesso = e.ok;
    d->cartella.clear();
    return e;
}

Esito SessioneFtp::CambiaCartella(const QString &cartella)
{
    if (!d->connesso)
        return errore(QStringLiteral("Non connesso al server FTP"));
    // A line break in the folder would end the command to the server and start another.
    if (haControlli(cartella))
        return errore(QStringLiteral("Percorso non valido: \"%1\"").arg(unaRiga(cartella)));
    QString c = cartella.trimmed();
    // Trailing slashes go, but a lone "/" stays, as it names the root.
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    // The path starts from the login folder, not from the current one: "a" and then "b" leads to
    // "b/". "/a/b/" gives "%2Fa/b/", "/" gives "%2F/", and an empty folder returns to the login
    // one.
    QString percorso;
    if (!c.isEmpty()) {
        // libcurl reads the URL's path as relative to the login folder; an
        // encoded first "/" keeps an absolute folder absolute.
        const bool assoluta = c.startsWith(QLatin1Char('/'));
        percorso = QString::fromLatin1(QUrl::toPercentEncoding(assoluta ? c.mid(1) : c, "/"));
        if (assoluta)
            percorso = QStringLiteral("%2F") + percorso;
        percorso += QLatin1Char('/');
    }
    const Esito e = richiestaCartella(d->c, d->base + QLatin1Char('/') + percorso);
    // After a refusal the earlier folder stays, and Carica goes on writing there.
    if (e.ok)
        d->cartella = percorso;
    return e;
}

Esito SessioneFtp::Carica(const QString &locale, const QString &nomeRemoto)
{
    if (!d->connesso)
        return errore(QStringLiteral("Non connesso al server FTP"));
    // The name must be a single one: a "/" or ".." would take the file out of the current folder.
    if (nomeRemoto.isEmpty() || haControlli(nomeRemoto) || nomeRemoto.contains(QLatin1Char('/')) ||
        nomeRemoto == QLatin1String(".") || nomeRemoto == QLatin1String(".."))
        return errore(QStringLiteral("Nome file non valido: \"%1\"").arg(unaRiga(nomeRemoto)));
    QFile f(locale);
    if (!f.open(QIODevice::ReadOnly))
        return errore(QStringLiteral("Impossibile leggere il file \"%1\": %2").arg(locale, f.errorString()));
    // With the folder "a/b/" the name "x y.txt" ends the URL as "/a/b/x%20y.txt".
    const QString url = d->base + QLatin1Char('/') + d->cartella + QString::fromLatin1(QUrl::toPercentEncoding(nomeRemoto));
    curl_easy_setopt(d->c.h, CURLOPT_URL, url.toUtf8().constData());
    // Undoes the setting of richiestaCartella, which asked for no transfer.
    curl_easy_setopt(d->c.h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(d->c.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->c.h, CURLOPT_READFUNCTION, leggiFile);
    curl_easy_setopt(d->c.h, CURLOPT_READDATA, &f);
    curl_easy_setopt(d->c.h, CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
    const Esito e = esitoDi(d->c, curl_easy_perform(d->c.h));
    // The file object dies with this method while the handle lives on, so the pointer to it must
    // not stay there.
    curl_easy_setopt(d->c.h, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(d->c.h, CURLOPT_UPLOAD, 0L);
    return e;
}

} // namespace platform::net
