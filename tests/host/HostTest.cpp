// The host program as a user, a logout or a service manager meets it: it
// ends in order on SIGTERM and SIGINT with a window open, and two hosts of
// one installation work on the same embedded archive at once.

#include "platform/db/Database.h"
#include "tests/support/Processi.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>
#include <unistd.h>
#include <memory>

namespace {

// A sound database of another program: a table of its own, no users; or,
// `conUtenti`, its own users' table too, named as the installation's is.
void creaDatabaseDiAltroProgramma(const QString &file, bool conUtenti = false)
{
    db::Database d;
    db::ConnectParams p;
    p.database = file;
    d.create(p);
    QStringList ddl{"CREATE TABLE ARTICOLI_ALTRI (ID INTEGER, NOME VARCHAR(20))"};
    if (conUtenti)
        ddl << "CREATE TABLE UTENTI (ID INTEGER NOT NULL PRIMARY KEY, LOGIN VARCHAR(30), RUOLO VARCHAR(20))";
    for (const QString &s : ddl) {
        db::Transaction t(d);
        t.start();
        db::Query q(d, &t, db::Sql::Composta(s));
        q.exec();
        t.commit();
    }
    if (conUtenti) {
        db::Transaction t(d);
        t.start();
        db::Query q(d, &t, "INSERT INTO UTENTI (ID, LOGIN, RUOLO) VALUES (1, 'mario', 'magazzino')");
        q.exec();
        t.commit();
    }
}

// A host started with one function called at once, offscreen.
class Host {
public:
    Host(const QString &home, const QString &function, bool ownLockFolder = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUADREL_ECO_MESSAGGI", "1");
        env.remove("FIREBIRD");
        if (ownLockFolder)
            env.remove("FIREBIRD_LOCK"); // the installation's own, as on a user's machine
        m_p.setProcessEnvironment(env);
        m_p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home, "--user", "1", "--call", function});
    }
    ~Host()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(-1);
        }
    }
    // Waits until the host reports the function's window open.
    bool waitOpen(int ms = qt::kLimiteProcessoMs)
    {
        return waitLine([](const QString &l) { return l.endsWith(": finestra aperta."); }, ms);
    }
    template <typename F>
    bool waitLine(F found, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            m_out += QString::fromUtf8(m_p.readAllStandardOutput());
            for (const QString &line : m_out.split('\n'))
                if (found(line))
                    return true;
            if (m_p.state() == QProcess::NotRunning)
                return false;
            m_p.waitForReadyRead(200);
        }
        return false;
    }
    // Waits until a message of the module is on screen.
    bool waitMessage(int ms = qt::kLimiteProcessoMs) { return waitLine([](const QString &l) { return l.startsWith("Messaggio mostrato: "); }, ms); }
    void signal(int sig) { ::kill(pid_t(m_p.processId()), sig); }
    bool waitEnd(int ms = qt::kLimiteProcessoMs) { return m_p.waitForFinished(ms); }
    QProcess &process() { return m_p; }
    QString output()
    {
        m_out += QString::fromUtf8(m_p.readAllStandardOutput());
        return m_out + QString::fromUtf8(m_p.readAllStandardError());
    }

private:
    QProcess m_p;
    QString m_out;
};

qint64 storedPositions(const QString &archive)
{
    db::Database d;
    db::ConnectParams p;
    p.database = archive;
    d.connect(p);
    db::Query q(d, nullptr, "SELECT COUNT(*) FROM STOPOS1 WHERE CODICEUTENTE = 1");
    return q.scalar().toLongLong();
}

TEST(HostEnd, SigtermAndSigintCloseTheWindowAndEndTheProgram)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        qt::TestInstallation inst;
        const qint64 before = storedPositions(inst.archivePath());
        Host host(inst.folder(), "ShowCausaliFormX");
        ASSERT_TRUE(host.waitOpen()) << host.output().toStdString();
        host.signal(sig);
        ASSERT_TRUE(host.waitEnd()) << "the host did not end: " << host.output().toStdString();
        EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.process().exitCode(), 0) << host.output().toStdString();
        // Closed as on a normal close: the window stored its position.
        EXPECT_EQ(storedPositions(inst.archivePath()), before + 1);
    }
}

// A signal while the first function's message is on screen: the message
// closes and the program ends at once with status 0, rather than staying on
// with its window closed, going on to its next step, or crashing at its
// exit. Two messages: the host's own over a folder with no installation
// (nothing is made there), and the module's creation of an archive that its
// parameter names and that is not there, the road's second connection (the
// archive stays as it was created: nothing more is done on it).
TEST(HostEnd, ASignalWhileTheFirstFunctionShowsItsMessageEndsTheProgram)
{
    for (const bool installazione : {false, true})
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
            SCOPED_TRACE(installazione ? "archivio da creare" : "nessuna installazione");
            QTemporaryDir vuota;
            ASSERT_TRUE(vuota.isValid());
            std::unique_ptr<qt::TestInstallation> inst;
            QString home = vuota.path(), funzione = "ShowCausaliFormX", messaggio = "non contiene un'installazione";
            if (installazione) {
                inst = std::make_unique<qt::TestInstallation>();
                ASSERT_TRUE(QFile::remove(inst->archivePath()));
                home = inst->folder();
                funzione = "ShowContFtFormX";
                messaggio = "Effettuata creazione data base";
            }
            Host host(home, funzione);
            ASSERT_TRUE(host.process().waitForStarted(qt::kLimiteProcessoMs));
            ASSERT_TRUE(host.waitLine(
                [&](const QString &l) { return l.startsWith("Messaggio mostrato: ") && l.contains(messaggio); },
                120000))
                << host.output().toStdString();
            host.signal(sig);
            ASSERT_TRUE(host.waitEnd(20000)) << "the host did not end: " << host.output().toStdString();
            EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit) << host.output().toStdString();
            EXPECT_EQ(host.process().exitCode(), 0) << host.output().toStdString();
            // Nothing more after the signal: no other message, no step
            // that meets the database gone.
            EXPECT_EQ(host.output().count("Messaggio mostrato: "), 1) << host.output().toStdString();
            EXPECT_FALSE(host.output().contains("interrotta")) << host.output().toStdString();
            if (!installazione) {
                EXPECT_TRUE(QDir(home).isEmpty()) << QDir(home).entryList().join(' ').toStdString();
                continue;
            }
            db::Database d;
            db::ConnectParams p;
            p.database = inst->archivePath();
            d.connect(p);
            db::Query q(d, nullptr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
            EXPECT_EQ(q.scalar().toLongLong(), 0);
        }
}

// A home holding a user database no one can work on (empty, damaged, not
// readable by this user): the host looks before it prepares anything, says
// in Italian what it found and what to do, shows nothing of the engine's,
// calls nothing and leaves the folder as it was (no firebird/ made there).
TEST(HostSenzaInstallazione, AnUnusableUserDatabaseIsNamedAndNothingIsMade)
{
    // A database as a start before the installation leaves it.
    QTemporaryDir modello;
    ASSERT_TRUE(modello.isValid());
    const QString vuoto = modello.filePath("vuoto.fdb");
    {
        db::Database d;
        db::ConnectParams p;
        p.database = vuoto;
        d.create(p);
    }
    QByteArray pagine;
    {
        QFile f(vuoto);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pagine = f.read(16384); // its header page and a little more: cut short
    }
    const bool radice = ::geteuid() == 0;
    // Another program's database: sound, with a table of its own.
    const QString altroProgramma = modello.filePath("altro.fdb");
    creaDatabaseDiAltroProgramma(altroProgramma);
    // Another program's, with its own UTENTI (ID, LOGIN, RUOLO).
    const QString altriUtenti = modello.filePath("altriutenti.fdb");
    creaDatabaseDiAltroProgramma(altriUtenti, true);
    // A sound user database held open by an engine of another configuration
    // (this process's lock folder, not the one the host uses).
    std::unique_ptr<db::Database> tenuto;
    const struct Caso {
        const char *nome;
        std::function<void(const QString &userDb)> prepara;
        const char *trovato;
        bool comeAltroUtente = false;
        bool cartellaChiusa = false; // the user folder closed to the login that starts
        bool altraIstanza = false;   // the host's engine uses the machine's lock folder
    } casi[] = {
        {"database di un altro programma", [&](const QString &f) { ASSERT_TRUE(QFile::copy(altroProgramma, f)); },
         "è un database, ma non il database degli utenti di un'installazione (non ha la tabella degli utenti, ma "
         "tabelle di altro genere)"},
        {"database di un altro programma con la sua tabella UTENTI",
         [&](const QString &f) { ASSERT_TRUE(QFile::copy(altriUtenti, f)); },
         "è un database, ma non il database degli utenti di un'installazione (ha una tabella UTENTI, ma non le "
         "tabelle e le colonne degli utenti di un'installazione: mancano UTENTI.CODICE, UTENTI.NOMEUTENTE, "
         "UTENTI.DITTA, TABQUORVEN)"},
        {"database degli utenti di sola lettura",
         [&](const QString &f) {
             ASSERT_TRUE(QFile::copy(qt::templatePath("user"), f));
             ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         },
         radice ? "è di sola lettura" : "mancano i permessi di lettura e scrittura sul file"},
        {"database degli utenti aperto da un'altra istanza del motore",
         [&](const QString &f) {
             ASSERT_TRUE(QFile::copy(qt::templatePath("user"), f));
             QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
             tenuto = std::make_unique<db::Database>();
             db::ConnectParams p;
             p.database = f;
             tenuto->connect(p);
         },
         "è già aperto da un'altra istanza del motore del database", false, false, true},
        {"cartella user non leggibile",
         [&](const QString &f) {
             ASSERT_TRUE(QFile::copy(altroProgramma, f));
             if (!radice)
                 ASSERT_TRUE(QFile::setPermissions(QFileInfo(f).path(), QFile::WriteOwner));
         },
         "non è accessibile a questo utente del sistema (la cartella user non è leggibile da questo utente)", radice,
         true},
        {"database vuoto", [&](const QString &f) { ASSERT_TRUE(QFile::copy(vuoto, f)); }, "c'è ma è vuoto"},
        {"file di 0 byte",
         [](const QString &f) {
             QFile x(f);
             ASSERT_TRUE(x.open(QIODevice::WriteOnly));
         },
         "c'è ma è vuoto (il file è di 0 byte)"},
        {"file qualsiasi",
         [](const QString &f) {
             QFile x(f);
             ASSERT_TRUE(x.open(QIODevice::WriteOnly));
             x.write(QByteArray(8192, 'x'));
         },
         "è danneggiato o non è un database (il file non ha l'intestazione di un database)"},
        {"database troncato",
         [&](const QString &f) {
             QFile x(f);
             ASSERT_TRUE(x.open(QIODevice::WriteOnly));
             x.write(pagine);
         },
         "è danneggiato o non è un database (il motore del database non riesce a leggerlo)"},
        {"cartella al posto del file", [](const QString &f) { ASSERT_TRUE(QDir().mkpath(f)); },
         "è danneggiato o non è un database (è una cartella, non un file)"},
        {"file di un altro utente",
         [&](const QString &f) {
             ASSERT_TRUE(QFile::copy(vuoto, f));
             ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner));
             if (!radice)
                 ASSERT_TRUE(QFile::setPermissions(f, {}));
         },
         "non è accessibile a questo utente del sistema (mancano i permessi di lettura e scrittura sul file)", radice},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.filePath("user")));
        c.prepara(home.filePath("user/user.fdb"));
        if (c.comeAltroUtente) {
            // Another login of this computer reaches the folders, not the file.
            for (const QString &d : {home.path(), home.filePath("user")})
                QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                             QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
            if (c.cartellaChiusa)
                QFile::setPermissions(home.filePath("user"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The folder opened again at the end, for the temporary folder's removal.
        struct Riapri {
            QString d;
            ~Riapri() { QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
        } riapri{home.filePath("user")};
        const auto elenco = [&] {
            QStringList tutto;
            QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                tutto << it.next();
            tutto.sort();
            return tutto;
        };
        const QStringList prima = elenco();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUADREL_ECO_MESSAGGI", "1");
        env.remove("FIREBIRD");
        if (c.altraIstanza)
            env.remove("FIREBIRD_LOCK");
        p.setProcessEnvironment(env);
        QStringList argomenti{"--home", home.path(), "--user", "1", "--call", "ShowCausaliFormX"};
        QString programma = QStringLiteral(QUADREL_BIN_DIR "/quadrel");
        if (c.comeAltroUtente) {
            // The computer's unprivileged login, as the administrator
            // cannot be kept out of a file.
            argomenti.prepend(programma);
            for (const char *a : {"--clear-groups", "--regid=65534", "--reuid=65534"})
                argomenti.prepend(QString::fromLatin1(a));
            programma = QStringLiteral("/usr/bin/setpriv");
            env.insert("HOME", "/tmp");
            env.insert("XDG_RUNTIME_DIR", "/tmp");
            p.setProcessEnvironment(env);
        }
        p.start(programma, argomenti);
        ASSERT_TRUE(p.waitForStarted(qt::kLimiteProcessoMs));
        QString uscita;
        QDeadlineTimer limite(qt::kLimiteProcessoMs);
        while (!limite.hasExpired() && !uscita.contains("Messaggio mostrato: ") && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(200);
            uscita += QString::fromUtf8(p.readAllStandardOutput());
        }
        ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(qt::attendiFine(p));
        uscita += QString::fromUtf8(p.readAllStandardOutput());
        const QString errori = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(uscita.contains(c.trovato)) << uscita.toStdString() << errori.toStdString();
        EXPECT_TRUE(uscita.contains("nessuna funzione può essere aperta")) << uscita.toStdString();
        EXPECT_EQ(uscita.count("Messaggio mostrato: "), 1) << uscita.toStdString();
        for (const char *inglese : {"not a valid database", "I/O error", "Errore inizializzazione database utenti",
                                    "Apertura / creazione"})
            EXPECT_FALSE(uscita.contains(inglese)) << uscita.toStdString();
        EXPECT_FALSE(uscita.contains(": finestra aperta.")) << uscita.toStdString();
        if (c.cartellaChiusa) // an installation may be there: never called missing
            EXPECT_FALSE(uscita.contains("non contiene un'installazione")) << uscita.toStdString();
        EXPECT_EQ(elenco(), prima);
        tenuto.reset();
        if (QString(c.nome).startsWith("database di un altro programma")) {
            // Left as it was: no table of the installation's made in it.
            db::Database d;
            db::ConnectParams p;
            p.database = home.filePath("user/user.fdb");
            d.connect(p);
            EXPECT_FALSE(d.tableExists("TABSCRIPT"));
        }
    }
}

// A command line the host cannot take, and its help, in Italian: a wrong
// line fails with its reason, the help lists the options and ends well.
TEST(HostCommandLine, ErrorsAndHelpInItalian)
{
    const struct {
        QStringList argomenti;
        int codice;
        const char *testo;
    } casi[] = {
        {{"--opzione-sbagliata"}, 1, "Opzione sconosciuta 'opzione-sbagliata'"},
        {{"--home"}, 1, "Valore mancante dopo '--home'"},
        {{"--init-demo", "--user"}, 1, "Valore mancante dopo '--user'"},
        {{"--help"}, 0, "Mostra questa guida."},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), c.argomenti);
        ASSERT_TRUE(qt::attendiFine(p));
        const QString testo = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.codice) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromUtf8(c.testo))) << testo.toStdString();
        for (const char *inglese : {"Unknown option", "Missing value", "Usage:", "Options:", "Displays help"})
            EXPECT_FALSE(testo.contains(QLatin1String(inglese))) << testo.toStdString();
    }
}

// Two processes of one installation on the same embedded user database and
// archive: the second opens its window like the first (no "already opened"
// failure, no server question), and both end in order.
TEST(SharedInstallation, TwoHostsOpenTheSameArchiveAtOnce)
{
    qt::TestInstallation inst;
    Host first(inst.folder(), "ShowCausaliFormX", true);
    ASSERT_TRUE(first.waitOpen()) << first.output().toStdString();
    Host second(inst.folder(), "ShowContiFormX", true);
    ASSERT_TRUE(second.waitOpen()) << second.output().toStdString();
    EXPECT_TRUE(QFile::exists(inst.folder() + "firebird/firebird.conf"));
    for (Host *h : {&first, &second}) {
        h->signal(SIGTERM);
        ASSERT_TRUE(h->waitEnd()) << h->output().toStdString();
        EXPECT_EQ(h->process().exitCode(), 0) << h->output().toStdString();
    }
    EXPECT_EQ(storedPositions(inst.archivePath()), 2);
}

// The demo installation holds what its exports need: the ledger card's
// spreadsheet goes to a folder that exists, for every user.
TEST(DemoInstallation, HasTheSettingsThatMakeExportsWork)
{
    QTemporaryDir home;
    QProcess p;
    p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home.path(), "--init-demo"});
    ASSERT_TRUE(qt::attendiFine(p));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    db::Database d;
    db::ConnectParams c;
    c.database = home.path() + "/dati/demo/archivio.fdb";
    d.connect(c);
    db::Transaction t(d);
    db::Query q(d, &t,
                "SELECT PERCORSOCONTENUTO FROM PERCORSIPROGRAMMI WHERE IDUTENTE=-1 AND PROGRAMMA='EXCEL' AND "
                "NOMECONTENUTO='STPARTITARIO'");
    const QString file = q.scalar().toString();
    t.commit();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(file).absolutePath()).exists()) << file.toStdString();
}

// A function opened before the demo installation was made leaves an empty
// user database behind (the session creates a missing one, with its empty
// TABSCRIPT): the demo is still made over it, and a user database that holds
// an installation is kept.
TEST(DemoInstallation, IsMadeOverTheEmptyUserDatabaseOfAnEarlierStart)
{
    QTemporaryDir home;
    {
        QProcess prima;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        prima.setProcessEnvironment(env);
        prima.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel-documenti"),
                    {"--home", home.path(), "StoricoPrezzi", "TAV-NOCE", "90"});
        ASSERT_TRUE(qt::attendiFine(prima));
        ASSERT_TRUE(QFile::exists(home.filePath("user/user.fdb")));
    }
    auto init = [&] {
        QProcess p;
        p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home.path(), "--init-demo"});
        EXPECT_TRUE(qt::attendiFine(p));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    auto utenti = [&] {
        db::Database d;
        db::ConnectParams c;
        c.database = home.filePath("user/user.fdb");
        d.connect(c);
        if (!d.tableExists("UTENTI"))
            return QString();
        db::Transaction t(d);
        db::Query q(d, &t, "SELECT LIST(CODICE || ':' || NOMEUTENTE || ':' || DITTA) FROM UTENTI");
        const QString r = q.scalar().toString();
        t.commit();
        return r;
    };
    EXPECT_TRUE(init().startsWith("Creata l'installazione dimostrativa"));
    EXPECT_EQ(utenti(), "1:admin:DEMO");
    EXPECT_TRUE(QFile::exists(home.filePath("dati/demo/archivio.fdb")));

    EXPECT_TRUE(init().startsWith(QString::fromUtf8("Installazione già presente")));
    EXPECT_EQ(utenti(), "1:admin:DEMO");
}

// Another program's database where the user database goes: the making of
// the demo refuses it by name, and neither the making nor a program of the
// suite started on the home writes into it.
TEST(DemoInstallation, AnotherProgramsDatabaseIsNeitherMadeOverNorWrittenInto)
{
  for (bool conUtenti : {false, true}) {
    SCOPED_TRACE(conUtenti ? "with its own UTENTI" : "without users");
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath("user")));
    const QString file = home.filePath("user/user.fdb");
    creaDatabaseDiAltroProgramma(file, conUtenti);
    QProcess p;
    p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home.path(), "--init-demo"});
    ASSERT_TRUE(qt::attendiFine(p));
    const QString errori = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << errori.toStdString();
    EXPECT_TRUE(errori.contains("è un database, ma non il database degli utenti di un'installazione"))
        << errori.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("dati/demo/archivio.fdb")));
    {
        QProcess documenti;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUADREL_ECO_MESSAGGI", "1");
        documenti.setProcessEnvironment(env);
        documenti.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel-documenti"),
                        {"--home", home.path(), "StoricoPrezzi", "TAV-NOCE", "90"});
        ASSERT_TRUE(qt::attendiFine(documenti));
        const QString tutto = QString::fromUtf8(documenti.readAllStandardOutput() + documenti.readAllStandardError());
        EXPECT_FALSE(tutto.contains("Table unknown")) << tutto.toStdString();
        EXPECT_FALSE(tutto.contains("Column unknown")) << tutto.toStdString();
        EXPECT_TRUE(tutto.contains("non il database degli utenti di un'installazione")) << tutto.toStdString();
    }
    db::Database d;
    db::ConnectParams c;
    c.database = file;
    d.connect(c);
    EXPECT_FALSE(d.tableExists("TABSCRIPT"));
    EXPECT_TRUE(d.tableExists("ARTICOLI_ALTRI"));
  }
}

// A home folder that cannot be made (its parent is a file): the making
// fails naming the folder, in Italian, and leaves nothing.
TEST(DemoInstallation, AHomeThatCannotBeMadeIsNamed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    {
        QFile f(tmp.filePath("file"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString home = tmp.filePath("file/casa");
    QProcess p;
    p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home, "--init-demo"});
    ASSERT_TRUE(qt::attendiFine(p));
    const QString errori = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << errori.toStdString();
    EXPECT_TRUE(errori.contains("Creazione dell'installazione non riuscita: impossibile creare la cartella " + home +
                                "/user"))
        << errori.toStdString();
    EXPECT_FALSE(errori.contains("I/O error")) << errori.toStdString();
}

// A demo installation whose making broke off is made whole by the next try:
// nothing half made is kept in place of the archive or the user database.
TEST(DemoInstallation, AFailedMakingLeavesNothingHalfMade)
{
    QTemporaryDir home, schema;
    const QString source = QStringLiteral(QUADREL_SOURCE_DIR "/schema");
    for (const QString &folder : {QStringLiteral("archive"), QStringLiteral("demo"), QStringLiteral("listini"), QStringLiteral("user")}) {
        QDir().mkpath(schema.filePath(folder));
        const QDir from(source + "/" + folder);
        for (const QString &f : from.entryList({"*.sql"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(f), schema.filePath(folder + "/" + f)));
    }
    const QString broken = schema.filePath("demo/999_rotto.sql");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO TABELLA_CHE_NON_ESISTE (ID) VALUES (1);\n");
    }
    auto init = [&] {
        QProcess p;
        p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"),
                {"--home", home.path(), "--init-demo", "--schema", schema.path()});
        EXPECT_TRUE(qt::attendiFine(p));
        return p.exitCode();
    };
    EXPECT_NE(init(), 0);
    EXPECT_FALSE(QFile::exists(home.filePath("user/user.fdb")));
    EXPECT_FALSE(QFile::exists(home.filePath("dati/demo/archivio.fdb")));

    ASSERT_TRUE(QFile::remove(broken));
    ASSERT_EQ(init(), 0);
    db::Database d;
    db::ConnectParams c;
    c.database = home.filePath("dati/demo/archivio.fdb");
    d.connect(c);
    db::Transaction t(d);
    db::Query q(d, &t, "SELECT COUNT(*) FROM PERCORSIPROGRAMMI WHERE IDUTENTE=-1 AND NOMECONTENUTO='STPARTITARIO'");
    EXPECT_EQ(q.scalar().toLongLong(), 1);
    t.commit();
}

} // namespace
