#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace querytool {

// The archive's tables and their columns, read once per table.
class CatalogoQuery {
public:
    explicit CatalogoQuery(db::Database &db) : m_db(&db) {}
    // The table's name as the catalogue writes it (the name as given, else
    // in capitals), or empty when no such table or view exists.
    QString tabella(const QString &nome);
    // The columns of a table, in order, with what they hold (empty when no
    // such table).
    const std::vector<db::FieldInfo> &colonne(const QString &tabella);
    // The column's kind; nothing when the table has no such column.
    std::optional<db::FieldKind> tipo(const QString &tabella, const QString &colonna);
    QStringList nomiColonne(const QString &tabella);
    // The archive's tables and views, no system ones, by name.
    QStringList tabelle();

private:
    db::Database *m_db;
    std::map<QString, QString> m_nomi;
    std::map<QString, std::vector<db::FieldInfo>> m_colonne;
};

} // namespace querytool
