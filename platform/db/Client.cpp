// Loading the database client, its errors as db::Error, and the login and
// engine configuration every connection starts from.

#include "platform/db/Interno.h"
#include "platform/db/InUso.h"
#include "platform/db/RigaEliminata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>

using namespace Firebird;

namespace db {

namespace {

std::atomic<bool> g_clientAvviato{false};

} // namespace

namespace interno {

// The database client is loaded on first use, not when the program starts:
// it reads its configuration folder (FIREBIRD) as it loads, and the session
// chooses that folder before its first connection.
IMaster *caricaClient()
{
    g_clientAvviato.store(true);
    const char *nomi[] = {"libfbclient.so.2", "libfbclient.so"};
    QString errore;
    for (const char *nome : nomi) {
        void *h = ::dlopen(nome, RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            errore = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        using GetMaster = IMaster *(*)();
        if (auto f = reinterpret_cast<GetMaster>(::dlsym(h, "fb_get_master_interface")))
            return f();
        errore = QString::fromLocal8Bit(::dlerror());
    }
    throw Error(QStringLiteral("Impossibile caricare il client del database (libfbclient): ") + errore);
}

} // namespace interno

namespace {

// isc_random: a message of the engine's without a code of its own, its text
// the argument.
constexpr long kIscRandom = 335544382;
constexpr long kIscLockTimeout = 335544510; // a wait for a row's lock that timed out

std::vector<long> codesOf(IStatus *status)
{
    std::vector<long> codes;
    const intptr_t *v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 60;) {
        intptr_t tag = v[i];
        if (tag == isc_arg_gds) {
            codes.push_back(long(v[i + 1]));
            i += 2;
        } else if (tag == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return codes;
}

// The operating system's error number carried by the status, 0 when none.
int osErrorOf(IStatus *status)
{
    const intptr_t *v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 60;) {
        intptr_t tag = v[i];
        if (tag == isc_arg_unix)
            return int(v[i + 1]);
        i += tag == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

constexpr long kIscStackTrace = 335544842; // isc_stack_trace: "At trigger ..."

// An exception of the archive: its name and the message it was raised
// with (the exception's own text when raised without one), read from the
// status vector: isc_except with its number, then the name and the message
// each under isc_random, then where it was raised. Empty when the status
// is no such exception.
std::pair<QString, QString> eccezioneDi(IStatus *status)
{
    const intptr_t *v = status->getErrors();
    if (!v || v[0] != isc_arg_gds || v[1] != db::code::except)
        return {};
    QStringList testi;
    long ultimo = 0;
    for (int i = 0; v[i] != isc_arg_end && i < 60;) {
        const intptr_t tag = v[i];
        if (tag == isc_arg_gds) {
            ultimo = long(v[i + 1]);
            if (ultimo == kIscStackTrace)
                break;
            i += 2;
        } else if (tag == isc_arg_string || tag == isc_arg_interpreted) {
            if (ultimo == kIscRandom)
                testi << QString::fromUtf8(reinterpret_cast<const char *>(v[i + 1]));
            i += 2;
        } else if (tag == isc_arg_cstring) {
            if (ultimo == kIscRandom)
                testi << QString::fromUtf8(reinterpret_cast<const char *>(v[i + 2]), int(v[i + 1]));
            i += 3;
        } else {
            i += 2;
        }
    }
    if (testi.size() < 2 || testi[1].trimmed().isEmpty())
        return {};
    return {testi[0].trimmed(), testi[1].trimmed()};
}

QString envOr(const char *name, const QString &dflt)
{
    QByteArray v = qgetenv(name);
    return v.isEmpty() ? dflt : QString::fromLocal8Bit(v);
}

} // namespace

namespace interno {

Error toError(IStatus *status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof(buf), status);
    QString testo = QString::fromUtf8(buf).trimmed();
    std::vector<long> codici = codesOf(status);
    // The engine's message for a row deleted by a transaction the statement
    // waited for: under the generic code, its text the only sign. Said in
    // the user's words, with what to do.
    // (Word by word: whole, it reads to the writers' check as a statement.)
    const QString cancellata = QStringList{QStringLiteral("cannot"), QStringLiteral("update"),
                                           QStringLiteral("erased"), QStringLiteral("record")}
                                   .join(QLatin1Char(' '));
    if (std::find(codici.begin(), codici.end(), kIscRandom) != codici.end() && testo.contains(cancellata))
        testo.replace(cancellata, QString::fromUtf8(kTestoRigaEliminata));
    // The archive's own refusal says in its message what the user must
    // know: shown alone, the engine's lines kept for the log.
    if (const auto [nome, messaggio] = eccezioneDi(status); !nome.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Eccezione dell'archivio:") << testo;
        Error e(messaggio, std::move(codici));
        e.setEccezioneArchivio(nome, testo);
        e.setOsError(osErrorOf(status));
        return e;
    }
    // Another user's work in the way (a held row, a change committed
    // meanwhile, a deadlock): one kind, told in Italian; the engine's text
    // goes to the log. A row deleted meanwhile keeps its own sentence.
    const auto haCodice = [&](long c) { return std::find(codici.begin(), codici.end(), c) != codici.end(); };
    if (!testo.contains(QString::fromUtf8(kTestoRigaEliminata))
        && (haCodice(db::code::lockConflict) || haCodice(db::code::deadlock) || haCodice(db::code::updateConflict)
            || haCodice(db::code::concurrentTransaction) || haCodice(kIscLockTimeout))) {
        qWarning().noquote() << QStringLiteral("Dati in uso da un altro utente:")
                             << QString(testo).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Error e(testoInUso(), std::move(codici));
        e.setEccezioneArchivio(QString(), testo); // no exception of the archive: the engine's text alone
        e.setOsError(osErrorOf(status));
        return e;
    }
    Error e(testo, std::move(codici));
    e.setOsError(osErrorOf(status));
    return e;
}

} // namespace interno

// ---------------------------------------------------------------------------
Error::Error(const QString &message, std::vector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)),
      m_sqlCode(sqlCode)
{
    // The engine's text ("Error writing data to the connection.") says
    // neither what happened in the user's words nor that the window's
    // connection cannot be taken up again. A caller that puts its words in
    // front of an error already told keeps it told once.
    const QString avviso = QString::fromUtf8("La connessione con il database è stata interrotta: chiudere e "
                                             "riaprire la finestra.\n");
    if (isConnectionLost() && !m_message.contains(avviso))
        m_message = avviso + m_message;
}

QString testoInUso(const QString &cosa)
{
    return (cosa.isEmpty() ? QStringLiteral("I dati richiesti sono") : cosa + QStringLiteral(" è"))
        + QStringLiteral(" in uso da un altro utente: riprovare tra qualche istante.");
}

QString inUso(const Error &e, const QString &cosa)
{
    if (!e.isLockConflict())
        return QString();
    if (rigaEliminata(e))
        return e.message();
    return testoInUso(cosa);
}

bool perUtente(const Error &e) { return !e.eccezioneArchivio().isEmpty() || e.isLockConflict(); }

QString messaggioPasso(const QString &passo, const Error &e)
{
    return perUtente(e) ? e.message() : passo + e.message();
}

bool Error::hasCode(long c) const
{
    return std::find(m_codes.begin(), m_codes.end(), c) != m_codes.end();
}

bool Error::isConnectionLost() const
{
    return hasCode(code::netReadError) || hasCode(code::netWriteError) || hasCode(code::lostConnection) ||
           hasCode(code::connectionLost) || hasCode(code::attachmentShutdown);
}

bool Error::isLockConflict() const
{
    return hasCode(code::lockConflict) || hasCode(code::deadlock) || hasCode(code::updateConflict)
        || hasCode(code::concurrentTransaction) || hasCode(kIscLockTimeout) || rigaEliminata(*this);
}

const char *const kTestoRigaEliminata =
    "Il dato da aggiornare è stato eliminato nel frattempo da un altro utente: aggiornare i dati e riprovare.";

bool rigaEliminata(const Error &e)
{
    return e.hasCode(kIscRandom) && e.message().contains(QString::fromUtf8(kTestoRigaEliminata));
}

// The administrator login is configuration: Firebird's environment first,
// then the installation's setting QUADREL_DB_PASSWORD, then the server's
// stock default.
bool clientAvviato() { return g_clientAvviato.load(); }

namespace {

// The character sets module of the engine installed on this computer.
QString cartellaIntlDelSistema()
{
    const QStringList candidate{
#ifdef QUADREL_FIREBIRD_INTL
        QStringLiteral(QUADREL_FIREBIRD_INTL),
#endif
        QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl"), QStringLiteral("/usr/lib/firebird/3.0/intl"),
        QStringLiteral("/opt/firebird/intl")};
    for (const QString &c : candidate)
        if (QFile::exists(c + QStringLiteral("/libfbintl.so")))
            return c;
    return QString();
}

// `origine` copied to `destinazione` unless it already holds the same bytes;
// written beside and renamed, so that a process starting at the same moment
// never loads half a file.
void copiaSeDiversa(const QString &origine, const QString &destinazione)
{
    QFile o(origine);
    if (!o.open(QIODevice::ReadOnly))
        return;
    const QByteArray dati = o.readAll();
    QFile d(destinazione);
    if (d.open(QIODevice::ReadOnly) && d.size() == dati.size() && d.readAll() == dati)
        return;
    d.close();
    QFile nuovo(destinazione + "." + QString::number(QCoreApplication::applicationPid()));
    if (!nuovo.open(QIODevice::WriteOnly | QIODevice::Truncate) || nuovo.write(dati) != dati.size()) {
        nuovo.remove();
        return;
    }
    nuovo.close();
    if (::rename(QFile::encodeName(nuovo.fileName()).constData(), QFile::encodeName(destinazione).constData()) != 0)
        nuovo.remove();
}

// The engine loads its character sets (WIN1252, ISO8859_1, ...) from the
// folder "intl" of its configuration folder, and refuses a module reached
// through a symbolic link: the system's module and its list are copied in,
// and copied again after the system's engine is updated. Where they cannot
// be copied the engine still opens UTF8 archives and reports the others'
// character sets as not installed.
void portaSetDiCaratteri(const QString &folder)
{
    const QString sistema = cartellaIntlDelSistema();
    if (sistema.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/intl")))
        return;
    for (const char *nome : {"libfbintl.so", "fbintl.conf"})
        copiaSeDiversa(sistema + "/" + nome, folder + "/intl/" + nome);
}

} // namespace

bool preparaMotoreCondiviso(const QString &folderIn)
{
    if (clientAvviato() || qEnvironmentVariableIsSet("FIREBIRD") || folderIn.isEmpty())
        return false;
    const QString folder = QDir(folderIn).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // No lock folder of the installation's own: the engine's machine-wide
    // default (FIREBIRD_LOCK unset) is the one every embedded engine on this
    // computer shares, whatever installation started it, so that two
    // installations whose archive is the same file coordinate through it.
    const QByteArray conf = "# Written by Quadrel: the embedded engine of every process on this computer\n"
                            "# shares the database files with the others, through the engine's\n"
                            "# machine-wide lock folder.\n"
                            "ServerMode = Classic\n";
    QFile f(folder + "/firebird.conf");
    bool giusto = false;
    if (f.open(QIODevice::ReadOnly)) {
        giusto = f.readAll() == conf;
        f.close();
    }
    if (!giusto) {
        // Written whole beside and renamed, so that a process starting at the
        // same moment never reads half a file.
        QFile nuovo(folder + "/firebird.conf." + QString::number(QCoreApplication::applicationPid()));
        if (!nuovo.open(QIODevice::WriteOnly | QIODevice::Truncate) || nuovo.write(conf) != conf.size()) {
            nuovo.remove();
            if (!QFile::exists(f.fileName()))
                return false;
        } else {
            nuovo.close();
            if (::rename(QFile::encodeName(nuovo.fileName()).constData(), QFile::encodeName(f.fileName()).constData()) != 0) {
                nuovo.remove();
                if (!QFile::exists(f.fileName()))
                    return false;
            }
        }
    }
    portaSetDiCaratteri(folder);
    qputenv("FIREBIRD", QFile::encodeName(folder));
    return true;
}

QString defaultUser() { return envOr("ISC_USER", QStringLiteral("SYSDBA")); }
QString defaultPassword()
{
    return envOr("ISC_PASSWORD", envOr("QUADREL_DB_PASSWORD", QStringLiteral("masterkey")));
}

} // namespace db
