// Builds the template databases from schema/:
//   quadrel-mkdb --templates SCHEMA_DIR OUT_DIR
//     OUT_DIR/user.fdb     schema/user
//     OUT_DIR/archive.fdb  schema/archive
//     OUT_DIR/demo.fdb     schema/archive + schema/demo
//     OUT_DIR/listini.fdb  schema/listini (the demo suppliers' price lists)
#include "platform/db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

// The exit code is 2 for wrong arguments, 1 for a db::Error and 0 once the four databases are
// built. They are made in turn and the first failure ends the run, so the ones finished before it
// stay in place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != "--templates") {
        std::fprintf(stderr, "usage: quadrel-mkdb --templates SCHEMA_DIR OUT_DIR\n");
        return 2;
    }
    QDir schema(args[2]);
    QDir out(args[3]);
    out.mkpath(".");
    try {
        auto make = [&](const QString &name, const QStringList &folders) {
            // Building under a temporary name (user.fdb.tmp for user.fdb) leaves the existing
            // database as it was when createFromSchema throws.
            QString tmp = out.filePath(name + ".tmp");
            db::createFromSchema(tmp, folders);
            // QFile::rename does not overwrite an existing file, so the old one has to go first.
            QFile::remove(out.filePath(name));
            if (!QFile::rename(tmp, out.filePath(name)))
                throw db::Error("cannot rename " + tmp);
        };
        make("user.fdb", {schema.filePath("user")});
        make("archive.fdb", {schema.filePath("archive")});
        make("demo.fdb", {schema.filePath("archive"), schema.filePath("demo")});
        make("listini.fdb", {schema.filePath("listini")});
    } catch (const db::Error &e) {
        std::fprintf(stderr, "quadrel-mkdb: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
