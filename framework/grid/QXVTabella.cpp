/*
 * Reads one table through a single SELECT composed at each open. apriDati() checks the names,
 * chooses the order, publishes the fields and opens the query; leggiRiga() then walks it row by
 * row and chiudiDati() drops it. The list of indexes is cached apart from the query, and is
 * emptied whenever the table is set or its data is opened again.
 */
#include "framework/grid/QXVTabella.h"

#include "framework/grid/GridStore.h"

namespace grid {

QXVTabella::QXVTabella(db::Database &database, db::Transaction *transaction, QObject *parent)
    : QXVDataset(database, transaction, parent)
{
}

QXVTabella::~QXVTabella() { m_q.reset(); }

void QXVTabella::setNomeTabella(const QString &name)
{
    close();
    m_table = name.trimmed().toUpper();
    m_indici.reset();
}

QString QXVTabella::IndexFieldNames() const
{
    QStringList out;
    for (const CampoIndice &c : m_index)
        out << c.campo;
    return out.join(QLatin1Char(';'));
}

namespace {
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

db::Error nonEsiste(const QString &table)
{
    return db::Error(QStringLiteral("Attenzione: la tabella \"%1\" non esiste nell'archivio.").arg(table));
}
} // namespace

void QXVTabella::apriDati()
{
    m_indici.reset();
    m_q.reset();
    const QString table = checkedTable(database(), m_table);
    if (table.isEmpty())
        throw nonEsiste(m_table);
    const QStringList columns = database().columnsOf(m_table);
    std::vector<CampoIndice> order = m_index;
    if (order.empty())
        for (const QString &k : database().primaryKeyOf(m_table))
            order.push_back({k.trimmed(), false});
    QStringList terms;
    for (const CampoIndice &c : order) {
        const QString name = c.campo.trimmed().toUpper();
        if (name.isEmpty())
            continue;
        if (!columns.contains(name))
            throw db::Error(QStringLiteral("Attenzione: il campo \"%1\" non esiste nella tabella \"%2\".")
                                .arg(c.campo, m_table));
        // CODICE descending then DATA ascending gives ORDER BY "CODICE" DESC,"DATA"; with neither
        // index fields nor a primary key the clause is left out.
        terms << quoted(name) + (c.discendente ? QStringLiteral(" DESC") : QString());
    }
    m_select = QStringLiteral("SELECT * FROM ") + table;
    if (!terms.isEmpty())
        m_select += QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    db::Transaction &tr = transaction();
    tr.start();
    auto q = std::make_unique<db::Query>(database(), &tr, db::Sql::Composta(m_select));
    q->prepare();
    setFields(q->fields());
    q->open();
    // Kept only once open() has succeeded: after a failure m_q stays null and leggiRiga() reports
    // no rows.
    m_q = std::move(q);
}

bool QXVTabella::leggiRiga(std::vector<QVariant> &row)
{
    if (!m_q || m_q->eof())
        return false;
    // The row is copied before next() moves the query on.
    row = m_q->row();
    m_q->next();
    return true;
}

void QXVTabella::chiudiDati() { m_q.reset(); }

const std::vector<QStringList> &QXVTabella::indici()
{
    if (m_indici)
        return *m_indici;
    std::vector<QStringList> out;
    db::Transaction t(database(), db::TransactionParams::readCommitted());
    db::Query q(database(), &t,
                u"SELECT I.RDB$INDEX_NAME, S.RDB$FIELD_NAME FROM RDB$INDICES I "
                 "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                 "WHERE I.RDB$RELATION_NAME = ? AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
                 "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    q.bind(0, m_table);
    QString last;
    for (q.open(); !q.eof(); q.next()) {
        const QString index = q.value(0).toString().trimmed();
        // Rows arrive grouped by index and in segment order, so a change of name starts a new
        // list: (PK, A), (PK, B), (X, C) gives {A, B} and {C}.
        if (index != last || out.empty()) {
            out.emplace_back();
            last = index;
        }
        out.back() << q.value(1).toString().trimmed();
    }
    // Cached only after the whole read, so a failure halfway is not taken for a complete list.
    m_indici = std::move(out);
    return *m_indici;
}

} // namespace grid
