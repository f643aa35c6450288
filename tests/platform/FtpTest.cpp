// The FTP session of the network client against a loopback pyftpdlib server
// the test starts: uploads into a relative and an absolute folder (a file
// replaced), a folder that is not there, a refused login, a server down and
// names that would change the command; and the SMTP login test against the
// scripted loopback SMTP server.
#include "platform/net/ClienteRete.h"
#include "tests/support/ServerFtpProva.h"
#include "tests/support/ServerSmtpProva.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::net;

namespace {

Server serverFtp(int porta, const QString &password = QStringLiteral("segreta-ftp"))
{
    Server s;
    s.host = "127.0.0.1";
    s.porta = porta;
    s.utente = "esporta";
    s.password = password;
    s.secondiConnessione = 5;
    s.secondiTrasferimento = 20;
    return s;
}

QByteArray leggi(const QString &f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(manca)");
}

QString scrivi(const QTemporaryDir &dir, const QString &nome, const QByteArray &dati)
{
    const QString f = dir.filePath(nome);
    QFile file(f);
    file.open(QIODevice::WriteOnly);
    file.write(dati);
    return f;
}

} // namespace

TEST(ClienteReteFtp, ServerFieldWithPort)
{
    const struct {
        const char *testo, *host;
        int porta;
    } casi[] = {
        {"ftp.example.com", "ftp.example.com", 7},   {" ftp.example.com:2121 ", "ftp.example.com", 2121},
        {"127.0.0.1:21", "127.0.0.1", 21},           {"[::1]:2121", "[::1]", 2121},
        {"::1", "::1", 7},                            {"host:99999", "host:99999", 7},
    };
    for (const auto &c : casi) {
        Server s;
        s.porta = 7;
        ImpostaHostPorta(s, QString::fromLatin1(c.testo));
        EXPECT_EQ(s.host, QString::fromLatin1(c.host)) << c.testo;
        EXPECT_EQ(s.porta, c.porta) << c.testo;
    }
}

TEST(ClienteReteFtp, UploadsIntoTheFolder)
{
    qt::ServerFtpProva ftp;
    if (!ftp.avviato())
        GTEST_SKIP() << ftp.motivo().toStdString();
    ASSERT_TRUE(QDir(ftp.cartella()).mkpath("export/zarpo"));
    QTemporaryDir locale;
    const QByteArray dati("T VELISCA\r\nM riga con \xE8\r\n", 24);
    const QString mov = scrivi(locale, "exp_pnota_20260316101500.txt", dati);
    const QString cli = scrivi(locale, "exp clifor.txt", "C\r\n");

    {
        SessioneFtp s(serverFtp(ftp.porta()));
        const Esito c = s.Connetti();
        ASSERT_TRUE(c.ok) << c.errore.toStdString();
        ASSERT_TRUE(s.CambiaCartella("export/zarpo/").ok);
        EXPECT_TRUE(s.Carica(mov, "exp_pnota_20260316101500.txt").ok);
        const Esito e = s.Carica(cli, "exp clifor.txt");
        EXPECT_TRUE(e.ok) << e.errore.toStdString();
    }
    EXPECT_EQ(leggi(ftp.cartella() + "/export/zarpo/exp_pnota_20260316101500.txt"), dati); // binary, byte for byte
    EXPECT_EQ(leggi(ftp.cartella() + "/export/zarpo/exp clifor.txt"), "C\r\n");

    // An absolute folder, a file of the same name replaced; the login folder
    // when no folder is given.
    const QString nuovo = scrivi(locale, "n.txt", "nuovo");
    {
        SessioneFtp s(serverFtp(ftp.porta()));
        ASSERT_TRUE(s.Connetti().ok);
        ASSERT_TRUE(s.CambiaCartella("/export/zarpo").ok);
        EXPECT_TRUE(s.Carica(nuovo, "exp clifor.txt").ok);
    }
    EXPECT_EQ(leggi(ftp.cartella() + "/export/zarpo/exp clifor.txt"), "nuovo");
    {
        SessioneFtp s(serverFtp(ftp.porta()));
        ASSERT_TRUE(s.Connetti().ok);
        EXPECT_TRUE(s.Carica(nuovo, "radice.txt").ok);
    }
    EXPECT_EQ(leggi(ftp.cartella() + "/radice.txt"), "nuovo");
}

// Each failure says what failed and never carries the password.
TEST(ClienteReteFtp, MissingFolderRefusedLoginServerDownBadNames)
{
    qt::ServerFtpProva ftp;
    if (!ftp.avviato())
        GTEST_SKIP() << ftp.motivo().toStdString();
    QTemporaryDir locale;
    const QString f = scrivi(locale, "a.txt", "a");
    {
        SessioneFtp s(serverFtp(ftp.porta()));
        ASSERT_TRUE(s.Connetti().ok);
        const Esito e = s.CambiaCartella("non/esiste");
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(e.errore.isEmpty());
        // A name or folder with a line break would add a command: refused here.
        EXPECT_FALSE(s.CambiaCartella("x\r\nDELE a.txt").ok);
        EXPECT_FALSE(s.Carica(f, "a.txt\r\nDELE b").ok);
        EXPECT_FALSE(s.Carica(f, "../a.txt").ok);
        EXPECT_FALSE(s.Carica(locale.filePath("manca.txt"), "manca.txt").ok);
    }
    EXPECT_FALSE(QFile::exists(ftp.cartella() + "/a.txt"));

    SessioneFtp sbagliata(serverFtp(ftp.porta(), "sbagliata-xyz"));
    const Esito e = sbagliata.Connetti();
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.errore.isEmpty());
    EXPECT_FALSE(e.errore.contains("sbagliata-xyz")) << e.errore.toStdString();
    // The user reads the reason in Italian, not the library's English text.
    EXPECT_EQ(e.errore, "Accesso negato dal server: verificare utente e password");
    EXPECT_FALSE(sbagliata.Carica(f, "a.txt").ok); // no upload without a session

    int chiusa = 0;
    {
        qt::ServerSmtpProva libera; // a port nobody listens on once it ends
        chiusa = libera.porta();
    }
    SessioneFtp giu(serverFtp(chiusa));
    const Esito g = giu.Connetti();
    EXPECT_FALSE(g.ok);
    EXPECT_TRUE(g.connessione) << g.errore.toStdString();
    EXPECT_EQ(g.errore, "Il server non accetta la connessione: verificare server, porta e rete");
    Server cattivo = serverFtp(ftp.porta());
    cattivo.host = "ftp://127.0.0.1/x";
    EXPECT_TRUE(SessioneFtp(cattivo).Connetti().connessione);
}

TEST(ClienteReteFtp, SmtpLoginAlone)
{
    Server s;
    s.host = "127.0.0.1";
    s.utente = "utente@caffe.example";
    s.password = "segreta";
    s.secondiConnessione = 2;
    {
        qt::ServerSmtpProva smtp;
        s.porta = smtp.porta();
        const Esito e = ClienteRete::ProvaPosta(s);
        ASSERT_TRUE(e.ok) << e.errore.toStdString();
        smtp.attendiFine();
        EXPECT_EQ(smtp.comandi(), (QStringList{"EHLO", "AUTH LOGIN", "NOOP", "QUIT"}));
        EXPECT_EQ(smtp.utente(), "utente@caffe.example");
        EXPECT_TRUE(smtp.messaggio().isEmpty());
    }
    qt::ServerSmtpProva rifiuta({}, false, "altra");
    s.porta = rifiuta.porta();
    const Esito e = ClienteRete::ProvaPosta(s);
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.errore.contains("segreta"));
}
