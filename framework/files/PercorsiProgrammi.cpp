/*
 * Looks up which program opens a given kind of content and launches it. Informazioni does the
 * lookup: it reads one configuration row in its own transaction, checks the paths on disk and
 * throws EPercorsiProgrammi with a message for the user when something is missing.
 * PercorsoContenuto, EsistePercorsoProgramma and Apri each go through it, so they read the table
 * again on every call and can throw the same errors. Nothing is cached between calls.
 */
#include "framework/files/PercorsiProgrammi.h"

#include "framework/dbutil/DBUtil.h"
#include "framework/files/FileUtil.h"
#include "platform/core/Paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QString NomeProgramma(int tipo)
{
    switch (tipo) {
    case 1:
        return QStringLiteral("EXCEL");
    case 2:
        return QStringLiteral("WORD");
    case 3:
        return QStringLiteral("NOTEPAD");
    case 4:
        return QStringLiteral("NOTEPADPLUS");
    default:
        return QString();
    }
}

TPercorsiProgrammi::TPercorsiProgrammi(QObject *owner, int utente, db::Database &database)
    : QObject(owner), m_database(database), m_utente(utente)
{
}

namespace {

// The folder part of a stored path, as written (with its final separator).
QString cartellaDi(const QString &path)
{
    // Takes whichever separator comes last, so mixed paths work: "C:\Dati/lista.csv" gives
    // "C:\Dati/". A bare file name has neither, both searches give -1 and the result is empty,
    // which Informazioni refuses.
    const int i = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return i < 0 ? QString() : path.left(i + 1);
}

} // namespace

TPerProgr_InfoApertura TPercorsiProgrammi::Informazioni(int tipo, const QString &contenuto)
{
    const QString programma = NomeProgramma(tipo);
    TPerProgr_InfoApertura info;
    bool trovato = false;
    {
        // The block ends the query and its transaction before the checks below, so their
        // exceptions are thrown with no transaction open.
        auto t = dbutil::NuovaTransazione(m_database, dbutil::MascheraDefault);
        // The user's own row comes before the row for every user.
        db::Query q(m_database, t.get(),
                    u"SELECT\n"
                     "  IDUTENTE,\n"
                     "  PERCORSOPROGRAMMA,\n"
                     "  PERCORSOCONTENUTO\n"
                     "FROM\n"
                     "  PERCORSIPROGRAMMI\n"
                     "WHERE\n"
                     "  (IDUTENTE=:UTENTE OR IDUTENTE=-1)\n"
                     "  AND\n"
                     "  PROGRAMMA=:PROGRAMMA\n"
                     "  AND\n"
                     "  NOMECONTENUTO=:CONTENUTO\n"
                     "ORDER BY\n"
                     "  CASE WHEN IDUTENTE=-1 THEN 1 ELSE 0 END");
        q.bind("UTENTE", m_utente);
        q.bind("PROGRAMMA", programma);
        q.bind("CONTENUTO", contenuto);
        q.open();
        // Only the first row is read, and it is taken whole. For user 7 the sort key is 0 on the
        // user's row and 1 on the -1 row, so an empty program path in the user's row is not filled
        // from the shared one.
        if (!q.eof()) {
            trovato = true;
            info.PercorsoProgramma = q.asString("PERCORSOPROGRAMMA");
            info.PercorsoContenuto = q.asString("PERCORSOCONTENUTO");
        }
        q.close();
        t->commit();
    }
    const QString valori = QStringLiteral("\"%1\" PROGRAMMMA: \"%2\" CONTENUTO: \"%3\"")
                               .arg(QString::number(m_utente), programma, contenuto);
    if (!trovato)
        throw EPercorsiProgrammi(QStringLiteral("Si prega di specificare i percorsi su PERCORSIPROGRAMMI per UTENTE: ")
                                 + valori);
    // An empty program path passes, since Apri then leaves the content to the desktop; a path that
    // is given must lead to a file.
    if (!info.PercorsoProgramma.isEmpty()
        && !QFileInfo(platform::findCaseInsensitive(info.PercorsoProgramma)).isFile())
        throw EPercorsiProgrammi(QStringLiteral("Informazioni errate su PERCORSIPROGRAMMI per UTENTE: ") + valori
                                 + QStringLiteral("\r(Programma \"%1\" non trovato)").arg(info.PercorsoProgramma));
    if (info.PercorsoContenuto.isEmpty())
        throw EPercorsiProgrammi(QStringLiteral("Informazioni incomplete su PERCORSIPROGRAMMI per UTENTE: ") + valori);
    // Only the folder has to exist. The content file itself is not looked for here.
    const QString cartella = cartellaDi(info.PercorsoContenuto);
    if (cartella.isEmpty() || !QFileInfo(platform::findCaseInsensitive(cartella)).isDir())
        throw EPercorsiProgrammi(QStringLiteral("Informazioni errate su PERCORSIPROGRAMMI per UTENTE: ") + valori
                                 + QStringLiteral("\r(Percorso contenuto \"%1\" non trovato)").arg(cartella));
    return info;
}

QString TPercorsiProgrammi::PercorsoContenuto(int tipo, const QString &contenuto)
{
    return Informazioni(tipo, contenuto).PercorsoContenuto;
}

bool TPercorsiProgrammi::EsistePercorsoProgramma(int tipo, const QString &contenuto)
{
    // A missing or wrong row throws here too; false means a valid row that names no program.
    return !Informazioni(tipo, contenuto).PercorsoProgramma.isEmpty();
}

void TPercorsiProgrammi::Apri(int tipo, const QString &contenuto, const QString &file)
{
    // The configuration is read and checked even when `file` is given, because the program still
    // comes from it.
    const TPerProgr_InfoApertura info = Informazioni(tipo, contenuto);
    // A configured path may be written the Windows way: find the real file.
    const QString contenutoReale =
        !file.isEmpty() ? file
                        : platform::withSlash(platform::findCaseInsensitive(cartellaDi(info.PercorsoContenuto))) +
                              platform::normalizePath(info.PercorsoContenuto).section('/', -1);
    if (info.PercorsoProgramma.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(contenutoReale));
        return;
    }
    // The program runs on its own (the user closes it): started detached,
    // with its argument list, no shell and no wait.
    QProcess::startDetached(platform::findCaseInsensitive(info.PercorsoProgramma), {contenutoReale});
}
