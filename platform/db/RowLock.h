#pragma once
// A row lock: an update that sets each key column of a row to itself, left
// pending in a no-wait transaction, takes the row's write lock without
// changing the row. Its statement is made here alone, so that a file that
// locks rows (the owners' list names it on a "lock" line) spells no write:
// the checks hold its statements to this shape.

#include <QString>
#include <QStringList>

namespace db {

// "UPDATE <table> SET <k>=<k>[, ...] WHERE <where>": the table and the key
// columns are names the caller spells or has checked against the catalogue,
// never values; `where` binds the keys' values as parameters.
inline QString rowLockStatement(const QString &table, const QStringList &keys, const QString &where)
{
    QStringList set;
    for (const QString &k : keys)
        set << k + QLatin1Char('=') + k;
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET\n") + set.join(QStringLiteral(",\n")) +
           QStringLiteral("\nWHERE\n") + where;
}

} // namespace db
