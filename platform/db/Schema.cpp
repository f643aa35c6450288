#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>

namespace db {

void applySchemaFolder(Database &db, const QString &folder, std::source_location where)
{
    QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Impossibile leggere %1").arg(file.fileName()));
        try {
            runScript(db, QString::fromUtf8(file.readAll()), where);
        } catch (const Error &e) {
            throw Error(f + QStringLiteral(": ") + e.message(), e.codes());
        }
    }
}

void createFromSchema(const QString &file, const QStringList &folders, std::source_location where)
{
    QFile::remove(file);
    Database db;
    ConnectParams p;
    p.database = file;
    db.create(p);
    for (const QString &f : folders)
        applySchemaFolder(db, f, where);
    db.disconnect();
}

} // namespace db
