#pragma once
// Thin C++ layer over the Firebird 3 OO API.
//
//   db::Database     one attachment (embedded for a bare path, remote for
//                    "server:path" or an alias); create, connect, disconnect
//   db::Transaction  any number per attachment, each with its own parameters
//   db::Query        a prepared statement: bound parameters (":name" or "?"),
//                    forward cursor with typed fields, rows affected
//   db::Error        carries Firebird's error codes and message
//
// Every function that takes a statement takes a db::Sql (Sql.h): a literal
// or a text composed where the owners' list allows it, with the place that
// wrote it, kept with the statement. An observer set for the whole process (setWriteObserver) is told of
// every statement run (a SELECT too), with its text and that place; none is
// set in the program, where it costs one pointer test a run.
//
// Values travel as QVariant: null, qlonglong (integers), platform::Importo
// (NUMERIC and DECIMAL of up to four decimals, exact), db::Decimal (exact
// NUMERIC of more decimals, such as a product of two amounts), double (real
// columns), QString, QDate, QDateTime, QTime, bool, QString for text BLOBs
// and QByteArray for binary ones. Importo and Decimal convert to double and
// to text through QVariant as a double would.
//
// Firebird's type codes stay inside this layer: a field says what it holds
// with a FieldKind.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/core/Importo.h"
#include "platform/db/Sql.h"

#include <concepts>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// Firebird status codes the module looks at.
namespace code {
constexpr long lockConflict = 335544345;          // isc_lock_conflict
constexpr long deadlock = 335544336;              // isc_deadlock
constexpr long updateConflict = 335544451;        // isc_update_conflict
constexpr long concurrentTransaction = 335544878; // isc_concurrent_transaction
constexpr long ioError = 335544344;               // isc_io_error
constexpr long ioOpenError = 335544734;           // isc_io_open_err
constexpr long unavailable = 335544375;           // isc_unavailable
constexpr long networkError = 335544721;          // isc_network_error
constexpr long loginFailed = 335544472;           // isc_login
constexpr long noMetaUpdate = 335544351;          // isc_no_meta_update
constexpr long uniqueKeyViolation = 335544665;    // isc_unique_key_violation
constexpr long noDup = 335544349;                 // isc_no_dup
constexpr long foreignKey = 335544466;            // isc_foreign_key
constexpr long cancelled = 335544794;             // isc_cancelled
constexpr long netReadError = 335544726;          // isc_net_read_err
constexpr long netWriteError = 335544727;         // isc_net_write_err
constexpr long lostConnection = 335544741;        // isc_lost_db_connection
constexpr long connectionLost = 335544648;        // isc_conn_lost
constexpr long attachmentShutdown = 335544856;    // isc_att_shutdown
constexpr long except = 335544517;                // isc_except (an exception of the archive)
} // namespace code

class Error : public std::runtime_error {
public:
    Error(const QString &message, std::vector<long> codes = {}, int sqlCode = 0);

    // Firebird's own text (all lines of the status vector); a connection
    // lost in the middle of a session (the server stopped or unreachable)
    // is told first in Italian, with what the user must do. A refusal raised
    // by an exception of the archive (a trigger's or a procedure's) is its
    // message alone, the sentence written for the user; the engine's lines
    // (the exception's name, where it was raised) are in testoMotore() and
    // in the log.
    QString message() const { return m_message; }
    // The engine's whole text, also for an exception of the archive.
    QString testoMotore() const { return m_testoMotore.isEmpty() ? m_message : m_testoMotore; }
    // The name of the archive's exception that raised the refusal (empty
    // for any other error).
    QString eccezioneArchivio() const { return m_eccezione; }
    void setEccezioneArchivio(const QString &nome, const QString &testoMotore)
    {
        m_eccezione = nome;
        m_testoMotore = testoMotore;
    }
    // The primary gds code (first of the vector), 0 when none.
    long code() const { return m_codes.empty() ? 0 : m_codes.front(); }
    const std::vector<long> &codes() const { return m_codes; }
    bool hasCode(long c) const;
    int sqlCode() const { return m_sqlCode; }
    // The operating system's error number that came with the failure (an
    // open that found no file: ENOENT), 0 when none.
    int osError() const { return m_osError; }
    void setOsError(int e) { m_osError = e; }

    // A row held by another transaction (no wait) or changed by one that
    // committed after ours started: recognised by code, never by text.
    bool isLockConflict() const;
    // The attachment is gone (the server stopped, the network or the
    // database shut down): nothing more goes through this connection.
    bool isConnectionLost() const;

private:
    QString m_message;
    QString m_eccezione, m_testoMotore;
    std::vector<long> m_codes;
    int m_sqlCode;
    int m_osError = 0;
};

// What a road shows when a step fails: the step's words (`passo`, such as
// "Errore interno durante ...:\r") and then the error's text; a refusal
// the archive itself raised (one of its exceptions) is its sentence alone,
// written for the user, whatever step met it.
QString messaggioPasso(const QString &passo, const Error &e);
template <typename E>
    requires(!std::derived_from<E, Error>)
QString messaggioPasso(const QString &passo, const E &e)
{
    return passo + e.message();
}

struct ConnectParams {
    QString database;    // bare path (embedded), "server:path" or "server:alias"
    QString user;        // empty: ISC_USER, else the administrator login
    QString password;    // empty: ISC_PASSWORD, else the configured default
    QString charset = QStringLiteral("UTF8");
    int pageSize = 4096; // used when creating
};

// The login the module uses when none is given: Firebird's own environment,
// else the server's usual administrator login (a setting, not a literal in
// the connecting code).
QString defaultUser();
QString defaultPassword();

// Lets every process on this computer use the same embedded database files
// at once: the engine runs in classic mode (each process its own engine,
// coordinated through lock files) with a configuration folder `folder` whose
// firebird.conf says only that; the lock files stay in the engine's own
// machine-wide lock folder, shared by the engines of every installation
// (two installations on one archive file never run without common locks).
// Only before the client starts in this process (the first connection); a
// FIREBIRD or FIREBIRD_LOCK set in the environment is kept. True when set.
bool preparaMotoreCondiviso(const QString &folder);
// True once the database client started in this process.
bool clientAvviato();

class Transaction;
class Query;

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Throws db::Error on failure.
    void connect(const ConnectParams &params);
    void create(const ConnectParams &params);
    void disconnect();
    bool connected() const;
    QString name() const { return m_params.database; }
    const ConnectParams &params() const { return m_params; }

    // A default transaction for callers that do not care (concurrency, wait).
    Transaction &defaultTransaction();
    void setDefaultTransaction(Transaction *t) { m_default = t; }

    // Runs a statement without results (DDL included) in the given
    // transaction, or in a short one of its own, committed, when t is null.
    void execute(const Sql &sql, Transaction *t = nullptr);

    // Catalogue checks (kept prepared: they read only system tables, so
    // they hold no table of the database in use).
    bool tableExists(const QString &table);
    bool generatorExists(const QString &generator);
    bool columnExists(const QString &table, const QString &column);
    QStringList columnsOf(const QString &table);
    // A table's primary key is read from the catalogue once, until a change
    // of the schema on this connection (releaseKeptStatements) or a new
    // connection.
    QStringList primaryKeyOf(const QString &table);

    // Next value of a generator (name checked against the catalogue).
    qint64 nextGeneratorValue(const QString &generator, qint64 step = 1, Transaction *t = nullptr);

    // A statement kept prepared on this connection, found by its text, for
    // one that runs again and again: prepared on its first use and set to
    // run in `t` on every use (bind every parameter each time). It lives
    // until the connection ends; use one such statement at a time.
    // The statement is told as written where `sql` was (the last caller's
    // place, when two places spell the same text).
    Query &keptStatement(const Sql &sql, Transaction &t);
    // Whether the kept statement of this text is prepared now: the tables it
    // reads existed when it was prepared, and no change of the schema on
    // this connection has let it go since.
    bool keptStatementPrepared(const Sql &sql) const;
    // A read-only read-committed transaction kept on this connection (and
    // started) for the short reads every window repeats: settings, stored
    // positions and layouts, lists. The engine counts such a transaction as
    // committed from its start: it sees every commit and holds nothing back,
    // so it needs no commit; it ends with the connection or before a change
    // of the schema on it (releaseKeptStatements). Never for writes nor for
    // a read that must see one moment of several tables.
    Transaction &keptReadTransaction();
    // Asks the engine to stop the statement this attachment is running now
    // (from another thread: the call that runs it fails with a cancelled
    // error, code::cancelled). The attachment and its transactions stay
    // usable. False when nothing could be asked (not connected).
    bool annullaOperazione();

    // Lets the kept statements go of the tables they read (they are prepared
    // again on their next use). A change of the schema on this connection
    // does it first, as the engine refuses to change a table in use.
    void releaseKeptStatements();

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
    ConnectParams m_params;
    std::unique_ptr<Transaction> m_ownDefault;
    Transaction *m_default = nullptr;
    std::unique_ptr<Transaction> m_keptRead;
    friend class Transaction;
    friend class Query;
    void attachTransaction(Transaction *t);
    void detachTransaction(Transaction *t);
    std::vector<Transaction *> m_transactions;
};

struct TransactionParams {
    enum class Isolation { Concurrency, Consistency, ReadCommitted };
    Isolation isolation = Isolation::Concurrency;
    bool recVersion = true; // read committed only
    bool wait = true;
    int lockTimeout = 0;    // seconds, with wait; 0 = the connection's wait (platform/db/AttesaBlocchi.h), never forever
    bool readOnly = false;

    static TransactionParams concurrencyNoWait()
    {
        TransactionParams p;
        p.wait = false;
        return p;
    }
    static TransactionParams readCommitted(bool wait = true)
    {
        TransactionParams p;
        p.isolation = Isolation::ReadCommitted;
        p.wait = wait;
        return p;
    }
    // Parameters written as their Firebird names ("isc_tpb_concurrency",
    // "isc_tpb_nowait", "read_committed", "rec_version", "read", ...).
    static TransactionParams fromNames(const QStringList &names);
};

class Transaction {
public:
    explicit Transaction(Database &db, TransactionParams params = {});
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Database &database() const { return *m_db; }
    void setParams(const TransactionParams &p) { m_params = p; }
    const TransactionParams &params() const { return m_params; }

    void start();          // no-op when active
    bool active() const;
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Ends the transaction if active (rollback) and starts it again.
    void restart();
    // Whether a statement that may write (anything but a plain SELECT or a
    // savepoint) ran since the transaction began or was last committed or
    // rolled back, retaining or not. False means it holds no record version
    // of its own: nothing unsaved, nothing it deleted.
    bool mayHaveWritten() const;

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    friend class Database;
    void databaseGone();
    Database *m_db;
    TransactionParams m_params;
    std::unique_ptr<Impl> d;
};

// What a result column holds.
enum class FieldKind {
    Unknown,
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    BigInt,    // 64-bit integer
    Decimal,   // NUMERIC or DECIMAL: exact, `scale` decimals
    Float,     // FLOAT, DOUBLE PRECISION
    Text,      // CHAR, VARCHAR
    Date,
    Time,
    Timestamp,
    Boolean,
    Memo,      // text BLOB
    Blob,      // binary BLOB
};

// An exact decimal of more decimals than an amount holds: mantissa /
// 10^decimals.
struct Decimal {
    qint64 mantissa = 0;
    int decimals = 0;
    double toDouble() const;
    QString toString() const; // "-12.345678", point, no grouping
    // Rounded to an amount's four decimals, halves away from zero.
    platform::Importo toImporto() const;
    bool operator==(const Decimal &o) const = default;
};

// An amount from a value read or bound: Importo as it is, Decimal rounded
// to four decimals, integers, reals (their shortest decimal) and text (a
// point or a comma before the decimals); null and empty give zero. Text
// that is no number, or a value out of range, throws db::Error.
platform::Importo toImporto(const QVariant &value);

struct FieldInfo {
    QString name;      // alias as returned
    QString relation;  // table of origin, empty for expressions
    QString field;     // column of origin
    FieldKind kind = FieldKind::Unknown;
    int scale = 0;     // decimals of a Decimal (Firebird's scale: 0 or less)
    unsigned length = 0; // bytes (Text: four to a character)
    int decimals() const { return -scale; }
    bool isNumber() const
    {
        return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::BigInt ||
               kind == FieldKind::Decimal || kind == FieldKind::Float;
    }
    bool nullable = true;
    QString origin() const { return relation.isEmpty() ? QString() : relation + "." + field; }
};

class Query {
public:
    // The transaction defaults to the database's default transaction, which
    // is started on demand.
    Query(Database &db, Transaction *t = nullptr);
    Query(Database &db, Transaction *t, const Sql &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Database &database() const { return *m_db; }
    Transaction &transaction() const;
    void setTransaction(Transaction *t);

    // Setting the SQL closes and unprepares the query.
    void setSql(const Sql &sql);
    QString sql() const { return m_sql; }
    // Where the statement's text was spelled (see setWriteObserver).
    const std::source_location &where() const { return m_where; }

    void prepare();
    bool prepared() const;
    // What the engine says the prepared statement is: a plain SELECT (not
    // one FOR UPDATE nor any other statement). Prepares on demand.
    bool isPlainSelect();
    // The engine's plan of the prepared statement (of every query in it, a
    // PSQL block's included), as the engine writes it. Prepares on demand.
    QString plan();

    // Parameters: by position (0-based) or by the name written as ":NAME".
    int paramCount();
    QStringList paramNames() const { return m_paramNames; }
    void bind(int index, const QVariant &value);
    void bind(const QString &name, const QVariant &value);
    void bindNull(int index) { bind(index, QVariant()); }
    // Whether a whole number fits the parameter as the engine describes it
    // (a SMALLINT's or an INTEGER's range, the column it is compared with):
    // a code typed past it names no row, where binding it would be the
    // engine's overflow. Other values and types: true, left to the engine.
    // Prepares on demand.
    bool valoreAmmesso(int index, const QVariant &value);
    // An amount, exact (a template so that a plain number still binds as
    // the QVariant it is).
    template <std::same_as<platform::Importo> T> void bind(int index, const T &amount)
    {
        bind(index, QVariant::fromValue(amount));
    }
    template <std::same_as<platform::Importo> T> void bind(const QString &name, const T &amount)
    {
        bind(name, QVariant::fromValue(amount));
    }
    void clearBindings();

    // Runs a statement. For a SELECT, opens the cursor (same as open()).
    void exec();
    void open();
    void close();
    bool isOpen() const;

    // Cursor: after open(), the first row is current (eof() when none).
    bool eof() const { return m_eof; }
    bool next(); // moves on; false at the end

    // Runs and reads the first row, closing the cursor. Null when no row.
    QVariant scalar();

    // Rows affected by the last INSERT/UPDATE/DELETE (or fetched by a SELECT).
    // The engine is asked for the count only here, when a caller wants it:
    // through a server the question is a round trip of its own, which most
    // writes (an INSERT of a row, say) have no use for.
    qint64 rowsAffected() const;

    // Fields of the current row.
    int fieldCount() const { return int(m_fields.size()); }
    const std::vector<FieldInfo> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // -1 when missing (case-insensitive)
    int fieldIndexOrThrow(const QString &name) const; // Error ("Campo sconosciuto") when missing
    QVariant value(int index) const;
    QVariant value(const QString &name) const; // throws Error when missing
    bool isNull(const QString &name) const { return value(name).isNull(); }
    QString asString(const QString &name) const;
    qint64 asInt(const QString &name) const;
    qint64 asInt(int index) const;
    double asDouble(const QString &name) const;
    // An amount, exact (see db::toImporto); zero for null.
    platform::Importo asImporto(const QString &name) const;
    platform::Importo asImporto(int index) const;
    QDate asDate(const QString &name) const;
    QDate asDate(int index) const;
    std::vector<QVariant> row() const;
    // The UTF-8 bytes of a text column of the current row as the engine
    // sent them (a CHAR without its trailing blanks), valid until the next
    // fetch: for a reader that compares many texts without keeping them.
    // False for NULL, past the end or for a column that is no text.
    bool textBytes(int index, std::string_view &bytes) const;
    // Values decoded when asked for rather than all at each fetch: for a
    // reader that uses few of many columns over many rows. Set before
    // open(); the values read are the same.
    void setDecodeOnDemand(bool on) { m_lazy = on; }

    struct Impl;

private:
    friend class Database;
    // The text and its writer's place (kept statements set theirs again).
    void assegna(const QString &sql, std::source_location where);
    void ensurePrepared();
    void fetch();
    QVariant decode(unsigned index) const;
    Database *m_db;
    Transaction *m_tr;
    QString m_sql;
    std::source_location m_where;
    QStringList m_paramNames; // per "?" in order, empty for positional
    std::vector<QVariant> m_bindings;
    std::vector<FieldInfo> m_fields;
    std::vector<QVariant> m_row;
    bool m_eof = true;
    bool m_lazy = false;
    mutable qint64 m_rowsAffected = 0;
    // The last INSERT/UPDATE/DELETE ran; its count not asked for yet.
    mutable bool m_countPending = false;
    std::unique_ptr<Impl> d;
};

// Turns ":NAME" parameters into "?" outside quoted text and comments; names
// are returned in order of appearance (upper-cased).
QString translateNamedParams(const QString &sql, QStringList *names);

// The statements of a script, separated by ";" at the end of a line ("--"
// comment lines between statements left out; "SET TERM x ;" changes the
// separator, for the bodies of procedures and triggers).
QStringList scriptStatements(const QString &script);

// Runs a script (see scriptStatements). DDL statements are committed one by
// one, the rest in one transaction per script.
void runScript(Database &db, const Sql &script);

// Told of every statement a Query runs (exec, open, scalar: writes, EXECUTE
// BLOCK, procedures, DDL, and SELECTs, which may call a selectable procedure
// or a function that writes), before it runs, with the statement's text and
// the place that spelled it. Set once, before any statement runs (the test
// programs set it to check each write against the tables' owners); null by
// default. It must not throw.
using WriteObserver = void (*)(const QString &sql, const std::source_location &where);
void setWriteObserver(WriteObserver observer);
WriteObserver writeObserver();

} // namespace db

Q_DECLARE_METATYPE(db::Decimal)
