// The network client: the message as composed (no network), and the SMTP
// session against the scripted loopback server: the dialogue and the
// message it received, a refusal at each step, a server down and a silent
// one stopped by the time limit.
#include "platform/net/ClienteRete.h"
#include "tests/support/ServerSmtpProva.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>

using namespace platform::net;
using qt::ServerSmtpProva;

namespace {

// The parts of a multipart message: headers and decoded body of each.
struct Parte {
    QByteArray intestazioni, corpo;
};

// The boundary is taken from the first boundary="..." in the message, and the loop cuts between
// one delimiter line and the next. The closing delimiter has "--" where the search wants CR LF, so
// it ends the loop without giving a part. A missing boundary is an EXPECT, as an ASSERT cannot
// stand in a function that returns a value.
std::vector<Parte> parti(const QByteArray &messaggio)
{
    const QRegularExpression re(QStringLiteral("boundary=\"([^\"]+)\""));
    const auto m = re.match(QString::fromLatin1(messaggio));
    EXPECT_TRUE(m.hasMatch());
    const QByteArray confine = "--" + m.captured(1).toLatin1();
    std::vector<Parte> out;
    QByteArray tutto = messaggio;
    qsizetype i = tutto.indexOf(confine + "\r\n");
    while (i >= 0) {
        const qsizetype inizio = i + confine.size() + 2;
        // The CR LF before a delimiter belongs to the delimiter, so it is searched for with it and
        // left out of the body.
        const qsizetype fine = tutto.indexOf("\r\n" + confine, inizio);
        if (fine < 0)
            break;
        const QByteArray p = tutto.mid(inizio, fine - inizio);
        const qsizetype s = p.indexOf("\r\n\r\n");
        Parte x;
        x.intestazioni = p.left(s);
        // Each part is taken to be base64; fromBase64 by default skips the line breaks inside it.
        x.corpo = QByteArray::fromBase64(p.mid(s + 4));
        out.push_back(x);
        // Stepping over the CR LF puts the search on the delimiter just found: the line that ends
        // one part opens the next.
        i = tutto.indexOf(confine + "\r\n", fine + 2);
    }
    return out;
}

// The two files last as long as this object, whose QTemporaryDir deletes them with itself, so it
// must outlive the call that reads them. The QFile locals close when the constructor ends, so the
// bytes are written out before use.
struct Allegati {
    Allegati()
    {
        con = dir.filePath("20261016_CON_Caffè_Nerò.CSV");
        per = dir.filePath("per.csv");
        QFile a(con), b(per);
        a.open(QIODevice::WriteOnly);
        a.write("80012345678;;1;X;X;\r\n");
        b.open(QIODevice::WriteOnly);
        // The length counts the literal's closing NUL: 21 bytes plus one. E8 before ";" is not
        // valid UTF-8 and the second line begins with a dot, so a text conversion or a dot lost on
        // the way would show. The checks below repeat the same 22.
        b.write(QByteArray("\xE8;\r\n.riga col punto\r\n", 22));
    }
    QTemporaryDir dir;
    QString con, per;
};

Messaggio messaggio(const Allegati &a)
{
    Messaggio m;
    m.descrizioneMittente = QStringLiteral("Caffè Nerò S.r.l.");
    m.indirizzoMittente = "amministrazione@caffe.example";
    m.destinatari = {"studio@example.com", "copia@example.org"};
    m.oggetto = QStringLiteral("Comunicazione liquidazioni IVA – 3° trimestre");
    // One line end of each kind, CR, LF and CR LF: the body must bring them all to CR LF without
    // doubling the last.
    m.testo = QStringLiteral("Buongiorno,\rin allegato i file.\nCordiali saluti\r\nÀ presto");
    m.allegati = {a.con, a.per};
    return m;
}

Server server(int porta)
{
    Server s;
    s.host = "127.0.0.1";
    s.porta = porta;
    s.utente = "utente@caffe.example";
    s.password = "segreta";
    s.secondiConnessione = 2;
    s.secondiTrasferimento = 10;
    return s;
}

} // namespace

TEST(ClienteRete, AddressesAndHosts)
{
    EXPECT_EQ(IndirizziDestinatari(" a@b.it; Studio Rossi <c@d.com> ,, e@f.org "),
              (QStringList{"a@b.it", "c@d.com", "e@f.org"}));
    for (const char *buono : {"a@b.it", "nome.cognome+iva@studio-rossi.example.com"})
        EXPECT_TRUE(IndirizzoValido(QString::fromLatin1(buono))) << buono;
    // The address holding CR LF would, written into an SMTP command, end that line and start
    // another RCPT TO.
    for (const char *cattivo : {"", "a", "a@", "@b.it", "a b@c.it", "a@b", "a@b.it\r\nRCPT TO:<x@y.z>", "<a@b.it>",
                                "a@b.it>", "\"a\"@b.it"})
        EXPECT_FALSE(IndirizzoValido(QString::fromLatin1(cattivo))) << cattivo;
    for (const char *buono : {"smtp.example.com", "127.0.0.1", "::1", "[::1]", "localhost"})
        EXPECT_TRUE(HostValido(QString::fromLatin1(buono))) << buono;
    for (const char *cattivo : {"", "smtp://x", "x/y", "user@host", "host:25", "a b", "-x.com"})
        EXPECT_FALSE(HostValido(QString::fromLatin1(cattivo))) << cattivo;
}

// The message without a network: headers, encoded words, the body in UTF-8
// with CR LF lines, the attachments in order with their bytes and names.
TEST(ClienteRete, ComposedMessage)
{
    Allegati a;
    // A fixed offset of 3600 seconds makes the Date header end in +0100 whatever the machine's
    // time zone.
    const QDateTime data(QDate(2026, 10, 16), QTime(9, 30, 5), QTimeZone(3600));
    const QByteArray msg = ComponiMessaggio(messaggio(a), data, "id1@caffe.example");
    const qsizetype fineIntestazioni = msg.indexOf("\r\n\r\n");
    const QByteArray intestazioni = msg.left(fineIntestazioni);
    EXPECT_TRUE(intestazioni.contains("Date: Fri, 16 Oct 2026 09:30:05 +0100\r\n"));
    EXPECT_TRUE(intestazioni.contains("To: studio@example.com, copia@example.org\r\n"));
    EXPECT_TRUE(intestazioni.contains("Message-ID: <id1@caffe.example>\r\n"));
    EXPECT_TRUE(intestazioni.contains("MIME-Version: 1.0\r\n"));
    // Non-ASCII header texts as UTF-8 encoded words; the address stays plain.
    const QRegularExpression from(QStringLiteral("From: =\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?= <amministrazione@caffe.example>"));
    const auto f = from.match(QString::fromLatin1(intestazioni));
    ASSERT_TRUE(f.hasMatch()) << intestazioni.toStdString();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(f.captured(1).toLatin1())), QStringLiteral("Caffè Nerò S.r.l."));
    const QRegularExpression parola(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?="));
    // The slice needs Message-ID to follow Subject directly in the composed headers.
    const qsizetype s = intestazioni.indexOf("Subject: ");
    const qsizetype e = intestazioni.indexOf("\r\nMessage-ID");
    // The bytes of all the encoded words are joined before a single UTF-8 decoding, so a letter
    // split between two words still comes out whole.
    QByteArray oggetto;
    for (auto it = parola.globalMatch(QString::fromLatin1(intestazioni.mid(s, e - s))); it.hasNext();)
        oggetto += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    EXPECT_EQ(QString::fromUtf8(oggetto), QStringLiteral("Comunicazione liquidazioni IVA – 3° trimestre"));
    for (const QByteArray &r : intestazioni.split('\n'))
        EXPECT_LE(r.trimmed().size(), 78) << r.toStdString();

    const std::vector<Parte> p = parti(msg);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(p[0].intestazioni.contains("text/plain; charset=UTF-8"));
    EXPECT_EQ(QString::fromUtf8(p[0].corpo),
              QStringLiteral("Buongiorno,\r\nin allegato i file.\r\nCordiali saluti\r\nÀ presto"));
    // In UTF-8 è is C3 A8 and ò is C3 B2, hence %C3%A8 and %C3%B2; the ASCII name below stays a
    // plain filename.
    EXPECT_TRUE(p[1].intestazioni.contains("filename*=UTF-8''20261016_CON_Caff%C3%A8_Ner%C3%B2.CSV"))
        << p[1].intestazioni.toStdString();
    EXPECT_EQ(p[1].corpo, QByteArray("80012345678;;1;X;X;\r\n"));
    EXPECT_TRUE(p[2].intestazioni.contains("Content-Disposition: attachment; filename=\"per.csv\""));
    EXPECT_EQ(p[2].corpo, QByteArray("\xE8;\r\n.riga col punto\r\n", 22));

    // A header text cannot add a header; a bad address or a missing file stops.
    Messaggio m = messaggio(a);
    m.oggetto = "Liquidazione\r\nBcc: altri@example.com";
    EXPECT_FALSE(ComponiMessaggio(m, data, "x@y.z").contains("\r\nBcc:"));
    // The subject with CR LF is still in m, but the check above showed that it does not throw, so
    // the exception comes from the recipient.
    m.destinatari = {"a@b.it\r\nRCPT TO:<x@y.z>"};
    EXPECT_THROW(ComponiMessaggio(m, data, "x@y.z"), std::runtime_error);
    // A fresh message drops both bad values, leaving the missing file as the reason to throw.
    m = messaggio(a);
    m.allegati << a.dir.filePath("manca.csv");
    EXPECT_THROW(ComponiMessaggio(m, data, "x@y.z"), std::runtime_error);
}

TEST(ClienteRete, SendsThroughTheSmtpServer)
{
    Allegati a;
    ServerSmtpProva smtp;
    const Esito e = ClienteRete::InviaPosta(server(smtp.porta()), messaggio(a));
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    smtp.attendiFine();
    const QStringList c = smtp.comandi();
    // Guards the indexes 0 to 5 below; further commands after DATA do not fail the test.
    ASSERT_GE(c.size(), 6) << c.join(" | ").toStdString();
    EXPECT_EQ(c[0], "EHLO");
    EXPECT_EQ(c[1], "AUTH LOGIN");
    EXPECT_EQ(c[2], "MAIL FROM:<amministrazione@caffe.example>");
    EXPECT_EQ(c[3], "RCPT TO:<studio@example.com>");
    EXPECT_EQ(c[4], "RCPT TO:<copia@example.org>");
    EXPECT_EQ(c[5], "DATA");
    EXPECT_EQ(smtp.utente(), "utente@caffe.example");
    EXPECT_EQ(smtp.password(), "segreta");
    const std::vector<Parte> p = parti(smtp.messaggio());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].corpo, QByteArray("80012345678;;1;X;X;\r\n"));
    EXPECT_EQ(p[2].corpo, QByteArray("\xE8;\r\n.riga col punto\r\n", 22));
}

// Each failure says whether the connection failed or the sending did, and
// never carries the password.
TEST(ClienteRete, RefusalsServerDownAndSilentServer)
{
    Allegati a;
    using P = ServerSmtpProva::Passo;
    for (P passo : {P::Saluto, P::Ehlo, P::Autenticazione, P::Mittente, P::Destinatario, P::Dati}) {
        ServerSmtpProva smtp(passo);
        const Esito e = ClienteRete::InviaPosta(server(smtp.porta()), messaggio(a));
        EXPECT_FALSE(e.ok) << int(passo);
        EXPECT_FALSE(e.errore.isEmpty()) << int(passo);
        EXPECT_FALSE(e.errore.contains("segreta")) << e.errore.toStdString();
        EXPECT_TRUE(smtp.messaggio().isEmpty()) << int(passo);
    }
    {
        // The client still sends "segreta". The server was reached, so a refused password counts
        // as a failure of the sending and connessione stays false.
        ServerSmtpProva smtp({}, false, "altra");
        const Esito e = ClienteRete::InviaPosta(server(smtp.porta()), messaggio(a));
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(e.connessione);
    }
    int chiusa = 0;
    {
        // The inner scope destroys the server, so its port has lost its listener by the time the
        // client tries it.
        ServerSmtpProva smtp;
        chiusa = smtp.porta();
    }
    const Esito giu = ClienteRete::InviaPosta(server(chiusa), messaggio(a));
    EXPECT_FALSE(giu.ok);
    EXPECT_TRUE(giu.connessione) << giu.errore.toStdString();
    EXPECT_EQ(giu.errore, "Il server non accetta la connessione: verificare server, porta e rete");

    ServerSmtpProva muto({}, true);
    Server s = server(muto.porta());
    // The transfer limit stays at 10 seconds, so ending in under 5 shows that the connection limit
    // is what stopped the wait.
    s.secondiConnessione = 1;
    const auto inizio = std::chrono::steady_clock::now();
    const Esito e = ClienteRete::InviaPosta(s, messaggio(a));
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, std::chrono::seconds(5));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.connessione) << e.errore.toStdString();
    EXPECT_EQ(e.errore, "Il server non ha risposto entro il tempo massimo");

    Server cattivo = server(25);
    cattivo.host = "smtp.example.com/x?y";
    EXPECT_TRUE(ClienteRete::InviaPosta(cattivo, messaggio(a)).connessione);
}
