// Statement parameters: ":NAME" turned into "?", values bound by position or
// name, and their encoding into the statement's input message (integers and
// NUMERICs exact, halves away from zero).

#include "platform/db/Interno.h"

#include "platform/core/Testo.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace db {

using namespace interno;

// Copies the text one character at a time, skipping whole over the stretches where a colon or
// question mark is not a parameter. `names` gets one entry per "?" of the result, in order, so
// that its index is the parameter's position: "A = :cod AND B = ? AND C = :cod" becomes "A = ? AND
// B = ? AND C = ?" with the names COD, empty, COD. `names` may be null, and is emptied first
// otherwise.
QString translateNamedParams(const QString &sql, QStringList *names)
{
    // Matches only at the start of the text, where nothing but white space may come before the
    // keyword. A plain CREATE TABLE does not match and goes through the translation.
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
        // A quoted stretch, literal or identifier, is copied untouched, so the colon of '10:30'
        // stays. A doubled quote is part of the content and does not close it. With no closing
        // quote j reaches n, mid() stops at the end of the text and the loop ends.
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
            // The copy includes the line feed that ends the comment, or what follows would become
            // part of it. A comment on the last line runs to the end of the text.
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            // A letter or underscore must follow the colon, so ":1" is left alone, and a colon
            // preceded by another never starts a name.
            i = j;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')
                   && (i == 0 || sql[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            // Kept in capitals because bind() by name compares with the capitals of what it is
            // given. A name used twice is listed twice.
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            // One short of the character after the name, since the loop's own ++i moves onto it.
            i = j - 1;
        } else {
            // A bare "?" takes an empty name to keep the later names at their right positions.
            if (c == '?' && names)
                names->append(QString());
            out += c;
        }
    }
    return out;
}

// Before prepare() the count comes from the names found in the text, afterwards from the engine's
// own description of the input message.
int Query::paramCount()
{
    if (!d->stmt)
        return int(m_paramNames.size());
    unsigned n = 0;
    guarded([&](ThrowStatusWrapper &status) { n = d->inMeta->getCount(&status); });
    return int(n);
}

// Tells beforehand whether an integer fits a SMALLINT or INTEGER parameter without decimals, where
// codificaParametri() would throw. For 40000 the answer is false on a SMALLINT, whose top is
// 32767, and true on an INTEGER. A true for a scaled parameter, a text or a real means only that
// nothing was checked here. Prepares the statement if it is not yet prepared, since the limits
// come from the engine's types.
bool Query::valoreAmmesso(int index, const QVariant &value)
{
    if (!d->stmt)
        prepare();
    if (index < 0 || size_t(index) >= d->inParams.size())
        throw Error(QStringLiteral("Parametro %1 non valido").arg(index));
    const Impl::Parametro &par = d->inParams[size_t(index)];
    if (par.scale != 0 || (par.tipoMotore != SQL_SHORT && par.tipoMotore != SQL_LONG))
        return true;
    qint64 v = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        v = value.toLongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Checked while still unsigned: past the signed maximum toLongLong() would give a negative
        // number, which could pass the range test below.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        v = value.toLongLong();
        break;
    default:
        return true; // left to the engine
    }
    if (par.tipoMotore == SQL_SHORT)
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// The list grows to reach the index and is not checked against the statement's parameters.
// Positions skipped on the way hold an invalid QVariant, which codificaParametri() writes as NULL.
void Query::bind(int index, const QVariant &value)
{
    if (index < 0)
        throw Error(QStringLiteral("Parametro %1 non valido").arg(index));
    if (size_t(index) >= m_bindings.size())
        m_bindings.resize(index + 1);
    m_bindings[index] = value;
}

// Case does not matter and a leading colon is optional. The loop goes on after a match because a
// name used several times in the text has several positions, and each needs the value.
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

// The list keeps its length; what is not bound again counts as NULL.
void Query::clearBindings() { std::fill(m_bindings.begin(), m_bindings.end(), QVariant()); }

namespace {

using i128 = __int128;

// n must not exceed 38, the highest power of ten an i128 can hold.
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
        // Division truncates towards zero and the remainder takes the mantissa's sign, so both
        // signs round alike: 12345 from 3 decimals to 2 gives 1234 with remainder 5, hence 1235,
        // and -12345 gives -1235. The direction is read from the mantissa because r may be 0: -5
        // from 1 decimal to 0 must become -1.
        const i128 div = pow10(from - to);
        r = mantissa / div;
        const i128 rem = mantissa % div;
        if (2 * (rem < 0 ? -rem : rem) >= div)
            r += mantissa < 0 ? -1 : 1;
    }
    // Compared in 128 bits, before the narrowing could cut the value.
    if (r > INT64_MAX || r < INT64_MIN)
        throw outOfRange(v);
    return qint64(r);
}

// Decimal text ("-12.5", "12,5", "+.5") as a count of 10^-dec; false when
// it is not one.
bool textToScaled(const QString &textIn, int dec, qint64 &out, const QVariant &v)
{
    // With dec 2, "12,5" is read as mantissa 125 with 1 decimal and comes out as 1250. Both
    // separators mean the decimal point and neither groups thousands: "1.234" is a little over
    // one, and "1.234,56" returns false at its second separator. False means the text has another
    // form; a number too large throws instead.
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
                // A digit before the separator cannot be dropped without changing the size of the
                // number, and a mantissa of 10^30 is already far past 64 bits.
                throw outOfRange(v);
            }
            ++digits;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Refuses texts such as "", "-" and ".", which pass the loop without a digit.
    if (digits == 0)
        return false;
    // The sign goes on before the rescaling, which needs it to round halves away from zero.
    out = rescale(neg ? -m : m, decimals, dec, v);
    return true;
}

// A value bound to an integer or NUMERIC parameter of `scale` (0 or less):
// exact for amounts, integers and text, from its shortest decimal for a
// real; halves away from zero.
qint64 scaledFrom(const QVariant &v, int scale)
{
    // The engine gives decimals as a negative scale: -2 for a NUMERIC with two decimals.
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
    // Read as unsigned, so a value above the signed maximum stays positive and rescale() refuses
    // it instead of seeing a negative number.
    case QMetaType::ULongLong:
        return rescale(i128(v.toULongLong()), 0, dec, v);
    case QMetaType::QString: {
        qint64 out = 0;
        if (textToScaled(v.toString(), dec, out, v))
            return out;
        bool ok = false;
        // Reached by texts that are not plain decimals, such as "1,5e3": read as a double, it
        // passes through the real branch below as 1500. A blank text fails here and is refused,
        // unlike in realFrom().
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
        // The shortest decimal that reads back as the same double is rounded, not its binary
        // value: 1.005 to two decimals gives 101 hundredths, though the double lies slightly below
        // 1.005. Fixed notation keeps out the exponent, which textToScaled() does not read, and
        // the buffer has room for the 309 digits of the largest double.
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        qint64 out = 0;
        if (res.ec != std::errc() || !textToScaled(QString::fromLatin1(buf, int(res.ptr - buf)), dec, out, v))
            throw outOfRange(v);
        return out;
    }
    }
}

// A value bound to a real parameter: a number, or a text of one with either
// decimal separator (a blank text is 0, as it always was); anything else is
// refused, never stored as 0.
double realFrom(const QVariant &v)
{
    bool ok = false;
    double x = 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        s.replace(',', '.');
        // Like the other branch it only sets ok; dates and times enter neither, so ok stays false
        // and they are refused below.
        x = s.toDouble(&ok);
    } else if (v.typeId() != QMetaType::QDate && v.typeId() != QMetaType::QDateTime
               && v.typeId() != QMetaType::QTime) {
        x = v.toDouble(&ok);
    }
    if (!ok)
        throw Error(QStringLiteral("Valore numerico non valido: %1").arg(v.toString()));
    if (!std::isfinite(x))
        throw outOfRange(v);
    return x;
}

} // namespace

namespace interno {

// Relies on prepare() having filled inParams and sized inBuf. Every parameter is written again at
// each run, so nothing of an earlier run's values counts. Values missing at the end of `valori`
// become NULL, and those beyond the last parameter are ignored.
void codificaParametri(ThrowStatusWrapper &status, Query::Impl &d, const std::vector<QVariant> &valori,
                       const QStringList &nomi, IAttachment *att, ITransaction *tra)
{
    IMessageMetadata *im = d.inMeta;
    const unsigned n = unsigned(d.inParams.size());
    unsigned char *buf = d.inBuf.data();
    static const QVariant nessuno;
    for (unsigned i = 0; i < n; ++i) {
        const Query::Impl::Parametro &par = d.inParams[i];
        const QVariant &v = i < valori.size() ? valori[i] : nessuno;
        const unsigned off = par.offset;
        const unsigned t = par.type;
        short *nullInd = reinterpret_cast<short *>(buf + par.nullOffset);
        bool isNull = v.isNull() || !v.isValid();
        *nullInd = isNull ? -1 : 0;
        // For NULL the indicator alone counts and the data bytes are left as they were. An
        // SQL_NULL parameter has no data at all, only the indicator.
        if (isNull || t == SQL_NULL)
            continue;
        unsigned char *p = buf + off;
        switch (t) {
        case SQL_INT64: {
            ISC_INT64 raw = scaledFrom(v, par.scale);
            // A SMALLINT or INTEGER column (bound as a BIGINT) holds less:
            // said naming the column, as a text too long is, not left to the
            // engine's overflow.
            const qint64 minimo = par.tipoMotore == SQL_SHORT ? std::numeric_limits<qint16>::min()
                                  : par.tipoMotore == SQL_LONG ? std::numeric_limits<qint32>::min()
                                                               : std::numeric_limits<qint64>::min();
            const qint64 massimo = par.tipoMotore == SQL_SHORT ? std::numeric_limits<qint16>::max()
                                   : par.tipoMotore == SQL_LONG ? std::numeric_limits<qint32>::max()
                                                                : std::numeric_limits<qint64>::max();
            // The limits apply to the scaled number: 400.00 for a NUMERIC with two decimals kept
            // in a SMALLINT is 40000, above 32767, and is refused. The column is named from the
            // parameter's name, then from the engine's field name, and failing both by its
            // position counted from 1.
            if (raw < minimo || raw > massimo) {
                QString colonna = i < unsigned(nomi.size()) ? nomi[int(i)] : QString();
                if (colonna.isEmpty())
                    colonna = QString::fromUtf8(im->getField(&status, i));
                const QString dove = colonna.isEmpty() ? QStringLiteral("il parametro %1").arg(i + 1)
                                                       : QStringLiteral("la colonna %1").arg(colonna);
                // Both texts go into a single arg() call, so a "%1" inside the value is not taken
                // for a place to fill.
                throw Error(QStringLiteral("Valore fuori intervallo per %1: %2").arg(dove, v.toString()),
                            {335544321, 335544916}); // arithmetic exception, numeric value out of range
            }
            std::memcpy(p, &raw, sizeof raw);
            break;
        }
        case SQL_DOUBLE: {
            const double x = realFrom(v);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_VARYING: {
            // Dates are spelled year first, and a double gets 17 significant digits, enough to
            // read back the same number.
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
            // par.length is in bytes: a UTF8 column of 10 characters has 40, and 40 / 4 gives the
            // limit of 10 back. Six accented letters take 12 bytes, more than 10, so they are
            // counted, and 6 fits.
            const unsigned perCarattere = cs == 4 ? 4 : (cs == 3 ? 3 : 1); // UTF8, UNICODE_FSS
            const unsigned massimo = maxLen / perCarattere;
            const qsizetype lunghezza = perCarattere > 1 && unsigned(s.size()) > massimo
                                            ? platform::lunghezzaCaratteri(QString::fromUtf8(s))
                                            : s.size();
            // The byte test is needed besides the count: two characters of 4 bytes each satisfy a
            // UNICODE_FSS column of 2, but their 8 bytes exceed its 6. It also keeps the copy
            // below within the field.
            if (lunghezza > qsizetype(massimo) || unsigned(s.size()) > maxLen) {
                QString colonna = i < unsigned(nomi.size()) ? nomi[int(i)] : QString();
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
            // A VARYING field is a two-byte length followed by the bytes, with no terminator.
            ISC_USHORT len = ISC_USHORT(s.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + sizeof len, s.constData(), s.size());
            break;
        }
        case SQL_TYPE_DATE: {
            QDate dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            // Text is accepted in ISO form only: "2024-03-05" is read, "05/03/2024" is refused as
            // not valid.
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
            // The engine counts fractions in ten-thousandths of a second, hence the factor: 250 ms
            // becomes 2500.
            ISC_TIME tt = util()->encodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec() * 10);
            std::memcpy(p, &tt, sizeof tt);
            break;
        }
        case SQL_TIMESTAMP: {
            // A plain date takes the start of its day. Date and clock time are then stored as the
            // QDateTime shows them, with no change of time zone.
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
            // The message carries only the blob's id; the content goes to the engine first, within
            // `tra`, the transaction the id belongs to. An empty value still creates a blob,
            // without segments, and so differs from NULL.
            ISC_QUAD id;
            IBlob *blob = att->createBlob(&status, tra, &id, 0, nullptr);
            // A segment's length is limited to 16 bits, so longer data goes in pieces: 70000 bytes
            // are sent as 32000, 32000 and 6000.
            for (int pos = 0; pos < data.size(); pos += 32000) {
                int len = std::min<int>(32000, data.size() - pos);
                blob->putSegment(&status, unsigned(len), data.constData() + pos);
            }
            // Closing completes the blob, and must come before the statement runs with its id.
            blob->close(&status);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw Error(QStringLiteral("Tipo di parametro non gestito (%1)").arg(t));
        }
    }
}

} // namespace interno

} // namespace db
