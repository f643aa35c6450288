#pragma once
// The dataset a grid works on: a query over the window's transaction whose
// SQL is kept as lines, with before-open, after-open and before-close hooks,
// and whose rows are fetched in batches on demand (a grid over a million
// rows reads only what it shows).

#include "platform/db/Database.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace grid {

class QXVDataset : public QObject {
    Q_OBJECT
public:
    QXVDataset(db::Database &database, db::Transaction *transaction = nullptr, QObject *parent = nullptr);
    ~QXVDataset() override;

    db::Database &database() const { return *m_db; }
    db::Transaction &transaction() const;

    // SQL text, one line per entry. Setting it closes the data.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    // Parameters bound at open, by name (only those the SQL names).
    QVariantMap params;

    // Hooks, run by open() and close(). Callers that take over a hook keep
    // the previous one and call it themselves.
    std::function<void(QXVDataset &)> BeforeOpen;
    std::function<void(QXVDataset &)> AfterOpen;
    std::function<void(QXVDataset &)> BeforeClose;
    // Rows a window already holds for the statement about to run. Called by
    // open() once the statement is prepared (fields() known) and before it
    // runs; it may write what the statement reads and restart the
    // transaction. A generator returned takes the statement's place: it
    // gives the rows (one per call, false after the last) in the batches
    // the statement's rows would come in. An empty one: the statement runs.
    using RowGenerator = std::function<bool(std::vector<QVariant> &row)>;
    std::function<RowGenerator(QXVDataset &)> RowsFromMemory;
    // Empties the three hooks: a window whose lambdas they hold calls it
    // before it goes, as the dataset may close after it.
    void StaccaEventi()
    {
        BeforeOpen = nullptr;
        AfterOpen = nullptr;
        BeforeClose = nullptr;
        RowsFromMemory = nullptr;
    }

    // Opens: BeforeOpen, prepare and execute, the first batch of rows,
    // AfterOpen. Throws db::Error.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    const std::vector<db::FieldInfo> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;

    // Rows read so far; fetchMore reads up to n more and returns how many.
    int fetchedCount() const { return int(m_rows.size()); }
    bool allFetched() const { return m_atEnd; }
    int fetchMore(int n);
    void fetchAll();
    const std::vector<QVariant> &row(int i) const { return m_rows[size_t(i)]; }

    // Size of the batch read at open.
    int firstBatch = 200;

signals:
    void aboutToOpen();
    void opened();
    void aboutToClose();
    void closed();
    void rowsFetched(int first, int last);

private:
    db::Database *m_db;
    db::Transaction *m_tr;
    QStringList m_sql;
    std::unique_ptr<db::Query> m_query;
    RowGenerator m_generator;
    std::vector<db::FieldInfo> m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_open = false;
    bool m_atEnd = true;
    bool m_inClose = false;
};

} // namespace grid
