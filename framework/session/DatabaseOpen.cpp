#include "framework/session/DatabaseOpen.h"
#include "framework/session/PresenzaArchivio.h"

#include "framework/grid/GridStore.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <QFont>
#include <QWidget>

namespace session {

namespace {
const QString kConfig = QStringLiteral("CONFIG");

QString iniPath(const QString &folder) { return platform::withSlash(platform::normalizePath(folder)) + "dati.ini"; }

bool isNetworkFolder(const QString &folder)
{
    return folder.startsWith(QLatin1String("\\\\")) || folder.startsWith(QLatin1String("//"));
}
} // namespace

bool isRemoteName(const QString &name)
{
    int colon = name.indexOf(':');
    if (colon <= 0)
        return false;
    // "C:\..." or "C:/..." is a drive letter, not a server
    return colon > 1;
}

namespace {
// The path part of "server:path" names a file (an absolute path on the
// server), not an alias of the server's configuration.
bool namesAFile(const QString &remotePath)
{
    if (remotePath.startsWith('/') || remotePath.startsWith('\\'))
        return true;
    return remotePath.size() >= 2 && remotePath.at(1) == ':' && remotePath.at(0).isLetter();
}
} // namespace

namespace {
// The server part of "server:path" ("host/port"), empty for a file.
QString serverDi(const QString &name) { return isRemoteName(name) ? name.left(name.indexOf(':')) : QString(); }

// What the user reads of a failed open or creation of `name`: the reason in
// Italian with what to do. The engine's own words go to the log.
QString motivoInItaliano(const db::Error &e, const QString &name, const QString &user, bool creazione)
{
    qWarning("%s %s: %s", creazione ? "Creazione" : "Apertura", qUtf8Printable(name), qUtf8Printable(e.testoMotore()));
    const QString server = serverDi(name);
    const QString percorso = server.isEmpty() ? name : name.mid(server.size() + 1);
    constexpr long altraIstanza = 335545107;  // isc_already_opened
    constexpr long senzaPermesso = 335544352; // isc_no_priv (read-write access to the file)
    constexpr long nonUnDatabase = 335544323; // isc_bad_db_format
    constexpr long altraVersione = 335544379; // isc_wrong_ods
    constexpr long chiuso = 335544528;        // isc_shutdown
    if (e.hasCode(db::code::loginFailed))
        return QStringLiteral("Il server %1 non ha accettato l'utente \"%2\" con la sua password. L'utente e la "
                              "password del database si impostano nelle variabili d'ambiente ISC_USER e ISC_PASSWORD "
                              "(senza di esse si usa l'utente amministratore del server, SYSDBA, con la password "
                              "predefinita): impostarle con un utente definito sul server, poi avviare di nuovo il "
                              "programma.")
            .arg(server.isEmpty() ? QStringLiteral("del database") : server, user);
    if (!server.isEmpty() && (e.hasCode(db::code::networkError) || e.hasCode(db::code::unavailable)))
        return QStringLiteral("Il server %1 non risponde: controllare che il servizio Firebird sia avviato su quel "
                              "computer e che sia raggiungibile in rete (nome del server nella voce Nome Server del "
                              "dati.ini), poi riprovare.")
            .arg(server);
    if (e.hasCode(altraIstanza))
        return QStringLiteral("Il file %1 è già aperto da un'altra istanza del motore del database (un server "
                              "Firebird su questo computer, o un programma che usa un'altra cartella di lock del "
                              "motore): chiudere quel programma, oppure raggiungere il file attraverso il server.")
            .arg(name);
    if (server.isEmpty() && e.hasCode(senzaPermesso) && e.osError() == 0)
        return QStringLiteral("Il file %1 è di sola lettura: il motore del database deve poterlo scrivere. Renderlo "
                              "scrivibile (chmod u+w), poi riprovare.")
            .arg(name);
    if (e.hasCode(nonUnDatabase))
        return QStringLiteral("Il file %1 non è un archivio del database, oppure è danneggiato: controllare il "
                              "percorso dell'archivio, o ripristinarlo da una copia di sicurezza.")
            .arg(percorso);
    if (e.hasCode(altraVersione))
        return QStringLiteral("Il file %1 è un archivio di un'altra versione del motore del database: va convertito "
                              "(copia di sicurezza e ripristino con gli strumenti di Firebird) prima di aprirlo.")
            .arg(percorso);
    if (e.hasCode(chiuso))
        return QStringLiteral("Il database %1 è stato chiuso dall'amministratore: riprovare quando sarà di nuovo "
                              "disponibile.")
            .arg(percorso);
    if (creazione)
        return QStringLiteral("Non è stato possibile creare il database %1: controllare che la cartella esista e che "
                              "si possa scrivere.")
            .arg(name);
    if (!server.isEmpty() && e.hasCode(db::code::ioOpenError))
        return QStringLiteral("Il server %1 non trova il database \"%2\": controllare il nome o l'alias nel "
                              "dati.ini (voci Alias e PercorsoDatabase) e la configurazione del server.")
            .arg(server, percorso);
    if (e.hasCode(db::code::ioOpenError) || e.hasCode(db::code::ioError))
        return QStringLiteral("Il file %1 non si può aprire: controllare che la cartella sia raggiungibile e che si "
                              "possa leggere e scrivere.")
            .arg(name);
    return QStringLiteral("Il motore del database non ha aperto %1 (il motivo tecnico è scritto nel registro del "
                          "programma).")
        .arg(name);
}
} // namespace

Connector::Result DatabaseConnector::connect(const QString &name, const QString &user, const QString &password)
{
    db::ConnectParams p;
    p.database = name;
    p.user = user;
    p.password = password;
    try {
        m_db.connect(p);
        m_error.clear();
        return Result::Connected;
    } catch (const db::Error &e) {
        m_error = motivoInItaliano(e, name, user.isEmpty() ? db::defaultUser() : user, false);
        if (!isRemoteName(name))
            return QFile::exists(platform::normalizePath(name)) ? Result::Failed : Result::Missing;
        // On a server only a file the server itself found missing; never an
        // alias it does not know, a refused login or a server out of reach.
        // A server passes the system's reason on as text, not as a number:
        // an open that failed for a reason it does not name counts as
        // missing here, and the caller creates only where the file is not
        // in the folder either (ConnettiOCreaDatabase's `creabile`).
        const QString path = name.mid(name.indexOf(':') + 1);
        const bool missing = namesAFile(path) && e.hasCode(db::code::ioOpenError)
            && (e.osError() == ENOENT || e.osError() == 0) && !e.hasCode(db::code::loginFailed)
            && !e.hasCode(db::code::networkError) && !e.hasCode(db::code::unavailable);
        return missing ? Result::Missing : Result::Failed;
    }
}

bool DatabaseConnector::create(const QString &name, const QString &user, const QString &password)
{
    db::ConnectParams p;
    p.database = name;
    p.user = user;
    p.password = password;
    p.pageSize = 4096;
    try {
        m_db.create(p);
        return true;
    } catch (const db::Error &e) {
        m_error = motivoInItaliano(e, name, user.isEmpty() ? db::defaultUser() : user, true);
        return false;
    }
}

bool ConnettiOCreaDatabase(Connector &c, const QString &path, const QString &server, const QString &drive,
                           const QString &user, const QString &password, bool *missing, bool creabile)
{
    if (missing)
        *missing = false;
    QString name = path;
    if (!server.isEmpty()) {
        if (!drive.isEmpty() && !name.isEmpty())
            name[0] = drive.at(0);
        name = server + ":" + name;
    }
    switch (c.connect(name, user, password)) {
    case Connector::Result::Connected:
        return true;
    case Connector::Result::Failed:
        // The database exists (or the server cannot be reached, or the login
        // was refused): never a reason to create a new, empty one.
        return false;
    case Connector::Result::Missing:
        if (missing)
            *missing = true;
        if (!creabile)
            return false;
        break;
    }
    if (c.create(name, user, password)) {
        ui::information(QStringLiteral("Effettuata creazione data base"));
        return true;
    }
    return false;
}

UncResult ConvertiPercorsoUNC(const QString &networkFolder, const QString &percorsoNelServer)
{
    UncResult r;
    QString f = networkFolder;
    f.replace('/', '\\');
    while (f.startsWith('\\'))
        f.remove(0, 1);
    QStringList parts = f.split('\\');
    QString server = parts.value(0);
    QString share = parts.value(1);
    QString rest = parts.mid(2).join('\\');
    if (share.size() == 1) {
        r.path = server + ":" + share + ":" + "\\" + rest;
        return r;
    }
    r.shareHasName = true;
    if (!percorsoNelServer.isEmpty()) {
        r.path = server + ":" + percorsoNelServer;
        return r;
    }
    ui::warning(QStringLiteral("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - ") + share
                + QStringLiteral(" - e non con la lettera che lo identifica. Si consiglia di correggere la condivisione oppure ")
                + QStringLiteral("di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini accanto al database"));
    r.failed = true;
    return r;
}

ServerInfo LeggiServerDaDatiIni(const QString &folder, QWidget *owner, bool scriviRisposta)
{
    Q_UNUSED(owner);
    platform::IniFile ini(iniPath(folder));
    ServerInfo s{ini.read(kConfig, QStringLiteral("Nome Server")), ini.read(kConfig, QStringLiteral("Lettera Disco Server"))};
    if (s.server.isEmpty()) {
        ui::information(QStringLiteral("Non trovato dati.ini"));
        QStringList values{QString(), QString()};
        const QString label = QStringLiteral("Inserire il nome del computer e la lettera della sua") + "\n"
            + QStringLiteral("unità disco dove risulta ospitato (o sarà ospitato) il database");
        if (ui::current().input(QStringLiteral("Non trovato dati.ini"), {label, QString()}, values)) {
            s.server = values.value(0).trimmed();
            s.drive = values.value(1).trimmed();
            if (scriviRisposta)
                ScriviServerInDatiIni(folder, s);
        }
    }
    return s;
}

void ScriviServerInDatiIni(const QString &folder, const ServerInfo &s)
{
    platform::IniFile ini(iniPath(folder));
    ini.write(kConfig, QStringLiteral("Nome Server"), s.server);
    if (!s.drive.isEmpty())
        ini.write(kConfig, QStringLiteral("Lettera Disco Server"), s.drive);
}

namespace {
// Every failure road ends here: the module's message and the reason in
// Italian (the engine's own words are in the log).
bool nonRiuscita(const Connector &c)
{
    QString msg = QStringLiteral("Apertura / creazione del database non riuscita!");
    if (!c.lastError().isEmpty())
        msg += "\n" + c.lastError();
    ui::error(msg);
    return false;
}
} // namespace

bool ApriDatabase(Connector &c, const QString &folderIn, const QString &fileNameIn, const QString &userIn,
                  const QString &passwordIn, QWidget *owner)
{
    const QString user = userIn.isEmpty() ? db::defaultUser() : userIn;
    const QString password = passwordIn.isEmpty() ? db::defaultPassword() : passwordIn;
    const QString fileName = fileNameIn.isEmpty() ? QStringLiteral("archivio.fdb") : fileNameIn;
    const QString folder = folderIn;
    platform::IniFile ini(iniPath(folder));
    const QString server = ini.read(kConfig, QStringLiteral("Nome Server")).trimmed();
    const QString alias = ini.read(kConfig, QStringLiteral("Alias")).trimmed();
    // A server and its alias: that database or nothing (an alias the server
    // does not know is never created, and no other copy is opened instead).
    if (!server.isEmpty() && !alias.isEmpty()) {
        if (c.connect(server + ":" + alias, user, password) == Connector::Result::Connected)
            return true;
        return nonRiuscita(c);
    }
    const QString percorso = ini.read(kConfig, QStringLiteral("PercorsoDatabase"));
    if (!percorso.isEmpty()) {
        QString p = percorso;
        p.replace('\\', '/');
        if (!p.endsWith('/'))
            p += '/';
        if (ConnettiOCreaDatabase(c, "//" + server + "/" + p + fileName, QString(), QString(), user, password))
            return true;
        return nonRiuscita(c);
    }
    QString base = folder;
    bool shareHasName = false;
    if (isNetworkFolder(folder)) {
        UncResult u = ConvertiPercorsoUNC(folder, ini.read(kConfig, QStringLiteral("Percorso Nel Server")));
        if (u.failed)
            return false;
        base = u.path;
        shareHasName = u.shareHasName;
    }
    // A server named in dati.ini: the database is reached through it, never
    // by opening the file behind its back.
    if (!server.isEmpty() && !isRemoteName(base)) {
        const QString drive = ini.read(kConfig, QStringLiteral("Lettera Disco Server")).trimmed();
        // Created on the server only when the file is not in the folder as
        // this computer sees it either.
        const bool creabile = !QFile::exists(platform::normalizePath(base + fileName));
        if (ConnettiOCreaDatabase(c, base + fileName, server, drive, user, password, nullptr, creabile))
            return true;
        return nonRiuscita(c);
    }
    bool missing = false;
    if (ConnettiOCreaDatabase(c, base + fileName, QString(), QString(), user, password, &missing))
        return true;
    if (shareHasName) {
        ui::error(QStringLiteral("Errore: nonostante le configurazioni, il particolare percorso di rete sta rendendo impossibile l'attivazione del database"));
        return false;
    }
    // A file that is there but cannot be used (damaged, locked by another
    // program, not readable) is reported as it is: the server question is
    // only for a database that is not here at all.
    if (!missing)
        return nonRiuscita(c);
    const QString firstError = c.lastError();
    ServerInfo si = LeggiServerDaDatiIni(folder, owner, false);
    if (si.server.isEmpty()) {
        QString msg = QStringLiteral("Apertura / creazione del database non riuscita!");
        if (!firstError.isEmpty())
            msg += "\n" + firstError;
        ui::error(msg);
        return false;
    }
    if (!ConnettiOCreaDatabase(c, base + fileName, si.server, si.drive, user, password))
        return nonRiuscita(c);
    // Only an answer that led to the database is kept.
    ScriviServerInDatiIni(folder, si);
    return true;
}

bool ArchivioPresente(const QString &percorso)
{
    if (percorso.trimmed().isEmpty())
        return false;
    if (QFileInfo(platform::normalizePath(percorso)).isFile())
        return true;
    QString folder, file;
    platform::splitPath(percorso, folder, file);
    if (file.isEmpty())
        return false;
    // Only a server and its alias name a database that is nowhere in the
    // folder: that database or nothing, never one created in its place.
    const platform::IniFile ini(iniPath(folder));
    return !ini.read(kConfig, QStringLiteral("Nome Server")).trimmed().isEmpty() &&
           !ini.read(kConfig, QStringLiteral("Alias")).trimmed().isEmpty();
}

bool ApriDatabase(db::Database &database, const QString &folder, const QString &fileName, const QString &user,
                  const QString &password)
{
    DatabaseConnector c(database);
    return ApriDatabase(c, folder, fileName, user, password);
}

// ---------------------------------------------------------------------------
namespace {
// The stored position of one window of one user.
struct PosizioneSalvata {
    bool trovata = false;
    int x = 0, y = 0, w = 0, h = 0;
};

PosizioneSalvata leggiPosizione(db::Database &database, db::Transaction &t, int utente, int situazione, int progetto)
{
    db::Query q(database, &t,
                "SELECT POSX, POSY, DIMX, DIMY FROM STOPOS1 WHERE CODICESITUAZIONE = :S AND CODICEUTENTE = :U "
                "AND CODICEPROGETTO = :P");
    q.bind("S", situazione);
    q.bind("U", utente);
    q.bind("P", progetto);
    q.open();
    PosizioneSalvata p;
    if (!q.eof())
        p = {true, int(q.asInt("POSX")), int(q.asInt("POSY")), int(q.asInt("DIMX")), int(q.asInt("DIMY"))};
    q.close();
    return p;
}
} // namespace

void SalvaPosizioneFinestra(QWidget *window, int utente, int situazione, int progetto, db::Database &database)
{
    db::Transaction t(database);
    t.start();
    const PosizioneSalvata p = leggiPosizione(database, t, utente, situazione, progetto);
    const QPoint pos = window->pos();
    const QSize size = window->size();
    if (p.trovata && p.x == pos.x() && p.y == pos.y() && p.w == size.width() && p.h == size.height()) {
        t.commit();
        return;
    }
    grid::storeWindowPosition(database, t, {progetto, situazione, utente}, p.trovata, pos.x(), pos.y(), size.width(),
                              size.height());
    t.commit();
}

void CaricaPosizioneFinestra(QWidget *control, int utente, int situazione, int progetto, db::Database &database)
{
    db::Transaction t(database);
    t.start();
    const PosizioneSalvata p = leggiPosizione(database, t, utente, situazione, progetto);
    t.rollback();
    if (p.trovata) {
        control->move(p.x, p.y);
        control->resize(p.w, p.h);
    }
}

void SalvaDivisoreFinestra(int primoRiquadro, int utente, int situazione, int progetto, db::Database &database)
{
    db::Transaction t(database);
    t.start();
    grid::storeWindowDivider(database, t, {progetto, situazione, utente}, primoRiquadro);
    t.commit();
}

int CaricaDivisoreFinestra(int utente, int situazione, int progetto, db::Database &database)
{
    db::Transaction t(database);
    t.start();
    db::Query q(database, &t,
                u"SELECT INFO1 FROM STOPOS1 WHERE CODICESITUAZIONE = :S AND CODICEUTENTE = :U "
                 "AND CODICEPROGETTO = :P");
    q.bind("S", situazione);
    q.bind("U", utente);
    q.bind("P", progetto);
    q.open();
    int v = 0;
    if (!q.eof() && !q.isNull("INFO1"))
        v = int(q.asInt("INFO1"));
    q.close();
    t.rollback();
    return v;
}

int CaricaPosizioneEDivisore(QWidget *control, int utente, int situazione, int progetto, db::Database &database)
{
    PosizioneSalvata p;
    int divisore = 0;
    try {
        // Every window reads it as it opens: kept prepared on the connection,
        // read in the connection's kept read-only transaction.
        db::Query &q = database.keptStatement(
            u"SELECT POSX, POSY, DIMX, DIMY, INFO1 FROM STOPOS1 WHERE CODICESITUAZIONE = :S AND "
             "CODICEUTENTE = :U AND CODICEPROGETTO = :P",
            database.keptReadTransaction());
        q.bind("S", situazione);
        q.bind("U", utente);
        q.bind("P", progetto);
        q.open();
        if (!q.eof()) {
            p = {true, int(q.asInt("POSX")), int(q.asInt("POSY")), int(q.asInt("DIMX")), int(q.asInt("DIMY"))};
            if (!q.isNull("INFO1"))
                divisore = int(q.asInt("INFO1"));
        }
        q.close();
    } catch (const db::Error &) {
        // No INFO1 in this archive (or no row to read at all): the position
        // alone, with its own failure.
        CaricaPosizioneFinestra(control, utente, situazione, progetto, database);
        return 0;
    }
    if (p.trovata) {
        control->move(p.x, p.y);
        control->resize(p.w, p.h);
    }
    return divisore;
}

// ---------------------------------------------------------------------------
QString ConvertiDateSQL(const QString &sqlIn)
{
    QString s = sqlIn;
    int i = 0;
    while (i < s.size()) {
        // positions are 0-based here: "the fourth character or later" is i >= 3
        if (s[i] == '/' && i >= 3 && s.size() - i - 1 >= 7) {
            int open = -1;
            if (s[i - 2] == '\'')
                open = i - 2;
            else if (s[i - 3] == '\'')
                open = i - 3;
            if (open >= 0) {
                int close = -1;
                for (int k = 5; k <= 8 && i + k < s.size(); ++k)
                    if (s[i + k] == '\'') {
                        close = i + k;
                        break;
                    }
                if (close >= 0) {
                    int k = close - i;
                    int second = (k == 5 || k == 7) ? i + 2 : i + 3;
                    if (s[second] == '/') {
                        QString day = s.mid(open + 1, i - open - 1);
                        QString month = s.mid(i + 1, second - i - 1);
                        QString rest = s.mid(second, close - second + 1);
                        QString repl = "'" + month + "/" + day + rest;
                        s.replace(open, close - open + 1, repl);
                        i = open + repl.size();
                        continue;
                    }
                }
            }
        }
        ++i;
    }
    return s;
}

QString ApiceAcuto(const QString &text)
{
    QString t = text;
    t.replace('\'', QChar(0x00B4));
    return t;
}

} // namespace session
