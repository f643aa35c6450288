// The attachment: connecting and creating, the statements and the read
// transaction kept on the connection, and the catalogue's answers.

#include "platform/db/Interno.h"

#include "platform/core/Versione.h"

#include <algorithm>
#include <csignal>

using namespace Firebird;

namespace db {

using namespace interno;

Database::Database() : d(std::make_unique<Impl>()) { registraTipiValore(); }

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

namespace {

// The database client takes SIGINT and SIGTERM for itself the first time it
// attaches: its handler shuts the engine down on a thread of its own and
// leaves the program running without it, and at the program's exit the
// engine's unloaded code is called. A program that handles those signals
// itself (it ends in order on them) keeps its handlers across the attach;
// one that has none leaves them to the client.
class SegnaliDelProgramma {
public:
    SegnaliDelProgramma()
    {
        for (int i = 0; i < 2; ++i)
            ::sigaction(kSegnali[i], nullptr, &m_prima[i]);
    }
    ~SegnaliDelProgramma()
    {
        for (int i = 0; i < 2; ++i) {
            if (!gestore(m_prima[i]))
                continue;
            struct sigaction ora = {};
            ::sigaction(kSegnali[i], nullptr, &ora);
            if (gestore(ora) != gestore(m_prima[i]))
                ::sigaction(kSegnali[i], &m_prima[i], nullptr);
        }
    }
    SegnaliDelProgramma(const SegnaliDelProgramma &) = delete;
    SegnaliDelProgramma &operator=(const SegnaliDelProgramma &) = delete;

private:
    static constexpr int kSegnali[2] = {SIGINT, SIGTERM};
    // The handler's address; null for the default and for ignoring.
    static void *gestore(const struct sigaction &a)
    {
        if (a.sa_flags & SA_SIGINFO)
            return reinterpret_cast<void *>(a.sa_sigaction);
        if (a.sa_handler == SIG_DFL || a.sa_handler == SIG_IGN)
            return nullptr;
        return reinterpret_cast<void *>(a.sa_handler);
    }
    struct sigaction m_prima[2];
};

} // namespace

static IAttachment *attachOrCreate(const ConnectParams &params, bool creating)
{
    const SegnaliDelProgramma segnali;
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

// The program's version in the attachment's context, for the archive's
// checks of the programs that work on it (platform/core/Versione.h). Run
// straight on the attachment, in a read-only transaction (it writes
// nothing, and a read-only database takes it); a failure only leaves the
// version unsaid.
static void diciVersione(IAttachment *att)
{
    static const QByteArray sql = QStringLiteral("EXECUTE BLOCK AS\nDECLARE X INTEGER;\nBEGIN\n"
                                                 "  X = RDB$SET_CONTEXT('USER_SESSION', 'QUADREL_VERSIONE', '%1');\nEND")
                                      .arg(platform::kVersioneProgramma)
                                      .toUtf8();
    IStatus *st = master()->getStatus();
    const Disposto<IStatus> libera{st};
    CheckStatusWrapper status(st);
    IXpbBuilder *tpb = util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
    if (status.getState() & IStatus::STATE_ERRORS)
        return;
    const Disposto<IXpbBuilder> liberaTpb{tpb};
    for (const unsigned char tag : {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version})
        tpb->insertTag(&status, tag);
    ITransaction *t = att->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    if (!t || (status.getState() & IStatus::STATE_ERRORS))
        return;
    att->execute(&status, t, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    status.init();
    t->commit(&status);
    if (status.getState() & IStatus::STATE_ERRORS) {
        status.init();
        t->rollback(&status);
    }
}

void Database::connect(const ConnectParams &params)
{
    disconnect();
    d->att = attachOrCreate(params, false);
    m_params = params;
    diciVersione(d->att);
}

void Database::create(const ConnectParams &params)
{
    disconnect();
    d->att = attachOrCreate(params, true);
    m_params = params;
    diciVersione(d->att);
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

Query &Database::keptStatement(const Sql &sql, Transaction &t)
{
    std::unique_ptr<Query> &q = d->kept[sql.testo()];
    if (!q)
        q = std::make_unique<Query>(*this, &t, sql);
    else {
        q->setTransaction(&t);
        q->m_where = sql.where();
    }
    return *q;
}

bool Database::keptStatementPrepared(const Sql &sql) const
{
    const auto i = d->kept.find(sql.testo());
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
            q->assegna(sql, q->where());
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

void Database::execute(const Sql &sql, Transaction *t)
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
    Query &q = keptStatement(u"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", t);
    q.bind(0, table.trimmed().toUpper());
    return !q.scalar().isNull();
}

bool Database::generatorExists(const QString &generator)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(u"SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", t);
    q.bind(0, generator.trimmed().toUpper());
    return !q.scalar().isNull();
}

bool Database::columnExists(const QString &table, const QString &column)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(
        u"SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?", t);
    q.bind(0, table.trimmed().toUpper());
    q.bind(1, column.trimmed().toUpper());
    return !q.scalar().isNull();
}

QStringList Database::columnsOf(const QString &table)
{
    Transaction t(*this, TransactionParams::readCommitted());
    Query &q = keptStatement(u"SELECT RDB$FIELD_NAME, RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                              "WHERE RDB$RELATION_NAME = ?",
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
    Query &q = keptStatement(u"SELECT S.RDB$FIELD_NAME, S.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS C "
                              "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                              "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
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
    Query &q = keptStatement(db::Sql::Composta(QStringLiteral("SELECT GEN_ID(\"%1\", %2) FROM RDB$DATABASE").arg(g).arg(step)),
                             t ? *t : defaultTransaction());
    return q.scalar().toLongLong();
}

} // namespace db
