#include "host/Installazione.h"

#include "platform/db/Database.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr long kNoPriv = 335544352;              // isc_no_priv: no read-write access to the file
constexpr long kDatabaseSolaLettura = 335544765; // isc_read_only_database
constexpr long kAltraIstanza = 335545107;        // isc_already_opened: another engine instance holds it

// What a database opened as the user database holds.
enum class Contenuto {
    Utenti,   // the users' table: an installation's user database
    Vuoto,    // what an earlier start made and left: no table of its own
              // but the scripts' one, and that one without rows
    Estraneo, // tables of another kind: another program's database
};

// The users' database is known by its own tables and the columns the suite
// reads of them (the module reads the same before it writes anything into
// it): another program's table that happens to be named UTENTI is not it.
const std::vector<std::pair<QString, QStringList>> &tabelleUtenti()
{
    static const std::vector<std::pair<QString, QStringList>> tabelle{
        {QStringLiteral("UTENTI"), {QStringLiteral("CODICE"), QStringLiteral("NOMEUTENTE"), QStringLiteral("DITTA")}},
        {QStringLiteral("TABQUORVEN"),
         {QStringLiteral("UTENTE"), QStringLiteral("INTESTAZIONE"), QStringLiteral("PARAMETRO"), QStringLiteral("VALORE")}},
    };
    return tabelle;
}

// What of the users' tables and columns `d` lacks ("UTENTI",
// "UTENTI.CODICE"), read from the catalogue.
QStringList mancantiDegliUtenti(db::Database &d)
{
    QStringList mancano;
    for (const auto &[tabella, colonne] : tabelleUtenti()) {
        // One catalogue read a table: no columns, no table.
        const QStringList ha = d.columnsOf(tabella);
        if (ha.isEmpty()) {
            mancano << tabella;
            continue;
        }
        for (const QString &c : colonne)
            if (!ha.contains(c))
                mancano << tabella + QLatin1Char('.') + c;
    }
    return mancano;
}

Contenuto contenuto(db::Database &d, QString *dettaglio = nullptr)
{
    const QStringList mancano = mancantiDegliUtenti(d);
    if (mancano.isEmpty())
        return Contenuto::Utenti;
    db::Transaction t(d);
    t.start();
    db::Query altre(d, &t,
                    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND RDB$RELATION_NAME <> 'TABSCRIPT'");
    bool vuoto = altre.scalar().toLongLong() == 0;
    if (vuoto && d.tableExists(QStringLiteral("TABSCRIPT"))) {
        db::Query righe(d, &t, "SELECT COUNT(*) FROM TABSCRIPT");
        vuoto = righe.scalar().toLongLong() == 0;
    }
    t.commit();
    if (dettaglio && !vuoto)
        *dettaglio = d.tableExists(QStringLiteral("UTENTI"))
            ? QStringLiteral("ha una tabella UTENTI, ma non le tabelle e le colonne degli utenti di "
                             "un'installazione: mancano %1")
                  .arg(mancano.join(QStringLiteral(", ")))
            : QStringLiteral("non ha la tabella degli utenti, ma tabelle di altro genere");
    return vuoto ? Contenuto::Vuoto : Contenuto::Estraneo;
}

bool senzaUtentiNeImpostazioni(db::Database &d) { return contenuto(d) == Contenuto::Vuoto; }

} // namespace

bool userDbVuoto(const QString &file)
{
    try {
        db::Database d;
        db::ConnectParams p;
        p.database = file;
        d.connect(p);
        return senzaUtentiNeImpostazioni(d);
    } catch (const db::Error &) {
        return false;
    }
}

namespace {

// The engine's configuration for this process: the installation's folder
// when it has one or its data folder (the module sets the same), else one of this
// login's in its cache folder, kept for the next start and for the
// programs this one starts (they inherit it): looking leaves nothing in a
// home that may hold no installation, and the engine runs alike from
// either (the same configuration, the machine-wide lock folder).
void preparaMotorePerGuardare(const QString &home)
{
    if (db::clientAvviato() || qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    // A home with its firm's data beside the user database is an
    // installation: its engine's folder is made there, as the module makes it.
    const QString propria = home + QStringLiteral("/firebird");
    if (QFileInfo(propria).isDir() || QFileInfo(home + QStringLiteral("/dati")).isDir()) {
        db::preparaMotoreCondiviso(propria);
        return;
    }
    // The login's own cache, which no other login can write into (a folder
    // another could prepare would give it the engine's configuration).
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        db::preparaMotoreCondiviso(cache + QStringLiteral("/quadrel/firebird"));
}

// Whether the first bytes are those of a database's header page: its page
// type (1) and a page size the engine makes (1 KiB to 32 KiB, a power of 2).
bool intestazioneDatabase(const QByteArray &b)
{
    if (b.size() < 20 || quint8(b[0]) != 1)
        return false;
    const quint32 pagina = quint32(quint8(b[16])) | (quint32(quint8(b[17])) << 8);
    return pagina >= 1024 && pagina <= 32768 && (pagina & (pagina - 1)) == 0;
}

} // namespace

StatoInstallazione esaminaInstallazione(const QString &home, QString *dettaglio)
{
    auto esito = [&](StatoInstallazione s, const QString &d) {
        if (dettaglio)
            *dettaglio = d;
        return s;
    };
    const QString cartella = home + QStringLiteral("/user");
    const QString userDb = cartella + QStringLiteral("/user.fdb");
    const QFileInfo info(userDb);
    if (!info.exists() && !info.isSymLink()) {
        // A folder on the way this login may not read or cross hides the
        // file: that is no missing installation.
        struct stat st;
        if (::lstat(QFile::encodeName(userDb).constData(), &st) != 0 && errno == EACCES) {
            const bool home_ = ::access(QFile::encodeName(home).constData(), R_OK | X_OK) != 0;
            return esito(StatoInstallazione::NonLeggibile,
                         home_ ? QStringLiteral("la cartella %1 non è leggibile da questo utente").arg(home)
                               : QStringLiteral("la cartella user non è leggibile da questo utente"));
        }
        return esito(StatoInstallazione::Mancante, QString());
    }
    if (!info.isFile())
        return esito(StatoInstallazione::Danneggiato, info.isDir() ? QStringLiteral("è una cartella, non un file")
                                                                   : QStringLiteral("non è un file"));
    // The engine opens the file to write, and makes its own files beside
    // the database's: both rights are needed, on the file and its folder.
    const QByteArray percorso = QFile::encodeName(userDb);
    if (::access(percorso.constData(), R_OK | W_OK) != 0)
        return esito(StatoInstallazione::NonLeggibile,
                     QStringLiteral("mancano i permessi di lettura e scrittura sul file"));
    if (::access(QFile::encodeName(cartella).constData(), R_OK | W_OK | X_OK) != 0)
        return esito(StatoInstallazione::NonLeggibile,
                     QStringLiteral("mancano i permessi di scrittura sulla cartella user"));
    if (info.size() == 0)
        return esito(StatoInstallazione::Vuoto, QStringLiteral("il file è di 0 byte"));
    QFile f(userDb);
    if (!f.open(QIODevice::ReadOnly))
        return esito(StatoInstallazione::NonLeggibile, QStringLiteral("il file non si può aprire in lettura"));
    const QByteArray inizio = f.read(64);
    f.close();
    if (!intestazioneDatabase(inizio))
        return esito(StatoInstallazione::Danneggiato, QStringLiteral("il file non ha l'intestazione di un database"));

    preparaMotorePerGuardare(home);
    try {
        db::Database d;
        db::ConnectParams p;
        p.database = userDb;
        d.connect(p);
        QString estraneo;
        switch (contenuto(d, &estraneo)) {
        case Contenuto::Vuoto:
            return esito(StatoInstallazione::Vuoto, QStringLiteral("il database non contiene né utenti né impostazioni"));
        case Contenuto::Estraneo:
            return esito(StatoInstallazione::Estraneo, estraneo);
        case Contenuto::Utenti:
            break;
        }
        return esito(StatoInstallazione::Presente, QString());
    } catch (const db::Error &e) {
        qWarning().noquote() << QStringLiteral("Apertura del database degli utenti %1:").arg(userDb)
                             << e.testoMotore();
        if (e.osError() == EACCES || e.osError() == EPERM || e.osError() == EROFS)
            return esito(StatoInstallazione::NonLeggibile,
                         QStringLiteral("il sistema nega l'accesso al file a questo utente"));
        // A sound file the engine may read but not write (read-only to
        // everyone, the administrator's login too).
        if (e.hasCode(kNoPriv) || e.hasCode(kDatabaseSolaLettura))
            return esito(StatoInstallazione::SolaLettura, QString());
        // Held open by an engine of another configuration (a Firebird
        // server on this computer, or a program with another lock folder).
        if (e.hasCode(kAltraIstanza))
            return esito(StatoInstallazione::InUso, QString());
        return esito(StatoInstallazione::Danneggiato, QStringLiteral("il motore del database non riesce a leggerlo"));
    }
}

bool installazionePresente(const QString &home)
{
    return esaminaInstallazione(home) == StatoInstallazione::Presente;
}

QString messaggioSenzaInstallazione(const QString &home)
{
    return QStringLiteral("La cartella %1 non contiene un'installazione (manca il database degli utenti "
                          "user/user.fdb): nessuna funzione può essere aperta.\n"
                          "Per creare l'installazione dimostrativa: quadrel --home %1 --init-demo\n"
                          "Per lavorare su un'installazione esistente: quadrel --home <cartella dell'installazione>")
        .arg(home);
}

QString messaggioInstallazione(const QString &home, StatoInstallazione stato, const QString &dettaglio)
{
    const QString file = home + QStringLiteral("/user/user.fdb");
    const QString perche = dettaglio.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(dettaglio);
    switch (stato) {
    case StatoInstallazione::Presente:
        return QString();
    case StatoInstallazione::Mancante:
        return messaggioSenzaInstallazione(home);
    case StatoInstallazione::Vuoto:
        return QStringLiteral("La cartella %1 non contiene un'installazione utilizzabile: il database degli utenti "
                              "user/user.fdb c'è ma è vuoto%2, come lo lascia un avvio precedente alla creazione "
                              "dell'installazione: nessuna funzione può essere aperta.\n"
                              "Per creare l'installazione dimostrativa in questa cartella: quadrel --home %1 "
                              "--init-demo\n"
                              "Per lavorare su un'installazione esistente: quadrel --home <cartella "
                              "dell'installazione>")
            .arg(home, perche);
    case StatoInstallazione::Danneggiato:
        return QStringLiteral("Il database degli utenti %1 è danneggiato o non è un database%2: nessuna funzione "
                              "può essere aperta.\n"
                              "Ripristinarlo da una copia di sicurezza; se non ce n'è una, spostarlo in un'altra "
                              "cartella e creare di nuovo l'installazione (quadrel --home %3 --init-demo crea "
                              "quella dimostrativa).")
            .arg(file, perche, home);
    case StatoInstallazione::Estraneo:
        return QStringLiteral("Il file %1 è un database, ma non il database degli utenti di un'installazione%2: "
                              "nessuna funzione può essere aperta e il file non è stato modificato.\n"
                              "Per lavorare su un'installazione esistente: quadrel --home <cartella "
                              "dell'installazione>\n"
                              "Se il file appartiene a un altro programma, spostarlo in un'altra cartella prima di "
                              "creare l'installazione (quadrel --home %3 --init-demo crea quella dimostrativa).")
            .arg(file, perche, home);
    case StatoInstallazione::SolaLettura:
        return QStringLiteral("Il database degli utenti %1 è di sola lettura: il motore del database deve poterlo "
                              "scrivere anche solo per aprirlo, e nessuna funzione può essere aperta.\n"
                              "Rendere il file scrivibile (chmod u+w %1, come proprietario del file o come "
                              "amministratore), senza toccarne il contenuto, poi avviare di nuovo il programma.")
            .arg(file);
    case StatoInstallazione::InUso:
        return QStringLiteral("Il database degli utenti %1 è già aperto da un'altra istanza del motore del database "
                              "(un server Firebird su questo computer, o un programma che usa un'altra cartella di "
                              "lock del motore): nessuna funzione può essere aperta e il file non è stato "
                              "modificato.\n"
                              "Chiudere il programma che lo tiene aperto, oppure fermare il server che lo tiene "
                              "(o raggiungere l'installazione attraverso quel server), poi avviare di nuovo il "
                              "programma.")
            .arg(file);
    case StatoInstallazione::NonLeggibile:
        return QStringLiteral("Il database degli utenti %1 non è accessibile a questo utente del sistema%2: "
                              "nessuna funzione può essere aperta.\n"
                              "Avviare il programma con l'utente che ha creato l'installazione, oppure farsi dare "
                              "dall'amministratore i permessi di lettura e scrittura sul file e sulla cartella "
                              "user.")
            .arg(file, perche);
    }
    return QString();
}

} // namespace host
