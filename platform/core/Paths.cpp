/*
 * Finds the host folder and maps paths written the Windows way onto a file system that tells case
 * apart. Folders leave here with a trailing "/", so callers can append a file name directly. The
 * host folder is worked out anew at each call, from the override, then the environment, then the
 * running executable.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString g_override;
}

void setHostFolderOverride(const QString &folder) { g_override = folder; }

QString hostFolder()
{
    if (!g_override.isEmpty())
        return withSlash(normalizePath(g_override));
    QByteArray env = qgetenv("QUADREL_HOME");
    if (!env.isEmpty())
        return withSlash(normalizePath(QString::fromLocal8Bit(env)));
    // The link leads to the executable itself, so the result does not depend on the directory the
    // program was started from; that directory is only the last resort.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return withSlash(QFileInfo(target).absolutePath());
    return withSlash(QDir::currentPath());
}

QString normalizePath(const QString &path)
{
    QString p = path;
    p.replace('\\', '/');
    return p;
}

QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

QString findCaseInsensitive(const QString &pathIn)
{
    QString path = normalizePath(pathIn);
    // A path that exists as written wins over others differing only in case.
    if (QFileInfo::exists(path))
        return path;
    bool absolute = path.startsWith('/');
    QStringList parts = path.split('/', Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString built = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        QString match;
        // A part written with the case it has on disk needs no listing of
        // its folder (a folder near the root can hold many entries).
        const QString esatto = (cur.endsWith('/') ? cur : cur + '/') + parts[i];
        if (QFileInfo::exists(esatto)) {
            built += (built.isEmpty() || built.endsWith('/') ? QString() : QStringLiteral("/")) + parts[i];
            // A relative path drops the starting ".": for "Report/a.lst", cur goes from "." to
            // "Report" to "Report/a.lst".
            cur = absolute ? built : (cur == "." ? parts[i] : cur + '/' + parts[i]);
            continue;
        }
        QDir dir(cur);
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Of several names differing only in case, the first one listed is taken.
        for (const QString &e : entries)
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        // One unmatched segment gives up the whole search: the caller gets its own spelling back,
        // not a half-corrected path, and must still check that it exists.
        if (match.isEmpty())
            return path;
        built += (built.isEmpty() || built.endsWith('/') ? QString() : QStringLiteral("/")) + match;
        cur = absolute ? built : (cur == "." ? match : cur + '/' + match);
    }
    return absolute ? built : cur;
}

void splitPath(const QString &pathIn, QString &folder, QString &file)
{
    QString path = normalizePath(pathIn);
    int slash = path.lastIndexOf('/');
    // "a/b.txt" gives "a/" and "b.txt", "a/" gives an empty file name, and "b.txt" an empty
    // folder.
    if (slash < 0) {
        folder.clear();
        file = path;
    } else {
        folder = path.left(slash + 1);
        file = path.mid(slash + 1);
    }
}

} // namespace platform
