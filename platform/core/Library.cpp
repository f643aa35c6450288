/*
 * Turns a library name, in Windows or Linux form, into an open handle owned by a Library object.
 * load() takes the folder from libraryFolder() and passes it to loadFrom(), which tries two file
 * names there and keeps the first that opens. The folder override is shared by the whole process
 * and read at each load, so it affects only later ones.
 */
#include "platform/core/Library.h"

#include "platform/core/Paths.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {
QString g_libOverride;

QString ownFolder()
{
    Dl_info info;
    // The address of this very function leads dladdr to the file that contains this code, wherever
    // it was installed.
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) && info.dli_fname) {
        QFileInfo fi(QString::fromLocal8Bit(info.dli_fname));
        return withSlash(fi.absolutePath());
    }
    return QString();
}
} // namespace

void setLibraryFolderOverride(const QString &folder) { g_libOverride = folder; }

QString libraryFolder()
{
    if (!g_libOverride.isEmpty())
        return withSlash(g_libOverride);
    QByteArray env = qgetenv("QUADREL_LIBDIR");
    if (!env.isEmpty())
        return withSlash(QString::fromLocal8Bit(env));
    QString own = ownFolder();
    return own.isEmpty() ? hostFolder() : own;
}

Library::~Library()
{
    // Pointers obtained from resolve() may dangle after this, so the object must outlive their
    // use.
    if (m_handle)
        dlclose(m_handle);
}

std::unique_ptr<Library> Library::load(const QString &nameIn, QString *error)
{
    return loadFrom(libraryFolder(), nameIn, error);
}

std::unique_ptr<Library> Library::loadFrom(const QString &folderIn, const QString &nameIn, QString *error)
{
    // Backslashes are turned first: QFileInfo on Linux would take "C:\Lib\Orvane.dll" as one file
    // name.
    QString name = QFileInfo(normalizePath(nameIn)).fileName(); // never a path from data
    QString base = name;
    if (base.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.endsWith(QStringLiteral(".so")))
        base.chop(3);
    if (base.startsWith(QStringLiteral("lib")))
        base = base.mid(3);
    const QString folder = withSlash(folderIn);
    const QStringList candidates{folder + "lib" + base + ".so", folder + name};
    QString lastError = QStringLiteral("Libreria non trovata: ") + name;
    for (const QString &c : candidates) {
        QString real = findCaseInsensitive(c);
        if (!QFileInfo::exists(real))
            continue;
        // RTLD_NOW makes an unresolved function fail here, where the next candidate can still be
        // tried, instead of at its first call.
        void *h = dlopen(real.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            lastError = QString::fromLocal8Bit(dlerror());
            continue;
        }
        std::unique_ptr<Library> lib(new Library);
        lib->m_handle = h;
        lib->m_path = real;
        return lib;
    }
    if (error)
        *error = lastError;
    return nullptr;
}

void *Library::resolve(const char *function) const { return m_handle ? dlsym(m_handle, function) : nullptr; }

} // namespace platform
