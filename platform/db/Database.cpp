#include "platform/db/Database.h"

#include "platform/core/Testo.h"

#include <firebird/Interface.h>

#include <QRegularExpression>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <set>

using namespace Firebird;

namespace db {

namespace {

std::atomic<bool> g_clientAvviato{false};

// The database client is loaded on first use, not when the program starts:
// it reads its configuration folder (FIREBIRD) as it loads, and the session
// chooses that folder before its first connection.
IMaster *caricaClient()
{
    g_clientAvviato.store(true);
    const char *nomi[] = {"libfbclient.so.2", "libfbclient.so"};
    QString errore;
    for (const char *nome : nomi) {
        void *h = ::dlopen(nome, RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            errore = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        using GetMaster = IMaster *(*)();
        if (auto f = reinterpret_cast<GetMaster>(::dlsym(h, "fb_get_master_interface")))
            return f();
        errore = QString::fromLocal8Bit(::dlerror());
    }
    throw Error(QStringLiteral("Impossibile caricare il client del database (libfbclient): ") + errore);
}

IMaster *master()
{
    static IMaster *m = caricaClient();
    return m;
}

IUtil *util() { return master()->getUtilInterface(); }

std::vector<long> codesOf(IStatus *status)
{
    std::vector<long> codes;
    const intptr_t *v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 60;) {
        intptr_t tag = v[i];
        if (tag == isc_arg_gds) {
            codes.push_back(long(v[i + 1]));
            i += 2;
        } else if (tag == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return codes;
}

// The operating system's error number carried by the status, 0 when none.
int osErrorOf(IStatus *status)
{
    const intptr_t *v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 60;) {
        intptr_t tag = v[i];
        if (tag == isc_arg_unix)
            return int(v[i + 1]);
        i += tag == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

Error toError(IStatus *status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof(buf), status);
    Error e(QString::fromUtf8(buf).trimmed(), codesOf(status));
    e.setOsError(osErrorOf(status));
    return e;
}

// Disposes a Firebird object (a status, a parameter-block builder) when it
// leaves the scope, also on a throw.
template <typename T> struct Disposto {
    T *oggetto;
    explicit Disposto(T *o) : oggetto(o) {}
    Disposto(const Disposto &) = delete;
    Disposto &operator=(const Disposto &) = delete;
    ~Disposto()
    {
        if (oggetto)
            oggetto->dispose();
    }
};

// Runs f with a throwing status wrapper and turns Firebird's exception into
// db::Error.
template <typename F>
auto guarded(F &&f) -> decltype(f(std::declval<ThrowStatusWrapper &>()))
{
    IStatus *st = master()->getStatus();
    const Disposto<IStatus> libera{st};
    ThrowStatusWrapper status(st);
    try {
        return f(status);
    } catch (const FbException &e) {
        throw toError(e.getStatus());
    }
}

// Cleanup calls whose failure is of no interest (the attachment is gone).
template <typename F> void quietly(F &&f)
{
    IStatus *st = master()->getStatus();
    const Disposto<IStatus> libera{st};
    CheckStatusWrapper status(st);
    f(status);
}

QString envOr(const char *name, const QString &dflt)
{
    QByteArray v = qgetenv(name);
    return v.isEmpty() ? dflt : QString::fromLocal8Bit(v);
}

} // namespace

// ---------------------------------------------------------------------------
Error::Error(const QString &message, std::vector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)),
      m_sqlCode(sqlCode)
{
}

bool Error::hasCode(long c) const
{
    return std::find(m_codes.begin(), m_codes.end(), c) != m_codes.end();
}

bool Error::isLockConflict() const
{
    return hasCode(code::lockConflict) || hasCode(code::deadlock) || hasCode(code::updateConflict)
        || hasCode(code::concurrentTransaction);
}

// The administrator login is configuration: Firebird's environment first,
// then the installation's setting QUADREL_DB_PASSWORD, then the server's
// stock default.
bool clientAvviato() { return g_clientAvviato.load(); }

bool preparaMotoreCondiviso(const QString &folderIn)
{
    if (clientAvviato() || qEnvironmentVariableIsSet("FIREBIRD") || folderIn.isEmpty())
        return false;
    const QString folder = QDir(folderIn).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // No lock folder of the installation's own: the engine's machine-wide
    // default (FIREBIRD_LOCK unset) is the one every embedded engine on this
    // computer shares, whatever installation started it, so that two
    // installations whose archive is the same file coordinate through it.
    const QByteArray conf = "# Written by Quadrel: the embedded engine of every process on this computer\n"
                            "# shares the database files with the others, through the engine's\n"
                            "# machine-wide lock folder.\n"
                            "ServerMode = Classic\n";
    QFile f(folder + "/firebird.conf");
    bool giusto = false;
    if (f.open(QIODevice::ReadOnly)) {
        giusto = f.readAll() == conf;
        f.close();
    }
    if (!giusto) {
        // Written whole beside and renamed, so that a process starting at the
        // same moment never reads half a file.
        QFile nuovo(folder + "/firebird.conf." + QString::number(QCoreApplication::applicationPid()));
        if (!nuovo.open(QIODevice::WriteOnly | QIODevice::Truncate) || nuovo.write(conf) != conf.size()) {
            nuovo.remove();
            if (!QFile::exists(f.fileName()))
                return false;
        } else {
            nuovo.close();
            if (::rename(QFile::encodeName(nuovo.fileName()).constData(), QFile::encodeName(f.fileName()).constData()) != 0) {
                nuovo.remove();
                if (!QFile::exists(f.fileName()))
                    return false;
            }
        }
    }
    qputenv("FIREBIRD", QFile::encodeName(folder));
    return true;
}

QString defaultUser() { return envOr("ISC_USER", QStringLiteral("SYSDBA")); }
QString defaultPassword()
{
    return envOr("ISC_PASSWORD", envOr("QUADREL_DB_PASSWORD", QStringLiteral("masterkey")));
}

// ---------------------------------------------------------------------------
struct Database::Impl {
    IAttachment *att = nullptr;
    std::map<QString, std::unique_ptr<Query>> kept;
    // Primary keys read from the catalogue, by table; forgotten with the
    // kept statements (a change of the schema on this connection).
    std::map<QString, QStringList> primaryKeys;
    // Generators found in the catalogue: their names are safe to compose.
    std::set<QString> generators;
};

struct Transaction::Impl {
    ITransaction *tra = nullptr;
    std::set<Query *> cursors;
};

struct Query::Impl {
    IStatement *stmt = nullptr;
    IResultSet *rs = nullptr;
    IMessageMetadata *inMeta = nullptr;
    IMessageMetadata *outMeta = nullptr;
    // The output message's layout, read once when prepared: a fetch reads
    // each column from it rather than asking the metadata for every value.
    struct Colonna {
        unsigned offset = 0, nullOffset = 0, type = 0, length = 0;
        int scale = 0;
    };
    std::vector<Colonna> outCols;
    // The input message's layout, read once when prepared likewise
    // (`length` the bytes a text takes, `charSet` its character set).
    struct Parametro {
        unsigned offset = 0, nullOffset = 0, type = 0, length = 0, charSet = 0;
        int scale = 0;
    };
    std::vector<Parametro> inParams;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned char> outBuf;
    unsigned stmtType = 0;
    Transaction *cursorTr = nullptr;
    bool singletonRow = false; // EXECUTE PROCEDURE / RETURNING output
};

namespace {
void registerValueTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::registerImportoMetaType();
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
    });
}
} // namespace

Database::Database() : d(std::make_unique<Impl>()) { registerValueTypes(); }

Database::~Database()
{
    disconnect();
    for (Transaction *t : m_transactions)
        t->databaseGone();
}

static IXpbBuilder *makeDpb(ThrowStatusWrapper &status, const ConnectParams &p, bool creating)
{
    IXpbBuilder *dpb = util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    QString user = p.user.isEmpty() ? defaultUser() : p.user;
    QString pwd = p.password.isEmpty() ? defaultPassword() : p.password;
    dpb->insertString(&status, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_password, pwd.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
    if (creating) {
        dpb->insertInt(&status, isc_dpb_page_size, p.pageSize);
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        dpb->insertString(&status, isc_dpb_set_db_charset, p.charset.toUtf8().constData());
    }
    return dpb;
}

static IAttachment *attachOrCreate(const ConnectParams &params, bool creating)
{
    QByteArray name = params.database.toUtf8();
    return guarded([&](ThrowStatusWrapper &status) {
        IXpbBuilder *dpb = makeDpb(status, params, creating);
        const Disposto<IXpbBuilder> libera{dpb};
        IProvider *prov = master()->getDispatcher();
        return creating ? prov->createDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                               dpb->getBuffer(&status))
                        : prov->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                               dpb->getBuffer(&status));
    });
}

void Database::connect(const ConnectParams &params)
{
    disconnect();
    d->att = attachOrCreate(params, false);
    m_params = params;
}

void Database::create(const ConnectParams &params)
{
    disconnect();
    d->att = attachOrCreate(params, true);
    m_params = params;
}

void Database::disconnect()
{
    if (!d->att)
        return;
    for (Transaction *t : m_transactions) {
        if (t->active()) {
            try {
                t->rollback();
            } catch (const Error &) {
            }
        }
    }
    d->kept.clear(); // freed while the attachment is there
    d->primaryKeys.clear();
    d->generators.clear();
    IAttachment *a = d->att;
    d->att = nullptr;
    IStatus *st = master()->getStatus();
    const Disposto<IStatus> libera{st};
    CheckStatusWrapper status(st);
    a->detach(&status);
    if (status.getState() & IStatus::STATE_ERRORS)
        a->release();
}

bool Database::connected() const { return d->att != nullptr; }

Query &Database::keptStatement(const QString &sql, Transaction &t)
{
    std::unique_ptr<Query> &q = d->kept[sql];
    if (!q)
        q = std::make_unique<Query>(*this, &t, sql);
    else
        q->setTransaction(&t);
    return *q;
}

bool Database::keptStatementPrepared(const QString &sql) const
{
    const auto i = d->kept.find(sql);
    return i != d->kept.end() && i->second->prepared();
}

void Database::releaseKeptStatements()
{
    d->primaryKeys.clear();
    d->generators.clear();
    // The tables its reads touched count as in use while it lasts.
    if (m_keptRead && m_keptRead->active()) {
        try {
            m_keptRead->commit();
        } catch (const Error &) {
        }
    }
    for (auto &[sql, q] : d->kept)
        if (q->prepared())
            q->setSql(sql);
}

Transaction &Database::keptReadTransaction()
{
    if (!m_keptRead) {
        TransactionParams p = TransactionParams::readCommitted();
        p.readOnly = true;
        m_keptRead = std::make_unique<Transaction>(*this, p);
    }
    m_keptRead->start();
    return *m_keptRead;
}

Transaction &Database::defaultTransaction()
{
    if (!m_default) {
        m_ownDefault = std::make_unique<Transaction>(*this);
        m_default = m_ownDefault.get();
    }
    return *m_default;
}

void Database::attachTransaction(Transaction *t) { m_transactions.push_back(t); }
void Database::detachTransaction(Transaction *t)
{
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t),
                         m_transactions.end());
    if (m_default == t)
        m_default = nullptr;
}

void Database::execute(const QString &sql, Transaction *t)
{
    if (t) {
        Query q(*this, t, sql);
        q.exec();
        return;
    }
    Transaction own(*this);
    own.start();
    {
        Query q(*this, &own, sql);
        q.exec();
    }
    own.commit();
}

namespace {
// Names read with their position, in position order (sorted here: an ORDER
// BY would make the engine set up a sort for a handful of rows).
QStringList perPosizione(Query &q)
{
    std::vector<std::pair<qint64, QString>> v;
    for (q.open(); !q.eof(); q.next())
        v.emplace_back(q.value(1).toLongLong(), q.value(0).toString().trimmed());
    q.close();
    std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (auto &e : v)
        out << e.second;
    return out;
}
} // namespace

bool Database::annullaOperazione()
{
    IAttachment *att = d ? d->att : nullptr;
    if (!att)
        return false;
    bool ok = false;
    quietly([&](CheckStatusWrapper &st) {
        att->cancelOperation(&st, fb_cancel_raise);
        ok = !(st.getState() & IStatus::STATE_ERRORS);
    });
    return ok;
}

bool Database::tableExists(const QString &table)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), t);
    q.bind(0, table.trimmed().toUpper());
    return !q.scalar().isNull();
}

bool Database::generatorExists(const QString &generator)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), t);
    q.bind(0, generator.trimmed().toUpper());
    return !q.scalar().isNull();
}

bool Database::columnExists(const QString &table, const QString &column)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(
        QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"), t);
    q.bind(0, table.trimmed().toUpper());
    q.bind(1, column.trimmed().toUpper());
    return !q.scalar().isNull();
}

QStringList Database::columnsOf(const QString &table)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(QStringLiteral("SELECT RDB$FIELD_NAME, RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                                            "WHERE RDB$RELATION_NAME = ?"),
                             t);
    q.bind(0, table.trimmed().toUpper());
    return perPosizione(q);
}

QStringList Database::primaryKeyOf(const QString &table)
{
    const QString nome = table.trimmed().toUpper();
    if (const auto i = d->primaryKeys.find(nome); i != d->primaryKeys.end())
        return i->second;
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(QStringLiteral("SELECT S.RDB$FIELD_NAME, S.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS C "
                                            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                            "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                             t);
    q.bind(0, nome);
    QStringList chiave = perPosizione(q);
    // A key once read stays what it is until the schema changes; a table
    // without one (or not there yet) is looked up again.
    if (!chiave.isEmpty())
        d->primaryKeys.emplace(nome, chiave);
    return chiave;
}

qint64 Database::nextGeneratorValue(const QString &generator, qint64 step, Transaction *t)
{
    QString g = generator.trimmed().toUpper();
    if (!d->generators.count(g)) {
        if (!generatorExists(g))
            throw Error(QStringLiteral("Generatore sconosciuto: %1").arg(generator));
        d->generators.insert(g);
    }
    // Kept prepared: a numbering draws again and again.
    Query &q = keptStatement(QStringLiteral("SELECT GEN_ID(\"%1\", %2) FROM RDB$DATABASE").arg(g).arg(step),
                             t ? *t : defaultTransaction());
    return q.scalar().toLongLong();
}

// ---------------------------------------------------------------------------
TransactionParams TransactionParams::fromNames(const QStringList &names)
{
    TransactionParams p;
    for (QString n : names) {
        n = n.trimmed().toLower();
        if (n.startsWith("isc_tpb_"))
            n = n.mid(8);
        if (n == "concurrency")
            p.isolation = Isolation::Concurrency;
        else if (n == "consistency")
            p.isolation = Isolation::Consistency;
        else if (n == "read_committed")
            p.isolation = Isolation::ReadCommitted;
        else if (n == "rec_version")
            p.recVersion = true;
        else if (n == "no_rec_version")
            p.recVersion = false;
        else if (n == "nowait")
            p.wait = false;
        else if (n == "wait")
            p.wait = true;
        else if (n == "read")
            p.readOnly = true;
        else if (n == "write")
            p.readOnly = false;
    }
    return p;
}

Transaction::Transaction(Database &db, TransactionParams params)
    : m_db(&db), m_params(params), d(std::make_unique<Impl>())
{
    m_db->attachTransaction(this);
}

Transaction::~Transaction()
{
    if (active()) {
        try {
            rollback();
        } catch (const Error &) {
        }
    }
    if (m_db)
        m_db->detachTransaction(this);
}

void Transaction::databaseGone()
{
    d->tra = nullptr;
    m_db = nullptr;
}

bool Transaction::active() const { return d->tra != nullptr; }

void Transaction::start()
{
    if (d->tra)
        return;
    if (!m_db || !m_db->connected())
        throw Error(QStringLiteral("Database non connesso"));
    d->tra = guarded([&](ThrowStatusWrapper &status) {
        IXpbBuilder *tpb = util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        const Disposto<IXpbBuilder> libera{tpb};
        switch (m_params.isolation) {
        case TransactionParams::Isolation::Concurrency:
            tpb->insertTag(&status, isc_tpb_concurrency);
            break;
        case TransactionParams::Isolation::Consistency:
            tpb->insertTag(&status, isc_tpb_consistency);
            break;
        case TransactionParams::Isolation::ReadCommitted:
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, m_params.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            break;
        }
        tpb->insertTag(&status, m_params.wait ? isc_tpb_wait : isc_tpb_nowait);
        if (m_params.wait && m_params.lockTimeout > 0)
            tpb->insertInt(&status, isc_tpb_lock_timeout, m_params.lockTimeout);
        tpb->insertTag(&status, m_params.readOnly ? isc_tpb_read : isc_tpb_write);
        return m_db->impl()->att->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    });
}

static void closeCursors(Transaction::Impl *d)
{
    auto cursors = d->cursors;
    for (Query *q : cursors)
        q->close();
    d->cursors.clear();
}

void Transaction::commit()
{
    if (!d->tra)
        return;
    closeCursors(d.get());
    guarded([&](ThrowStatusWrapper &status) { d->tra->commit(&status); });
    d->tra = nullptr;
}

void Transaction::commitRetaining()
{
    if (!d->tra)
        return;
    guarded([&](ThrowStatusWrapper &status) { d->tra->commitRetaining(&status); });
}

void Transaction::rollback()
{
    if (!d->tra)
        return;
    closeCursors(d.get());
    ITransaction *t = d->tra;
    d->tra = nullptr;
    try {
        guarded([&](ThrowStatusWrapper &status) { t->rollback(&status); });
    } catch (const Error &) {
        t->release();
        throw;
    }
}

void Transaction::rollbackRetaining()
{
    if (!d->tra)
        return;
    guarded([&](ThrowStatusWrapper &status) { d->tra->rollbackRetaining(&status); });
}

void Transaction::restart()
{
    if (active())
        rollback();
    start();
}

// ---------------------------------------------------------------------------
QString translateNamedParams(const QString &sql, QStringList *names)
{
    static const QRegularExpression psql(
        QStringLiteral("^\\s*(EXECUTE\\s+BLOCK|(CREATE|ALTER|RECREATE|CREATE\\s+OR\\s+ALTER)\\s+"
                       "(PROCEDURE|TRIGGER|FUNCTION|PACKAGE))"),
        QRegularExpression::CaseInsensitiveOption);
    if (names)
        names->clear();
    if (psql.match(sql).hasMatch()) {
        // PSQL bodies use ":var" for their own variables: positional only.
        return sql;
    }
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')
                   && (i == 0 || sql[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            i = j - 1;
        } else {
            if (c == '?' && names)
                names->append(QString());
            out += c;
        }
    }
    return out;
}

Query::Query(Database &db, Transaction *t) : m_db(&db), m_tr(t), d(std::make_unique<Impl>()) {}

Query::Query(Database &db, Transaction *t, const QString &sql) : Query(db, t) { setSql(sql); }

Query::~Query()
{
    close();
    if (d->inMeta)
        d->inMeta->release();
    if (d->outMeta)
        d->outMeta->release();
    if (d->stmt)
        quietly([&](CheckStatusWrapper &st) { d->stmt->free(&st); });
}

Transaction &Query::transaction() const { return m_tr ? *m_tr : m_db->defaultTransaction(); }

void Query::setTransaction(Transaction *t)
{
    close();
    m_tr = t;
}

void Query::setSql(const QString &sql)
{
    close();
    if (d->inMeta) {
        d->inMeta->release();
        d->inMeta = nullptr;
    }
    if (d->outMeta) {
        d->outMeta->release();
        d->outMeta = nullptr;
    }
    d->outCols.clear();
    d->inParams.clear();
    if (d->stmt) {
        quietly([&](CheckStatusWrapper &st) { d->stmt->free(&st); });
        d->stmt = nullptr;
    }
    m_fields.clear();
    m_sql = sql;
    translateNamedParams(sql, &m_paramNames);
    m_bindings.assign(m_paramNames.size(), QVariant());
}

bool Query::prepared() const { return d->stmt != nullptr; }

namespace {
FieldKind kindOf(unsigned type, int subType, int scale)
{
    switch (type) {
    case SQL_SHORT:
        return scale < 0 ? FieldKind::Decimal : FieldKind::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldKind::Decimal : FieldKind::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldKind::Decimal : FieldKind::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Float;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldKind::Text;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
        return FieldKind::Timestamp;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    case SQL_BLOB:
        return subType == 1 ? FieldKind::Memo : FieldKind::Blob;
    default:
        return FieldKind::Unknown;
    }
}
} // namespace

void Query::prepare()
{
    if (d->stmt)
        return;
    if (!m_db->connected())
        throw Error(QStringLiteral("Database non connesso"));
    Transaction &tr = transaction();
    tr.start();
    QString text = translateNamedParams(m_sql, nullptr);
    QByteArray utf = text.toUtf8();
    guarded([&](ThrowStatusWrapper &status) {
        d->stmt = m_db->impl()->att->prepare(&status, tr.impl()->tra, utf.size(), utf.constData(), 3,
                                             IStatement::PREPARE_PREFETCH_METADATA);
        d->stmtType = d->stmt->getType(&status);

        // Input: integers as INT64 with their scale, reals as DOUBLE, text as
        // VARYING; dates, times, BLOBs and booleans as they are.
        IMessageMetadata *im = d->stmt->getInputMetadata(&status);
        unsigned ni = im->getCount(&status);
        IMetadataBuilder *ib = im->getBuilder(&status);
        for (unsigned i = 0; i < ni; ++i) {
            unsigned t = im->getType(&status, i) & ~1u;
            if (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) {
                ib->setType(&status, i, SQL_INT64 + 1);
                ib->setLength(&status, i, sizeof(ISC_INT64));
                ib->setScale(&status, i, im->getScale(&status, i));
            } else if (t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT) {
                ib->setType(&status, i, SQL_DOUBLE + 1);
                ib->setLength(&status, i, sizeof(double));
            } else if (t == SQL_TEXT || t == SQL_VARYING) {
                ib->setType(&status, i, SQL_VARYING + 1);
                ib->setLength(&status, i, std::max(im->getLength(&status, i), 1u));
            } else if (t == SQL_NULL) {
                ib->setType(&status, i, SQL_NULL + 1);
            } else {
                ib->setType(&status, i, t + 1);
            }
        }
        d->inMeta = ib->getMetadata(&status);
        ib->release();
        im->release();
        d->inBuf.assign(d->inMeta->getMessageLength(&status), 0);
        const unsigned nParametri = d->inMeta->getCount(&status);
        d->inParams.resize(nParametri);
        for (unsigned i = 0; i < nParametri; ++i) {
            Impl::Parametro &par = d->inParams[i];
            par.offset = d->inMeta->getOffset(&status, i);
            par.nullOffset = d->inMeta->getNullOffset(&status, i);
            par.type = d->inMeta->getType(&status, i) & ~1u;
            par.length = d->inMeta->getLength(&status, i);
            par.charSet = d->inMeta->getCharSet(&status, i) & 0xFF;
            par.scale = d->inMeta->getScale(&status, i);
        }

        IMessageMetadata *om = d->stmt->getOutputMetadata(&status);
        unsigned no = om->getCount(&status);
        IMetadataBuilder *ob = om->getBuilder(&status);
        m_fields.clear();
        for (unsigned i = 0; i < no; ++i) {
            FieldInfo f;
            f.name = QString::fromUtf8(om->getAlias(&status, i));
            f.relation = QString::fromUtf8(om->getRelation(&status, i));
            f.field = QString::fromUtf8(om->getField(&status, i));
            const unsigned t = om->getType(&status, i) & ~1u;
            f.scale = om->getScale(&status, i);
            f.kind = kindOf(t, om->getSubType(&status, i), f.scale);
            f.length = om->getLength(&status, i);
            f.nullable = om->isNullable(&status, i);
            if (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) {
                ob->setType(&status, i, SQL_INT64 + 1);
                ob->setLength(&status, i, sizeof(ISC_INT64));
                ob->setScale(&status, i, f.scale);
            } else if (t == SQL_FLOAT || t == SQL_D_FLOAT) {
                ob->setType(&status, i, SQL_DOUBLE + 1);
                ob->setLength(&status, i, sizeof(double));
            } else {
                ob->setType(&status, i, t + 1);
            }
            m_fields.push_back(f);
        }
        d->outMeta = ob->getMetadata(&status);
        ob->release();
        om->release();
        d->outBuf.assign(d->outMeta->getMessageLength(&status) + 8, 0);
        d->outCols.resize(no);
        for (unsigned i = 0; i < no; ++i) {
            Impl::Colonna &c = d->outCols[i];
            c.offset = d->outMeta->getOffset(&status, i);
            c.nullOffset = d->outMeta->getNullOffset(&status, i);
            c.type = d->outMeta->getType(&status, i) & ~1u;
            c.length = d->outMeta->getLength(&status, i);
            c.scale = d->outMeta->getScale(&status, i);
        }
    });
    if (m_bindings.size() < size_t(paramCount()))
        m_bindings.resize(paramCount());
    if (m_paramNames.size() < paramCount())
        while (m_paramNames.size() < paramCount())
            m_paramNames << QString();
}

void Query::ensurePrepared() { prepare(); }

bool Query::isPlainSelect()
{
    prepare();
    return d->stmtType == isc_info_sql_stmt_select;
}

int Query::paramCount()
{
    if (!d->stmt)
        return int(m_paramNames.size());
    unsigned n = 0;
    guarded([&](ThrowStatusWrapper &status) { n = d->inMeta->getCount(&status); });
    return int(n);
}

void Query::bind(int index, const QVariant &value)
{
    if (index < 0)
        throw Error(QStringLiteral("Parametro %1 non valido").arg(index));
    if (size_t(index) >= m_bindings.size())
        m_bindings.resize(index + 1);
    m_bindings[index] = value;
}

void Query::bind(const QString &name, const QVariant &value)
{
    QString up = name.toUpper();
    if (up.startsWith(':'))
        up = up.mid(1);
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == up) {
            bind(i, value);
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Parametro sconosciuto: %1").arg(name));
}

void Query::clearBindings() { std::fill(m_bindings.begin(), m_bindings.end(), QVariant()); }

namespace {

using i128 = __int128;

i128 pow10(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

Error outOfRange(const QVariant &v)
{
    return Error(QStringLiteral("Valore numerico fuori intervallo: %1").arg(v.toString()));
}

// mantissa / 10^from as a count of 10^-to, halves away from zero.
qint64 rescale(i128 mantissa, int from, int to, const QVariant &v)
{
    i128 r;
    if (to >= from) {
        if (to - from > 20)
            throw outOfRange(v);
        r = mantissa * pow10(to - from);
    } else {
        const i128 div = pow10(from - to);
        r = mantissa / div;
        const i128 rem = mantissa % div;
        if (2 * (rem < 0 ? -rem : rem) >= div)
            r += mantissa < 0 ? -1 : 1;
    }
    if (r > INT64_MAX || r < INT64_MIN)
        throw outOfRange(v);
    return qint64(r);
}

// Decimal text ("-12.5", "12,5", "+.5") as a count of 10^-dec; false when
// it is not one.
bool textToScaled(const QString &textIn, int dec, qint64 &out, const QVariant &v)
{
    const QString text = textIn.trimmed();
    int i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        neg = text[i++] == '-';
    i128 m = 0;
    int decimals = 0, digits = 0;
    bool point = false;
    const i128 enough = pow10(30);
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9') {
            if (m < enough) { // further digits past 30 significant ones only round
                m = m * 10 + (c.unicode() - '0');
                if (point)
                    ++decimals;
            } else if (!point) {
                throw outOfRange(v);
            }
            ++digits;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    out = rescale(neg ? -m : m, decimals, dec, v);
    return true;
}

// A value bound to an integer or NUMERIC parameter of `scale` (0 or less):
// exact for amounts, integers and text, from its shortest decimal for a
// real; halves away from zero.
qint64 scaledFrom(const QVariant &v, int scale)
{
    const int dec = -scale;
    const int id = v.typeId();
    if (id == qMetaTypeId<platform::Importo>())
        return rescale(v.value<platform::Importo>().scaled(), platform::Importo::Decimals, dec, v);
    if (id == qMetaTypeId<Decimal>()) {
        const Decimal x = v.value<Decimal>();
        return rescale(x.mantissa, x.decimals, dec, v);
    }
    switch (id) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
        return rescale(v.toLongLong(), 0, dec, v);
    case QMetaType::ULongLong:
        return rescale(i128(v.toULongLong()), 0, dec, v);
    case QMetaType::QString: {
        qint64 out = 0;
        if (textToScaled(v.toString(), dec, out, v))
            return out;
        bool ok = false;
        const double x = v.toString().trimmed().replace(',', '.').toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("Valore numerico non valido: %1").arg(v.toString()));
        return scaledFrom(QVariant(x), scale);
    }
    default: {
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("Valore numerico non valido: %1").arg(v.toString()));
        if (!std::isfinite(x))
            throw outOfRange(v);
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        qint64 out = 0;
        if (res.ec != std::errc() || !textToScaled(QString::fromLatin1(buf, int(res.ptr - buf)), dec, out, v))
            throw outOfRange(v);
        return out;
    }
    }
}

// A stored integer or NUMERIC of `scale`.
QVariant fromScaled(qint64 raw, int scale)
{
    if (scale == 0)
        return QVariant(qlonglong(raw));
    if (scale >= -platform::Importo::Decimals && raw != INT64_MIN)
        return QVariant::fromValue(platform::Importo::fromDecimal(raw, -scale));
    return QVariant::fromValue(Decimal{raw, -scale});
}

} // namespace

void Query::exec()
{
    close();
    ensurePrepared();
    if (d->stmtType == isc_info_sql_stmt_ddl)
        m_db->releaseKeptStatements();
    Transaction &tr = transaction();
    tr.start();
    const unsigned stype = d->stmtType;
    guarded([&](ThrowStatusWrapper &status) {
        IAttachment *att = m_db->impl()->att;
        ITransaction *tra = tr.impl()->tra;
        IMessageMetadata *im = d->inMeta;
        const unsigned n = unsigned(d->inParams.size());
        unsigned char *buf = d->inBuf.data();
        static const QVariant nessuno;
        for (unsigned i = 0; i < n; ++i) {
            const Impl::Parametro &par = d->inParams[i];
            const QVariant &v = i < m_bindings.size() ? m_bindings[i] : nessuno;
            const unsigned off = par.offset;
            const unsigned t = par.type;
            short *nullInd = reinterpret_cast<short *>(buf + par.nullOffset);
            bool isNull = v.isNull() || !v.isValid();
            *nullInd = isNull ? -1 : 0;
            if (isNull || t == SQL_NULL)
                continue;
            unsigned char *p = buf + off;
            switch (t) {
            case SQL_INT64: {
                ISC_INT64 raw = scaledFrom(v, par.scale);
                std::memcpy(p, &raw, sizeof raw);
                break;
            }
            case SQL_DOUBLE: {
                QVariant vv = v;
                if (vv.typeId() == QMetaType::QString) {
                    QString s = vv.toString();
                    s.replace(',', '.');
                    vv = s.toDouble();
                }
                double x = vv.toDouble();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_VARYING: {
                QByteArray s;
                if (v.typeId() == QMetaType::QDate)
                    s = v.toDate().toString(Qt::ISODate).toUtf8();
                else if (v.typeId() == QMetaType::QDateTime)
                    s = v.toDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz").toUtf8();
                else if (v.typeId() == QMetaType::Double)
                    s = QByteArray::number(v.toDouble(), 'g', 17);
                else
                    s = v.toString().toUtf8();
                const unsigned maxLen = par.length;
                // A column of a multi-byte character set holds so many
                // characters (code points), whatever their bytes; a text
                // of no more bytes than that fits without counting them.
                const unsigned cs = par.charSet;
                const unsigned perCarattere = cs == 4 ? 4 : (cs == 3 ? 3 : 1); // UTF8, UNICODE_FSS
                const unsigned massimo = maxLen / perCarattere;
                const qsizetype lunghezza = perCarattere > 1 && unsigned(s.size()) > massimo
                                                ? platform::lunghezzaCaratteri(QString::fromUtf8(s))
                                                : s.size();
                if (lunghezza > qsizetype(massimo) || unsigned(s.size()) > maxLen) {
                    QString colonna = i < unsigned(m_paramNames.size()) ? m_paramNames[int(i)] : QString();
                    if (colonna.isEmpty())
                        colonna = QString::fromUtf8(im->getField(&status, i));
                    if (colonna.isEmpty())
                        colonna = QStringLiteral("parametro %1").arg(i + 1);
                    throw Error(QStringLiteral("Valore troppo lungo per la colonna %1: %2 caratteri, al massimo %3")
                                    .arg(colonna)
                                    .arg(lunghezza)
                                    .arg(massimo),
                                {335544321, 335544914}); // arithmetic exception, string right truncation
                }
                ISC_USHORT len = ISC_USHORT(s.size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + sizeof len, s.constData(), s.size());
                break;
            }
            case SQL_TYPE_DATE: {
                QDate dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                if (v.typeId() == QMetaType::QString)
                    dt = QDate::fromString(v.toString(), Qt::ISODate);
                if (!dt.isValid())
                    throw Error(QStringLiteral("Data non valida: %1").arg(v.toString()));
                ISC_DATE dd = util()->encodeDate(dt.year(), dt.month(), dt.day());
                std::memcpy(p, &dd, sizeof dd);
                break;
            }
            case SQL_TYPE_TIME: {
                QTime tm = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
                ISC_TIME tt = util()->encodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec() * 10);
                std::memcpy(p, &tt, sizeof tt);
                break;
            }
            case SQL_TIMESTAMP: {
                QDateTime dtm = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                if (!dtm.isValid())
                    throw Error(QStringLiteral("Data non valida: %1").arg(v.toString()));
                ISC_TIMESTAMP ts;
                ts.timestamp_date = util()->encodeDate(dtm.date().year(), dtm.date().month(), dtm.date().day());
                QTime tm = dtm.time();
                ts.timestamp_time = util()->encodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec() * 10);
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_BOOLEAN: {
                FB_BOOLEAN b = v.toBool() ? FB_TRUE : FB_FALSE;
                std::memcpy(p, &b, sizeof b);
                break;
            }
            case SQL_BLOB: {
                QByteArray data = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                ISC_QUAD id;
                IBlob *blob = att->createBlob(&status, tra, &id, 0, nullptr);
                for (int pos = 0; pos < data.size(); pos += 32000) {
                    int len = std::min<int>(32000, data.size() - pos);
                    blob->putSegment(&status, unsigned(len), data.constData() + pos);
                }
                blob->close(&status);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                throw Error(QStringLiteral("Tipo di parametro non gestito (%1)").arg(t));
            }
        }

        const bool isSelect = stype == isc_info_sql_stmt_select || stype == isc_info_sql_stmt_select_for_upd;
        if (isSelect) {
            d->rs = d->stmt->openCursor(&status, tra, im, buf, d->outMeta, 0);
            d->cursorTr = &tr;
            tr.impl()->cursors.insert(this);
            m_rowsAffected = 0;
        } else {
            unsigned outCount = d->outMeta->getCount(&status);
            d->stmt->execute(&status, tra, im, buf, outCount ? d->outMeta : nullptr,
                             outCount ? d->outBuf.data() : nullptr);
            m_rowsAffected = qint64(d->stmt->getAffectedRecords(&status));
            d->singletonRow = outCount > 0;
        }
    });
    if (d->rs) {
        m_eof = false;
        fetch();
    } else if (d->singletonRow) {
        m_eof = false;
        fetch();
    } else {
        m_eof = true;
        m_row.clear();
    }
}

void Query::open() { exec(); }

bool Query::isOpen() const { return d->rs != nullptr || (d->singletonRow && !m_eof); }

void Query::close()
{
    if (d->rs) {
        IResultSet *rs = d->rs;
        d->rs = nullptr;
        quietly([&](CheckStatusWrapper &st) {
            rs->close(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                rs->release();
        });
        if (d->cursorTr)
            d->cursorTr->impl()->cursors.erase(this);
        d->cursorTr = nullptr;
    }
    d->singletonRow = false;
    m_eof = true;
    m_row.clear();
}

void Query::fetch()
{
    guarded([&](ThrowStatusWrapper &status) {
        unsigned char *buf = d->outBuf.data();
        if (d->rs) {
            int r = d->rs->fetchNext(&status, buf);
            if (r != IStatus::RESULT_OK) {
                m_eof = true;
                m_row.clear();
                return;
            }
            ++m_rowsAffected;
        } else if (!d->singletonRow) {
            m_eof = true;
            m_row.clear();
            return;
        }
        if (m_lazy) {
            m_row.clear();
            return;
        }
        const unsigned n = unsigned(d->outCols.size());
        m_row.assign(n, QVariant());
        for (unsigned i = 0; i < n; ++i)
            m_row[i] = decode(i);
    });
}

// One column of the current row, as the engine sent it.
QVariant Query::decode(unsigned i) const
{
    const unsigned char *buf = d->outBuf.data();
    const Impl::Colonna &col = d->outCols[i];
    if (*reinterpret_cast<const short *>(buf + col.nullOffset))
        return QVariant();
    const unsigned char *p = buf + col.offset;
    switch (col.type) {
    case SQL_INT64: {
        ISC_INT64 raw;
        std::memcpy(&raw, p, sizeof raw);
        return fromScaled(raw, col.scale);
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_TEXT: {
        const char *c = reinterpret_cast<const char *>(p);
        unsigned e = col.length;
        while (e > 0 && c[e - 1] == ' ')
            --e;
        return QString::fromUtf8(c, qsizetype(e));
    }
    case SQL_VARYING: {
        ISC_USHORT len;
        std::memcpy(&len, p, sizeof len);
        return QString::fromUtf8(reinterpret_cast<const char *>(p + sizeof len), len);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE dd;
        std::memcpy(&dd, p, sizeof dd);
        unsigned y, mo, da;
        util()->decodeDate(dd, &y, &mo, &da);
        return QDate(int(y), int(mo), int(da));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME tt;
        std::memcpy(&tt, p, sizeof tt);
        unsigned h, mi, s, f;
        util()->decodeTime(tt, &h, &mi, &s, &f);
        return QTime(int(h), int(mi), int(s), int(f / 10));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        unsigned y, mo, da, h, mi, s, f;
        util()->decodeDate(ts.timestamp_date, &y, &mo, &da);
        util()->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
        return QDateTime(QDate(int(y), int(mo), int(da)), QTime(int(h), int(mi), int(s), int(f / 10)));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        QByteArray data;
        guarded([&](ThrowStatusWrapper &status) {
            IBlob *blob = m_db->impl()->att->openBlob(&status, transaction().impl()->tra, &id, 0, nullptr);
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                int r = blob->getSegment(&status, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    data.append(chunk, int(got));
                else
                    break;
            }
            blob->close(&status);
        });
        if (m_fields[i].kind == FieldKind::Memo)
            return QString::fromUtf8(data);
        return data;
    }
    default:
        return QVariant();
    }
}

bool Query::next()
{
    if (m_eof)
        return false;
    if (!d->rs) {
        m_eof = true;
        m_row.clear();
        d->singletonRow = false;
        return false;
    }
    fetch();
    return !m_eof;
}

QVariant Query::scalar()
{
    exec();
    QVariant v = fieldCount() > 0 ? value(0) : QVariant();
    close();
    return v;
}

int Query::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant Query::value(int index) const
{
    if (m_lazy)
        return m_eof || index < 0 || size_t(index) >= d->outCols.size() ? QVariant() : decode(unsigned(index));
    if (index < 0 || size_t(index) >= m_row.size())
        return QVariant();
    return m_row[index];
}

bool Query::textBytes(int index, std::string_view &bytes) const
{
    if (m_eof || index < 0 || size_t(index) >= d->outCols.size())
        return false;
    const unsigned char *buf = d->outBuf.data();
    const Impl::Colonna &col = d->outCols[size_t(index)];
    if (*reinterpret_cast<const short *>(buf + col.nullOffset))
        return false;
    const char *p = reinterpret_cast<const char *>(buf + col.offset);
    if (col.type == SQL_VARYING) {
        ISC_USHORT len;
        std::memcpy(&len, p, sizeof len);
        bytes = std::string_view(p + sizeof len, len);
        return true;
    }
    if (col.type == SQL_TEXT) {
        unsigned e = col.length;
        while (e > 0 && p[e - 1] == ' ')
            --e;
        bytes = std::string_view(p, e);
        return true;
    }
    return false;
}

std::vector<QVariant> Query::row() const
{
    if (!m_lazy)
        return m_row;
    std::vector<QVariant> r;
    if (!m_eof)
        for (unsigned i = 0; i < d->outCols.size(); ++i)
            r.push_back(decode(i));
    return r;
}

QVariant Query::value(const QString &name) const
{
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo sconosciuto: %1").arg(name));
    return value(i);
}

QString Query::asString(const QString &name) const
{
    QVariant v = value(name);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString("dd/MM/yyyy");
    return v.toString();
}

qint64 Query::asInt(const QString &name) const
{
    QVariant v = value(name);
    if (v.typeId() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().rounded(0).units();
    if (v.typeId() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toImporto().rounded(0).units();
    if (v.typeId() == QMetaType::Double) {
        double x = v.toDouble();
        return qint64(x < 0 ? x - 0.5 : x + 0.5);
    }
    return v.toLongLong();
}

double Query::asDouble(const QString &name) const { return value(name).toDouble(); }
platform::Importo Query::asImporto(const QString &name) const { return toImporto(value(name)); }
platform::Importo Query::asImporto(int index) const { return toImporto(value(index)); }

double Decimal::toDouble() const
{
    const QByteArray t = toString().toLatin1();
    double d = 0;
    std::from_chars(t.constData(), t.constData() + t.size(), d);
    return d;
}

QString Decimal::toString() const
{
    const bool neg = mantissa < 0;
    QString digits = QString::number(neg ? quint64(0) - quint64(mantissa) : quint64(mantissa));
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    return neg ? QLatin1Char('-') + digits : digits;
}

platform::Importo Decimal::toImporto() const
{
    try {
        return platform::Importo::fromDecimal(mantissa, decimals);
    } catch (const std::exception &) {
        throw Error(QStringLiteral("Importo fuori intervallo: %1").arg(toString()));
    }
}

platform::Importo toImporto(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const int id = v.typeId();
    if (id == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>();
    if (id == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toImporto();
    try {
        switch (id) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::Bool:
            return platform::Importo::fromInt(v.toLongLong());
        case QMetaType::QString: {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            if (auto a = platform::Importo::fromCanonical(t))
                return *a;
            throw Error(QStringLiteral("Importo non valido: %1").arg(t));
        }
        default: {
            bool ok = false;
            const double x = v.toDouble(&ok);
            if (!ok)
                throw Error(QStringLiteral("Importo non valido: %1").arg(v.toString()));
            return platform::Importo::fromDouble(x);
        }
        }
    } catch (const platform::ImportoOverflow &) {
        throw Error(QStringLiteral("Importo fuori intervallo: %1").arg(v.toString()));
    }
}
QDate Query::asDate(const QString &name) const
{
    QVariant v = value(name);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// ---------------------------------------------------------------------------
QStringList scriptStatements(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString term = QStringLiteral(";");
    QStringList statements;
    QString cur;
    const QStringList lines = script.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString trimmed = line.trimmed();
        if (cur.trimmed().isEmpty() && trimmed.startsWith("--"))
            continue;
        auto m = setTerm.match(trimmed);
        if (m.hasMatch()) {
            // SET TERM ^ ; (ends with the old terminator)
            QString nt = m.captured(1);
            if (nt.endsWith(term) && nt.size() > term.size())
                nt.chop(term.size());
            term = nt;
            continue;
        }
        if (trimmed.endsWith(term)) {
            QString l = line;
            int pos = l.lastIndexOf(term);
            cur += l.left(pos);
            if (!cur.trimmed().isEmpty())
                statements << cur;
            cur.clear();
        } else {
            cur += line + '\n';
        }
    }
    if (!cur.trimmed().isEmpty())
        statements << cur;
    return statements;
}

void runScript(Database &db, const QString &script)
{
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|COMMENT|GRANT|DECLARE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = scriptStatements(script);
    Transaction t(db);
    t.start();
    for (const QString &s : statements) {
        try {
            Query q(db, &t, s);
            q.exec();
        } catch (const Error &e) {
            t.rollback();
            throw Error(e.message() + QStringLiteral("\nIn: ") + s.left(400), e.codes());
        }
        if (ddl.match(s).hasMatch())
            t.commitRetaining();
    }
    t.commit();
}

} // namespace db
