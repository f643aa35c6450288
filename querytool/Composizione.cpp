#include "querytool/Composizione.h"

#include "platform/core/ImportoDigitato.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace querytool {

// --- rows -------------------------------------------------------------------

Righe RiempiTabIntTmp(const QStringList &colonne)
{
    Righe r;
    int n = 0;
    for (const QString &c : colonne)
        r.push_back({++n, c.left(LunghezzaNome), mostra::Mostrato, QString()});
    return r;
}

int NuovoNumero(const Righe &righe)
{
    int massimo = 0;
    for (const RigaQuery &r : righe)
        massimo = std::max(massimo, r.Numero);
    return massimo + 1;
}

// --- helpers ----------------------------------------------------------------

QString EstraiCalc(const QString &condizione)
{
    const int p = condizione.toUpper().indexOf(QLatin1String("CALC"));
    if (p < 0)
        return QString();
    const QString resto = condizione.mid(p + 4, 255);
    QString out;
    int livello = 0;
    for (QChar c : resto) {
        if (c == QLatin1Char('('))
            ++livello;
        else if (c == QLatin1Char(')')) {
            if (livello == 0)
                break;
            --livello;
        }
        out += c;
    }
    return out;
}

QString EstraiExtract(const QString &condizione)
{
    const QString up = condizione.toUpper();
    return up.contains(QLatin1String("EXTRACT")) ? up : QString();
}

QString CampoAnnoOMese(bool anno, const QString &campo, const QString &nome)
{
    return QStringLiteral("(EXTRACT (") + (anno ? QStringLiteral("YEAR") : QStringLiteral("MONTH")) +
           QStringLiteral(" from ") + campo + QStringLiteral(")) AS ") + nome;
}

bool TestGroupBy(const QString &testo)
{
    const QString up = testo.toUpper();
    for (const char *w : {"SUM", "COUNT", "MIN", "MAX", "AVG"})
        if (up.contains(QLatin1String(w)))
            return true;
    return false;
}

namespace {
bool carattereNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

QString NumeroCondizione(const QString &testo, bool intero)
{
    // An amount or a real as an amount is typed, every decimal kept. In a
    // whole number a lone point is grouping where it stands in a group's
    // place (1.234); elsewhere (1.5) it cannot be, and stays a decimal point.
    using platform::LonePoint;
    return platform::canonicalTyped(testo, intero ? LonePoint::GroupWhereInPlace : LonePoint::Decimal).value_or(QString());
}

bool IdentificatoreSemplice(const QString &nome)
{
    if (nome.isEmpty() || nome.size() > 63 || !nome[0].isLetter())
        return false;
    for (QChar c : nome)
        if (c.unicode() > 127 || !carattereNome(c))
            return false;
    return true;
}

QString QualificaColonna(const QString &condizione, const QString &nome)
{
    if (nome.isEmpty())
        return condizione;
    QString out;
    QChar quote;
    const int n = condizione.size();
    for (int i = 0; i < n;) {
        const QChar c = condizione[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (condizione.mid(i, nome.size()) == nome) {
            const bool primaLibera = i == 0 || (!carattereNome(condizione[i - 1]) && condizione[i - 1] != QLatin1Char('.'));
            const int fine = i + int(nome.size());
            const bool dopoLibera = fine >= n || !carattereNome(condizione[fine]);
            if (primaLibera && dopoLibera) {
                out += QLatin1String("XX.") + nome;
                i = fine;
                continue;
            }
        }
        // A name that does not match here is copied whole, so that its tail
        // is never taken for the column (DATA inside DATAREG).
        if (carattereNome(c)) {
            int j = i;
            while (j < n && carattereNome(condizione[j]))
                ++j;
            out += condizione.mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString Letterale(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    if (v.canConvert<platform::Importo>() && v.userType() == qMetaTypeId<platform::Importo>()) {
        const qint64 s = v.value<platform::Importo>().scaled();
        return db::Decimal{s, 4}.toString();
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) + QLatin1Char('\'');
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        break;
    }
    QString t = v.toString();
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

namespace {
// Where the text, quoted name or comment that starts at `i` ends (the index
// after it), read as the engine reads them; `i` itself when none starts
// there; the end of the statement when it is left open.
int dopoTesto(const QString &sql, int i)
{
    const int n = int(sql.size());
    const QChar c = sql[i];
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        const int fine = sql.indexOf(QLatin1Char('\n'), i);
        return fine < 0 ? n : fine + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const int fine = sql.indexOf(QLatin1String("*/"), i + 2);
        return fine < 0 ? n : fine + 2;
    }
    const bool inizioParola = i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')
                                          || sql[i - 1] == QLatin1Char('$'));
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && inizioParola && i + 2 < n && sql[i + 1] == QLatin1Char('\'')) {
        const QChar apre = sql[i + 2];
        const QChar chiude = apre == QLatin1Char('(')   ? QLatin1Char(')')
                             : apre == QLatin1Char('[') ? QLatin1Char(']')
                             : apre == QLatin1Char('{') ? QLatin1Char('}')
                             : apre == QLatin1Char('<') ? QLatin1Char('>')
                                                        : apre;
        for (int j = i + 3; j + 1 < n; ++j)
            if (sql[j] == chiude && sql[j + 1] == QLatin1Char('\''))
                return j + 2;
        return n;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        for (int j = i + 1; j < n; ++j) {
            if (sql[j] != c)
                continue;
            if (j + 1 < n && sql[j + 1] == c) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    return i;
}
} // namespace

QString ConValoriLetterali(const QString &sql, const QVariantList &valori)
{
    QString out;
    int k = 0;
    for (int i = 0; i < sql.size();) {
        const int dopo = dopoTesto(sql, i);
        if (dopo > i) {
            out += sql.mid(i, dopo - i);
            i = dopo;
            continue;
        }
        const QChar c = sql[i++];
        if (c == QLatin1Char('?') && k < valori.size())
            out += Letterale(valori[k++]);
        else
            out += c;
    }
    return out;
}

namespace {

// A word of the statement as the engine's lexer cuts it: strings and
// comments are gone, a name in double quotes is its name.
struct Parola {
    // The name as the engine resolves it: a plain word in capitals, a
    // quoted name exactly as written (its trailing blanks do not count, as
    // in the catalogue's padded names).
    QString testo;
    bool nome = false;  // a word or a quoted name (else a sign or a number)
    // The word in capitals, for the engine's own words (GEN_ID, NEXT VALUE
    // FOR), read however they are written.
    QString chiave;
};

bool lettera(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }
bool cifra(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The closing sign of a q'…' string opened by `c`.
QChar chiusuraQ(QChar c)
{
    switch (c.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return c;
    }
}

// Cuts the statement the way Firebird 3's lexer does: '…' with doubled
// apostrophes, q'x…x' with any delimiter (brackets closed by their pair),
// "…" names with doubled quotes, -- and /* */ comments, numbers (a letter
// after a number starts a new word, so 1q'{…}' is a number and a string).
// Something the engine would refuse to read (a text left open, a q-string
// with a blank as delimiter) makes the whole statement suspect: nothing.
std::optional<std::vector<Parola>> parole(const QString &sql)
{
    std::vector<Parola> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The engine ends the comment at any line end: LF, CR or CR LF.
            int fine = i + 2;
            while (fine < n && sql[fine] != QLatin1Char('\n') && sql[fine] != QLatin1Char('\r'))
                ++fine;
            i = fine < n ? fine + 1 : n;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int fine = sql.indexOf(QLatin1String("*/"), i + 2);
            if (fine < 0)
                return std::nullopt;
            i = fine + 2;
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && sql[i + 1] == QLatin1Char('\'')) {
            const QChar apre = sql[i + 2];
            if (apre.isSpace())
                return std::nullopt;
            const QChar chiude = chiusuraQ(apre);
            int j = i + 3;
            while (j + 1 < n && !(sql[j] == chiude && sql[j + 1] == QLatin1Char('\'')))
                ++j;
            if (j + 1 >= n)
                return std::nullopt;
            i = j + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString testo;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    return std::nullopt;
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        testo += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                testo += sql[j++];
            }
            if (c == QLatin1Char('"')) {
                while (!testo.isEmpty() && testo.back() == QLatin1Char(' '))
                    testo.chop(1);
                // A name the engine would not take (empty, longer than the
                // catalogue keeps) cannot be looked up: the statement is not
                // read as safe.
                if (testo.isEmpty() || testo.size() > 63)
                    return std::nullopt;
                out.push_back({testo, true, testo.toUpper()});
            }
            i = j + 1;
        } else if (lettera(c)) {
            int j = i + 1;
            while (j < n && (lettera(sql[j]) || cifra(sql[j]) || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            const QString parola = sql.mid(i, j - i).toUpper();
            if (parola.size() > 63)
                return std::nullopt;
            out.push_back({parola, true, parola});
            i = j;
        } else if (cifra(c) || (c == QLatin1Char('.') && i + 1 < n && cifra(sql[i + 1]))) {
            int j = i;
            if (c == QLatin1Char('0') && i + 1 < n && (sql[i + 1] == QLatin1Char('x') || sql[i + 1] == QLatin1Char('X'))) {
                j = i + 2;
                while (j < n && (cifra(sql[j]) || QStringLiteral("abcdefABCDEF").contains(sql[j])))
                    ++j;
            } else {
                while (j < n && (cifra(sql[j]) || sql[j] == QLatin1Char('.')))
                    ++j;
                if (j < n && (sql[j] == QLatin1Char('e') || sql[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (sql[k] == QLatin1Char('+') || sql[k] == QLatin1Char('-')))
                        ++k;
                    if (k < n && cifra(sql[k])) {
                        j = k;
                        while (j < n && cifra(sql[j]))
                            ++j;
                    }
                }
            }
            out.push_back({sql.mid(i, j - i), false});
            i = j;
        } else {
            out.push_back({QString(c), false});
            ++i;
        }
    }
    return out;
}

} // namespace

LetturaSql LeggiSql(const QString &sql)
{
    const auto p = parole(sql);
    if (!p)
        return LetturaSql::Illeggibile;
    const std::vector<Parola> &w = *p;
    for (size_t i = 0; i < w.size(); ++i) {
        if (!w[i].nome)
            continue;
        if (w[i].chiave == QLatin1String("GEN_ID") && i + 1 < w.size() && w[i + 1].testo == QLatin1String("("))
            return LetturaSql::Generatori;
        if (w[i].chiave == QLatin1String("NEXT") && i + 2 < w.size() && w[i + 1].chiave == QLatin1String("VALUE")
            && w[i + 2].chiave == QLatin1String("FOR"))
            return LetturaSql::Generatori;
    }
    return LetturaSql::Sicura;
}

bool AvanzaGeneratori(const QString &sql) { return LeggiSql(sql) != LetturaSql::Sicura; }

QString RoutineChiamata(const QString &sql, const QSet<QString> &routine)
{
    if (routine.isEmpty())
        return {};
    const auto p = parole(sql);
    if (!p)
        return {};
    const std::vector<Parola> &w = *p;
    for (size_t i = 0; i < w.size(); ++i) {
        // A name after a point is a column (XX.NOME) or a routine of a
        // package, whose own name comes before it.
        if (!w[i].nome || (i > 0 && !w[i - 1].nome && w[i - 1].testo == QLatin1String(".")))
            continue;
        if (routine.contains(w[i].testo))
            return w[i].testo;
    }
    return {};
}

QSet<QString> RoutineArchivio(db::Database &d)
{
    QSet<QString> out;
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction t(d, tp);
    t.start();
    db::Query q(d, &t,
                // A routine of a package is called through the package's name.
                // Names as the catalogue keeps them (a quoted one as written,
                // leading blanks included), less the padding.
                "SELECT TRIM(TRAILING FROM RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
                "UNION SELECT TRIM(TRAILING FROM RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
                "UNION SELECT TRIM(TRAILING FROM RDB$PACKAGE_NAME) FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    q.open();
    while (!q.eof()) {
        out.insert(q.row()[0].toString());
        q.next();
    }
    t.commit();
    return out;
}

void ControllaSolaLettura(const QString &sql, const QSet<QString> &routine)
{
    ControllaSolaLettura(sql);
    const QString nome = RoutineChiamata(sql, routine);
    if (!nome.isEmpty())
        throw ErroreComposizione(
            QStringLiteral("Le condizioni non possono richiamare le procedure o le funzioni dell'archivio (%1): possono "
                           "cambiarlo. Per usarle l'installazione deve configurare l'utente di sola lettura "
                           "(QUADREL_QUERY_USER).")
                .arg(nome),
            nome);
}

namespace {
QString testoCatalogo(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}
} // namespace

SorgentiArchivio LeggiSorgentiArchivio(db::Database &d, const QSet<QString> &nomi)
{
    SorgentiArchivio out;
    if (nomi.isEmpty())
        return out;
    const QStringList elenco(nomi.cbegin(), nomi.cend());
    // The names go in as bound values, as many marks as names, a few
    // hundred at most at a time.
    constexpr qsizetype blocco = 500;
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction t(d, tp);
    t.start();
    for (qsizetype inizio = 0; inizio < elenco.size(); inizio += blocco) {
        const QStringList parte = elenco.mid(inizio, blocco);
        QStringList segni;
        // Typed wider than the catalogue's names: a longer name is simply
        // not there.
        for (qsizetype i = 0; i < parte.size(); ++i)
            segni << QStringLiteral("CAST(? AS VARCHAR(252))");
        const QString in = segni.join(QLatin1Char(','));
        // One statement: the views among the names, then the computed
        // columns of the tables among them (a view's columns are its
        // source's).
        db::Query q(d, &t,
                    db::Sql::Composta(QStringLiteral("SELECT 0, TRIM(TRAILING FROM RDB$RELATION_NAME), CAST(NULL AS VARCHAR(63)), RDB$VIEW_SOURCE "
                                   "FROM RDB$RELATIONS "
                                   "WHERE RDB$RELATION_NAME IN (%1) AND RDB$VIEW_BLR IS NOT NULL "
                                   "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                   "UNION ALL "
                                   "SELECT 1, TRIM(TRAILING FROM RF.RDB$RELATION_NAME), TRIM(TRAILING FROM RF.RDB$FIELD_NAME), "
                                   "F.RDB$COMPUTED_SOURCE "
                                   "FROM RDB$RELATION_FIELDS RF "
                                   "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                   "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                                   "WHERE RF.RDB$RELATION_NAME IN (%1) AND F.RDB$COMPUTED_BLR IS NOT NULL "
                                   "AND R.RDB$VIEW_BLR IS NULL AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                                   "UNION ALL "
                                   "SELECT 2, TRIM(TRAILING FROM RDB$FIELD_NAME), CAST(NULL AS VARCHAR(63)), "
                                   "RDB$VALIDATION_SOURCE FROM RDB$FIELDS "
                                   "WHERE RDB$FIELD_NAME IN (%1) AND RDB$VALIDATION_BLR IS NOT NULL "
                                   "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                        .arg(in)));
        for (int volta = 0; volta < 3; ++volta)
            for (qsizetype i = 0; i < parte.size(); ++i)
                q.bind(int(volta * parte.size() + i), parte[i]);
        q.open();
        while (!q.eof()) {
            const auto r = q.row();
            const QString sorgente = testoCatalogo(r[3]);
            std::optional<QString> letta =
                sorgente.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(sorgente);
            // Kept as the catalogue spells them: the statement's names are
            // resolved the same way, and "qv" is not QV.
            if (r[0].toInt() == 0)
                out.viste.insert(r[1].toString(), std::move(letta));
            else if (r[0].toInt() == 2)
                out.domini.insert(r[1].toString(), std::move(letta));
            else
                out.calcolate[r[1].toString()].emplace_back(r[2].toString(), std::move(letta));
            q.next();
        }
    }
    t.commit();
    return out;
}

namespace {

struct VisitaSorgenti {
    const LetturaSorgenti &lettura;
    const QSet<QString> &routine;
    SorgentiArchivio sorgenti; // those of the names asked so far
    QSet<QString> chiesti;
    QSet<QString> visti;

    [[noreturn]] static void rifiuta(const QString &oggetto, const QString &motivo, const QString &nome)
    {
        throw ErroreComposizione(QStringLiteral("L'interrogazione legge %1, %2: non viene eseguita.").arg(oggetto, motivo),
                                 nome);
    }

    // The sources of the names not asked for yet.
    void chiedi(const QSet<QString> &nomi)
    {
        QSet<QString> nuovi = nomi;
        nuovi.subtract(chiesti);
        if (nuovi.isEmpty())
            return;
        chiesti.unite(nuovi);
        SorgentiArchivio letti = lettura(nuovi);
        for (auto it = letti.viste.cbegin(); it != letti.viste.cend(); ++it)
            sorgenti.viste.insert(it.key(), it.value());
        for (auto it = letti.calcolate.cbegin(); it != letti.calcolate.cend(); ++it)
            sorgenti.calcolate.insert(it.key(), it.value());
        for (auto it = letti.domini.cbegin(); it != letti.domini.cend(); ++it)
            sorgenti.domini.insert(it.key(), it.value());
    }

    // `oggetto` empty: the statement itself, whose own words the text
    // check has already read.
    void leggi(const QString &testo, const QString &oggetto, const QString &nome, const QString &relazione)
    {
        const auto p = parole(testo);
        if (!p) {
            if (oggetto.isEmpty())
                return;
            rifiuta(oggetto, QStringLiteral("la cui definizione non si può leggere"), nome);
        }
        const std::vector<Parola> &w = *p;
        if (!oggetto.isEmpty()) {
            switch (LeggiSql(testo)) {
            case LetturaSql::Sicura:
                break;
            case LetturaSql::Generatori:
                rifiuta(oggetto, QStringLiteral("che fa avanzare i generatori (GEN_ID, NEXT VALUE FOR)"), nome);
            case LetturaSql::Illeggibile:
                rifiuta(oggetto, QStringLiteral("la cui definizione non si può leggere"), nome);
            }
            // Run with the object's own rights, not the login's: its
            // routines are refused whoever runs the query.
            const QString chiamata = RoutineChiamata(testo, routine);
            if (!chiamata.isEmpty())
                rifiuta(oggetto,
                        QStringLiteral("che richiama %1, procedura o funzione dell'archivio che può cambiarlo").arg(chiamata),
                        nome);
        }
        QSet<QString> nomi, candidati;
        bool tutte = false;
        for (size_t i = 0; i < w.size(); ++i) {
            if (!w[i].nome) {
                tutte = tutte || w[i].testo == QLatin1String("*");
                continue;
            }
            // A NATURAL join compares every column the two sides share,
            // computed ones too, without naming any.
            tutte = tutte || w[i].chiave == QLatin1String("NATURAL");
            nomi.insert(w[i].testo);
            // A name after a point is a column (or a package's routine).
            if (!(i > 0 && !w[i - 1].nome && w[i - 1].testo == QLatin1String(".")))
                candidati.insert(w[i].testo);
        }
        if (!relazione.isEmpty())
            candidati.insert(relazione);
        chiedi(candidati);
        QStringList relazioni;
        for (const QString &r : std::as_const(candidati))
            if (sorgenti.viste.contains(r) || sorgenti.calcolate.contains(r) || sorgenti.domini.contains(r))
                relazioni << r;
        relazioni.sort(); // the same refusal whatever the order of the set
        for (const QString &r : std::as_const(relazioni)) {
            if (auto d = sorgenti.domini.constFind(r); d != sorgenti.domini.cend()) {
                // A CAST to the domain runs its CHECK on the value.
                const QString chiave = QStringLiteral("D:") + r;
                if (!visti.contains(chiave)) {
                    visti.insert(chiave);
                    const QString descr = QStringLiteral("il dominio ") + r;
                    if (!d->has_value())
                        rifiuta(descr, QStringLiteral("il cui controllo non si può leggere"), r);
                    const QString sorgente = **d;
                    leggi(sorgente, descr, r, QString());
                }
            }
            if (auto v = sorgenti.viste.constFind(r); v != sorgenti.viste.cend()) {
                const QString chiave = QStringLiteral("V:") + r;
                if (!visti.contains(chiave)) {
                    visti.insert(chiave);
                    const QString descr = QStringLiteral("la vista ") + r;
                    if (!v->has_value())
                        rifiuta(descr, QStringLiteral("la cui definizione non si può leggere"), r);
                    const QString sorgente = **v;
                    leggi(sorgente, descr, r, QString());
                }
            }
            const auto c = sorgenti.calcolate.constFind(r);
            if (c == sorgenti.calcolate.cend())
                continue;
            const auto colonne = *c;
            for (const auto &[colonna, sorgente] : colonne) {
                const QString chiave = QStringLiteral("C:") + r + QLatin1Char('.') + colonna;
                if ((!tutte && !nomi.contains(colonna)) || visti.contains(chiave))
                    continue;
                visti.insert(chiave);
                const QString descr = QStringLiteral("la colonna calcolata ") + r + QLatin1Char('.') + colonna;
                if (!sorgente)
                    rifiuta(descr, QStringLiteral("la cui definizione non si può leggere"), colonna);
                // A computed column may read the other columns of its
                // table by their bare names.
                leggi(*sorgente, descr, colonna, r);
            }
        }
    }
};

} // namespace

void ControllaSorgenti(const QString &sql, const LetturaSorgenti &leggi, const QSet<QString> &routine)
{
    VisitaSorgenti v{leggi, routine, {}, {}, {}};
    v.leggi(sql, QString(), QString(), QString());
}

void ControllaSorgenti(const QString &sql, const SorgentiArchivio &sorgenti, const QSet<QString> &routine)
{
    ControllaSorgenti(
        sql,
        [&sorgenti](const QSet<QString> &nomi) {
            SorgentiArchivio out;
            for (const QString &n : nomi) {
                if (auto v = sorgenti.viste.constFind(n); v != sorgenti.viste.cend())
                    out.viste.insert(n, *v);
                if (auto c = sorgenti.calcolate.constFind(n); c != sorgenti.calcolate.cend())
                    out.calcolate.insert(n, *c);
                if (auto d = sorgenti.domini.constFind(n); d != sorgenti.domini.cend())
                    out.domini.insert(n, *d);
            }
            return out;
        },
        routine);
}

void ControllaSolaLettura(const QString &sql)
{
    switch (LeggiSql(sql)) {
    case LetturaSql::Sicura:
        return;
    case LetturaSql::Generatori:
        throw ErroreComposizione(
            QStringLiteral("Le condizioni non possono far avanzare i generatori (GEN_ID, NEXT VALUE FOR)."), QString());
    case LetturaSql::Illeggibile:
        throw ErroreComposizione(
            QStringLiteral("Le condizioni contengono un testo, un nome o un commento non chiuso: non vengono eseguite."),
            QString());
    }
}

QString TestoClipboard(const Composta &c)
{
    QString t = ConValoriLetterali(c.sql(), c.valori);
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return t;
}

} // namespace querytool
