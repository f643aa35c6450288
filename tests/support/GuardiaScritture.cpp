/*
 * Makes the running test fail when a file writes a database table that the owners' list does not
 * grant it. A static initialiser registers osservatore with the database layer; it passes the SQL
 * and its source place to the one GuardiaScritture, whose osserva caches the verdict of controlla.
 * That method finds writes by pattern in the text, in what its EXECUTE STATEMENTs run and in the
 * catalogued objects it names, then asks ElencoProprietari::rifiuto about each. Names are compared
 * upper-cased, so both sides of a lookup must be spelled alike. List, tables and catalogue are
 * built once; cached verdicts are shared between threads behind a mutex.
 */
#include "tests/support/GuardiaScritture.h"

#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace qt {

namespace {

// The text with its quoted values emptied and its comments blanked, as the
// engine skips them; double-quoted names stay.
QString senzaCommenti(const QString &sql)
{
    // One pass copies the text and replaces what the patterns must not read: 'it''s' becomes ''
    // and a comment becomes one space, so that the words on its two sides stay apart. Offsets
    // found in the result are valid in the result only, not in the original SQL.
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is part of the value or name, so the scan jumps over both
                    // characters; stopping at the first would turn the rest of the value into
                    // apparent SQL.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (c == '\'')
                out += QStringLiteral("''");
            else // a quoted name, whose words are no keywords
                out += sql.mid(i, j + 1 - i).replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("\x01"));
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The line end itself is not consumed: the next round copies it like any other
            // character.
            while (i < n && sql[i] != '\n' && sql[i] != '\r')
                ++i;
            out += ' ';
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed swallows the rest of the text.
            i = j < 0 ? n : j + 2;
            out += ' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool inNome(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// A name as the list spells it: unquoted, upper-cased.
QString nome(QString s)
{
    // Undoes what senzaCommenti did to a quoted name: the outer quotes go, "" becomes one quote
    // and the \x01 marks become spaces again. Quoted names are upper-cased too, so "Righe" and
    // RIGHE are the same key in every lookup.
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        s = s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).replace(QChar(1), QChar(' '));
    return s.toUpper();
}

// The next word or double-quoted name from `i` (moved past it).
QString parola(const QString &t, qsizetype &i)
{
    // Returns an empty string, with only the blanks skipped, when the next character starts
    // neither a word nor a quoted name. A quoted name comes back with its quotes, and one left
    // open runs to the end of the text.
    const qsizetype n = t.size();
    while (i < n && t[i].isSpace())
        ++i;
    const qsizetype inizio = i;
    if (i < n && t[i] == '"') {
        i = t.indexOf('"', i + 1);
        i = i < 0 ? n : i + 1;
    } else {
        while (i < n && inNome(t[i]))
            ++i;
    }
    return t.mid(inizio, i - inizio);
}

// The columns an UPDATE's SET assigns, read from just past its table.
QStringList colonneAssegnate(const QString &t, qsizetype i)
{
    // Expects text already cleaned by senzaCommenti. For "UPDATE T AS X SET X.A = 1, B = F(2, 3)
    // WHERE ..." it skips AS and X, cuts at the first comma only, since the second is inside
    // parentheses, and returns A and B. An empty list means that no SET was found where one must
    // stand.
    QString w = parola(t, i);
    if (w.compare(QStringLiteral("SET"), Qt::CaseInsensitive) != 0) {
        // An alias, maybe after AS.
        if (w.compare(QStringLiteral("AS"), Qt::CaseInsensitive) == 0)
            parola(t, i);
        w = parola(t, i);
        if (w.compare(QStringLiteral("SET"), Qt::CaseInsensitive) != 0)
            return {};
    }
    static const QSet<QString> fine = {QStringLiteral("WHERE"), QStringLiteral("RETURNING"),
                                       QStringLiteral("PLAN"), QStringLiteral("ORDER"), QStringLiteral("ROWS")};
    QStringList colonne;
    QString corrente;
    // Closes one assignment: what stands before its first '=' is the target, so an '=' in the
    // assigned expression does not matter.
    auto chiudi = [&] {
        const qsizetype uguale = corrente.indexOf('=');
        QString c = (uguale < 0 ? corrente : corrente.left(uguale)).trimmed();
        // "ALIAS.COLUMN": the column (a dot outside double quotes).
        bool quotato = false;
        qsizetype punto = -1;
        for (qsizetype k = 0; k < c.size(); ++k) {
            if (c[k] == '"')
                quotato = !quotato;
            else if (c[k] == '.' && !quotato)
                punto = k;
        }
        c = c.mid(punto + 1);
        if (!c.isEmpty())
            colonne << nome(c);
        corrente.clear();
    };
    int profondita = 0;
    const qsizetype n = t.size();
    while (i < n) {
        const QChar c = t[i];
        // A quoted name is taken whole, so that a comma, parenthesis or keyword inside it cannot
        // end the assignment.
        if (c == '"') {
            const qsizetype inizio = i;
            parola(t, i);
            corrente += t.mid(inizio, i - inizio);
            continue;
        }
        if (c == '(') {
            ++profondita;
        } else if (c == ')') {
            // With no parenthesis open since SET, this one closes something opened before the
            // UPDATE, so the assignments end here.
            if (profondita == 0)
                break;
            --profondita;
        } else if (profondita == 0 && c == ';') {
            break;
        } else if (profondita == 0 && c == ',') {
            chiudi();
            ++i;
            continue;
        } else if (inNome(c) && (i == 0 || !inNome(t[i - 1]))) {
            // Words are read whole and compared with the closing keywords at depth 0 only: the
            // WHERE of a subquery in parentheses does not end the list, nor does a column whose
            // name merely contains such a word.
            const qsizetype inizio = i;
            while (i < n && inNome(t[i]))
                ++i;
            const QString w = t.mid(inizio, i - inizio);
            if (profondita == 0 && fine.contains(w.toUpper()))
                break;
            corrente += w;
            continue;
        }
        corrente += c;
        ++i;
    }
    // The last assignment has no comma after it, so it is still pending when the loop ends.
    if (!corrente.trimmed().isEmpty())
        chiudi();
    return colonne;
}

// Past the quoted value that starts at i ('' is a quote in it), its text
// added to `valore`.
qsizetype oltreValore(const QString &sql, qsizetype i, QString *valore)
{
    // With a null `valore` the text is only skipped. For a value that is never closed the result
    // is n + 1, one past the end of the text, so callers must test the index with "<" and not with
    // "!=".
    const qsizetype n = sql.size();
    qsizetype k = i + 1;
    while (k < n) {
        if (sql[k] == '\'') {
            if (k + 1 < n && sql[k + 1] == '\'') {
                if (valore)
                    *valore += '\'';
                k += 2;
                continue;
            }
            break;
        }
        if (valore)
            *valore += sql[k];
        ++k;
    }
    return k + 1;
}

// The texts the EXECUTE STATEMENTs of `sql` run (a PSQL block's): the
// quoted fragments unquoted and joined ("||"), a fragment known only at run time
// (a variable, a function) as \0; a text whose first word is known only at
// run time as "\0" alone.
QStringList eseguite(const QString &sql)
{
    // Works on the original SQL, because senzaCommenti would empty the very quoted texts wanted
    // here; hence it skips values and comments itself. \G ties the match to the given offset, so
    // the pattern is tried at one position and does not search ahead.
    static const QRegularExpression esegui(QStringLiteral("\\Gexecute\\s+statement\\b\\s*\\(?"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fine(QStringLiteral("\\G(?:into|with|on|as)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'') {
            i = oltreValore(sql, i, nullptr);
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            continue;
        }
        // Tried only where a word can begin, so that a longer name ending in "execute" is not
        // taken for the statement.
        const QRegularExpressionMatch m =
            (i == 0 || !inNome(sql[i - 1])) ? esegui.match(sql, i) : QRegularExpressionMatch();
        if (!m.hasMatch()) {
            ++i;
            continue;
        }
        // Joins the fragments: 'delete from T where K = ' || k gives "delete from T where K = \0",
        // from which scrittureDi still reads a DELETE FROM on T.
        qsizetype j = m.capturedEnd();
        QString testo;
        while (j < n) {
            if (sql[j] == '\'') {
                j = oltreValore(sql, j, &testo);
                continue;
            }
            if (sql[j].isSpace()) {
                ++j;
                continue;
            }
            if (sql[j] == '|' && j + 1 < n && sql[j + 1] == '|') {
                j += 2;
                continue;
            }
            if (sql[j] == ';' || sql[j] == ')' || fine.match(sql, j).hasMatch())
                break;
            // After literal text a parenthesis opens the parameters. With no text yet, or right
            // after a run-time fragment, it belongs to an expression and is read as one more such
            // fragment.
            if (sql[j] == '(' && !testo.isEmpty() && !testo.endsWith(QChar(0)))
                break; // the statement's parameters
            // A fragment known at run time: up to the next "||" at its depth.
            qsizetype k = j;
            int profondita = 0;
            while (k < n) {
                if (sql[k] == '(') {
                    ++profondita;
                } else if (sql[k] == ')') {
                    if (profondita == 0)
                        break;
                    --profondita;
                } else if (sql[k] == '\'') {
                    // Quoted values inside the expression are jumped over, so that a "||", a
                    // semicolon or a parenthesis in them does not end the fragment.
                    k = oltreValore(sql, k, nullptr);
                    continue;
                } else if (profondita == 0 &&
                           (sql[k] == ';' || (sql[k] == '|' && k + 1 < n && sql[k + 1] == '|'))) {
                    break;
                }
                ++k;
            }
            // One \0 stands for the whole fragment, however long. It is neither a blank nor a name
            // character, so no pattern can take it for a table's name.
            testo += QChar(0);
            j = k;
        }
        const QString inizio = testo.trimmed();
        // An empty text is treated like an unknown one. Callers compare with a string of exactly
        // one \0 to tell "cannot be read" from a text that has unknown parts further on.
        out << ((inizio.isEmpty() || inizio.startsWith(QChar(0))) ? QString(QChar(0)) : testo);
        i = j;
    }
    return out;
}

// Whether the UPDATE whose table ends at `i` is a row lock: "SET <k>=<k>[,
// ...] WHERE", each key set to itself.
bool bloccoDiRiga(const QString &t, qsizetype i)
{
    // The right side of each pair must be a bare name and WHERE must follow the last pair: "SET ID
    // = ID WHERE" fits, "SET ID = 5 WHERE" and "SET ID = ID + 1 WHERE" do not. The (?!SET\b) keeps
    // SET itself from being read as an alias.
    static const QRegularExpression forma(
        QStringLiteral("\\G\\s*(?:(?:AS\\s+)?(?!SET\\b)[A-Za-z_][A-Za-z0-9_$]*\\s*)?SET\\s+"
                       "((?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)"
                       "(?:\\s*,\\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*))*)"
                       "\\s+WHERE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forma.match(t, i);
    if (!m.hasMatch())
        return false;
    // The pattern also accepts "SET A = B WHERE", so the two names of each pair are compared here,
    // after nome, which makes "id = ID" a lock too.
    for (const QString &coppia : m.captured(1).split(',')) {
        const QString sinistra = coppia.section('=', 0, 0).trimmed();
        const QString destra = coppia.section('=', 1).trimmed();
        if (nome(sinistra) != nome(destra))
            return false;
    }
    return true;
}

} // namespace

std::vector<Scrittura> scrittureDi(const QString &sql)
{
    // The longer forms come first among the alternatives: otherwise "update or insert into T"
    // would match as an UPDATE of a table named OR. The look-ahead admits a quoted name with no
    // blank before it, as in update"T".
    static const QRegularExpression scrittura(
        QStringLiteral("\\b(update\\s+or\\s+insert\\s+into|insert\\s+into|merge\\s+into|delete\\s+from|update)"
                       "(?:\\s+|(?=\"))(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Words after UPDATE that are no table (MERGE's "THEN UPDATE SET", "FOR
    // UPDATE OF", a trigger's "BEFORE UPDATE AS", ...).
    static const QSet<QString> nonTabelle = {
        QStringLiteral("SET"),      QStringLiteral("OR"),      QStringLiteral("OF"),
        QStringLiteral("WITH"),     QStringLiteral("NOWAIT"),  QStringLiteral("AS"),
        QStringLiteral("POSITION"), QStringLiteral("CASCADE"), QStringLiteral("ACTIVE"),
        QStringLiteral("INACTIVE")};
    // The matches and the offsets given to colonneAssegnate and bloccoDiRiga all refer to this
    // cleaned text, while eseguite below needs the original one.
    const QString t = senzaCommenti(sql);
    std::vector<Scrittura> out;
    auto it = scrittura.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Scrittura s;
        s.tipo = m.captured(1).toUpper().simplified();
        const bool quotato = m.captured(2).startsWith('"');
        s.tabella = nome(m.captured(2));
        // A quoted name is exempt, because "SET" in double quotes can only be a name.
        if (s.tipo == QLatin1String("UPDATE") && !quotato && nonTabelle.contains(s.tabella))
            continue;
        if (s.tipo == QLatin1String("UPDATE"))
        {
            s.colonne = colonneAssegnate(t, m.capturedEnd(2));
            s.blocco = bloccoDiRiga(t, m.capturedEnd(2));
        }
        out.push_back(std::move(s));
    }
    // What its EXECUTE STATEMENTs run is read as well.
    for (const QString &eseguita : eseguite(sql)) {
        // A text unknown from its first word is reported as a write of its own kind with no table,
        // which rifiuto and controlla treat separately. Other texts are read by recursion, so an
        // EXECUTE STATEMENT nested in a text is found as well.
        if (eseguita == QString(QChar(0))) {
            out.push_back({QStringLiteral("EXECUTE STATEMENT"), QString(), {}});
            continue;
        }
        for (Scrittura &s : scrittureDi(eseguita))
            out.push_back(std::move(s));
    }
    return out;
}

namespace {

// The words of a text as the list spells names (a quoted name unquoted),
// its quoted values and comments left out.
QSet<QString> paroleDi(const QString &sql)
{
    // Keywords end up in the set too; that does no harm, as the words are only looked up among the
    // catalogue's object names.
    static const QRegularExpression parola(QStringLiteral("\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*"));
    QSet<QString> out;
    auto it = parola.globalMatch(senzaCommenti(sql));
    while (it.hasNext())
        out.insert(nome(it.next().captured(0)));
    return out;
}

// Holds a capture group, so it counts as the next group of any pattern it is appended to. It is
// defined above g_guardia and therefore initialised before the observer can be called.
const QString kNome = QStringLiteral("(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)");

} // namespace

std::vector<Scrittura> oggettiDi(const QString &sql)
{
    // The look-arounds replace \b, which would see a word boundary at a '$' inside a name. The
    // object's name is optional: "create procedure \0", its name joined at run time, still matches
    // and is reported with a placeholder name.
    static const QRegularExpression ddl(
        QStringLiteral("(?<![A-Za-z0-9_$])(create\\s+or\\s+alter|recreate|create|alter)\\s+"
                       "(procedure|function|trigger|view|package(?:\\s+body)?)(?![A-Za-z0-9_$])\\s*") +
            kNome + '?',
        QRegularExpression::CaseInsensitiveOption);
    // In an EXECUTE STATEMENT's text, a kind known only at run time.
    static const QRegularExpression composta(
        QStringLiteral("(?<![A-Za-z0-9_$])(create\\s+or\\s+alter|recreate|create|alter)\\s*\\x{0}"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Scrittura> out;
    for (const QString &eseguita : eseguite(sql)) {
        // Skipped because scrittureDi already reports such a text as an EXECUTE STATEMENT.
        if (eseguita == QString(QChar(0)))
            continue;
        for (Scrittura &s : oggettiDi(eseguita))
            out.push_back(std::move(s));
    }
    const QString t = senzaCommenti(sql);
    auto it = ddl.globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Scrittura s;
        s.tipo = (m.captured(1) + ' ' + m.captured(2)).toUpper().simplified();
        s.tabella = m.captured(3).isEmpty() ? QStringLiteral("<named at run time>") : nome(m.captured(3));
        out.push_back(std::move(s));
    }
    auto jt = composta.globalMatch(t);
    while (jt.hasNext()) {
        const QRegularExpressionMatch m = jt.next();
        // Counts only at the start of a statement, that is with nothing or a semicolon before it;
        // elsewhere the word may be part of something else.
        const QString prima = t.left(m.capturedStart()).trimmed();
        if (prima.isEmpty() || prima.endsWith(';'))
            out.push_back({m.captured(1).toUpper().simplified() + QStringLiteral(" <kind composed>"),
                           QStringLiteral("<named at run time>"), {}, false, {}});
    }
    return out;
}

bool ddlDiOggetto(const Scrittura &s)
{
    // The blank after each word matters: it tells these kinds from other text, and "CREATE " also
    // covers CREATE OR ALTER and the "<kind composed>" entries of oggettiDi.
    return s.tipo.startsWith(QLatin1String("CREATE ")) || s.tipo.startsWith(QLatin1String("ALTER ")) ||
           s.tipo.startsWith(QLatin1String("RECREATE "));
}

void Catalogo::leggi(const QString &script)
{
    static const QRegularExpression testa(
        QStringLiteral("^\\s*(?:create\\s+or\\s+alter|recreate|create|alter)\\s+"
                       "(procedure|function|view|package\\s+body)\\s+") + kNome,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression origine(QStringLiteral("\\b(?:from|join)\\s+") + kNome,
                                            QRegularExpression::CaseInsensitiveOption);
    // Each statement is examined alone, and the pattern is tied to its start, so a statement is
    // filed under the object it defines and not under one it mentions. Statements that define none
    // of these kinds are passed over.
    for (const QString &istruzione : db::scriptStatements(script)) {
        const QString t = senzaCommenti(istruzione);
        const QRegularExpressionMatch m = testa.match(t);
        if (!m.hasMatch())
            continue;
        const QString chi = nome(m.captured(2));
        Oggetto o;
        // Keeps the first word only, so "package body" is stored as "package", the word later
        // shown in messages.
        o.tipo = m.captured(1).section(QRegularExpression(QStringLiteral("\\s")), 0, 0).toLower();
        o.scritture = scrittureDi(istruzione);
        // Every word of the body is kept, without telling calls from other uses; raccogli follows
        // those that name a catalogued object.
        o.nomi = paroleDi(istruzione);
        o.nomi.remove(chi);
        if (o.tipo == QLatin1String("view")) {
            auto it = origine.globalMatch(t);
            while (it.hasNext())
                o.tabelle << nome(it.next().captured(1));
        }
        m_oggetti.insert(chi, std::move(o));
    }
}

QStringList Catalogo::tabelleDi(const QString &vista) const
{
    // Follows views down to their tables: if V1 reads V2 and V2 reads T, V1 gives T. A name the
    // catalogue does not know counts as a table, while a procedure or function read by the view is
    // left out. The result is empty when `vista` is not a view, which controlla takes as "use the
    // name itself".
    QStringList out;
    QSet<QString> viste;
    std::function<void(const QString &)> visita = [&](const QString &v) {
        // Visits each view once, which also ends the recursion if views refer to each other.
        if (viste.contains(v))
            return;
        viste.insert(v);
        for (const QString &t : m_oggetti.value(v).tabelle) {
            const auto o = m_oggetti.constFind(t);
            if (o == m_oggetti.cend())
                out << t;
            else if (o->tipo == QLatin1String("view"))
                visita(t);
        }
    };
    const auto o = m_oggetti.constFind(vista);
    if (o != m_oggetti.cend() && o->tipo == QLatin1String("view"))
        visita(vista);
    out.removeDuplicates();
    return out;
}

void Catalogo::raccogli(const QSet<QString> &nomi, QSet<QString> &visti, std::vector<Scrittura> &out) const
{
    // Depth-first walk of the objects named, directly or through others. `visti` is shared by the
    // whole walk, so procedures that call each other do not recurse for ever and no object's
    // writes are added twice.
    for (const QString &n : nomi) {
        const auto o = m_oggetti.constFind(n);
        if (o == m_oggetti.cend() || visti.contains(n))
            continue;
        visti.insert(n);
        for (Scrittura s : o->scritture) {
            // Names the object that spells the write, not the one the SQL called: if P1 calls P2
            // and P2 writes, the message says "the procedure P2".
            if (s.via.isEmpty())
                s.via = QStringLiteral("the %1 %2").arg(o->tipo, n);
            out.push_back(std::move(s));
        }
        raccogli(o->nomi, visti, out);
    }
}

std::vector<Scrittura> Catalogo::attraverso(const QString &sql) const
{
    std::vector<Scrittura> out;
    if (m_oggetti.isEmpty())
        return out;
    QSet<QString> visti;
    raccogli(paroleDi(sql), visti, out);
    return out;
}

QString fileDelCheckout(const QString &nomeCompilato)
{
    // Canonical, because it is compared below with canonical paths; the plain path serves only
    // when the folder cannot be resolved.
    static const QString radice = [] {
        const QString r = QFileInfo(QStringLiteral(QUADREL_SOURCE_DIR)).canonicalFilePath();
        return r.isEmpty() ? QDir::cleanPath(QStringLiteral(QUADREL_SOURCE_DIR)) : r;
    }();
    static const QString build = QDir::cleanPath(QStringLiteral(QUADREL_BIN_DIR "/.."));
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(nomeCompilato));
    if (p.isEmpty())
        return {};
    // A compiler may record a relative name; it is taken as relative to the build folder.
    QString assoluto = QDir::isAbsolutePath(p) ? p : QDir::cleanPath(build + '/' + p);
    // A header found through the links of an area's include root
    // (build/layers/quadrel_<area>/<area>/...) is the file linked.
    const QString vero = QFileInfo(assoluto).canonicalFilePath();
    // The slash after the root keeps a sibling folder whose name merely begins like the root's
    // from counting as inside it.
    if (!vero.isEmpty() && vero.startsWith(radice + '/'))
        assoluto = vero;
    static const QRegularExpression strato(QStringLiteral("^build[^/]*/layers/[^/]+/"));
    if (assoluto.startsWith(radice + '/'))
        return assoluto.mid(radice.size() + 1).remove(strato);
    // Compiled in another checkout (a compiler cache shared among them): the
    // longest tail of the name that is a file of this one.
    const QStringList parti = p.split('/', Qt::SkipEmptyParts);
    // Drops leading folders one at a time: for /x/y/platform/db/A.cpp it tries
    // x/y/platform/db/A.cpp, then y/platform/db/A.cpp, then platform/db/A.cpp. The first that
    // exists here is the longest. When none does, the empty result tells controlla that the place
    // is outside the checkout.
    for (qsizetype i = 0; i < parti.size(); ++i) {
        if (parti[i] == QLatin1String(".."))
            continue;
        const QString coda = parti.mid(i).join('/');
        if (QFileInfo(radice + '/' + coda).isFile())
            return coda;
    }
    return {};
}

bool fuoriDalControllo(const QString &file)
{
    // Expects a path relative to the checkout, as fileDelCheckout returns it; only its first
    // folder decides.
    static const QRegularExpression escluso(
        QStringLiteral("^(schema|tests|bench|siblings|cmake|scripts|build[^/]*)/"));
    return escluso.match(file).hasMatch();
}

QSet<QString> tabelleCreate(const QString &script)
{
    static const QRegularExpression crea(
        QStringLiteral("\\b(?:re)?create\\s+(?:global\\s+temporary\\s+)?table\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> out;
    auto it = crea.globalMatch(senzaCommenti(script));
    while (it.hasNext())
        out.insert(nome(it.next().captured(1)));
    return out;
}

ElencoProprietari ElencoProprietari::leggi(const QString &testo)
{
    ElencoProprietari e;
    const QStringList righe = testo.split('\n');
    for (const QString &riga : righe) {
        // Text after '#' is a comment. The first field selects the kind of line, in lower case;
        // any other first word is a table followed by the files that own it. Table and column
        // names are upper-cased, file names are kept as written.
        const QStringList campi = riga.section('#', 0, 0).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                Qt::SkipEmptyParts);
        if (campi.isEmpty())
            continue;
        if (campi[0] == QLatin1String("runtime")) {
            if (campi.size() < 2)
                continue;
            QSet<QString> &tabelle = e.m_runtime[campi[1]];
            // "runtime <file> -": a file that composes reads only.
            for (qsizetype i = 2; i < campi.size(); ++i) {
                if (campi[i] == QLatin1String("-"))
                    continue;
                tabelle.insert(campi[i].toUpper());
                // A table named on a "runtime" line also gets the file as an owner; "*" names no
                // table, so it grants no ownership.
                if (campi[i] != QLatin1String("*"))
                    e.m_proprietari[campi[i].toUpper()].insert(campi[1]);
            }
        } else if (campi[0] == QLatin1String("lock")) {
            if (campi.size() < 3)
                continue;
            QSet<QString> &tabelle = e.m_blocchi[campi[1]];
            for (qsizetype i = 2; i < campi.size(); ++i)
                tabelle.insert(campi[i].toUpper());
        } else if (campi[0] == QLatin1String("created")) {
            for (qsizetype i = 1; i < campi.size(); ++i)
                e.m_create.insert(campi[i]);
        } else if (campi[0] == QLatin1String("upgrade")) {
            for (qsizetype i = 1; i < campi.size(); ++i)
                e.m_aggiornamenti.insert(campi[i]);
        } else if (campi[0] == QLatin1String("mark")) {
            if (campi.size() < 4)
                continue;
            Marca m;
            for (const QString &c : campi[2].split(',', Qt::SkipEmptyParts))
                m.colonne.insert(c.toUpper());
            // One mark for each file: "mark T A,B x.cpp y.cpp" lets both files set A and B of T.
            for (qsizetype i = 3; i < campi.size(); ++i) {
                m.file = campi[i];
                e.m_marche[campi[1].toUpper()].push_back(m);
            }
        } else {
            QSet<QString> &file = e.m_proprietari[campi[0].toUpper()];
            for (qsizetype i = 1; i < campi.size(); ++i)
                file.insert(campi[i]);
        }
    }
    return e;
}

QString ElencoProprietari::rifiuto(const Scrittura &s, const QString &file) const
{
    // The order of these tests is the policy: an upgrade file may do anything, then come the
    // refusals that hold whatever the table, then the restricted files, and only then ownership
    // and marks. An empty result means that the write is allowed.
    if (m_aggiornamenti.contains(file))
        return {};
    if (ddlDiOggetto(s))
        return QStringLiteral("a procedure, function, trigger, view or package is made or changed by the "
                              "archive's upgrade alone (an \"upgrade\" file of the list)");
    if (s.tipo == QLatin1String("EXECUTE STATEMENT"))
        return file.startsWith(QLatin1String("platform/db/"))
                   ? QString()
                   : QStringLiteral("the text it runs is known only at run time: no check can read it (spell "
                                    "the statement, or leave it to the database layer)");
    const auto blocchi = m_blocchi.constFind(file);
    // A file with a "lock" line is held to locks even on a table it owns, since this branch always
    // returns.
    if (blocchi != m_blocchi.cend()) {
        if (s.tipo == QLatin1String("UPDATE") && s.blocco &&
            (blocchi->contains(QStringLiteral("*")) || blocchi->contains(s.tabella)))
            return {};
        return QStringLiteral("the file only locks rows (a \"lock\" line): its writes are UPDATE <table> SET "
                              "<key>=<key> WHERE ... of its line's tables");
    }
    // Work tables do not get this far: controlla has already dropped the tables that the schema
    // does not create, so what arrives here is a write of the schema's.
    if (m_create.contains(file))
        return QStringLiteral("the file fills only work tables of its own (a \"created\" line), none of the "
                              "schema's");
    const auto proprietari = m_proprietari.constFind(s.tabella);
    if (proprietari != m_proprietari.cend() && proprietari->contains(file))
        return {};
    const auto marche = m_marche.constFind(s.tabella);
    if (marche != m_marche.cend()) {
        for (const Marca &m : *marche) {
            if (m.file != file)
                continue;
            // Every column set must be among the mark's. An UPDATE with no columns known, such as
            // one that came through a view, is refused.
            bool soloLoro = s.tipo == QLatin1String("UPDATE") && !s.colonne.isEmpty();
            for (const QString &c : s.colonne)
                soloLoro = soloLoro && m.colonne.contains(c);
            if (soloLoro)
                return {};
            QStringList ammesse(m.colonne.cbegin(), m.colonne.cend());
            ammesse.sort();
            return QStringLiteral("the file may only UPDATE %1 setting %2 (a \"mark\" line)")
                .arg(s.tabella, ammesse.join(','));
        }
    }
    if (proprietari == m_proprietari.cend())
        return QStringLiteral("the table has no owner in the list");
    QStringList chi(proprietari->cbegin(), proprietari->cend());
    chi.sort();
    return QStringLiteral("not its owner (%1)").arg(chi.join(QStringLiteral(", ")));
}

GuardiaScritture &GuardiaScritture::istanza()
{
    // Built at the first call, once even if several threads arrive together. When the list cannot
    // be opened the test fails here, and the empty list then leaves every table without an owner.
    static GuardiaScritture guardia = [] {
        QFile f(QStringLiteral(QUADREL_SOURCE_DIR "/schema/owners.txt"));
        if (!f.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "The owners' list cannot be read: " << f.fileName().toStdString();
        // The module's databases as the schema makes them (the demo firm's
        // rows excepted).
        QSet<QString> tabelle;
        Catalogo catalogo;
        const QDir schema(QStringLiteral(QUADREL_SOURCE_DIR "/schema"));
        for (const QString &cartella : schema.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (cartella == QLatin1String("demo"))
                continue;
            const QDir d(schema.filePath(cartella));
            for (const QString &nomeFile : d.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
                QFile script(d.filePath(nomeFile));
                if (!script.open(QIODevice::ReadOnly))
                    continue;
                const QString testo = QString::fromUtf8(script.readAll());
                tabelle.unite(tabelleCreate(testo));
                catalogo.leggi(testo);
            }
        }
        return GuardiaScritture(ElencoProprietari::leggi(QString::fromUtf8(f.readAll())), std::move(tabelle),
                                std::move(catalogo));
    }();
    return guardia;
}

QString GuardiaScritture::controlla(const QString &sql, const QString &nomeCompilato, unsigned riga)
{
    // Gathers the writes spelled in the SQL and those of the objects it names, so a SELECT from a
    // procedure that writes is checked as well.
    std::vector<Scrittura> scritte = scrittureDi(sql);
    for (Scrittura &s : m_catalogo.attraverso(sql))
        scritte.push_back(std::move(s));
    // A write through a view is one of each of its base tables: which of
    // its columns each sets is not read (a mark's or a lock's file may not
    // write through a view).
    std::vector<Scrittura> scritture;
    for (Scrittura &s : scritte) {
        const QStringList base =
            s.tipo == QLatin1String("EXECUTE STATEMENT") ? QStringList() : m_catalogo.tabelleDi(s.tabella);
        if (base.isEmpty()) {
            scritture.push_back(std::move(s));
            continue;
        }
        const QString via = (s.via.isEmpty() ? QString() : s.via + QStringLiteral(", ")) +
                            QStringLiteral("the view ") + s.tabella;
        for (const QString &t : base)
            scritture.push_back({s.tipo, t, {}, false, via});
    }
    // Must follow the expansion of views, as a view's name is not among the created tables and its
    // writes would be dropped. An EXECUTE STATEMENT has no table to look up and is kept. With no
    // tables known the filter is skipped and everything is checked.
    if (!m_tabelle.isEmpty())
        std::erase_if(scritture, [&](const Scrittura &s) {
            return !m_tabelle.contains(s.tabella) && s.tipo != QLatin1String("EXECUTE STATEMENT");
        });
    // Added after the filter, which would discard them: their `tabella` is the name of a procedure
    // or view, not of a table.
    for (Scrittura &s : oggettiDi(sql))
        scritture.push_back(std::move(s));
    if (scritture.empty())
        return {};
    // Resolved only once there is something to judge, since it asks the file system.
    const QString file = fileDelCheckout(nomeCompilato);
    const QString dove = (file.isEmpty() ? nomeCompilato : file) + ':' + QString::number(riga);
    const QString testo = sql.simplified().left(400);
    if (file.isEmpty())
        return QStringLiteral("%1: a write spelled outside the checkout (a library's template, such as "
                              "std::make_unique, stands in the writer's place: hand it a db::Sql made where "
                              "the text is written)\n  %2")
            .arg(dove, testo);
    if (fuoriDalControllo(file))
        return {};
    QStringList torti;
    for (const Scrittura &s : scritture) {
        const QString r = m_elenco.rifiuto(s, file);
        if (!r.isEmpty())
            torti << QStringLiteral("%1 %2%3: %4")
                         .arg(s.tipo, s.tabella,
                              s.via.isEmpty() ? QString() : QStringLiteral(" (through %1)").arg(s.via), r);
    }
    if (torti.isEmpty())
        return {};
    // The form of arg() with several arguments replaces all places in one pass, so a "%1" inside
    // the SQL text is not taken for a place to fill.
    return QStringLiteral("%1: a write of a table outside its owner: %2\n  %3")
        .arg(dove, torti.join(QStringLiteral("; ")), testo);
}

void GuardiaScritture::osserva(const QString &sql, const QString &nomeCompilato, unsigned riga)
{
    QString torto;
    {
        std::lock_guard lock(m_mutex);
        // The verdict depends on both the place and the text: one line may run different SQL, and
        // the same SQL may be spelled in several files.
        const QString chiave = nomeCompilato + ':' + QString::number(riga) + '\n' + sql;
        auto it = m_esiti.constFind(chiave);
        if (it == m_esiti.cend())
            it = m_esiti.insert(chiave, controlla(sql, nomeCompilato, riga));
        if (it->isEmpty())
            return;
        // Each test reports a given write once, however often it runs it; when the current test
        // changes the set is emptied, so the next test that runs the same write fails too, on the
        // cached verdict.
        const void *test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (test != m_test) {
            m_test = test;
            m_segnalati.clear();
        }
        if (m_segnalati.contains(chiave))
            return;
        m_segnalati.insert(chiave);
        // Copied while the lock is held, so that the failure can be reported after its release
        // without touching the shared table.
        torto = *it;
    }
    ADD_FAILURE() << torto.toStdString();
}

namespace {

void osservatore(const QString &sql, const std::source_location &dove)
{
    GuardiaScritture::istanza().osserva(sql, QString::fromUtf8(dove.file_name()), dove.line());
}

// Every test program runs under the guard (the support library is linked
// whole into each).
[[maybe_unused]] const bool g_guardia = (db::setWriteObserver(&osservatore), true);

} // namespace

} // namespace qt
