#pragma once
// The dataset a grid works on. Three kinds: a query over the window's
// transaction whose SQL is kept as lines (this class), a table read whole in
// the order of its index fields (QXVTabella.h) and records held in memory
// (QXVMemoria.h). Every kind has before-open, after-open and before-close
// hooks and gives its rows in batches on demand (a grid over a million rows
// reads only what it shows); tables and in-memory records also take a
// record filter.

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

    // The kind of data: the grid's TipoTabella.
    enum Tipo { Query = 0, Tabella = 1, Memoria = 2 };
    virtual Tipo tipo() const { return Query; }

    db::Database &database() const { return *m_db; }
    db::Transaction &transaction() const;

    // The statement, kept one line per entry (the grid adds its filters and
    // its order as lines). Setting it closes the data. Its place (where the
    // text was written) stays the statement's through the grid's changes.
    QStringList sql() const { return m_sql; }
    void setSql(const db::Sql &sql);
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

    // Record filter of tables and in-memory records: while it is on, a
    // record is given only when the function accepts it. Switching it, or
    // changing the function, takes effect at the next open or rileggi().
    using FiltroRecord = std::function<bool(const QXVDataset &, const std::vector<QVariant> &row)>;
    FiltroRecord OnFilterRecord;
    bool Filtered = false;
    // Reads the open data's records again from the first (a new filter, a
    // new order), without the open's hooks; the fields stay as they are.
    void rileggi();

signals:
    void aboutToOpen();
    // rileggi(): the records read so far go, then the new ones are fetched.
    void rowsAboutToBeDropped(int count);
    void rowsDropped();
    void opened();
    void aboutToClose();
    void closed();
    void rowsFetched(int first, int last);

protected:
    // Tables and in-memory records give their records themselves: the
    // fields, then one raw record per call (false after the last).
    virtual bool datiPropri() const { return false; }
    virtual void apriDati() {}
    virtual bool leggiRiga(std::vector<QVariant> &) { return false; }
    virtual void chiudiDati() {}
    void setFields(std::vector<db::FieldInfo> fields) { m_fields = std::move(fields); }

private:
    friend class TQXVGrid;
    // The grid's own composition over the statement (filters, order), told
    // as written at `where`, the place of the statement it starts from.
    void setRighe(const QStringList &lines, std::source_location where);
    // Marks the dataset open and reads its first rows (`vuoto`: the query
    // has none), then the open's signal and hook.
    void aperto(bool vuoto);
    int fetchPropri(int n);
    db::Database *m_db;
    db::Transaction *m_tr;
    QStringList m_sql;
    std::source_location m_where;
    std::unique_ptr<db::Query> m_query;
    RowGenerator m_generator;
    std::vector<db::FieldInfo> m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_open = false;
    bool m_atEnd = true;
    bool m_inClose = false;
};

} // namespace grid
