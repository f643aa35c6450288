#pragma once
// The row lock of one period of the VAT settlements' history (IVAMESI),
// taken with a no-wait no-op update and held until the write commits.

#include <QString>

#include <memory>
#include <stdexcept>

namespace db {
class Database;
class Transaction;
class WriteScope;
} // namespace db

namespace fiscal::liq {

// The period is held by another user (or was deleted meanwhile).
class PeriodoInUso : public std::runtime_error {
public:
    explicit PeriodoInUso(const QString &testo) : std::runtime_error(testo.toStdString()), m_testo(testo) {}
    QString testo() const { return m_testo; }

private:
    QString m_testo;
};

QString TestoPeriodoInUso();

// The row lock of one period: a no-wait concurrency transaction that has
// touched the row. The writes go through it; commit() ends it. Ending
// without a commit undoes them.
class BloccoPeriodo {
public:
    // Throws PeriodoInUso when another transaction holds the row or the
    // row no longer exists; db::Error for any other failure.
    BloccoPeriodo(db::Database &archivio, qint64 id);
    ~BloccoPeriodo();
    BloccoPeriodo(const BloccoPeriodo &) = delete;
    BloccoPeriodo &operator=(const BloccoPeriodo &) = delete;

    qint64 id() const { return m_id; }
    db::Transaction &transazione();
    db::Database &archivio() { return m_db; }
    void commit();

private:
    db::Database &m_db;
    qint64 m_id;
    std::unique_ptr<db::WriteScope> m_scope;
};

} // namespace fiscal::liq
