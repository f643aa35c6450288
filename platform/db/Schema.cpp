#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>

namespace db {

void applySchemaFolder(Database &db, const QString &folder)
{
    QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Impossibile leggere %1").arg(file.fileName()));
        try {
            runScript(db, QString::fromUtf8(file.readAll()));
        } catch (const Error &e) {
            throw Error(f + QStringLiteral(": ") + e.message(), e.codes());
        }
    }
}

void createFromSchema(const QString &file, const QStringList &folders)
{
    QFile::remove(file);
    Database db;
    ConnectParams p;
    p.database = file;
    db.create(p);
    for (const QString &f : folders)
        applySchemaFolder(db, f);
    db.disconnect();
}

} // namespace db
