/*
 * Fills databases from folders of SQL scripts and refreshes index statistics. createFromSchema
 * makes an empty file and passes each folder to applySchemaFolder, which hands the scripts one by
 * one to runScript. Each script commits its own work, so a failure leaves the earlier scripts
 * applied. The caller's place travels down in `where`, and the statistics run in the caller's
 * transaction.
 */
#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>

namespace db {

void applySchemaFolder(Database &db, const QString &folder, std::source_location where)
{
    QDir dir(folder);
    // The order is that of text: "10.sql" runs before "2.sql", so numbered scripts need leading
    // zeros. A folder that does not exist gives an empty list and runs nothing.
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Impossibile leggere %1").arg(file.fileName()));
        try {
            runScript(db, Sql::Composta(QString::fromUtf8(file.readAll()), where));
        } catch (const Error &e) {
            throw Error(f + QStringLiteral(": ") + e.message(), e.codes());
        }
    }
}

void createFromSchema(const QString &file, const QStringList &folders, std::source_location where)
{
    // Whatever a file of this name held is lost.
    QFile::remove(file);
    Database db;
    ConnectParams p;
    p.database = file;
    db.create(p);
    for (const QString &f : folders)
        applySchemaFolder(db, f, where);
    db.disconnect();
}

void recomputeIndexStatistics(Database &db, Transaction &tr, const QStringList &tables, std::source_location where)
{
    QStringList among;
    for (const QString &t : tables) {
        QString quoted = t;
        among << QStringLiteral("        RDB$RELATION_NAME='%1'\n").arg(quoted.replace('\'', QStringLiteral("''")));
    }
    // Without a table the parentheses of the WHERE would be empty and the statement would not
    // parse.
    if (among.isEmpty())
        return;
    tr.start();
    // SET STATISTICS is no PSQL statement, hence EXECUTE STATEMENT; TRIM drops the blanks that pad
    // catalogue names.
    Query q(db, &tr,
            Sql::Composta(QStringLiteral("EXECUTE BLOCK\n"
                           "AS\n"
                           "  DECLARE VARIABLE NOMEINDICE VARCHAR(31);\n"
                           "BEGIN\n"
                           "  FOR\n"
                           "    SELECT\n"
                           "      RDB$INDEX_NAME\n"
                           "    FROM\n"
                           "      RDB$INDICES\n"
                           "    WHERE\n"
                           "      (\n"
                           "%1"
                           "      )\n"
                           "      AND\n"
                           "      RDB$INDEX_NAME NOT CONTAINING '$'\n"
                           "    ORDER BY\n"
                           "      RDB$RELATION_NAME\n"
                           "  INTO\n"
                           "    :NOMEINDICE\n"
                           "  DO\n"
                           "  BEGIN\n"
                           "    EXECUTE STATEMENT 'SET STATISTICS INDEX \"'||TRIM(:NOMEINDICE)||'\"';\n"
                           "  END\n"
                           "END")
                .arg(among.join(QStringLiteral("        OR\n"))),
                          where));
    q.exec();
}

} // namespace db
