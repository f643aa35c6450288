/*
 * Gives a grid its rows in batches from one of three sources: a query's cursor, a generator the
 * window supplies in the query's place, or the records a derived dataset reads itself. open()
 * picks the source and aperto() reads the first batch; after that fetchMore() appends to m_rows on
 * demand until m_atEnd. Listeners follow through the signals, so the order of state changes and
 * signals matters.
 */
#include "framework/grid/QXVDataset.h"

namespace grid {

QXVDataset::QXVDataset(db::Database &database, db::Transaction *transaction, QObject *parent)
    : QObject(parent), m_db(&database), m_tr(transaction)
{
}

QXVDataset::~QXVDataset()
{
    // Only the query is released: a dataset destroyed while open runs no BeforeClose and emits no
    // closed.
    m_query.reset();
}

db::Transaction &QXVDataset::transaction() const
{
    return m_tr ? *m_tr : m_db->defaultTransaction();
}

void QXVDataset::setSql(const db::Sql &sql) { setRighe(sql.testo().split(QLatin1Char('\n')), sql.where()); }

void QXVDataset::setRighe(const QStringList &lines, std::source_location where)
{
    // Closes first, so that BeforeClose still sees the old statement.
    close();
    m_sql = lines;
    m_where = where;
}

void QXVDataset::open()
{
    if (m_open)
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    emit aboutToOpen();
    if (datiPropri()) {
        m_rows.clear();
        try {
            apriDati();
        } catch (...) {
            // apriDati may have set fields before failing, so they are cleared; closed then ends
            // what aboutToOpen began, such as a model's reset.
            m_fields.clear();
            emit closed();
            throw;
        }
        aperto(false);
        return;
    }
    db::Transaction &tr = transaction();
    tr.start();
    auto q = std::make_unique<db::Query>(*m_db, &tr, db::Sql::Composta(sqlText(), m_where));
    q->prepare();
    m_fields = q->fields();
    RowGenerator generator = RowsFromMemory ? RowsFromMemory(*this) : RowGenerator();
    if (generator) {
        m_rows.clear();
        m_generator = std::move(generator);
        aperto(false);
        return;
    }
    const QStringList names = q->paramNames();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (names.contains(it.key().toUpper()))
            q->bind(it.key(), it.value());
    // RowsFromMemory may have ended the transaction, so it is started again before the query runs.
    tr.start();
    q->open();
    m_rows.clear();
    // Read before the move, which leaves q null.
    const bool vuota = q->eof();
    m_query = std::move(q);
    aperto(vuota);
}

void QXVDataset::aperto(bool vuoto)
{
    m_atEnd = vuoto;
    // Set before fetchMore, which gives nothing while the dataset is closed.
    m_open = true;
    fetchMore(firstBatch);
    emit opened();
    if (AfterOpen)
        AfterOpen(*this);
}

void QXVDataset::close()
{
    if (!m_open || m_inClose)
        return;
    // A BeforeClose hook or a slot may call close() again; the flag makes that call return, and
    // Reset clears it even when the hook throws.
    m_inClose = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inClose};
    if (BeforeClose)
        BeforeClose(*this);
    emit aboutToClose();
    m_query.reset();
    m_generator = nullptr;
    if (datiPropri())
        chiudiDati();
    m_rows.clear();
    m_atEnd = true;
    m_open = false;
    emit closed();
}

void QXVDataset::rileggi()
{
    if (!m_open || !datiPropri())
        return;
    emit rowsAboutToBeDropped(int(m_rows.size()));
    m_rows.clear();
    // If apriDati then throws, the dataset stays open with no rows and fetchMore reads none.
    m_atEnd = true;
    emit rowsDropped();
    chiudiDati();
    apriDati();
    m_atEnd = false;
    fetchMore(firstBatch);
}

// n counts accepted rows: with n = 200 and a filter passing one record in ten, about 2000 records
// are read.
int QXVDataset::fetchPropri(int n)
{
    const int first = int(m_rows.size());
    int got = 0;
    std::vector<QVariant> row;
    const bool filtro = Filtered && OnFilterRecord;
    try {
        while (got < n) {
            row.clear();
            if (!leggiRiga(row)) {
                m_atEnd = true;
                break;
            }
            if (filtro && !OnFilterRecord(*this, row))
                continue;
            m_rows.push_back(std::move(row));
            row = {};
            ++got;
        }
    } catch (...) {
        if (got > 0)
            emit rowsFetched(first, first + got - 1);
        throw;
    }
    if (got > 0)
        emit rowsFetched(first, first + got - 1);
    return got;
}

int QXVDataset::fieldIndex(const QString &name) const
{
    // Names equal but for case have the same length.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.size() == name.size() && m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int QXVDataset::fetchMore(int n)
{
    if (!m_open || m_atEnd || n <= 0)
        return 0;
    if (datiPropri())
        return fetchPropri(n);
    const int first = int(m_rows.size());
    int got = 0;
    if (m_generator) {
        std::vector<QVariant> row;
        while (got < n && m_generator(row)) {
            m_rows.push_back(std::move(row));
            row = {};
            ++got;
        }
        // A short batch means the end: exactly 200 rows with n = 200 leave m_atEnd false, and the
        // next call gets 0 and sets it.
        m_atEnd = got < n;
        if (got > 0)
            emit rowsFetched(first, first + got - 1);
        return got;
    }
    // The cursor's current row is the next one to take.
    try {
        while (got < n && !m_query->eof()) {
            m_rows.push_back(m_query->row());
            ++got;
            m_query->next();
        }
    } catch (...) {
        // The rows taken before the failure are the dataset's: told as such.
        if (got > 0)
            emit rowsFetched(first, first + got - 1);
        throw;
    }
    m_atEnd = m_query->eof();
    if (got > 0)
        emit rowsFetched(first, first + got - 1);
    return got;
}

void QXVDataset::fetchAll()
{
    while (!m_atEnd)
        fetchMore(4096);
}

} // namespace grid
