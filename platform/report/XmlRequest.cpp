/*
 * Loads an XML print request and carries it out on a report engine. readXmlRequest walks the file
 * once, using a stack of open element names to decide where each text belongs, and fills an
 * XmlRequest with options, typed definitions and header blocks with their rows. runXmlRequest then
 * opens an engine job, turns each text value into the form its declared type needs, and designs,
 * previews, prints or exports the project. Errors leave both functions as std::runtime_error,
 * while a cancel at print start, in the options dialog or during the data loop makes runXmlRequest
 * return false.
 */
#include "platform/report/XmlRequest.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <stdexcept>

namespace report {

namespace {
// The message is stored as UTF-8, so whoever shows what() must decode it as UTF-8.
[[noreturn]] void fail(const QString &m) { throw std::runtime_error(m.toStdString()); }

// Windows-1252 codes 128-159 as Unicode.
const char16_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                              0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
} // namespace

// Expects text whose bytes were widened one to one, as fromLatin1 does. Codes 0x80 to 0x9F index
// the table: 0x92 gives entry 18, U+2019. The table's unassigned codes, such as 0x81, map to
// themselves, and characters from 0xA0 up already agree with Unicode.
QString decodeRequestText(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = QChar(kCp1252[c.unicode() - 0x80]);
    return out;
}

// Undoes the _xHHHH_ escapes that let an element name carry characters XML forbids there. For
// "Prezzo_x0020_Netto" the match spans positions 6 to 13, so the result is "Prezzo", a space, then
// "Netto". A name without escapes comes back unchanged.
QString decodeTagName(const QString &tag)
{
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(tag);
    while (it.hasNext()) {
        auto m = it.next();
        out += tag.mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = int(m.capturedEnd());
    }
    return out + tag.mid(last);
}

XmlRequest readXmlRequest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Impossibile leggere la richiesta di stampa \"%1\": %2")
                 .arg(QDir::toNativeSeparators(path), f.errorString()));
    // The file is single-byte text: read it as Latin-1 so that every byte
    // keeps its code.
    QString text = QString::fromLatin1(f.readAll());
    // The reader gets characters that still carry the raw byte codes, so element text must go
    // through decodeRequestText after it is read.
    QXmlStreamReader x(text);
    XmlRequest r;
    QStringList stack;
    XmlDefinition def;
    QString constValue;
    // header and row point into the vectors being filled. They are taken again after each
    // emplace_back, which may move the elements, and go back to null at the closing tag, so values
    // outside a block can't land in the previous one.
    XmlRequest::Header *header = nullptr;
    std::vector<std::pair<QString, QString>> *row = nullptr;
    while (!x.atEnd()) {
        auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString name = x.name().toString();
            const QString parent = stack.isEmpty() ? QString() : stack.last();
            stack << name;
            if (name == "Testata" && parent == "Dati") {
                r.headers.emplace_back();
                header = &r.headers.back();
            } else if (name == "Riga" && header) {
                header->rows.emplace_back();
                row = &header->rows.back();
            } else if (name == "Costante" || name == "Variabile" || name == "Campo") {
                // Starting from an empty definition keeps a missing Tipo or Valore from inheriting
                // the one of the entry before.
                def = XmlDefinition{};
                constValue.clear();
            } else if (stack.size() >= 2 && (parent == "Variabili" || parent == "Riga") && header &&
                       stack.value(stack.size() - 3) != "DefinizioneDati") {
                // Here the element name is itself the variable or field name, so any name is
                // accepted under a header's Variabili or a Riga. The Variabili block inside
                // DefinizioneDati is excluded because it holds definitions, not values.
                QString value = decodeRequestText(x.readElementText());
                // readElementText has already consumed the closing tag, so the EndElement branch
                // won't see it and the name must be popped here. Without this, every later parent
                // lookup would be off by one level.
                stack.removeLast();
                if (parent == "Riga" && row)
                    row->emplace_back(decodeTagName(name), value);
                else
                    header->vars.emplace_back(decodeTagName(name), value);
            } else if (name == "Parametri" || name == "Mail" || name == "Allegati" || name == "Costanti" ||
                       name == "DefinizioneDati" || name == "Variabili" || name == "Campi" || name == "Dati" ||
                       name == "Righe" || name == "StampaQXV" || (name == "File" && parent == "Parametri")) {
                // a block: its children follow
            } else if (stack.size() >= 2) {
                // Any other element is taken as a leaf. Names not matched below are read and
                // dropped, but an unknown element with children makes readElementText raise a
                // reader error, which ends the loop.
                QString value = decodeRequestText(x.readElementText());
                stack.removeLast();
                if (parent == "Parametri") {
                    if (name == "Report")
                        r.report = value;
                    else if (name == "Modalita")
                        r.label = value == "Etichetta";
                    else if (name == "MostraPrintDialog")
                        r.printDialog = value == "1";
                    else if (name == "TitoloStampa")
                        r.title = value;
                } else if (parent == "File") {
                    if (name == "Tipo")
                        r.fileType = value;
                    else if (name == "Nome")
                        r.fileName = value;
                } else if (parent == "StampaQXV" && name == "Azione") {
                    r.action = value;
                } else if (parent == "Costante" || parent == "Variabile" || parent == "Campo") {
                    if (name == "Nome")
                        def.name = value;
                    else if (name == "Tipo")
                        def.type = value;
                    else if (name == "Valore")
                        constValue = value;
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // Only block elements get here, since leaves are consumed whole above. A definition is
            // stored at its closing tag, once its children have filled it in.
            const QString name = x.name().toString();
            if (name == "Costante")
                r.constants.emplace_back(def, constValue);
            else if (name == "Variabile")
                r.variables.push_back(def);
            else if (name == "Campo")
                r.fields.push_back(def);
            else if (name == "Testata")
                header = nullptr;
            else if (name == "Riga")
                row = nullptr;
            if (!stack.isEmpty())
                stack.removeLast();
        }
    }
    // atEnd is also true after an error, so this check is what separates a complete document from
    // a broken one.
    if (x.hasError())
        fail(QStringLiteral("La richiesta di stampa \"%1\" non è valida: %2 (riga %3)")
                 .arg(QDir::toNativeSeparators(path), x.errorString())
                 .arg(x.lineNumber()));
    return r;
}

namespace {

// Returns the text and type code to hand to the engine. Numbers go through as written, while a
// date such as "05/03/2024" becomes "20240305". An empty or invalid date stays a date with an
// empty value, and unlisted types count as text.
std::pair<QString, int> engineValue(const QString &type, const QString &value)
{
    if (type == "ftInteger" || type == "ftFloat")
        return {value, ll::TypeNumber};
    if (type == "ftDate") {
        QDate d = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
        return {d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(), ll::TypeDate};
    }
    return {value, ll::TypeText};
}

// The match is exact and the first definition wins. A value with no definition is treated as
// ftString, so it prints as text instead of failing.
QString typeOf(const std::vector<XmlDefinition> &defs, const QString &name)
{
    for (const auto &d : defs)
        if (d.name == name)
            return d.type;
    return QStringLiteral("ftString");
}

// Lets UserAbort and RepeatData through along with zero and positive codes, so callers that must
// react to those two have to test for them themselves.
void check(Engine &e, int r)
{
    if (r < 0 && r != ll::UserAbort && r != ll::RepeatData)
        fail(e.lastError().isEmpty() ? QStringLiteral("Errore del motore di stampa (%1)").arg(r) : e.lastError());
}

} // namespace

bool runXmlRequest(const XmlRequest &q, Engine &e)
{
    QString project = QDir::fromNativeSeparators(q.report);
    const int type = q.label ? ll::ProjectLabel : ll::ProjectList;
    auto defineConstants = [&] {
        for (const auto &c : q.constants) {
            auto v = engineValue(c.first.type, c.second);
            e.DefineVariableExt(QStringLiteral("Costanti.") + c.first.name, v.first, v.second);
        }
    };
    auto defineHeader = [&](const XmlRequest::Header &h) {
        for (const auto &kv : h.vars) {
            auto v = engineValue(typeOf(q.variables, kv.first), kv.second);
            e.DefineVariableExt(kv.first, v.first, v.second);
        }
    };
    auto defineRow = [&](const std::vector<std::pair<QString, QString>> &row) {
        for (const auto &kv : row) {
            auto v = engineValue(typeOf(q.fields, kv.first), kv.second);
            e.DefineFieldExt(kv.first, v.first, v.second);
        }
    };

    // Running sums of the numeric row fields, as the direct print gives them
    // to its templates ("Somme.Parziali." and "Somme.Totali." + name).
    std::vector<std::pair<QString, std::pair<double, double>>> sums;
    // Each numeric field holds a pair: first is the partial sum of the current header, second the
    // total over the whole run.
    for (const auto &f : q.fields)
        if (f.type == "ftInteger" || f.type == "ftFloat")
            sums.push_back({f.name, {0.0, 0.0}});
    // Fifteen significant digits hide binary rounding noise: 0.1 plus 0.2 is sent as "0,3".
    auto defineSums = [&] {
        for (const auto &s : sums) {
            e.DefineFieldExt("Somme.Parziali." + s.first, QString::number(s.second.first, 'g', 15).replace('.', ','),
                             ll::TypeNumber);
            e.DefineFieldExt("Somme.Totali." + s.first, QString::number(s.second.second, 'g', 15).replace('.', ','),
                             ll::TypeNumber);
        }
    };
    // The text is copied because replace edits in place. "12,50" adds 12.5, and text that doesn't
    // parse adds 0.
    auto accumulate = [&](const std::vector<std::pair<QString, QString>> &row) {
        for (auto &s : sums)
            for (const auto &kv : row)
                if (kv.first == s.first) {
                    QString t = kv.second;
                    double v = t.replace(',', '.').toDouble();
                    s.second.first += v;
                    s.second.second += v;
                }
    };

    // The guard closes the job on every return and exception. The print guard further down is
    // declared later, so it is destroyed first and PrintAbort still runs on an open job.
    e.JobOpen();
    struct Close {
        Engine &e;
        ~Close() { e.JobClose(); }
    } close{e};

    // Editing comes before the check that the project exists, so a path with no file yet still
    // reaches the designer. The first header and its first row serve as sample data.
    if (q.action == "EditaReport") {
        defineConstants();
        if (!q.headers.empty()) {
            defineHeader(q.headers.front());
            if (!q.headers.front().rows.empty())
                defineRow(q.headers.front().rows.front());
        }
        check(e, e.DefineLayout(nullptr, q.title, type, project));
        return true;
    }
    if (q.action == "InvioMail")
        fail(QStringLiteral("L'invio della stampa per e-mail non è disponibile"));
    if (!QFileInfo::exists(project))
        fail(QStringLiteral("Report \"%1\" non trovato").arg(q.report));

    // Any action not recognised below ends up as a preview.
    int dest = ll::DestPreview;
    if (q.action == "Stampa" || q.action == "StampaMultiOpz")
        dest = ll::DestPrinter;
    else if (q.action == "Export") {
        if (!q.fileType.isEmpty() && q.fileType != "PDF")
            fail(QStringLiteral("L'esportazione nel formato %1 non è disponibile").arg(q.fileType));
        if (q.fileName.isEmpty())
            fail(QStringLiteral("Nessun file indicato per l'esportazione"));
        QFileInfo fi(QDir::fromNativeSeparators(q.fileName));
        if (!fi.absoluteDir().exists())
            fail(QStringLiteral("Impossibile esportare il file \"%1\": la cartella non esiste").arg(q.fileName));
        dest = ll::DestExport;
    }
    defineConstants();
    int r = e.PrintStart(type, project, dest);
    if (r == ll::UserAbort)
        return false;
    // check would accept a positive code, so one that isn't Ok is replaced by ErrorGeneric.
    check(e, r == ll::Ok ? 0 : (r < 0 ? r : ll::ErrorGeneric));
    bool finished = false;
    struct End {
        Engine &e;
        bool &finished;
        ~End()
        {
            if (!finished)
                e.PrintAbort();
        }
    } end{e, finished};

    if (dest == ll::DestExport) {
        QFileInfo fi(QDir::fromNativeSeparators(q.fileName));
        e.PrintSetOptionString(ll::OptionStringExportTarget, QStringLiteral("PDF"));
        e.XSetParameter(ll::ExtensionTypeExport, "PDF", "Export.Path", fi.absolutePath() + '/');
        e.XSetParameter(ll::ExtensionTypeExport, "PDF", "Export.File", fi.fileName());
        e.XSetParameter(ll::ExtensionTypeExport, "PDF", "Export.Quiet", "1");
    } else if (q.printDialog || q.action == "StampaMultiOpz") {
        int d = e.PrintOptionsDialog(nullptr, q.title);
        if (d == ll::UserAbort) {
            e.PrintEnd(0);
            return false;
        }
        check(e, d);
    }
    defineConstants();
    defineSums();
    for (const auto &h : q.headers) {
        defineHeader(h);
        // Partial sums restart with each header while totals run on. With rows 10 and 5 under the
        // first header and 4 under the second, the last row sees a partial of 4 and a total of 19.
        for (auto &s : sums)
            s.second.first = 0;
        defineSums();
        int p;
        while ((p = e.Print()) == ll::RepeatData) {
        }
        if (p == ll::UserAbort) {
            e.PrintEnd(0);
            return false;
        }
        check(e, p);
        // Labels use only the header variables; rows and the table calls are skipped.
        if (q.label)
            continue;
        for (const auto &row : h.rows) {
            defineRow(row);
            // Summing must come before defineSums and PrintFields so the printed row includes its
            // own amount. It stays outside the repeat loop, or a row the engine asks for again
            // would be counted twice.
            accumulate(row);
            defineSums();
            int f = e.PrintFields();
            while (f == ll::RepeatData) {
                check(e, e.Print());
                f = e.PrintFields();
            }
            if (f == ll::UserAbort) {
                e.PrintEnd(0);
                return false;
            }
            check(e, f);
        }
    }
    // Closing the table may also need repeating, so it is called until the engine stops asking.
    if (!q.label) {
        int f;
        while ((f = e.PrintFieldsEnd()) == ll::RepeatData) {
        }
        check(e, f);
    }
    // Set before PrintEnd, so an error reported by PrintEnd doesn't trigger PrintAbort on a print
    // already ended.
    finished = true;
    int endResult = e.PrintEnd(0);
    check(e, endResult);
    if (dest == ll::DestPreview) {
        if (!q.title.isEmpty())
            e.PreviewTitle(q.title);
        e.PreviewDisplay(project, QString(), nullptr);
        e.PreviewDeleteFiles(project, QString());
    }
    return true;
}

} // namespace report
