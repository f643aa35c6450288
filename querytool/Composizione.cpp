#include "querytool/Composizione.h"

#include "framework/session/DatabaseOpen.h"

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

// --- catalogue --------------------------------------------------------------

QString CatalogoQuery::tabella(const QString &nomeDato)
{
    const QString nome = nomeDato.trimmed();
    if (nome.isEmpty() || nome.size() > 63 || nome.contains(QLatin1Char('"')))
        return QString();
    auto it = m_nomi.find(nome);
    if (it != m_nomi.end())
        return it->second;
    QString trovato;
    db::Query &q = m_db->keptStatement(
        QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ? AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        m_db->keptReadTransaction());
    for (const QString &prova : {nome, nome.toUpper()}) {
        q.bind(0, prova);
        if (!q.scalar().isNull()) {
            trovato = prova;
            break;
        }
    }
    m_nomi[nome] = trovato;
    return trovato;
}

const std::vector<db::FieldInfo> &CatalogoQuery::colonne(const QString &tabellaData)
{
    static const std::vector<db::FieldInfo> nessuna;
    const QString t = tabella(tabellaData);
    if (t.isEmpty())
        return nessuna;
    auto it = m_colonne.find(t);
    if (it != m_colonne.end())
        return it->second;
    // The statement is only prepared: the engine describes the columns with
    // the kinds every other read of the layer sees.
    db::Query q(*m_db, &m_db->keptReadTransaction(), QStringLiteral("SELECT * FROM \"%1\"").arg(t));
    q.prepare();
    return m_colonne[t] = q.fields();
}

std::optional<db::FieldKind> CatalogoQuery::tipo(const QString &tabellaData, const QString &colonna)
{
    const QString up = colonna.trimmed().toUpper();
    for (const db::FieldInfo &f : colonne(tabellaData))
        if (f.field == up || f.name == up)
            return f.kind;
    return std::nullopt;
}

QStringList CatalogoQuery::tabelle()
{
    QStringList out;
    db::Query q(*m_db, &m_db->keptReadTransaction(),
                QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (q.open(); !q.eof(); q.next())
        out << q.value(0).toString().trimmed();
    out.sort();
    return out;
}

QStringList CatalogoQuery::nomiColonne(const QString &tabellaData)
{
    QStringList out;
    for (const db::FieldInfo &f : colonne(tabellaData))
        out << f.name;
    return out;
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
    QString testo; // upper case for plain words
    bool nome = false;  // a word or a quoted name (else a sign or a number)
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
            const int fine = sql.indexOf(QLatin1Char('\n'), i);
            i = fine < 0 ? n : fine + 1;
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
            if (c == QLatin1Char('"'))
                out.push_back({testo.toUpper(), true});
            i = j + 1;
        } else if (lettera(c)) {
            int j = i + 1;
            while (j < n && (lettera(sql[j]) || cifra(sql[j]) || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            out.push_back({sql.mid(i, j - i).toUpper(), true});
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
        if (w[i].testo == QLatin1String("GEN_ID") && i + 1 < w.size() && w[i + 1].testo == QLatin1String("("))
            return LetturaSql::Generatori;
        if (w[i].testo == QLatin1String("NEXT") && i + 2 < w.size() && w[i + 1].testo == QLatin1String("VALUE")
            && w[i + 2].testo == QLatin1String("FOR"))
            return LetturaSql::Generatori;
    }
    return LetturaSql::Sicura;
}

bool AvanzaGeneratori(const QString &sql) { return LeggiSql(sql) != LetturaSql::Sicura; }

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

// --- generator --------------------------------------------------------------

namespace {

const QString Alias = QStringLiteral("XX.");

// "CLIENTI = A": the table name and its letter.
bool leggiRigaTabella(const QString &nome, QString &tabella, QChar &lettera)
{
    if (nome.size() < 5 || nome.mid(nome.size() - 4, 3) != QLatin1String(" = "))
        return false;
    lettera = nome.back();
    if (lettera < QLatin1Char('A') || lettera > QLatin1Char('Z'))
        return false;
    tabella = nome.left(nome.size() - 4);
    return true;
}

bool conPrefisso(const QString &nome) { return nome.size() > 2 && nome[1] == QLatin1Char('.'); }

QString colonnaSelect(const QString &nome) { return conPrefisso(nome) ? nome : Alias + nome; }

bool testoCalcolato(const QString &condizione)
{
    return !EstraiCalc(condizione).isEmpty() || !EstraiExtract(condizione).isEmpty();
}

// The name a computed column gives itself: what follows "AS " up to the
// next ")", blanks removed; "XXXXXX" when there is none.
QString nomeCalcolo(const QString &testo)
{
    static const QRegularExpression as(QStringLiteral("\\bAS\\s"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = as.match(testo);
    if (!m.hasMatch())
        return QStringLiteral("XXXXXX");
    QString resto = testo.mid(m.capturedEnd());
    const int chiusa = resto.indexOf(QLatin1Char(')'));
    if (chiusa >= 0)
        resto = resto.left(chiusa);
    resto.remove(QLatin1Char(' '));
    return resto.isEmpty() ? QStringLiteral("XXXXXX") : resto;
}

// The arguments of "SOMMAPROG(...)" or "INTEROQXV(...)", blanks removed.
QString argomenti(const QString &testo, const QString &parola)
{
    const int p = testo.toUpper().indexOf(parola);
    const int aperta = testo.indexOf(QLatin1Char('('), p);
    if (aperta < 0)
        return QString();
    const int chiusa = testo.indexOf(QLatin1Char(')'), aperta);
    QString a = testo.mid(aperta + 1, chiusa < 0 ? -1 : chiusa - aperta - 1);
    a.remove(QLatin1Char(' '));
    return a;
}

} // namespace

TIBFQuer::TIBFQuer(CatalogoQuery &catalogo, const QString &tabellaPrincipale)
    : m_cat(&catalogo), m_tabella(catalogo.tabella(tabellaPrincipale))
{
    if (m_tabella.isEmpty())
        m_tabella = tabellaPrincipale;
}

std::optional<db::FieldKind> TIBFQuer::DeterminaTipoCampo(const Righe &righe, const QString &nome)
{
    return tipoColonna(righe, nome, nome);
}

std::optional<db::FieldKind> TIBFQuer::tipoColonna(const Righe &righe, const QString &nome, const QString &)
{
    if (!conPrefisso(nome)) {
        if (nome.contains(QLatin1Char('.')))
            return std::nullopt;
        return m_cat->tipo(m_tabella, nome);
    }
    const QChar lettera = nome[0];
    // The nearest table row of that letter above the row of this name (or
    // above the end when no row has it).
    int da = int(righe.size()) - 1;
    for (int i = 0; i < int(righe.size()); ++i)
        if (righe[size_t(i)].Nome == nome) {
            da = i;
            break;
        }
    for (int i = da; i >= 0; --i) {
        const RigaQuery &r = righe[size_t(i)];
        QString t;
        QChar l;
        if (mostra::tabella(r.Mostra) && leggiRigaTabella(r.Nome, t, l) && l == lettera)
            return m_cat->tipo(t, nome.mid(2));
    }
    return std::nullopt;
}

QString TIBFQuer::testSottostringa(const Righe &righe, const QString &nome, const QString &testo,
                                   QVariantList &valori)
{
    const QString colonna = conPrefisso(nome) ? nome : Alias + nome;
    const std::optional<db::FieldKind> k = tipoColonna(righe, nome, nome);
    valori << QVariant(QLatin1Char('%') + testo + QLatin1Char('%'));
    const QString valore = QStringLiteral("CAST(? AS VARCHAR(%1))").arg(LunghezzaCondizione + 16);
    if (k && (*k == db::FieldKind::Memo || *k == db::FieldKind::Blob))
        return QStringLiteral("(UPPER(") + colonna + QStringLiteral(") LIKE (") + valore + QStringLiteral("))");
    // A text column is compared as it is: a cast to 256 characters would
    // fail on a longer value.
    if (k && *k == db::FieldKind::Text)
        return QStringLiteral("(UPPER (") + colonna + QStringLiteral(") LIKE UPPER(") + valore + QStringLiteral("))");
    return QStringLiteral("(UPPER (CAST(") + colonna + QStringLiteral(" AS CHARACTER(256)) ) LIKE UPPER(") + valore +
           QStringLiteral("))");
}

Composta TIBFQuer::Interroga(const Righe &tutte, int primo, int ultimo)
{
    // 1. The rows of the range, in Numero order.
    Righe righe;
    for (const RigaQuery &r : tutte)
        if (r.Numero >= primo && r.Numero <= ultimo)
            righe.push_back(r);
    std::stable_sort(righe.begin(), righe.end(), [](const RigaQuery &a, const RigaQuery &b) { return a.Numero < b.Numero; });

    if (m_cat->tabella(m_tabella).isEmpty())
        throw ErroreComposizione(QStringLiteral("Tabella non presente in archivio: %1").arg(m_tabella), m_tabella);

    // Every table and column a row names must be in the catalogue.
    std::map<QChar, QString> lettere;
    auto controllaColonna = [&](const QString &nome, const QString &rigaNome) {
        QString tabella = m_tabella, colonna = nome;
        if (conPrefisso(nome)) {
            auto it = lettere.find(nome[0]);
            if (it == lettere.end())
                throw ErroreComposizione(QStringLiteral("Tabella collegata non presente nella query: %1").arg(nome), rigaNome);
            tabella = it->second;
            colonna = nome.mid(2);
        }
        bool trovata = false;
        if (IdentificatoreSemplice(colonna))
            for (const db::FieldInfo &f : m_cat->colonne(tabella))
                if (f.name == colonna.toUpper())
                    trovata = true;
        if (!trovata)
            throw ErroreComposizione(QStringLiteral("Campo non presente in archivio: %1").arg(nome), rigaNome);
    };
    for (const RigaQuery &r : righe) {
        if (mostra::tabella(r.Mostra)) {
            QString t;
            QChar l;
            if (r.Condizione == QLatin1String("UNION") || !leggiRigaTabella(r.Nome, t, l) ||
                !(r.Condizione.isEmpty() || (r.Mostra == mostra::LeftJoin && r.Condizione == QLatin1String("P"))))
                throw ErroreComposizione(QStringLiteral("Riga di tabella non valida: %1").arg(r.Nome), r.Nome);
            const QString nomeCat = m_cat->tabella(t);
            if (nomeCat.isEmpty())
                throw ErroreComposizione(QStringLiteral("Tabella non presente in archivio: %1").arg(t), r.Nome);
            lettere[l] = nomeCat;
        } else if (r.Mostra == mostra::Collegamento) {
            if (!conPrefisso(r.Nome))
                throw ErroreComposizione(QStringLiteral("Collegamento non valido: %1").arg(r.Nome), r.Nome);
            controllaColonna(r.Nome, r.Nome);
            controllaColonna(r.Condizione, r.Nome);
        } else if (mostra::campo(r.Mostra)) {
            controllaColonna(r.Nome, r.Nome);
        }
    }

    Composta c;
    c.righe << QStringLiteral("SELECT");

    // 3. Select list.
    QStringList voci;
    int colonneContate = 0;
    bool gruppo = false;
    for (const RigaQuery &r : righe) {
        if (mostra::selezionato(r.Mostra)) {
            voci << colonnaSelect(r.Nome);
            ++colonneContate;
        }
        if (r.Mostra == mostra::Blocco || r.Mostra == mostra::Successiva)
            continue;
        QString calcolo = EstraiCalc(r.Condizione);
        if (!calcolo.isEmpty()) {
            const QString up = calcolo.toUpper();
            if (up.contains(QLatin1String("SOMMAPROG"))) {
                CalcoloAggiunto a;
                a.tipo = CalcoloAggiunto::SommaProgressiva;
                const QString arg = argomenti(calcolo, QStringLiteral("SOMMAPROG"));
                const int virgola = arg.indexOf(QLatin1Char(','));
                a.colonna = virgola < 0 ? arg : arg.left(virgola);
                if (virgola >= 0)
                    a.ordinamento = arg.mid(virgola + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
                a.nome = nomeCalcolo(calcolo);
                c.calcoli.push_back(a);
                calcolo.clear();
            } else if (up.contains(QLatin1String("INTEROQXV"))) {
                CalcoloAggiunto a;
                a.tipo = CalcoloAggiunto::ParteIntera;
                a.colonna = argomenti(calcolo, QStringLiteral("INTEROQXV"));
                a.nome = nomeCalcolo(calcolo);
                c.calcoli.push_back(a);
                calcolo.clear();
            }
        } else {
            calcolo = EstraiExtract(r.Condizione);
            if (!calcolo.isEmpty())
                ++colonneContate;
        }
        if (TestGroupBy(calcolo))
            gruppo = true;
        if (!calcolo.isEmpty()) {
            const int set = calcolo.indexOf(QLatin1String("(Set)"));
            if (set >= 0)
                calcolo.replace(set, 5, QStringLiteral("(\"%1\".\"Set\")").arg(m_tabella));
            voci << calcolo;
        }
    }
    for (int i = 0; i < voci.size(); ++i)
        c.righe << (i + 1 < voci.size() ? voci[i] + QLatin1Char(',') : voci[i]);

    // 4. Tables.
    QStringList tabelle;
    tabelle << QLatin1Char('"') + m_tabella + QStringLiteral("\" XX ");
    std::vector<bool> copertaDaP(righe.size(), false);
    int giunzioni = 0;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaQuery &r = righe[i];
        if (!mostra::tabella(r.Mostra))
            continue;
        ++giunzioni;
        QString t;
        QChar l;
        leggiRigaTabella(r.Nome, t, l);
        QString giunzione = (r.Mostra == mostra::LeftJoin ? QStringLiteral("LEFT JOIN \"") : QStringLiteral("RIGHT JOIN \"")) +
                            lettere[l] + QStringLiteral("\" ") + r.Nome.right(2);
        QString on = QStringLiteral("(");
        size_t j = i + 1;
        for (; j < righe.size() && righe[j].Mostra == mostra::Collegamento; ++j) {
            if (on != QLatin1String("("))
                on += QStringLiteral(") AND (");
            const QString &cond = righe[j].Condizione;
            on += righe[j].Nome + QLatin1Char('=') + (cond.contains(QLatin1Char('.')) ? cond : Alias + cond);
        }
        if (r.Condizione == QLatin1String("P")) {
            for (size_t k = i + 1; k < righe.size(); ++k) {
                const int m = righe[k].Mostra;
                if (m != mostra::NonMostrato && m != mostra::Mostrato && m != mostra::Collegamento)
                    break;
                copertaDaP[k] = true;
            }
            for (; j < righe.size(); ++j) {
                const RigaQuery &f = righe[j];
                if (f.Mostra != mostra::NonMostrato && f.Mostra != mostra::Mostrato)
                    break;
                if (f.Condizione.isEmpty())
                    continue;
                if (on != QLatin1String("("))
                    on += QStringLiteral(") AND (");
                if (f.Condizione.startsWith(QLatin1Char('(')))
                    on += f.Condizione;
                else
                    on += testSottostringa(righe, f.Nome, f.Condizione, c.valori);
            }
        }
        on += QLatin1Char(')');
        if (giunzioni >= 2) {
            tabelle.front().prepend(QLatin1Char('('));
            tabelle.back().append(QLatin1Char(')'));
        }
        tabelle << giunzione << QStringLiteral("ON (") + on + QLatin1Char(')');
    }
    c.righe << QStringLiteral("FROM ");
    c.righe << tabelle;

    // 5. WHERE.
    auto filtra = [&](size_t i) {
        const RigaQuery &r = righe[i];
        return !copertaDaP[i] && mostra::campo(r.Mostra) && !r.Condizione.isEmpty() && !testoCalcolato(r.Condizione);
    };
    bool esisteFiltro = false;
    for (size_t i = 0; i < righe.size(); ++i)
        esisteFiltro = esisteFiltro || filtra(i);
    if (esisteFiltro) {
        c.righe << QStringLiteral("WHERE ");
        QString pendente;
        for (size_t i = 0; i < righe.size(); ++i) {
            if (!filtra(i))
                continue;
            const RigaQuery &r = righe[i];
            QString cond = r.Condizione;
            if (!pendente.isEmpty())
                c.righe << QLatin1Char('(') + pendente + QStringLiteral(") and");
            if (cond.startsWith(QLatin1Char('('))) {
                if (!cond.contains(QLatin1Char('.')))
                    cond = QualificaColonna(cond, r.Nome);
                // Dates typed dd/mm/yyyy reach the engine as mm/dd/yyyy;
                // a date-shaped text compared with a text column is left
                // as typed.
                const std::optional<db::FieldKind> k = tipoColonna(righe, r.Nome, r.Nome);
                if (!(k && (*k == db::FieldKind::Text || *k == db::FieldKind::Memo)))
                    cond = session::ConvertiDateSQL(cond);
                pendente = cond;
            } else {
                pendente = testSottostringa(righe, r.Nome, cond, c.valori);
            }
        }
        c.righe << QLatin1Char('(') + pendente + QLatin1Char(')');
    }

    // 6. GROUP BY.
    if (gruppo && colonneContate > 0) {
        QStringList gruppi;
        for (const RigaQuery &r : righe)
            if (mostra::selezionato(r.Mostra))
                gruppi << colonnaSelect(r.Nome);
        if (!gruppi.isEmpty()) {
            c.righe << QStringLiteral("GROUP BY");
            for (int i = 0; i < gruppi.size(); ++i)
                c.righe << (i + 1 < gruppi.size() ? gruppi[i] + QLatin1Char(',') : gruppi[i]);
        }
    }

    // The running sum's order columns (of the last one that names some),
    // each a column of the catalogue.
    for (auto it = c.calcoli.rbegin(); it != c.calcoli.rend(); ++it) {
        if (it->tipo != CalcoloAggiunto::SommaProgressiva || it->ordinamento.isEmpty())
            continue;
        QStringList ordine;
        for (const QString &o : it->ordinamento) {
            QString nome = o;
            if (nome.startsWith(Alias, Qt::CaseInsensitive))
                nome = nome.mid(3);
            try {
                controllaColonna(nome, o);
            } catch (const ErroreComposizione &) {
                ordine.clear();
                break;
            }
            ordine << (conPrefisso(nome) ? nome : Alias + nome.toUpper());
        }
        c.ordineSommaProg = ordine;
        if (ordine.isEmpty())
            c.ordineSommaProg = QStringList{QString()}; // asked for, refused
        break;
    }
    return c;
}

Composta TIBFQuer::EseguiInterrogazione(const Righe &tutte, bool unione)
{
    Righe righe = tutte;
    std::stable_sort(righe.begin(), righe.end(), [](const RigaQuery &a, const RigaQuery &b) { return a.Numero < b.Numero; });
    if (righe.empty())
        return Interroga(righe, 0, -1);
    if (!unione)
        return Interroga(righe, righe.front().Numero, righe.back().Numero);

    Composta tutto;
    size_t inizio = 0;
    bool primaParte = true;
    while (inizio < righe.size()) {
        size_t fine = inizio;
        while (fine < righe.size()) {
            const int m = righe[fine].Mostra;
            if (m == mostra::Blocco || (!primaParte && m == mostra::Successiva))
                break;
            ++fine;
        }
        const size_t ultima = std::min(fine, righe.size() - 1);
        Composta parte = Interroga(righe, righe[inizio].Numero, righe[ultima].Numero);
        if (!primaParte)
            tutto.righe << QStringLiteral("UNION");
        tutto.righe << parte.righe;
        tutto.valori << parte.valori;
        for (auto &a : parte.calcoli)
            tutto.calcoli.push_back(a);
        if (!parte.ordineSommaProg.isEmpty())
            tutto.ordineSommaProg = parte.ordineSommaProg;
        primaParte = false;
        if (fine + 1 < righe.size() && mostra::tabella(righe[fine + 1].Mostra))
            inizio = fine + 2;
        else
            break;
    }
    return tutto;
}

// --- display codes ------------------------------------------------------------

int TIBFQuer::codice(int colonna) const
{
    return colonna >= 0 && size_t(colonna) < Codici.size() ? Codici[size_t(colonna)] : 0;
}

void TIBFQuer::setCodice(int colonna, int valore)
{
    if (colonna < 0)
        return;
    if (size_t(colonna) >= Codici.size())
        Codici.resize(size_t(colonna) + 1, 0);
    Codici[size_t(colonna)] = valore;
}

namespace {
QString cinqueCifre(int codice) { return (QStringLiteral("00000") + QString::number(codice)).right(5); }
} // namespace

int TIBFQuer::EstraiPosizioneOrdinamento(int codice) { return cinqueCifre(codice).mid(1, 2).toInt(); }

bool TIBFQuer::ControlloSuTotali(int colonna) const { return cinqueCifre(codice(colonna))[3] == QLatin1Char('1'); }

int TIBFQuer::TipoRaggruppamento(int colonna) const { return cinqueCifre(codice(colonna))[4].digitValue(); }

void TIBFQuer::AggTipoRaggruppamento(int colonna, QChar cifra)
{
    QString s = cinqueCifre(codice(colonna));
    s[4] = cifra;
    setCodice(colonna, s.toInt());
}

QStringList TIBFQuer::RigheOrderBy(int colonne) const
{
    bool discendente = false;
    std::vector<int> posti(32, 0);
    bool chiave = false;
    for (size_t i = 0; i < Codici.size(); ++i) {
        const int k = Codici[i];
        if (k > 9999)
            discendente = true;
        const int p = EstraiPosizioneOrdinamento(k);
        if (p >= 1 && p <= 31 && int(i) < colonne) {
            posti[size_t(p)] = int(i) + 1;
            chiave = true;
        }
    }
    if (!chiave)
        return {};
    QStringList chiavi;
    for (int p = 1; p <= 31; ++p)
        if (posti[size_t(p)])
            chiavi << QString::number(posti[size_t(p)]) + (discendente ? QStringLiteral(" DESC") : QString());
    QStringList out{QStringLiteral("ORDER BY")};
    for (int i = 0; i < chiavi.size(); ++i)
        out << (i + 1 < chiavi.size() ? chiavi[i] + QStringLiteral(", ") : chiavi[i]);
    return out;
}

} // namespace querytool
