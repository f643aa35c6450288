// Statements: preparing, running, fetching and decoding the results.

#include "platform/db/Interno.h"
#include "platform/core/DataTesto.h"
#include "platform/db/TextSize.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>

using namespace Firebird;

namespace db {

using namespace interno;

namespace {

// A stored integer or NUMERIC of `scale`.
QVariant fromScaled(qint64 raw, int scale)
{
    // A whole number stays a plain 64-bit integer. Importo and Decimal are used just for values
    // stored with a scale.
    if (scale == 0)
        return QVariant(qlonglong(raw));
    // The engine gives the scale as a negative power of ten, so raw 12345 with scale -2 becomes
    // fromDecimal(12345, 2), that is 123.45. INT64_MIN is kept out of this path and goes on as a
    // Decimal.
    if (scale >= -platform::Importo::Decimals && raw != INT64_MIN)
        return QVariant::fromValue(platform::Importo::fromDecimal(raw, -scale));
    // Values with more decimals than an Importo holds keep their raw mantissa, so no digit is lost
    // in reading them.
    return QVariant::fromValue(Decimal{raw, -scale});
}

// One observer serves all queries of the process, and null means none. exec() calls it for reads
// as well as for writes.
WriteObserver g_writeObserver = nullptr;

} // namespace

void setWriteObserver(WriteObserver observer) { g_writeObserver = observer; }
WriteObserver writeObserver() { return g_writeObserver; }

Query::Query(Database &db, Transaction *t) : m_db(&db), m_tr(t), d(std::make_unique<Impl>()) {}

// Storing the text does not reach the engine. The statement is compiled at the first prepare(), so
// a wrong SQL text shows up there and not here.
Query::Query(Database &db, Transaction *t, const Sql &sql) : Query(db, t)
{
    assegna(sql.testo(), sql.where());
}

Query::~Query()
{
    // The cursor goes before the statement it was opened from. close() also takes this query out
    // of the transaction's cursor set, which would otherwise keep a pointer to a destroyed object.
    close();
    if (d->inMeta)
        d->inMeta->release();
    if (d->outMeta)
        d->outMeta->release();
    // The status wrapper passed here records an error instead of throwing it, as a destructor
    // needs.
    if (d->stmt)
        quietly([&](CheckStatusWrapper &st) { d->stmt->free(&st); });
}

// Without a transaction of its own the query uses the database's default one, looked up again at
// each call.
Transaction &Query::transaction() const { return m_tr ? *m_tr : m_db->defaultTransaction(); }

void Query::setTransaction(Transaction *t)
{
    // An open cursor belongs to the transaction it was opened in, so it is closed before the
    // change. The prepared statement and the bindings stay.
    close();
    m_tr = t;
}

void Query::setSql(const Sql &sql) { assegna(sql.testo(), sql.where()); }

// Puts the query back to the unprepared state with a new text. Everything taken from the old
// statement (metadata, columns, parameters, name index, count) is dropped, so that the next
// prepare() starts from nothing.
void Query::assegna(const QString &sql, std::source_location where)
{
    m_where = where;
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
        // A null statement is what makes prepared() false and lets prepare() compile again.
        d->stmt = nullptr;
    }
    m_fields.clear();
    d->indiceNomi.clear();
    d->indiceFatto = false;
    m_countPending = false;
    m_rowsAffected = 0;
    m_sql = sql;
    // The parameter names are read from the text at once, so values can be bound before the engine
    // has seen the statement. Each name gets a null value, and the bindings of the former text are
    // lost.
    translateNamedParams(sql, &m_paramNames);
    m_bindings.assign(m_paramNames.size(), QVariant());
}

bool Query::prepared() const { return d->stmt != nullptr; }

namespace {
// Expects the type with its lowest bit, the nullable flag, already cleared. With the bit set no
// case would match and the result would be Unknown.
FieldKind kindOf(unsigned type, int subType, int scale)
{
    switch (type) {
    case SQL_SHORT:
        // NUMERIC columns travel as scaled integers: one stored in 32 bits with two decimals
        // arrives as SQL_LONG with scale -2 and is a Decimal here.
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
        // Subtype 1 is the engine's text BLOB. The difference decides whether decode() returns a
        // string or raw bytes.
        return subType == 1 ? FieldKind::Memo : FieldKind::Blob;
    default:
        return FieldKind::Unknown;
    }
}
} // namespace

namespace {
// Whether the word LOCK stands anywhere in the text: the lock clause's two
// words may stand apart, on two lines or with a comment between them. A
// name or a text that holds the word counts too (a read taken for a write
// is only looked at more closely).
bool parolaLock(const QString &sql)
{
    // These characters can be part of a name, so LOCK inside BLOCK, LOCKED or LOCK_ID is not the
    // word. Both neighbours are tested, and the start and end of the text count as boundaries.
    auto lettera = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    const QLatin1String lock("LOCK");
    for (qsizetype i = sql.indexOf(lock, 0, Qt::CaseInsensitive); i >= 0;
         i = sql.indexOf(lock, i + 1, Qt::CaseInsensitive))
        if ((i == 0 || !lettera(sql.at(i - 1))) && (i + 4 >= sql.size() || !lettera(sql.at(i + 4))))
            return true;
    return false;
}

// A statement the engine calls a SELECT may still write: an EXECUTE BLOCK
// that returns rows, a SELECT ... WITH LOCK. Only a text that begins as a
// query and takes no lock counts as a read.
bool soloLettura(const QString &sql, unsigned tipo)
{
    // Outside SELECT just a savepoint statement counts as a read. A SELECT FOR UPDATE has a type
    // of its own and so counts as a write.
    if (tipo != isc_info_sql_stmt_select)
        return tipo == isc_info_sql_stmt_savepoint;
    qsizetype i = 0;
    for (;;) {
        while (i < sql.size() && sql.at(i).isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype fine = sql.indexOf(QLatin1Char('\n'), i);
            i = fine < 0 ? sql.size() : fine + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fine = sql.indexOf(QLatin1String("*/"), i + 2);
            i = fine < 0 ? sql.size() : fine + 2;
        } else {
            break;
        }
    }
    const QStringView testo = QStringView(sql).mid(i);
    // EXECUTE BLOCK fails this test even when the engine reports it as a SELECT, and that is how
    // it comes to count as a write.
    const bool query = testo.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
                       testo.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
    return query && !parolaLock(sql);
}
} // namespace

// Compiles the statement and lays out the two message buffers. The types are first changed in a
// metadata builder, then the offsets are read from the metadata it produces, because widening a
// column moves the ones after it.
void Query::prepare()
{
    // exec() comes through here each time. A statement already compiled is reused, with its
    // buffers, until assegna() drops it.
    if (d->stmt)
        return;
    if (!m_db->connected())
        throw Error(QStringLiteral("Database non connesso"));
    Transaction &tr = transaction();
    // The engine prepares inside a transaction, so its handle must exist before the call below.
    tr.start();
    QString text = translateNamedParams(m_sql, nullptr);
    QByteArray utf = text.toUtf8();
    guarded([&](ThrowStatusWrapper &status) {
        // The prefetch flag brings the type and the metadata along with the prepare, which saves
        // separate trips to the server for the questions that follow.
        d->stmt = m_db->impl()->att->prepare(&status, tr.impl()->tra, utf.size(), utf.constData(), 3,
                                             IStatement::PREPARE_PREFETCH_METADATA);
        d->stmtType = d->stmt->getType(&status);
        d->soloLettura = soloLettura(text, d->stmtType);

        // Input: integers as INT64 with their scale, reals as DOUBLE, text as
        // VARYING; dates, times, BLOBs and booleans as they are.
        IMessageMetadata *im = d->stmt->getInputMetadata(&status);
        unsigned ni = im->getCount(&status);
        IMetadataBuilder *ib = im->getBuilder(&status);
        for (unsigned i = 0; i < ni; ++i) {
            // The lowest bit of a type says that it is nullable. It is cleared to compare types
            // and added back as + 1 when they are set, so that null can be bound to any parameter.
            unsigned t = im->getType(&status, i) & ~1u;
            if (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) {
                ib->setType(&status, i, SQL_INT64 + 1);
                ib->setLength(&status, i, sizeof(ISC_INT64));
                ib->setScale(&status, i, im->getScale(&status, i));
            } else if (t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT) {
                ib->setType(&status, i, SQL_DOUBLE + 1);
                ib->setLength(&status, i, sizeof(double));
            } else if (t == SQL_TEXT || t == SQL_VARYING) {
                // As VARYING the text carries its own length and needs no padding. The length is
                // kept at 1 or more, even where the engine reports 0.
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
        // The engine's own types are saved before im is released: in inMeta a SMALLINT parameter
        // already reads as INT64.
        std::vector<unsigned> tipiMotore(ni);
        for (unsigned i = 0; i < ni; ++i)
            tipiMotore[i] = im->getType(&status, i) & ~1u;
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
            // The low byte is the character set, the bits above it the collation.
            par.charSet = d->inMeta->getCharSet(&status, i) & 0xFF;
            par.scale = d->inMeta->getScale(&status, i);
            par.tipoMotore = i < tipiMotore.size() ? tipiMotore[i] : par.type;
        }

        IMessageMetadata *om = d->stmt->getOutputMetadata(&status);
        unsigned no = om->getCount(&status);
        IMetadataBuilder *ob = om->getBuilder(&status);
        m_fields.clear();
        d->indiceNomi.clear();
        d->indiceFatto = false;
        for (unsigned i = 0; i < no; ++i) {
            FieldInfo f;
            // The alias is the name a column has in the result, and the one fieldIndex() searches
            // for.
            f.name = QString::fromUtf8(om->getAlias(&status, i));
            f.relation = QString::fromUtf8(om->getRelation(&status, i));
            f.field = QString::fromUtf8(om->getField(&status, i));
            const unsigned t = om->getType(&status, i) & ~1u;
            f.scale = om->getScale(&status, i);
            f.kind = kindOf(t, om->getSubType(&status, i), f.scale);
            // For ten characters the length comes out as 40 both from a UTF8 column (40 / 4 * 4)
            // and from a one-byte set (10 / 1 * 4). For other kinds it is the engine's size before
            // the widening below.
            f.length = om->getLength(&status, i);
            // A text's length in the connection's UTF8, four bytes a
            // character, whatever set the engine sends it in: a column
            // without a set (other programs of the suite make them) sends
            // one byte a character and is not a quarter of its size.
            if (f.kind == FieldKind::Text)
                f.length = f.length / bytesPerCharacter(int(om->getCharSet(&status, i) & 0xFF)) * 4;
            f.nullable = om->isNullable(&status, i);
            // All integers are received as INT64 and all reals as DOUBLE, so decode() has one case
            // for each. The scale must be set again, or the decimals would be lost.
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
            // outCols and m_fields run in step, one entry for each output column in the same
            // order. decode() relies on this when it looks up the kind of a BLOB.
            c.offset = d->outMeta->getOffset(&status, i);
            c.nullOffset = d->outMeta->getNullOffset(&status, i);
            c.type = d->outMeta->getType(&status, i) & ~1u;
            c.length = d->outMeta->getLength(&status, i);
            c.scale = d->outMeta->getScale(&status, i);
        }
    });
    // Missing places get a null value and an empty name, so that both lists cover every parameter
    // counted by paramCount().
    if (m_bindings.size() < size_t(paramCount()))
        m_bindings.resize(paramCount());
    if (m_paramNames.size() < paramCount())
        while (m_paramNames.size() < paramCount())
            m_paramNames << QString();
}

void Query::ensurePrepared() { prepare(); }

QString Query::plan()
{
    prepare();
    return guarded([&](ThrowStatusWrapper &status) {
        const char *p = d->stmt->getPlan(&status, false);
        // A null plan from the engine becomes an empty string.
        return p ? QString::fromUtf8(p) : QString();
    });
}

bool Query::isPlainSelect()
{
    prepare();
    // This goes by the engine's type alone, so a SELECT WITH LOCK is true here too. The stricter
    // test is d->soloLettura.
    return d->stmtType == isc_info_sql_stmt_select;
}

// Runs the statement with the current bindings and stops on the first row, if there is one.
// Callers read that row first and call next() afterwards.
void Query::exec()
{
    // The former cursor must go before the same statement is run again. The bindings are left as
    // they are.
    close();
    ensurePrepared();
    if (g_writeObserver)
        g_writeObserver(m_sql, m_where);
    // In Firebird a statement still prepared on a table can hold it in use and keep a change of
    // structure from going through, so the kept ones are released before the DDL runs.
    if (d->stmtType == isc_info_sql_stmt_ddl)
        m_db->releaseKeptStatements();
    Transaction &tr = transaction();
    tr.start();
    // The mark is set before the statement runs, so it stands even if the execution then fails.
    if (!d->soloLettura)
        tr.impl()->scritto = true;
    const unsigned stype = d->stmtType;
    m_countPending = false;
    guarded([&](ThrowStatusWrapper &status) {
        IAttachment *att = m_db->impl()->att;
        ITransaction *tra = tr.impl()->tra;
        codificaParametri(status, *d, m_bindings, m_paramNames, att, tra);
        IMessageMetadata *im = d->inMeta;
        unsigned char *buf = d->inBuf.data();

        const bool isSelect = stype == isc_info_sql_stmt_select || stype == isc_info_sql_stmt_select_for_upd;
        if (isSelect) {
            d->rs = d->stmt->openCursor(&status, tra, im, buf, d->outMeta, 0);
            // The cursor and its transaction are recorded together. close() uses cursorTr to leave
            // the right transaction's set, whatever transaction() returns by then.
            d->cursorTr = &tr;
            tr.impl()->cursors.insert(this);
            m_rowsAffected = 0;
        } else {
            unsigned outCount = d->outMeta->getCount(&status);
            // A statement that is not a cursor but has output columns, such as an INSERT with
            // RETURNING, writes its one row straight into outBuf. The flag singletonRow then
            // stands in for a cursor.
            d->stmt->execute(&status, tra, im, buf, outCount ? d->outMeta : nullptr,
                             outCount ? d->outBuf.data() : nullptr);
            m_rowsAffected = 0;
            // Asking for the count costs a further call to the engine, so it is left to
            // rowsAffected(), for those who want it.
            m_countPending = true;
            d->singletonRow = outCount > 0;
        }
    });
    if (d->rs) {
        m_eof = false;
        fetch();
    } else if (d->singletonRow) {
        m_eof = false;
        // There is no cursor here: fetch() just decodes the row that execute() left in the buffer.
        fetch();
    } else {
        m_eof = true;
        m_row.clear();
    }
}

void Query::open() { exec(); }

// After a write this is the engine's count, asked for once and then kept. For a cursor it is the
// number of rows fetched so far, not the size of the whole result.
qint64 Query::rowsAffected() const
{
    if (m_countPending && d->stmt) {
        m_rowsAffected = guarded([&](ThrowStatusWrapper &status) {
            return qint64(d->stmt->getAffectedRecords(&status));
        });
        m_countPending = false;
    }
    return m_rowsAffected;
}

// A cursor read to its end still counts as open until close(). A single returned row stops
// counting once next() has passed it.
bool Query::isOpen() const { return d->rs != nullptr || (d->singletonRow && !m_eof); }

void Query::close()
{
    if (d->rs) {
        IResultSet *rs = d->rs;
        // The member is cleared before the engine is called, so a second close() finds nothing to
        // do.
        d->rs = nullptr;
        quietly([&](CheckStatusWrapper &st) {
            rs->close(&st);
            // A successful close also releases the result set. After an error the reference is
            // still held and has to be released by hand.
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
            // A cursor that may write goes on writing as it fetches, after
            // a save that kept the transaction too (a row locked, a block
            // run on).
            if (!d->soloLettura && d->cursorTr)
                d->cursorTr->impl()->scritto = true;
            // The new row overwrites outBuf, so values not yet decoded and views from textBytes()
            // belong to the former row until this call.
            int r = d->rs->fetchNext(&status, buf);
            if (r != IStatus::RESULT_OK) {
                // At the end the row is emptied but the cursor stays open. The return leaves the
                // lambda only, and a real error arrives as an exception instead.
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
        // In lazy mode the row stays raw in outBuf and value() decodes a column when asked.
        // Columns nobody reads cost nothing, which matters most for BLOBs.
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
    // A non-zero indicator means null. It is tested first, because the data bytes then have no
    // meaning.
    if (*reinterpret_cast<const short *>(buf + col.nullOffset))
        return QVariant();
    const unsigned char *p = buf + col.offset;
    switch (col.type) {
    case SQL_INT64: {
        ISC_INT64 raw;
        // The value is copied out because a byte buffer cannot simply be read through a pointer to
        // a wider type.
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
        // CHAR values come padded with blanks to the column's width: "AB" in five bytes is cut
        // back to e = 2. Blanks stored on purpose at the end go too, while VARYING below keeps
        // them.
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
        // The engine counts fractions in ten-thousandths of a second and QTime in milliseconds:
        // 1234 becomes 123, and the last digit is dropped.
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
            // The row holds just the BLOB's id, and the content is read here, in the query's
            // transaction. In lazy mode this happens again each time the value is asked for.
            IBlob *blob = m_db->impl()->att->openBlob(&status, transaction().impl()->tra, &id, 0, nullptr);
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                int r = blob->getSegment(&status, sizeof chunk, chunk, &got);
                // RESULT_SEGMENT means that the segment is longer than the chunk and goes on with
                // the next call. Both results carry data, and anything else ends the reading.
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
    // With no cursor there was a single row, which exec() has already shown, so the first next()
    // ends the reading.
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
    // The value is copied before close() empties the row. No rows and no columns both give a null
    // value, the same as a null in the first column.
    QVariant v = fieldCount() > 0 ? value(0) : QVariant();
    close();
    return v;
}

namespace {
// A hash of a name that is the same for every case of its letters; false
// for a name with other than ASCII characters (looked for one by one).
bool hashNome(QStringView nome, size_t &h)
{
    h = 1469598103934665603ull;
    for (const QChar c : nome) {
        char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        h = (h ^ u) * 1099511628211ull;
    }
    return true;
}
} // namespace

// Finds a column by name whatever the case, or returns -1. If several columns share the name, the
// first one wins, on the short path as on the indexed one.
int Query::fieldIndex(const QString &name) const
{
    size_t h = 0;
    // With fewer than eight columns a plain walk is enough. A name outside ASCII takes it too,
    // because hashNome() folds the case of a to z only.
    if (!hashNome(name, h) || m_fields.size() < 8) {
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    // The index is built at the first search and lasts until prepare() or assegna() resets the
    // flag, so searches row after row share it.
    if (!d->indiceFatto) {
        d->indiceNomi.clear();
        d->nomiNonAscii.clear();
        d->indiceNomi.reserve(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i) {
            size_t k = 0;
            if (hashNome(m_fields[i].name, k))
                d->indiceNomi.emplace_back(k, int(i));
            else
                d->nomiNonAscii.push_back(int(i));
        }
        // Pairs sort by hash and then by column, so equal names stay in column order.
        std::sort(d->indiceNomi.begin(), d->indiceNomi.end());
        d->indiceFatto = true;
    }
    // The first column of the name, as a reading in column order finds it.
    int trovata = -1;
    // The -1 comes before any real column, so the search lands on the first entry of the hash:
    // with the name at columns 3 and 9 it finds (h, 3). The names are still compared, since
    // different ones can share a hash.
    auto i = std::lower_bound(d->indiceNomi.begin(), d->indiceNomi.end(), std::make_pair(h, -1));
    for (; i != d->indiceNomi.end() && i->first == h; ++i)
        if (m_fields[size_t(i->second)].name.compare(name, Qt::CaseInsensitive) == 0) {
            trovata = i->second;
            break;
        }
    // A column name outside ASCII can still equal an ASCII one when case is ignored, as the Kelvin
    // sign equals k. Such a column wins only if it stands before the one already found.
    for (const int k : d->nomiNonAscii) {
        if (trovata >= 0 && k > trovata)
            break;
        if (m_fields[size_t(k)].name.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return trovata;
}

QVariant Query::value(int index) const
{
    if (m_lazy)
        return m_eof || index < 0 || size_t(index) >= d->outCols.size() ? QVariant() : decode(unsigned(index));
    // Past the last row m_row is empty, so this test also covers the end of the data.
    if (index < 0 || size_t(index) >= m_row.size())
        return QVariant();
    return m_row[index];
}

// Gives the text of a column without building a QString. The view points into outBuf and lasts
// until the next fetch, run or change of statement. The result is false for a null, for a column
// that is not text, and when there is no current row.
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
    // In lazy mode each call decodes the whole row again, BLOBs included, so callers should keep
    // the result.
    std::vector<QVariant> r;
    if (!m_eof)
        for (unsigned i = 0; i < d->outCols.size(); ++i)
            r.push_back(decode(i));
    return r;
}

int Query::fieldIndexOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo sconosciuto: %1").arg(name));
    return i;
}

QVariant Query::value(const QString &name) const { return value(fieldIndexOrThrow(name)); }

QString Query::asString(const QString &name) const
{
    QVariant v = value(name);
    if (v.isNull())
        return QString();
    // Just a DATE gets this format. A timestamp goes through the QVariant conversion below, as
    // Decimal does with the converter from registraTipiValore().
    if (v.typeId() == QMetaType::QDate)
        return fmt::dataInGgMmAaaa(v.toDate());
    return v.toString();
}

qint64 Query::asInt(const QString &name) const { return asInt(fieldIndexOrThrow(name)); }

qint64 Query::asInt(int index) const
{
    QVariant v = value(index);
    if (v.typeId() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().rounded(0).units();
    if (v.typeId() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toImporto().rounded(0).units();
    if (v.typeId() == QMetaType::Double) {
        double x = v.toDouble();
        // The cast drops the fraction, so half a unit is added away from zero first: 2.5 gives 3
        // and -2.5 gives -3.
        return qint64(x < 0 ? x - 0.5 : x + 0.5);
    }
    // A null, or a text that is not a number, gives 0.
    return v.toLongLong();
}

double Query::asDouble(const QString &name) const { return value(name).toDouble(); }
platform::Importo Query::asImporto(const QString &name) const { return toImporto(value(name)); }
platform::Importo Query::asImporto(int index) const { return toImporto(value(index)); }


namespace interno {

void registraTipiValore()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::registerImportoMetaType();
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
    });
}


} // namespace interno

double Decimal::toDouble() const
{
    // Going through the text gives the double nearest to the decimal value. Dividing the mantissa
    // by a power of ten could round twice, since a double does not hold every 64-bit integer.
    const QByteArray t = toString().toLatin1();
    double d = 0;
    std::from_chars(t.constData(), t.constData() + t.size(), d);
    return d;
}

QString Decimal::toString() const
{
    const bool neg = mantissa < 0;
    // The sign is removed in unsigned arithmetic, because INT64_MIN has no positive counterpart in
    // 64 signed bits.
    QString digits = QString::number(neg ? quint64(0) - quint64(mantissa) : quint64(mantissa));
    if (decimals > 0) {
        // Zeros are added in front so that a digit stands before the point: mantissa 5 with 3
        // decimals becomes "0005" and then "0.005".
        if (digits.size() <= decimals)
            digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
        // The chopping stops at the point at the latest, so zeros of the whole part remain: 50000
        // with 4 decimals goes from "5.0000" to "5." and then to "5".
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
        // The failure of the conversion is turned into this module's Error, with the full value in
        // its message.
        return platform::Importo::fromDecimal(mantissa, decimals);
    } catch (const std::exception &) {
        throw Error(QStringLiteral("Importo fuori intervallo: %1").arg(toString()));
    }
}

// The largest number of bytes one character takes in the set. It is at least 1 for any id, so
// prepare() can divide by it.
unsigned bytesPerCharacter(int charSet)
{
    switch (charSet) {
    case 3: // UNICODE_FSS
        return 3;
    case 4:  // UTF8
    case 69: // GB18030
        return 4;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    default: // NONE, OCTETS, ASCII, the DOS, ISO and Windows code pages
        return 1;
    }
}

platform::Importo toImporto(const QVariant &v)
{
    // A null counts as a default Importo and not as an error, so asImporto() cannot tell the two
    // apart.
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
            // The text must be in the canonical form that Importo reads. Blanks around it are
            // allowed and an empty text gives the default value, but any other text is an error.
            if (auto a = platform::Importo::fromCanonical(t))
                return *a;
            throw Error(QStringLiteral("Importo non valido: %1").arg(t));
        }
        default: {
            bool ok = false;
            // Doubles come here, with every other type that QVariant can turn into a number. One
            // it cannot convert, such as a date, raises an Error.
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
QDate Query::asDate(const QString &name) const { return asDate(fieldIndexOrThrow(name)); }

QDate Query::asDate(int index) const
{
    QVariant v = value(index);
    // A timestamp loses its time of day. A null gives an invalid QDate.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

} // namespace db
