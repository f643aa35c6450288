// The tool's connection under a login that may only read, on a real
// Firebird server: the engine itself refuses a generator or a procedure the
// login was not given, whatever the text check makes of the statement; the
// archive's opening gives that login SELECT on every relation. A server with
// no such login: the module's own, and the text check.

#include "tests/querytool/FormeNascoste.h"
#include "tests/support/FirebirdServer.h"

#include "framework/session/ArchiveUpgrade.h"

using namespace querytool;

namespace {

struct Ambiente {
    const char *nome;
    QByteArray prima;
    bool cera;
    Ambiente(const char *n, const QByteArray &valore) : nome(n), prima(qgetenv(n)), cera(qEnvironmentVariableIsSet(n))
    {
        qputenv(nome, valore);
    }
    ~Ambiente()
    {
        if (cera)
            qputenv(nome, prima);
        else
            qunsetenv(nome);
    }
};

// What the engine refuses to the reading login, said in Italian alone with
// the object it names and what the user can do.
TEST(LoginLettura, IlRifiutoDelMotoreNominaLOggettoELaVia)
{
    const struct {
        const char *motore;
        const char *detto;
    } casi[] = {
        {"no permission for SELECT access to TABLE NUOVA\n-Effective user is LETTORE",
         ": leggere la tabella NUOVA, che non gli è ancora concessa"},
        {"no permission for SELECT access to VIEW VNUOVA", ": leggere la vista VNUOVA"},
        {"no permission for INSERT access to TABLE LOGQ\n-Effective user is LETTORE",
         ": scrivere nella tabella LOGQ (una procedura o una funzione che le condizioni richiamano vi scrive)"},
        {"no permission for EXECUTE access to PROCEDURE QAVANZA", ": richiamare la procedura QAVANZA."},
        {"no permission for EXECUTE access to FUNCTION FSCRIVE", ": richiamare la funzione FSCRIVE."},
        {"no permission for USAGE access to GENERATOR PNOTACODICEINTERNO",
         ": far avanzare il generatore PNOTACODICEINTERNO."},
        {"qualcos'altro", " (far avanzare un generatore, richiamare una procedura"},
    };
    for (const auto &c : casi) {
        const QString t = RifiutoSolaLettura(QString::fromUtf8(c.motore));
        EXPECT_TRUE(t.startsWith(
            QStringLiteral("L'interrogazione chiede all'archivio ciò che l'utente di sola lettura non può fare") +
            QString::fromUtf8(c.detto)))
            << t.toStdString();
        EXPECT_FALSE(t.contains("permission")) << t.toStdString();
    }
    EXPECT_TRUE(RifiutoSolaLettura("no permission for SELECT access to TABLE NUOVA")
                    .endsWith("chiudere e riaprire lo strumento di interrogazione, che la rende leggibile."));
}

TEST(LoginLettura, IlMotoreRifiutaGeneratoriEProcedureAChiPuoSoloLeggere)
{
    qt::FirebirdServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    const QString path = qt::copyTemplateForServer(server, "demo", "archivio.fdb");
    db::ConnectParams admin;
    admin.database = server.remote(path);
    admin.user = qt::FirebirdServer::user();
    admin.password = qt::FirebirdServer::password();
    db::Database a;
    a.connect(admin);
    a.execute("CREATE USER LETTORE PASSWORD 'lettura'");
    qtest::creaFormeNascoste(a);
    a.execute("CREATE PROCEDURE QAVANZA RETURNS (X BIGINT) AS BEGIN X = GEN_ID(PNOTACODICEINTERNO, 1000); SUSPEND; END");
    auto generatore = [&] {
        db::Transaction t(a, db::TransactionParams::readCommitted());
        db::Query q(a, &t, "SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE");
        return q.scalar().toLongLong();
    };
    const qint64 prima = generatore();

    // No reading login configured: the grid's own, and nothing granted to
    // the embedded engine's reading name on a server.
    EXPECT_EQ(LoginLettura(admin).user, admin.user);
    EXPECT_TRUE(session::UtentiLettura(admin.database).isEmpty());
    {
        SCOPED_TRACE("server senza login di sola lettura");
        qtest::formeNascosteSuOgniStrada(a, a, "PNOTA", "CODICEINTERNO", "L'interrogazione legge");
    }

    Ambiente u("QUADREL_QUERY_USER", "lettore"), p("QUADREL_QUERY_PASSWORD", "lettura");
    const db::ConnectParams login = LoginLettura(admin);
    ASSERT_EQ(login.user, "LETTORE");
    // The archive's opening gives it reading.
    EXPECT_EQ(session::UtentiLettura(admin.database), QStringList{"LETTORE"});
    ASSERT_TRUE(session::ConcediLettura(a));
    db::Database d;
    d.connect(login);

    // What the login was given is read.
    CatalogoQuery cat(d);
    TIBFQuer h(cat, "PNOTA");
    RisultatoQuery ris(d, db::TransactionParams::readCommitted());
    ris.apri(h.EseguiInterrogazione(qtest::righe({{"CODICEINTERNO", 1}}), false));
    ris.leggiTutti();
    EXPECT_GT(ris.righeLette(), 0);

    // A table another program adds once the tool is open is not yet the
    // login's: said in Italian alone, with the table and the way out.
    a.execute("CREATE TABLE NUOVADOPO (A INTEGER)");
    {
        RisultatoQuery r(d, db::TransactionParams::readCommitted());
        Composta c;
        c.righe = {"SELECT A", "FROM NUOVADOPO"};
        try {
            r.apri(c);
            ADD_FAILURE() << "eseguita";
        } catch (const ErroreComposizione &e) {
            EXPECT_TRUE(e.testo().contains("leggere la tabella NUOVADOPO")) << e.testo().toStdString();
            EXPECT_TRUE(e.testo().contains("chiudere e riaprire lo strumento")) << e.testo().toStdString();
            EXPECT_FALSE(e.testo().contains("permission")) << e.testo().toStdString();
        }
    }

    // Under that login a procedure of the archive is left to the engine,
    // which refuses what the login was not given: said in Italian.
    EXPECT_TRUE(LoginLetturaInUso(d));
    EXPECT_FALSE(LoginLetturaInUso(a));
    {
        RisultatoQuery r(d, db::TransactionParams::readCommitted());
        try {
            r.apri(h.EseguiInterrogazione(
                qtest::righe({{"CODICEINTERNO", 1, "(CODICEINTERNO < (SELECT X FROM QAVANZA))"}}), false));
            ADD_FAILURE() << "eseguita";
        } catch (const ErroreComposizione &e) {
            EXPECT_TRUE(e.testo().startsWith("L'interrogazione chiede all'archivio ciò che l'utente di sola lettura"))
                << e.testo().toStdString();
            EXPECT_TRUE(e.testo().contains("QAVANZA") || e.testo().contains("PNOTACODICEINTERNO"))
                << e.testo().toStdString();
            EXPECT_FALSE(e.testo().contains("permission")) << e.testo().toStdString();
        }
    }
    {
        // Without it the tool refuses the call before the engine sees it.
        CatalogoQuery catA(a);
        TIBFQuer hA(catA, "PNOTA");
        RisultatoQuery r(a, db::TransactionParams::readCommitted());
        EXPECT_THROW(r.apri(hA.EseguiInterrogazione(
                         qtest::righe({{"CODICEINTERNO", 1, "(CODICEINTERNO < (SELECT X FROM QAVANZA))"}}), false)),
                     ErroreComposizione);
    }

    // The statements the text check would refuse, sent past it.
    for (const char *sql : {"SELECT GEN_ID(PNOTACODICEINTERNO, 1000) FROM RDB$DATABASE",
                            "SELECT NEXT VALUE FOR PNOTACODICEINTERNO FROM RDB$DATABASE", "SELECT X FROM QAVANZA"}) {
        SCOPED_TRACE(sql);
        db::Transaction t(d, ParametriLettura(db::TransactionParams::readCommitted()));
        db::Query q(d, &t, db::Sql::Composta(QString::fromUtf8(sql)));
        EXPECT_THROW(q.scalar(), db::Error);
    }
    EXPECT_EQ(generatore(), prima);

    {
        SCOPED_TRACE("server con login di sola lettura");
        qtest::formeNascosteSuOgniStrada(a, d, "PNOTA", "CODICEINTERNO", "L'interrogazione legge");
    }

    // The table export reads as the login and writes through the module's
    // connection; the login then reads the new table too.
    {
        ui::ScriptedInteraction s;
        QTemporaryDir dir;
        RisultatoQuery r(d, db::TransactionParams::readCommitted());
        r.apri(h.EseguiInterrogazione(qtest::righe({{"CODICEINTERNO", 1}}), false));
        s.expectMessage("Export su tabella in formato interbase terminato");
        EXPECT_TRUE(EsportaTabella(r, a, "TMPSERVER", dir.path(), ui::interlocutore()));
        EXPECT_UI_CLEAN(s);
        CatalogoQuery catT(d);
        TIBFQuer hT(catT, "TMPSERVER");
        EXPECT_EQ(qtest::esegui(d, hT.EseguiInterrogazione(qtest::righe({{"CODICEINTERNO", 1}}), false)).size(),
                  size_t(ris.righeLette()));
    }
    EXPECT_EQ(generatore(), prima);
}

} // namespace
