/*
 * Exports a query result as delimited text, as a new archive table or as a spreadsheet. In the
 * text exports, fields become columns, CelleIntestazione and CelleRiga turn them into cells, and
 * FileInCorso writes the rows, with its chiudi reached only once the last row is in.
 * EsportaConvertitore builds on that text and recodes it before converting, while
 * EsportaLibreOffice converts a plainer CSV with locale-free values. EsportaTabella creates a
 * table and fills it through one prepared INSERT, and EsportaTarvexio hands the SQL itself to a
 * library instead of rows. Rows are read through scorri, whose callback ends the scan by returning
 * false, which is how a progress callback cancels an export.
 */
#include "querytool/Esportazione.h"

#include "querytool/TIBFQuer.h"
#include "querytool/RisultatoQuery.h"

#include "framework/session/ArchiveUpgrade.h"

#include "framework/fatturapa/Cp1252.h"
#include "framework/files/FileUtil.h"
#include "framework/util/ConvertiCSV.h"
#include "framework/util/Utils.h"
#include "platform/core/FileCompleto.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "platform/core/Testo.h"
#include "platform/db/TextSize.h"
#include "platform/ui/Interaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

namespace querytool {

namespace {

// Fields of these kinds show a placeholder in TestoModifica, and their content only when cella is
// asked for extended memos.
bool memo(const db::FieldInfo &f) { return f.kind == db::FieldKind::Memo || f.kind == db::FieldKind::Blob; }
bool reale(const db::FieldInfo &f) { return f.kind == db::FieldKind::Float || f.kind == db::FieldKind::Decimal; }

// Byte arrays are read as UTF-8; other types go through QVariant's own conversion, which yields an
// empty string for what it cannot convert.
QString testoValore(const QVariant &v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Takes one of three routes: a grouped number aligned right, a memo written out in full, or the
// ordinary edit text cut to the column. The fixed-width padding or the trimming at the end applies
// to all three.
QString cella(const ColonnaTesto &c, const QVariant &v, const OpzioniTesto &o)
{
    QString t;
    // A grouping style counts only on Float and Decimal fields; an integer column with style 1
    // still takes the ordinary route below.
    if (reale(c.campo) && (c.stile == 1 || c.stile == 2)) {
        t = AllineaDestra(TestoRaggruppato(v, c.stile), c.larghezza);
    } else if (memo(c.campo) && o.memoEstesi) {
        t = v.isNull() ? QString() : platform::unaPosizionePerCarattere(testoValore(v));
        if (o.rtfInChiaro) {
            t.replace(QChar(0x00B4), QLatin1Char('\''));
            t = RtfInChiaro(t);
        }
        // Done whatever the separator in use, so a memo "a;b" comes out as "a,b" even in a file
        // separated by tabs.
        t.replace(QLatin1Char(';'), QLatin1Char(','));
        if (!o.tagACapo.isEmpty()) {
            // The pair goes first so that one line break gives one tag: with the tag "|", "a\r\nb"
            // becomes "a|b", while replacing the single characters first would give "a||b". With
            // no tag set, the breaks stay in the text.
            t.replace(QStringLiteral("\r\n"), o.tagACapo);
            t.replace(QLatin1Char('\n'), o.tagACapo);
            t.replace(QLatin1Char('\r'), o.tagACapo);
        }
    } else {
        // The cut to the column's width comes before the line breaks are replaced, so the width
        // counts the characters of the value as it was read.
        t = SostituisciACapo(platform::unaPosizionePerCarattere(TestoModifica(v, c.campo)).left(c.larghezza));
    }
    // Only pads: text already as long as the width, or longer, is returned unchanged.
    if (o.lunghezzaFissa)
        return t.size() < c.larghezza ? t + QString(c.larghezza - t.size(), QLatin1Char(' ')) : t;
    return EliminaSpaziFinali(t);
}

// Only the first character counts, and an empty setting means a semicolon.
QChar separatore(const OpzioniTesto &o) { return o.separatore.isEmpty() ? QLatin1Char(';') : o.separatore[0]; }

// A file being written that takes its name only if the export ends well.
struct FileInCorso {
    TFileCSVWrite w;
    // Name, separator and encoding are set before the file is opened. The text exports then set
    // the substitute character and the quoting on w, before their first row.
    explicit FileInCorso(const QString &file, const QChar &sep, bool utf8 = false)
    {
        w.NomeFile = file;
        w.Separatore = sep;
        w.Utf8 = utf8;
        w.Open(true);
    }
    // The cells marked in `testo` are always quoted (read as text).
    void scrivi(const QStringList &celle, const QList<bool> &testo = {})
    {
        w.ClearRow();
        for (int i = 0; i < celle.size(); ++i) {
            // The flags may be fewer than the cells, and a missing one counts as false; heading
            // rows pass none at all.
            if (i < testo.size() && testo[i])
                w.SetCellTesto(i, celle[i]);
            else
                w.SetCell(i, celle[i]);
        }
        w.WriteRow();
    }
    // Called as the last step of an export that ran to its end. A cancelled one returns without
    // it, and an exception skips it.
    void chiudi()
    {
        w.Close();
    }
    // Not finished: the writer, dropped unclosed, leaves no file behind.
    ~FileInCorso() = default;
};

// The two known error types carry their own text and are tried first. Anything else is read as
// UTF-8, which matches the runtime_errors thrown here, since they are built with toStdString.
QString messaggio(const std::exception &e)
{
    if (auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    if (auto *c = dynamic_cast<const ErroreComposizione *>(&e))
        return c->testo();
    return QString::fromUtf8(e.what());
}

QString conBarra(const QString &cartella)
{
    // An empty folder stays empty: adding the slash would turn a relative file name into one at
    // the root.
    if (cartella.isEmpty())
        return cartella;
    const QString c = platform::normalizePath(cartella);
    return c.endsWith(QLatin1Char('/')) ? c : c + QLatin1Char('/');
}

} // namespace

// The numbers are the longest text of each kind: 6 for "-32768", 11 for "-2147483648", 20 for
// "-9223372036854775808", 10 for "31/12/2024", 19 for a date with its time, 5 for "False". Kinds
// not listed, memos among them, get 10, which holds the "(MEMO)" placeholder.
int LarghezzaVisualizzata(const db::FieldInfo &f)
{
    int w = 10;
    switch (f.kind) {
    case db::FieldKind::SmallInt:
        w = 6;
        break;
    case db::FieldKind::Integer:
        w = 11;
        break;
    case db::FieldKind::BigInt:
    case db::FieldKind::Decimal:
    case db::FieldKind::Float:
        w = 20;
        break;
    case db::FieldKind::Text:
        w = std::max(1, int(db::characters(f)));
        break;
    case db::FieldKind::Date:
        w = 10;
        break;
    case db::FieldKind::Time:
        w = 8;
        break;
    case db::FieldKind::Timestamp:
        w = 19;
        break;
    case db::FieldKind::Boolean:
        w = 5;
        break;
    default:
        w = 10;
        break;
    }
    // Never narrower than the name, so the heading is not cut: a SmallInt field called QUANTITA
    // gets 8 rather than 6.
    return std::max(w, int(f.name.size()));
}

// Builds the type code put before the name in qualified headings, with a leading asterisk when the
// field does not accept null. A required Decimal with two decimals gives "*N2", and a nullable
// text of 30 characters gives "A30".
QString CodiceQualificato(const db::FieldInfo &f)
{
    QString c;
    switch (f.kind) {
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
        c = QStringLiteral("I");
        break;
    case db::FieldKind::SmallInt:
        c = QStringLiteral("S");
        break;
    case db::FieldKind::Float:
        c = QStringLiteral("N");
        break;
    case db::FieldKind::Date:
        c = QStringLiteral("D");
        break;
    case db::FieldKind::Time:
        c = QStringLiteral("T");
        break;
    case db::FieldKind::Decimal:
        c = QStringLiteral("N") + QString::number(f.decimals());
        break;
    case db::FieldKind::Timestamp:
        c = QStringLiteral("TS");
        break;
    case db::FieldKind::Text:
        c = QStringLiteral("A") + QString::number(std::max(1, int(db::characters(f))));
        break;
    case db::FieldKind::Memo:
    case db::FieldKind::Blob:
        c = QStringLiteral("M");
        break;
    default:
        c = QStringLiteral("X");
        break;
    }
    return (f.nullable ? QString() : QStringLiteral("*")) + c;
}

std::vector<ColonnaTesto> ColonneTesto(const std::vector<db::FieldInfo> &campi, const TIBFQuer &helper)
{
    std::vector<ColonnaTesto> out;
    // The position is stored in the column because CelleRiga uses it to find the value in the row.
    // A caller can therefore leave out or reorder columns without touching the rows.
    for (int i = 0; i < int(campi.size()); ++i)
        out.push_back({campi[size_t(i)], i, LarghezzaVisualizzata(campi[size_t(i)]), helper.TipoRaggruppamento(i)});
    return out;
}

// Null and zero both give an empty string, so zero amounts leave their cells blank. Style 1 keeps
// two decimals; any other style reaching here shows none.
QString TestoRaggruppato(const QVariant &v, int stile)
{
    const QString maschera = stile == 1 ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == qMetaTypeId<platform::Importo>()) {
        const platform::Importo a = v.value<platform::Importo>();
        return a == platform::Importo() ? QString() : a.format(maschera);
    }
    // Formatted from the integer mantissa and its scale: a double holds about 15 to 17 significant
    // digits, and a longer mantissa would come out altered.
    if (v.typeId() == qMetaTypeId<db::Decimal>()) {
        const db::Decimal d = v.value<db::Decimal>();
        // Testing the mantissa is enough, since zero is zero at any scale.
        return d.mantissa == 0 ? QString() : fmt::formatDecimal(maschera, d.mantissa, d.decimals);
    }
    const double d = v.toDouble();
    return d == 0 ? QString() : fmt::formatFloat(maschera, d);
}

// Gives a value as it would appear in an edit field: day-first dates, the decimal separator from
// the settings, and a placeholder in place of a memo's content.
QString TestoModifica(const QVariant &v, const db::FieldInfo &f)
{
    // Tested before the general null check, because a null memo must still show its placeholder.
    // Capitals mean there is content and small letters mean there is none: "(MEMO)" against
    // "(memo)".
    if (memo(f)) {
        const bool vuoto = v.isNull() || testoValore(v).isEmpty();
        const QString t = f.kind == db::FieldKind::Memo ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
        return vuoto ? t.toLower() : t;
    }
    if (v.isNull() || !v.isValid())
        return QString();
    const int id = v.typeId();
    if (id == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toString();
    if (id == qMetaTypeId<db::Decimal>()) {
        QString t = v.value<db::Decimal>().toString();
        // Zeros are dropped only after a decimal point: "10.50" becomes "10.5" and "10.00" becomes
        // "10", while "100" has no point and keeps its zeros.
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        // Comes after the trimming, which looks for a point and would not recognise another
        // separator.
        return t.replace(QLatin1Char('.'), fmt::settings().decimalSeparator);
    }
    // The amount and decimal types are tested with if above because their ids are assigned at run
    // time and cannot be case labels.
    switch (id) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
        return fmt::floatToStr(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return testoValore(v);
    }
}

// Strips RTF down to its text in one pass, keeping paragraph breaks and tabs. Text that does not
// start with the RTF signature is returned untouched, so it can be called on any memo.
QString RtfInChiaro(const QString &rtf)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return rtf;
    QString out;
    // Per group: whether its text is skipped (a destination such as the
    // font table, or "{\*\...}").
    std::vector<bool> salta{false};
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('{')) {
            // A nested group inherits the state of the one around it, so the groups inside a font
            // table are skipped along with it.
            salta.push_back(salta.back());
            continue;
        }
        if (c == QLatin1Char('}')) {
            // The bottom entry stands for the text outside any group and is never removed; without
            // it, one closing brace too many would leave back() with nothing to read.
            if (salta.size() > 1)
                salta.pop_back();
            continue;
        }
        // Line breaks in the RTF source only wrap the file; those of the text come from the words
        // par and line, handled below.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c != QLatin1Char('\\')) {
            if (!salta.back())
                out += c;
            continue;
        }
        // A backslash as the very last character introduces nothing, and the reads below need the
        // character after it.
        if (i + 1 >= n)
            break;
        const QChar d = rtf[i + 1];
        if (d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}')) {
            if (!salta.back())
                out += d;
            ++i;
            continue;
        }
        if (d == QLatin1Char('*')) {
            // Holds until this group's closing brace takes the entry off the stack; the text after
            // the group is then kept again.
            salta.back() = true;
            ++i;
            continue;
        }
        // A character written as two hexadecimal digits of code page 1252: \'e0 is byte 224 and
        // gives "à". Digits that cannot be read add nothing to the text, but are stepped over all
        // the same.
        if (d == QLatin1Char('\'')) {
            bool ok = false;
            const int b = rtf.mid(i + 2, 2).toInt(&ok, 16);
            if (ok && !salta.back())
                out += QChar(cp1252::toUnicode(static_cast<unsigned char>(b)));
            // The escape is four characters long: three are skipped here and the loop's own step
            // takes the fourth.
            i += 3;
            continue;
        }
        // A control word: letters, an optional number, an optional blank.
        qsizetype j = i + 1;
        // The limit to ASCII is needed because isLetter also accepts accented letters, which
        // belong to the text and end the control word.
        while (j < n && rtf[j].isLetter() && rtf[j].unicode() < 128)
            ++j;
        const QString parola = rtf.mid(i + 1, j - i - 1);
        // The number is stepped over and not used: in "\fs24 Ciao" the word is fs, 24 goes with
        // it, and so does the blank after it, leaving "Ciao".
        if (j < n && (rtf[j] == QLatin1Char('-') || rtf[j].isDigit())) {
            ++j;
            while (j < n && rtf[j].isDigit())
                ++j;
        }
        // Just one blank belongs to the control word; a second one is text and is kept.
        if (j < n && rtf[j] == QLatin1Char(' '))
            ++j;
        // Goes back to just after the symbol, because the steps above may have run on into the
        // text: in "\-5" they take the 5 for a parameter, and the reset leaves it as text.
        if (parola.isEmpty())
            j = i + 2; // a control symbol
        static const QSet<QString> destinazioni{QStringLiteral("fonttbl"), QStringLiteral("colortbl"),
                                                 QStringLiteral("stylesheet"), QStringLiteral("info"),
                                                 QStringLiteral("pict"), QStringLiteral("header"),
                                                 QStringLiteral("footer")};
        // These words open a part of the document that is not body text, so the rest of their
        // group is dropped.
        if (destinazioni.contains(parola))
            salta.back() = true;
        else if (!salta.back()) {
            if (parola == QLatin1String("par") || parola == QLatin1String("line"))
                out += QStringLiteral("\r\n");
            else if (parola == QLatin1String("tab"))
                out += QLatin1Char('\t');
        }
        // The loop adds one, so reading resumes exactly at j.
        i = j - 1;
    }
    // A closing paragraph mark would otherwise leave empty lines at the end of the cell.
    while (out.endsWith(QStringLiteral("\r\n")))
        out.chop(2);
    return out;
}

QStringList CelleIntestazione(const std::vector<ColonnaTesto> &colonne, const OpzioniTesto &o)
{
    QStringList celle;
    for (const ColonnaTesto &c : colonne) {
        // Qualified headings are written whole, neither cut nor padded, even in a fixed-width
        // file: a nullable integer field ID gives "I_ID".
        if (o.intestazioniQualificate) {
            celle << CodiceQualificato(c.campo) + QLatin1Char('_') + c.campo.name;
            continue;
        }
        // Cut and padded like the cells beneath, so that in a fixed-width file each heading takes
        // up its column's width.
        QString t = c.campo.name.left(c.larghezza);
        t = o.lunghezzaFissa ? t + QString(std::max<qsizetype>(0, c.larghezza - t.size()), QLatin1Char(' '))
                             : EliminaSpaziFinali(t);
        if (!t.isEmpty())
            celle << t;
    }
    return celle;
}

// Yields exactly one cell for each column, in column order. A row too short for a column's
// position supplies a null value there, so the cells that follow do not shift.
QStringList CelleRiga(const std::vector<ColonnaTesto> &colonne, const std::vector<QVariant> &riga,
                      const OpzioniTesto &o)
{
    QStringList celle;
    celle.reserve(qsizetype(colonne.size()));
    for (const ColonnaTesto &c : colonne)
        celle << cella(c, size_t(c.indice) < riga.size() ? riga[size_t(c.indice)] : QVariant(), o);
    return celle;
}

// Writes the whole result to the file, reporting progress as a percentage. Returns false only when
// the progress callback asks to stop; other failures leave as exceptions.
bool EsportaTesto(RisultatoQuery &r, const TIBFQuer &helper, const QString &file, const OpzioniTesto &o,
                  const Avanzamento &avanzamento)
{
    qint64 totale = 0;
    try {
        // The total is needed only for the percentage. If the engine cannot count the statement,
        // the rows are scanned once just to be counted, and a second time to be written.
        totale = r.contaNelMotore();
    } catch (const std::exception &) {
        r.scorri([&](const std::vector<QVariant> &) {
            ++totale;
            return true;
        });
    }
    const std::vector<ColonnaTesto> colonne = ColonneTesto(r.campi(), helper);
    FileInCorso f(file, separatore(o));
    // The character that stands in for a separator found inside a cell must differ from the
    // separator: a semicolon when that is a comma, otherwise a comma.
    f.w.SostitutoSeparatore = separatore(o) == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
    if (o.lunghezzaFissa)
        f.w.Delimitatore = QChar(); // read by position: nothing quoted
    if (!o.senzaIntestazioni)
        f.scrivi(CelleIntestazione(colonne, o));
    qint64 scritti = 0;
    // Starts below zero so that a first percentage of 0 is reported too. The callback then runs
    // only when the figure changes: a thousand rows cause 101 calls, from 0 to 100.
    int ultimo = -1;
    const bool completo = r.scorri([&](const std::vector<QVariant> &riga) {
        f.scrivi(CelleRiga(colonne, riga, o));
        ++scritti;
        if (avanzamento) {
            // Rounded to the nearest whole number: 1 row of 8 is 12.5 and shows as 13. A total of
            // zero counts as 100 and avoids the division.
            const int p = totale > 0 ? int(std::lround(double(scritti) * 100.0 / double(totale))) : 100;
            if (p != ultimo) {
                ultimo = p;
                if (!avanzamento(p))
                    return false;
            }
        }
        return true;
    });
    // Leaves before chiudi, so a cancelled export does not produce a file.
    if (!completo)
        return false;
    f.chiudi();
    return true;
}

// Same layout as EsportaTesto, but for rows already in memory: there is no count, no progress and
// no way to cancel.
void EsportaTestoRighe(const std::vector<ColonnaTesto> &colonne, const std::vector<std::vector<QVariant>> &righe,
                       const QString &file, const OpzioniTesto &o)
{
    FileInCorso f(file, separatore(o));
    f.w.SostitutoSeparatore = separatore(o) == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
    if (o.lunghezzaFissa)
        f.w.Delimitatore = QChar();
    if (!o.senzaIntestazioni) {
        // Works on a copy because the headings here are always plain, while the rows below still
        // follow the caller's options.
        OpzioniTesto semplice = o;
        semplice.intestazioniQualificate = false;
        f.scrivi(CelleIntestazione(colonne, semplice));
    }
    for (const auto &riga : righe)
        f.scrivi(CelleRiga(colonne, riga, o));
    f.chiudi();
}

// Lists the zero-based positions of the numeric fields, each followed by a semicolon: numbers in
// the first and third fields give "0;2;". EsportaConvertitore passes it to the numeric conversion.
QString ColonneNumeriche(const std::vector<db::FieldInfo> &campi)
{
    QString out;
    for (int i = 0; i < int(campi.size()); ++i)
        if (campi[size_t(i)].isNumber())
            out += QString::number(i) + QLatin1Char(';');
    return out;
}

// Drops only the last extension and stays in the same folder: "dati/a.b.csv" gives
// "dati/a.butf8.csv".
QString NomeCsvUtf8(const QString &csv)
{
    const QFileInfo fi(platform::normalizePath(csv));
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("utf8.csv");
}

// Recodes from code page 1252 to UTF-8 in blocks of one mebibyte, so the file is never held in
// memory whole. Blocks can be cut anywhere because the source has one byte per character; a
// multi-byte source could be split in the middle of one.
void RicodificaInUtf8(const QString &origine, const QString &destinazione)
{
    QFile in(platform::normalizePath(origine));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Impossibile leggere il file %1: %2").arg(origine, in.errorString()).toStdString());
    platform::FileCompleto out(platform::normalizePath(destinazione));
    while (!in.atEnd()) {
        const QByteArray blocco = in.read(1 << 20);
        // An empty block is a failure only if the file reports an error; otherwise the loop's own
        // test for the end decides.
        if (blocco.isEmpty() && in.error() != QFileDevice::NoError)
            throw std::runtime_error(QStringLiteral("Errore di lettura del file %1: %2")
                                         .arg(origine, in.errorString())
                                         .toStdString());
        out.scrivi(cp1252::decode(blocco).toUtf8());
    }
    // Reached only after the last block has been read and written; an error on the way throws past
    // it.
    out.completa();
}

// --- archive table -------------------------------------------------------------

bool NomeTabellaValido(const QString &nome)
{
    // One letter and up to thirty more letters, digits or underscores, 31 in all. EsportaTabella
    // relies on this when it joins the name to its statements without quotes.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return re.match(nome).hasMatch();
}

namespace {
// The start of `testo` that fits in `byte` bytes of UTF-8 (the engine
// measures a name so), never half a character.
QString primiByte(const QString &testo, int byte)
{
    int usati = 0, i = 0;
    while (i < testo.size()) {
        // A surrogate pair is one character in two units and takes four bytes; it is taken or left
        // as a whole.
        const bool coppia = testo[i].isHighSurrogate() && i + 1 < testo.size() && testo[i + 1].isLowSurrogate();
        const char16_t c = testo[i].unicode();
        // Bytes the character takes in UTF-8. With a limit of 5, "aà€" needs 1, 2 and 3 bytes: the
        // first two add up to 3, the third would make 6, and the result is "aà".
        const int n = coppia ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (usati + n > byte)
            break;
        usati += n;
        i += coppia ? 2 : 1;
    }
    return testo.left(i);
}
} // namespace

// Makes names unique without regard to case, keeping their order and spelling: "Nome", "NOME",
// "nome" become "Nome", "NOME_2", "nome_3". A positive length is a limit in bytes that includes
// the suffix; zero or less means no limit.
QStringList NomiDistinti(const QStringList &nomi, int lunghezza)
{
    QStringList out;
    std::set<QString> usati;
    for (const QString &n : nomi) {
        QString nome = lunghezza > 0 ? primiByte(n, lunghezza) : n;
        for (int k = 2; usati.count(nome.toUpper()); ++k) {
            const QString suffisso = QStringLiteral("_%1").arg(k);
            // Starts again from the original name at each attempt, so suffixes do not pile up.
            // With a limit of 31, "_2" leaves 29 bytes for the name; the suffix is ASCII, so its
            // length is also its size in bytes.
            nome = (lunghezza > 0 ? primiByte(n, lunghezza - int(suffisso.size())) : n) + suffisso;
        }
        usati.insert(nome.toUpper());
        out << nome;
    }
    return out;
}

// Gives one column definition, quoted name and type, for each of the first `colonne` fields, in
// field order. The INSERT of EsportaTabella names no columns and depends on that order.
QStringList DefinizioniColonne(const std::vector<db::FieldInfo> &campi, int colonne)
{
    QStringList out;
    QStringList basi;
    for (int i = 0; i < colonne && i < int(campi.size()); ++i) {
        const QString n = campi[size_t(i)].name.trimmed();
        // A field without a name gets one from its position, counted from 1: the third becomes
        // CAMPO3.
        basi << (n.isEmpty() ? QStringLiteral("CAMPO%1").arg(i + 1) : n);
    }
    const QStringList nomi = NomiDistinti(basi, 31);
    for (int i = 0; i < int(nomi.size()); ++i) {
        const db::FieldInfo &f = campi[size_t(i)];
        const QString &nome = nomi[i];
        QString tipo;
        switch (f.kind) {
        case db::FieldKind::SmallInt:
            tipo = QStringLiteral("SMALLINT");
            break;
        case db::FieldKind::Integer:
            tipo = QStringLiteral("INTEGER");
            break;
        case db::FieldKind::BigInt:
            tipo = QStringLiteral("BIGINT");
            break;
        case db::FieldKind::Decimal:
            // Declared with 18 digits, so the decimals are held between 0 and 18: the scale cannot
            // exceed the precision.
            tipo = QStringLiteral("NUMERIC(18,%1)").arg(std::clamp(f.decimals(), 0, 18));
            break;
        case db::FieldKind::Float:
            tipo = QStringLiteral("DOUBLE PRECISION");
            break;
        case db::FieldKind::Text:
            // Its size in the characters the connection reads them in: an
            // archive whose default set is none would count bytes, and an
            // accented text as long as its column would not fit.
            tipo = QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(std::max(1, int(db::characters(f))));
            break;
        case db::FieldKind::Date:
            tipo = QStringLiteral("DATE");
            break;
        case db::FieldKind::Time:
            tipo = QStringLiteral("TIME");
            break;
        case db::FieldKind::Timestamp:
            tipo = QStringLiteral("TIMESTAMP");
            break;
        case db::FieldKind::Boolean:
            tipo = QStringLiteral("BOOLEAN");
            break;
        case db::FieldKind::Memo:
            tipo = QStringLiteral("BLOB SUB_TYPE TEXT");
            break;
        case db::FieldKind::Blob:
            tipo = QStringLiteral("BLOB");
            break;
        default:
            tipo = QStringLiteral("VARCHAR(255)");
            break;
        }
        // Quoted, a name keeps its case and may hold blanks or reserved words. A quote inside it
        // must be doubled or it would end the name early: a"b is written "a""b".
        QString citato = nome;
        citato.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out << QLatin1Char('"') + citato + QStringLiteral("\" ") + tipo;
    }
    return out;
}

namespace {

// Whether the engine takes `nome` (a valid name, see NomeTabellaValido) for
// a word of its language: asked of the engine itself, which knows its own.
bool ParolaRiservata(db::Database &d, const QString &nome)
{
    // As a column's name, the place where a word of the language cannot
    // stand: the engine answers with a syntax error (SQLCODE -104), a token
    // it did not expect or a statement it finds cut short.
    constexpr int erroreSintassi = -104;
    // Read-only is enough here: the statement is prepared, which makes the engine parse it, and
    // never executed.
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    db::Transaction t(d, p);
    t.start();
    try {
        db::Query q(d, &t, db::Sql::Composta(QStringLiteral("SELECT 1 AS ") + nome + QStringLiteral(" FROM RDB$DATABASE")));
        q.prepare();
    } catch (const db::Error &e) {
        constexpr long tokenSconosciuto = 335544634, fineInattesa = 335544851, fineInattesaVecchia = 335544608;
        // Any one of these marks is enough, since the codes are checked alongside the general
        // SQLCODE.
        if (e.sqlCode() == erroreSintassi || e.hasCode(tokenSconosciuto) || e.hasCode(fineInattesa) ||
            e.hasCode(fineInattesaVecchia))
            return true;
        // Any other error says nothing about the name and goes to the caller; returning false
        // would pass a lost connection off as a usable name.
        throw;
    }
    return false;
}

// An object of the archive that depends on table `nome` ("la vista V",
// "la procedura P", "il trigger T"), or empty.
QString UsataDa(db::Database &d, const QString &nome)
{
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    db::Transaction t(d, p);
    t.start();
    // Looks for views, triggers, procedures, functions and packages that depend on the table.
    // Triggers defined on the table itself are left out by NOT EXISTS, because they are dropped
    // together with it. One name is enough for the message, and the ordering makes the choice
    // repeatable, with views first.
    db::Query q(d, &t,
                "SELECT FIRST 1 TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE FROM RDB$DEPENDENCIES D "
                "WHERE D.RDB$DEPENDED_ON_NAME = ? AND D.RDB$DEPENDED_ON_TYPE = 0 "
                "AND D.RDB$DEPENDENT_TYPE IN (1, 2, 5, 15, 19) "
                "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS T WHERE D.RDB$DEPENDENT_TYPE = 2 "
                "AND T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME AND T.RDB$RELATION_NAME = ?) "
                "ORDER BY D.RDB$DEPENDENT_TYPE, D.RDB$DEPENDENT_NAME");
    // The name is bound twice: once as the object depended upon, once as the table that owns the
    // trigger.
    q.bind(0, nome);
    q.bind(1, nome);
    q.open();
    if (q.eof())
        return QString();
    const auto riga = q.row();
    const QString dipendente = riga[0].toString();
    switch (riga[1].toInt()) {
    case 1:
        return QStringLiteral("la vista %1").arg(dipendente);
    case 2:
        return QStringLiteral("il trigger %1").arg(dipendente);
    case 5:
        return QStringLiteral("la procedura %1").arg(dipendente);
    case 15:
        return QStringLiteral("la funzione %1").arg(dipendente);
    // The query admits five types, so what is left here is 19, a package.
    default:
        return QStringLiteral("il package %1").arg(dipendente);
    }
}

} // namespace

// Runs in a fixed order: check the name, check the statement, replace an existing TMP table if the
// user agrees, create the table, fill it. Each refusal is told to the user and returns false
// before anything is created. If filling fails, the new table is dropped again.
bool EsportaTabella(RisultatoQuery &r, db::Database &archivio, const QString &nomeDato, const QString &cartellaLavoro,
                    const platform::Interlocutore &io)
{
    // Firebird stores unquoted names in capitals, and the lookups in the system tables below
    // compare exactly, so the name must be in that form from the start.
    const QString nome = nomeDato.trimmed().toUpper();
    if (!NomeTabellaValido(nome)) {
        io.Avvisa(QStringLiteral("Nome tabella non valido: \"%1\".\nSono ammessi lettere, cifre e \"_\", iniziando con "
                                 "una lettera, al massimo 31 caratteri.")
                      .arg(nomeDato));
        return false;
    }
    // A word of the engine's language cannot name a table spelled as the
    // tool spells it: the engine would take it for the statement's own.
    if (ParolaRiservata(archivio, nome)) {
        io.Avvisa(QStringLiteral("Nome tabella non valido: \"%1\" è una parola riservata dell'archivio.\n\nAssegnare "
                                 "un altro nome (si consigliano nomi che iniziano con \"TMP\").")
                      .arg(nome));
        return false;
    }
    // Checked before any table is made or dropped: a refused statement
    // leaves the archive as it was.
    try {
        r.controlla(r.sqlBase());
    } catch (const ErroreComposizione &e) {
        io.Errore(e.testo());
        return false;
    }
    // The table is made and written through the module's own connection;
    // the user's statement runs only on the tool's, in its read-only
    // transaction, under the login the engine holds to reading.
    db::Database &d = archivio;
    const QString rifiuto = QStringLiteral("La tabella esiste già: impossibile procedere.\n\nAssegnare un altro nome (si "
                                           "consigliano nomi che iniziano con \"TMP\"");
    bool esiste = false, utente = false;
    {
        // A short transaction of its own, ended before the DROP that may follow.
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(d, &t,
                    "SELECT COALESCE(RDB$SYSTEM_FLAG, 0), IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS "
                    "WHERE RDB$RELATION_NAME = ?");
        q.bind(0, nome);
        q.open();
        if (!q.eof()) {
            esiste = true;
            const auto riga = q.row();
            // True only for an ordinary table: neither flagged as a system one nor a view.
            utente = riga[0].toInt() == 0 && riga[1].toInt() == 0;
        }
        t.commit();
    }
    if (esiste) {
        // Only an ordinary table whose name starts with TMP may be replaced; anything else already
        // using the name is refused without a question.
        if (!nome.startsWith(QLatin1String("TMP")) || !utente) {
            io.Avvisa(rifiuto);
            return false;
        }
        // A view, a procedure or a trigger of the archive that reads the
        // table keeps it: it cannot be dropped, and is not offered to be.
        if (const QString usa = UsataDa(d, nome); !usa.isEmpty()) {
            io.Avvisa(QStringLiteral("La tabella %1 esiste già e non può essere sovrascritta: la usa %2 "
                                     "dell'archivio.\n\nAssegnare un altro nome (si consigliano nomi che iniziano "
                                     "con \"TMP\").")
                          .arg(nome, usa));
            return false;
        }
        if (!io.Chiedi({QStringLiteral("La tabella esiste già.\nEssendo che il nome inizia con \"TMP\", può essere "
                                       "sovrascritta: procedo con sovrascrittura?"),
                        false, true}))
            return false;
        try {
            // With no wait, a table in use by someone else makes the DROP fail at once and leads
            // to the message below, instead of holding up the user.
            db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
            t.start();
            d.execute(db::Sql::Composta(QStringLiteral("DROP TABLE ") + nome), &t);
            t.commit();
        } catch (const db::Error &e) {
            // Read by another user now, or by an object added since the
            // look above: the table stays as it is.
            qWarning("%s", qUtf8Printable(e.testoMotore()));
            io.Errore(QStringLiteral("Fallita eliminazione tabella: la tabella %1 è in uso (da un altro utente o da "
                                     "un oggetto dell'archivio) e resta com'era.\n\nAssegnare un altro nome, o "
                                     "riprovare quando non è più in uso.")
                          .arg(nome));
            return false;
        }
    }
    // One count drives the column definitions, the placeholders and the values bound for each row,
    // so that the three match. Values beyond it in a row are not exported.
    const int colonneSql = r.colonneSql();
    const QStringList colonne = DefinizioniColonne(r.campi(), colonneSql);
    try {
        // Committed on its own because the INSERT below runs in another transaction, which sees
        // the new table only after the commit.
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        d.execute(db::Sql::Composta(QStringLiteral("CREATE TABLE ") + nome + QStringLiteral(" (\n") + colonne.join(QStringLiteral(",\n")) +
                      QStringLiteral(")")),
                  &t);
        t.commit();
    } catch (const db::Error &e) {
        io.Errore(QStringLiteral("Operazione fallita:\n") + e.message());
        return false;
    }
    // The new table is read by the tool like any other.
    session::ConcediLettura(d);
    QStringList segni;
    for (int i = 0; i < colonneSql; ++i)
        segni << QStringLiteral("?");
    // Names no columns, so values go in by position, in the order of the definitions: three
    // columns give VALUES (?,?,?).
    const QString insert =
        QStringLiteral("INSERT INTO ") + nome + QStringLiteral(" VALUES (") + segni.join(QLatin1Char(',')) + QLatin1Char(')');
    QString errore;
    try {
        // One transaction holds all the rows: they appear together at the commit, or not at all if
        // a row fails. The statement is prepared once and only its values change.
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        db::Query q(d, &t, db::Sql::Composta(insert));
        q.prepare();
        r.scorri([&](const std::vector<QVariant> &riga) {
            for (int i = 0; i < colonneSql; ++i)
                q.bind(i, riga[size_t(i)]);
            q.exec();
            return true;
        });
        t.commit();
    } catch (const db::Error &e) {
        // Only noted here. The insert's transaction ends when the try block is left, before the
        // DROP further down needs the table free.
        errore = e.message();
    } catch (const ErroreComposizione &e) {
        errore = e.testo();
    }
    if (errore.isEmpty()) {
        io.Informa(QStringLiteral("Export su tabella in formato interbase terminato"));
        return true;
    }
    // What the export amounts to (the result's statement into the table) and
    // its values are kept for whoever looks into it; the table goes.
    const QString file = conBarra(cartellaLavoro.isEmpty() ? QDir::currentPath() : cartellaLavoro) +
                         QStringLiteral("queryib.sql");
    // The statement keeps its question marks; the values follow as SQL comments, numbered from 1
    // in the order they are bound.
    QString testo = QStringLiteral("INSERT INTO ") + nome + QLatin1Char(' ') + r.sqlBase() + QStringLiteral("\n");
    for (int i = 0; i < r.valori().size(); ++i)
        testo += QStringLiteral("-- ? %1 = %2\n").arg(i + 1).arg(Letterale(r.valori()[i]));
    try {
        platform::scriviFileCompleto(file, testo.toUtf8());
    } catch (const std::exception &) {
        // Kept for whoever looks into the failure; its own failure is not
        // the one to report.
    }
    // A failure to drop is ignored, so that the message below still reports the error that stopped
    // the export.
    try {
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        d.execute(db::Sql::Composta(QStringLiteral("DROP TABLE ") + nome), &t);
        t.commit();
    } catch (const db::Error &) {
    }
    ui::message(ui::Kind::Error, QStringLiteral("E' avvenuto un errore durante l'esportazione\n\n") + errore,
                ui::Ok | ui::Cancel, ui::Ok);
    return false;
}

// --- spreadsheets ---------------------------------------------------------------

namespace {
using FnTarvexio = int (*)(const char *, const char *, const char *, const char *, const char *);

// Firebird's login in the environment, which the workbook library connects
// with, set to another for as long as it lives.
class LoginAmbiente {
public:
    // Saves both variables and replaces them at once. The environment belongs to the whole
    // process, so the object should live no longer than the call that needs it.
    explicit LoginAmbiente(const db::ConnectParams &login)
    {
        salva("ISC_USER", login.user);
        salva("ISC_PASSWORD", login.password);
    }
    ~LoginAmbiente()
    {
        for (const auto &[nome, valore] : m_prima) {
            // A variable that was not set before is removed again; setting it to an empty string
            // would leave it present.
            if (valore)
                qputenv(nome, *valore);
            else
                qunsetenv(nome);
        }
    }
    // A copy would put the old values back a second time, at a moment of its own.
    LoginAmbiente(const LoginAmbiente &) = delete;
    LoginAmbiente &operator=(const LoginAmbiente &) = delete;

private:
    void salva(const char *nome, const QString &valore)
    {
        // The old value must be read before qputenv replaces it. Only the pointer to the name is
        // kept, so the name has to outlive the object, as the string literals passed above do.
        m_prima.emplace_back(nome, qEnvironmentVariableIsSet(nome) ? std::optional<QByteArray>(qgetenv(nome))
                                                                   : std::nullopt);
        qputenv(nome, valore.toUtf8());
    }
    // No value means that the variable was not set.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_prima;
};
} // namespace

// Lets an external library run the query and write the workbook: it receives the SQL, the database
// path, the folder, the file name and a preset, not the rows. Returns true when the library
// answers zero or more.
bool EsportaTarvexio(RisultatoQuery &r, bool xlsx, const QString &cartella, const QString &nomeFile,
                     const QString &preimpostato, int risultatoDialogo, const platform::Interlocutore &io)
{
    const QString funzione = xlsx ? QStringLiteral("ExportXlsXAnsi") : QStringLiteral("ExportXlsAnsi");
    bool ok = false;
    // A lambda, so that each failure can leave with a plain return and still reach the closing
    // message, which depends on ok.
    [&] {
        // Held until the lambda ends, because f points into the library and must not outlive it.
        auto lib = platform::Library::load(QStringLiteral("Tarvexio.dll"));
        if (!lib) {
            io.Errore(QStringLiteral("Non trovato il file Tarvexio.dll"));
            return;
        }
        auto f = reinterpret_cast<FnTarvexio>(lib->resolve(funzione.toLatin1().constData()));
        if (!f) {
            io.Errore(QStringLiteral("Non trovata funzione %1 nel file Tarvexio.dll").arg(funzione));
            return;
        }
        QString database = r.connessione().name();
        // The xls function needs a path that exists as a file here. If the connection's name is
        // not one, perhaps an alias, the engine is asked for the path it really opened, and that
        // is used only if it is found on this machine.
        if (!xlsx && !QFileInfo(database).isFile()) {
            QString dalServer;
            try {
                db::Query q(r.connessione(), &r.transazione(),
                            "SELECT MON$DATABASE_NAME AS FILENAME FROM MON$DATABASE");
                dalServer = q.scalar().toString();
            } catch (const db::Error &) {
            }
            if (!dalServer.isEmpty() && QFileInfo(dalServer).isFile()) {
                database = dalServer;
            } else {
                io.Avvisa(QStringLiteral("Impossibile stabilire correttamente il percorso del database.\nPercorso di "
                                         "riferimento:\n") +
                          database + QStringLiteral("\n\nNOTA: verificare la configurazione di dati.ini"));
                return;
            }
        }
        // The library takes one SQL text: each bound value goes in as a
        // literal of its own, never as the text the user typed.
        // The library runs the text on a connection of its own: the same
        // guard as the tool's own runs, on the text it is given.
        const QString testo = ConValoriLetterali(r.sql(), r.valori());
        r.controlla(testo);
        // The library reads with the tool's login where the engine holds it
        // to reading, as the tool's own roads do.
        std::optional<LoginAmbiente> login;
        // Declared outside the condition so that the changed login lasts through the library call
        // and is put back when the lambda ends, even by an exception.
        if (LoginLetturaInUso(r.connessione()))
            login.emplace(r.connessione().params());
        // Each argument has a named array of its own because constData points into it; the buffers
        // must last until the library returns.
        const QByteArray sql = testo.toUtf8();
        const QByteArray db = database.toUtf8();
        const QByteArray c = platform::normalizePath(cartella).toUtf8();
        const QByteArray n = nomeFile.toUtf8();
        const QByteArray p = preimpostato.toUtf8();
        ok = f(sql.constData(), db.constData(), c.constData(), n.constData(), p.constData()) >= 0;
    }();
    if (ok && risultatoDialogo == 1)
        io.Informa(QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!"));
    else if (!ok)
        io.Errore(QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!"));
    return ok;
}

// Goes from the result to a CSV, then to its UTF-8 copy, then to an xls beside them. `file` comes
// in with the chosen name and goes out with the extension xls, but is left alone on the early
// returns.
bool EsportaConvertitore(RisultatoQuery &r, const TIBFQuer &helper, bool numerico, QString &file,
                         const OpzioniTesto &oDate, int risultatoDialogo, const platform::Interlocutore &io,
                         const Avanzamento &avanzamento)
{
    // The converter reads ";" between the cells, not fixed-width text.
    OpzioniTesto o = oDate;
    o.separatore = QStringLiteral(";");
    o.lunghezzaFissa = false;
    const QFileInfo fi(platform::normalizePath(file));
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QString csv = base + QStringLiteral(".csv");
    const QString utf8 = NomeCsvUtf8(csv);
    const QString xls = base + QStringLiteral(".xls");
    // Removes both intermediate files on every way out, exceptions included. The xls is not on the
    // list because it is the result.
    struct Pulizia {
        QStringList file;
        ~Pulizia()
        {
            for (const QString &f : file)
                QFile::remove(f);
        }
    } pulizia{{csv, utf8}};
    // False here means that the user cancelled, so nothing more is said.
    if (!EsportaTesto(r, helper, csv, o, avanzamento))
        return false;
    RicodificaInUtf8(csv, utf8);
    QString messaggio;
    const bool ok = numerico ? ConvertiCSVInXLSNum(utf8, xls, ColonneNumeriche(r.campi()), messaggio)
                             : ConvertiCSVInXLS(utf8, xls, messaggio);
    if (!ok && (messaggio.startsWith(QLatin1String("File \"")) || messaggio.startsWith(QLatin1String("Funzione \"")))) {
        // Only the first letter is lowered, so the text reads on after the prefix: a message
        // starting with "File" continues as "Attenzione: file".
        io.Avvisa(QStringLiteral("Attenzione: ") + messaggio.left(1).toLower() + messaggio.mid(1));
        return false;
    }
    if (!ok)
        io.Errore(QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!"));
    else if (risultatoDialogo != 8)
        io.Informa(QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!"));
    file = xls;
    return true;
}

// Writes a UTF-8 CSV for LibreOffice in forms that do not depend on the local settings: dates as
// year-month-day, numbers with a point. A negative `limite` means no limit; reaching the limit
// counts as success, a cancellation does not.
bool ScriviCsvLibreOffice(RisultatoQuery &r, const QString &csv, qint64 limite, const QString &intervallo,
                          const Avanzamento &avanzamento)
{
    FileInCorso f(csv, QLatin1Char(';'), true);
    // The range goes alone on the first row, pushing the headings to row 2 and the data to row 3
    // onwards.
    if (!intervallo.isEmpty())
        f.scrivi({intervallo});
    const auto &campi = r.campi();
    QStringList intestazione;
    for (const db::FieldInfo &c : campi)
        intestazione << c.name;
    f.scrivi(intestazione);
    qint64 scritti = 0;
    const bool completo = r.scorri([&](const std::vector<QVariant> &riga) {
        // Checked before writing, so the scan stops at the first row too many: with a limit of 3
        // and 5 rows, three are written and the fourth ends it.
        if (limite >= 0 && scritti >= limite)
            return false;
        QStringList celle;
        QList<bool> testo;
        for (size_t i = 0; i < campi.size() && i < riga.size(); ++i) {
            const QVariant &v = riga[i];
            const db::FieldInfo &c = campi[i];
            // Added before the null check so that flags and cells stay in step; a text value then
            // changes the last one.
            testo << false;
            if (v.isNull() || !v.isValid()) {
                celle << QString();
                continue;
            }
            switch (c.kind) {
            case db::FieldKind::SmallInt:
            case db::FieldKind::Integer:
            case db::FieldKind::BigInt:
                celle << QString::number(v.toLongLong());
                break;
            case db::FieldKind::Float:
            case db::FieldKind::Decimal:
                if (v.typeId() == qMetaTypeId<platform::Importo>())
                    celle << v.value<platform::Importo>().toCanonical();
                else if (v.typeId() == qMetaTypeId<db::Decimal>())
                    celle << v.value<db::Decimal>().toString();
                else
                    celle << QString::number(v.toDouble(), 'g', 15);
                break;
            case db::FieldKind::Date:
                celle << v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
                break;
            case db::FieldKind::Time:
                celle << v.toTime().toString(QStringLiteral("hh:mm:ss"));
                break;
            case db::FieldKind::Timestamp:
                celle << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                break;
            default:
                // Quoted, so that LibreOffice keeps it text.
                celle << testoValore(v);
                testo.back() = true;
            }
        }
        f.scrivi(celle, testo);
        ++scritti;
        // The callback receives the number of rows written, not a percentage as in EsportaTesto,
        // capped at what an int can hold.
        return !avanzamento || avanzamento(int(std::min<qint64>(scritti, INT_MAX)));
    });
    // The scan is also incomplete when the limit stops it, so the count tells that case from a
    // cancellation.
    if (!completo && !(limite >= 0 && scritti >= limite))
        return false;
    f.chiudi();
    return true;
}

// Counts the rows, asks whether to go on if they exceed what the format holds, writes a temporary
// CSV beside the destination and has LibreOffice convert it. Exceptions along the way become one
// message and a false result.
bool EsportaLibreOffice(RisultatoQuery &r, bool xlsx, const QString &cartella, const QString &nomeFile,
                        const QString &cartellaProgramma, int risultatoDialogo, const platform::Interlocutore &io,
                        const Avanzamento &avanzamento)
{
    const QString destinazione = conBarra(cartella) + nomeFile;
    // Named after the current time down to the millisecond, so that it is unlikely to meet another
    // file in the destination folder.
    const QString csv = QFileInfo(destinazione).path() + QLatin1Char('/') +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                        QStringLiteral(".csv");
    // Declared outside the try block, so the CSV is still there while the conversion reads it and
    // is removed afterwards, whatever the outcome.
    struct Pulizia {
        QString file;
        ~Pulizia() { QFile::remove(file); }
    } pulizia{csv};
    try {
        // Counted before writing because both the question to the user and the range need the
        // total. A failed count ends the export, with no second scan to fall back on.
        const qint64 totale = r.contaNelMotore();
        const qint64 massimo = xlsx ? RigheXlsx : RigheXls;
        qint64 limite = -1;
        if (totale > massimo) {
            const QString domanda =
                QStringLiteral("Ci sono %1 record da esportare. Il formato %2 può gestire fino a %3 righe: continuare lo "
                               "stesso?")
                    .arg(fmt::formatFloat(QStringLiteral("###,###,##0"), double(totale)),
                         xlsx ? QStringLiteral("XLSX") : QStringLiteral("XLS"),
                         fmt::formatFloat(QStringLiteral("###,##0"), double(massimo)));
            if (!io.Chiedi({domanda, false, true}))
                return false;
            limite = massimo;
        }
        QString intervallo;
        if (xlsx && risultatoDialogo == 10) {
            // Without a limit the last row is the total plus two, for the range row and the
            // headings: 10 records fill rows 3 to 12, and the range starts at the headings in A2.
            const qint64 ultima = limite >= 0 ? limite - 1 : totale + 2;
            intervallo = QStringLiteral("A2:") + LetteraColonna(int(r.campi().size())) + QString::number(ultima);
        }
        if (!ScriviCsvLibreOffice(r, csv, limite, intervallo, avanzamento))
            return false;
        // Starts only after ScriviCsvLibreOffice has closed the CSV, so the converter finds a
        // finished file.
        TSofficeConvertTo c(cartellaProgramma);
        c.Formato = xlsx ? 1 : 0;
        c.FileInput = csv;
        c.FileOutput = destinazione;
        c.Converti();
    } catch (const std::exception &e) {
        io.Errore(messaggio(e));
        return false;
    }
    if (risultatoDialogo == 1)
        io.Informa(QStringLiteral("Operazione completata"));
    return true;
}

} // namespace querytool
