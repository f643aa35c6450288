#pragma once
// Libraries of the suite loaded by name at run time (the sibling search
// form, print service, spreadsheet converter, ...). A library is loaded only
// from the module's library folder: $QUADREL_LIBDIR when set, else the
// folder of libQuadrel.so, else the host's folder. A Windows name such as
// "Orvane.dll" is looked for as "libOrvane.so" (and as written).

#include <QString>

#include <memory>

namespace platform {

QString libraryFolder();
void setLibraryFolderOverride(const QString &folder); // tests

class Library {
public:
    ~Library();
    // Null when the library cannot be found or loaded (see error()).
    static std::unique_ptr<Library> load(const QString &name, QString *error = nullptr);
    // The same, looked for only inside `folder`.
    static std::unique_ptr<Library> loadFrom(const QString &folder, const QString &name, QString *error = nullptr);
    // Null when the function is missing.
    void *resolve(const char *function) const;
    QString path() const { return m_path; }

private:
    Library() = default;
    void *m_handle = nullptr;
    QString m_path;
};

} // namespace platform
