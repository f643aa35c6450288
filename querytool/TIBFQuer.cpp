/*
 * Composes the SELECT for a list of query rows and keeps a five-digit display code per result
 * column. Interroga checks the rows against the catalogue first, then appends the select list, the
 * joins, the WHERE and the GROUP BY to one Composta; EseguiInterrogazione sorts the list, cuts it
 * into parts and joins their statements with UNION. Typed search texts travel as bound values, so
 * they must enter valori in the order of their question marks in the text. The codes do not depend
 * on the composing: setCodice stores them and RigheOrderBy turns them into ORDER BY lines.
 */
#include "querytool/TIBFQuer.h"

#include "framework/session/DatabaseOpen.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace querytool {

namespace {

// The prefix of main-table columns; it has to agree with the XX that Interroga writes after the
// main table in the FROM part.
const QString Alias = QStringLiteral("XX.");

// "CLIENTI = A": the table name and its letter.
bool leggiRigaTabella(const QString &nome, QString &tabella, QChar &lettera)
{
    // Five characters are the least that leave a table name of one character before the four of "
    // = A". In "CLIENTI = A" the three characters from place 7 are " = ", the last is the letter
    // and the first seven are the name.
    if (nome.size() < 5 || nome.mid(nome.size() - 4, 3) != QLatin1String(" = "))
        return false;
    lettera = nome.back();
    if (lettera < QLatin1Char('A') || lettera > QLatin1Char('Z'))
        return false;
    tabella = nome.left(nome.size() - 4);
    return true;
}

// Looks for the dot in second place, so "A.CODICE" has a letter while "XX.CODICE" does not count
// as prefixed.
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
    // Takes the first AS standing as a word: "(SUM(IMPORTO) AS TOT)" leaves "TOT)" after the
    // match, and the cut at the bracket gives "TOT".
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
    // Without a closing bracket the rest of the text is taken. "SOMMAPROG(IMPORTO, DATA)" gives
    // "IMPORTO,DATA", which Interroga splits at the commas.
    const int chiusa = testo.indexOf(QLatin1Char(')'), aperta);
    QString a = testo.mid(aperta + 1, chiusa < 0 ? -1 : chiusa - aperta - 1);
    a.remove(QLatin1Char(' '));
    return a;
}

} // namespace

// The catalogue is kept by pointer and must outlive this object. A table it does not know keeps
// the name as given, so that Interroga can refuse it by that name.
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
        // A dot anywhere but in second place names no table this lookup can find, so the kind
        // stays unknown.
        if (nome.contains(QLatin1Char('.')))
            return std::nullopt;
        return m_cat->tipo(m_tabella, nome);
    }
    const QChar lettera = nome[0];
    // The nearest table row of that letter above the row of this name (or
    // above the end when no row has it).
    int da = int(righe.size()) - 1;
    // The search upwards starts from the first row with this name, because the same letter may
    // stand for another table in a later part of the list.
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

QString TIBFQuer::dateDigitate(const Righe &righe, const QString &nome, const QString &condizione)
{
    // Dates typed dd/mm/yyyy reach the engine as mm/dd/yyyy; a date-shaped
    // text compared with a text column is left as typed.
    const std::optional<db::FieldKind> k = tipoColonna(righe, nome, nome);
    // Only a column known to be text keeps the condition as typed; one of unknown kind goes
    // through the date conversion like a date or a number.
    if (k && (*k == db::FieldKind::Text || *k == db::FieldKind::Memo))
        return condizione;
    return session::ConvertiDateSQL(condizione);
}

QString TIBFQuer::testSottostringa(const Righe &righe, const QString &nome, const QString &testo,
                                   QVariantList &valori)
{
    const QString colonna = conPrefisso(nome) ? nome : Alias + nome;
    const std::optional<db::FieldKind> k = tipoColonna(righe, nome, nome);
    // The value is appended at the moment its question mark is written; callers must place the
    // returned text after the tests already composed, or the values would be bound to the wrong
    // marks.
    valori << QVariant(QLatin1Char('%') + testo + QLatin1Char('%'));
    // The 16 characters beyond LunghezzaCondizione leave room for the two percent signs put around
    // the text.
    const QString valore = QStringLiteral("CAST(? AS VARCHAR(%1))").arg(LunghezzaCondizione + 16);
    if (k && (*k == db::FieldKind::Memo || *k == db::FieldKind::Blob))
        return QStringLiteral("(UPPER(") + colonna + QStringLiteral(") LIKE UPPER(") + valore + QStringLiteral("))");
    // A text column is compared as it is: a cast to 256 characters would
    // fail on a longer value.
    if (k && *k == db::FieldKind::Text)
        return QStringLiteral("(UPPER (") + colonna + QStringLiteral(") LIKE UPPER(") + valore + QStringLiteral("))");
    // Numbers, dates and columns of unknown kind are compared through their text form, so 12 finds
    // 3125 in an integer column.
    return QStringLiteral("(UPPER (CAST(") + colonna + QStringLiteral(" AS CHARACTER(256)) ) LIKE UPPER(") + valore +
           QStringLiteral("))");
}

// Works in two passes: the first only checks the rows and throws ErroreComposizione before any SQL
// exists, the second builds the text from names already found in the catalogue. A new kind of row
// that brings a name into the statement needs its check in the first pass.
Composta TIBFQuer::Interroga(const Righe &tutte, int primo, int ultimo)
{
    // 1. The rows of the range, in Numero order.
    Righe righe;
    // Both ends belong to the range, so 0 to -1 selects no row of a list numbered from 0 up.
    for (const RigaQuery &r : tutte)
        if (r.Numero >= primo && r.Numero <= ultimo)
            righe.push_back(r);
    // The order of the rows decides the order of the columns, which links belong to which table
    // and which letters are known; the stable sort keeps rows of equal Numero as they came.
    std::stable_sort(righe.begin(), righe.end(), [](const RigaQuery &a, const RigaQuery &b) { return a.Numero < b.Numero; });

    if (m_cat->tabella(m_tabella).isEmpty())
        throw ErroreComposizione(QStringLiteral("Tabella non presente in archivio: %1").arg(m_tabella), m_tabella);

    // Every table and column a row names must be in the catalogue.
    std::map<QChar, QString> lettere;
    // Throws unless the column is a simple identifier listed in the catalogue for its table. A
    // letter is looked up in lettere, which fills as the rows are read, so a table row has to come
    // before the rows that use its letter.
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
            // A table row may carry no condition, except for the "P" of a left join. The UNION row
            // that opens a side-by-side part is refused here, so EseguiInterrogazione has to step
            // over it.
            if (r.Condizione == QLatin1String("UNION") || !leggiRigaTabella(r.Nome, t, l) ||
                !(r.Condizione.isEmpty() || (r.Mostra == mostra::LeftJoin && r.Condizione == QLatin1String("P"))))
                throw ErroreComposizione(QStringLiteral("Riga di tabella non valida: %1").arg(r.Nome), r.Nome);
            const QString nomeCat = m_cat->tabella(t);
            if (nomeCat.isEmpty())
                throw ErroreComposizione(QStringLiteral("Tabella non presente in archivio: %1").arg(t), r.Nome);
            // Keeps the catalogue's own spelling of the name, since the FROM part writes it
            // between quotes, where upper and lower case count.
            lettere[l] = nomeCat;
        } else if (r.Mostra == mostra::Collegamento) {
            // The left side of a link needs a letter; the right side, held in Condizione, may be a
            // main-table column or one of a table already met.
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
            // Shown columns and computed expressions enter voci in row order, and that order is
            // the column order of the result.
            voci << colonnaSelect(r.Nome);
            ++colonneContate;
        }
        // A Blocco or Successiva row can give a shown column, but its Condizione is not read as a
        // computation.
        if (r.Mostra == mostra::Blocco || r.Mostra == mostra::Successiva)
            continue;
        QString calcolo = EstraiCalc(r.Condizione);
        if (!calcolo.isEmpty()) {
            const QString up = calcolo.toUpper();
            // The engine has no such function: the request goes into calcoli for the code that
            // reads the rows, and clearing calcolo keeps it out of the select list.
            // "SOMMAPROG(IMPORTO,DATA)" becomes colonna IMPORTO with ordinamento DATA.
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
            // An extracted part of a date counts as a column of its own beside the shown ones,
            // while an expression from EstraiCalc does not; the count is used by the GROUP BY test
            // below.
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
    // The column a computed one reads, by its place: a joined table's
    // column may have the name of a main-table column selected before it.
    for (CalcoloAggiunto &a : c.calcoli) {
        // A name already starting with XX. is used as it is, because colonnaSelect would put the
        // alias before it a second time. With XX.CODICE and XX.IMPORTO selected, a sum of IMPORTO
        // gets place 1; a column that is not selected leaves the place negative.
        const QString voce = a.colonna.startsWith(Alias, Qt::CaseInsensitive) ? a.colonna : colonnaSelect(a.colonna);
        for (int i = 0; i < voci.size() && a.posizione < 0; ++i)
            if (voci[i].compare(voce, Qt::CaseInsensitive) == 0)
                a.posizione = i;
    }

    // 4. Tables.
    QStringList tabelle;
    tabelle << QLatin1Char('"') + m_tabella + QStringLiteral("\" XX ");
    // Marks the rows whose conditions go into a join's ON part, so that the WHERE step leaves them
    // out.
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
        // The last two characters of "CLIENTI = A" are the blank and the letter, which becomes the
        // alias of the joined table.
        QString giunzione = (r.Mostra == mostra::LeftJoin ? QStringLiteral("LEFT JOIN \"") : QStringLiteral("RIGHT JOIN \"")) +
                            lettere[l] + QStringLiteral("\" ") + r.Nome.right(2);
        QString on = QStringLiteral("(");
        size_t j = i + 1;
        // Takes the links that directly follow the table row and leaves j on the first row after
        // them, where the "P" branch goes on. Two links give ON ((A.X=XX.X) AND (A.Y=XX.Y)): the
        // opening bracket is already in the text and the last one is added after the loop.
        for (; j < righe.size() && righe[j].Mostra == mostra::Collegamento; ++j) {
            if (on != QLatin1String("("))
                on += QStringLiteral(") AND (");
            const QString &cond = righe[j].Condizione;
            on += righe[j].Nome + QLatin1Char('=') + (cond.contains(QLatin1Char('.')) ? cond : Alias + cond);
        }
        // With "P" the filters on the joined table stand in the ON part. In a left join this keeps
        // main-table rows that have no match; the same test in the WHERE would drop them.
        if (r.Condizione == QLatin1String("P")) {
            // The table's field rows, shown, hidden or frozen in a
            // side-by-side part alike: a frozen row is a shown one.
            for (size_t k = i + 1; k < righe.size(); ++k) {
                const int m = righe[k].Mostra;
                if (!mostra::campo(m) && m != mostra::Collegamento)
                    break;
                copertaDaP[k] = true;
            }
            for (; j < righe.size(); ++j) {
                const RigaQuery &f = righe[j];
                if (!mostra::campo(f.Mostra))
                    break;
                if (f.Condizione.isEmpty())
                    continue;
                if (on != QLatin1String("("))
                    on += QStringLiteral(") AND (");
                // A condition starting with a bracket is SQL typed by the user and goes into the
                // text; anything else is a text to search for and becomes a bound value.
                if (f.Condizione.startsWith(QLatin1Char('(')))
                    on += dateDigitate(righe, f.Nome, f.Condizione);
                else
                    on += testSottostringa(righe, f.Nome, f.Condizione, c.valori);
            }
        }
        on += QLatin1Char(')');
        // From the second join on, what was joined so far is closed in brackets before the next
        // table is added, so the joins nest to the left: (main join A) join B.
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
        // A row filters when no join has taken its condition, it is a field row and the condition
        // is neither empty nor a computation, which belongs to the select list.
        const RigaQuery &r = righe[i];
        return !copertaDaP[i] && mostra::campo(r.Mostra) && !r.Condizione.isEmpty() && !testoCalcolato(r.Condizione);
    };
    bool esisteFiltro = false;
    for (size_t i = 0; i < righe.size(); ++i)
        esisteFiltro = esisteFiltro || filtra(i);
    if (esisteFiltro) {
        c.righe << QStringLiteral("WHERE ");
        // Each test waits here until the next one is found, so that "and" is written between two
        // tests and not after the last. Values still enter valori in text order, after those of
        // the joins.
        QString pendente;
        for (size_t i = 0; i < righe.size(); ++i) {
            if (!filtra(i))
                continue;
            const RigaQuery &r = righe[i];
            QString cond = r.Condizione;
            if (!pendente.isEmpty())
                c.righe << QLatin1Char('(') + pendente + QStringLiteral(") and");
            if (cond.startsWith(QLatin1Char('('))) {
                // A bracketed condition without any dot gets its column qualified, since a joined
                // table may have a column of the same name; one that has a dot stays as typed.
                if (!cond.contains(QLatin1Char('.')))
                    cond = QualificaColonna(cond, r.Nome);
                pendente = dateDigitate(righe, r.Nome, cond);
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
            // The check expects a bare name or one with a letter, so "XX.DATA" is cut to "DATA"
            // and the alias is put back when the column is accepted.
            if (nome.startsWith(Alias, Qt::CaseInsensitive))
                nome = nome.mid(3);
            try {
                controllaColonna(nome, o);
            } catch (const ErroreComposizione &) {
                // One bad order column drops the whole order instead of stopping the query.
                ordine.clear();
                break;
            }
            ordine << (conPrefisso(nome) ? nome : Alias + nome.toUpper());
        }
        c.ordineSommaProg = ordine;
        // A list holding one empty string tells an order that was asked for and refused from the
        // empty list, which means that none was asked for.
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
    // An empty list has no first or last row to take a number from, so it is composed with the
    // empty range 0 to -1.
    if (righe.empty())
        return Interroga(righe, 0, -1);
    if (!unione)
        return Interroga(righe, righe.front().Numero, righe.back().Numero);

    Composta tutto;
    size_t inizio = 0;
    bool primaParte = true;
    while (inizio < righe.size()) {
        // A part runs up to the next Blocco row; in parts after the first a Successiva row ends it
        // too.
        size_t fine = inizio;
        while (fine < righe.size()) {
            const int m = righe[fine].Mostra;
            if (m == mostra::Blocco || (!primaParte && m == mostra::Successiva))
                break;
            ++fine;
        }
        // The range takes in the separator row, or ends at the last row when there is none. Since
        // Interroga picks rows by Numero, rows on the two sides of a cut must not share a number,
        // or they would enter both parts.
        const size_t ultima = std::min(fine, righe.size() - 1);
        Composta parte = Interroga(righe, righe[inizio].Numero, righe[ultima].Numero);
        if (!primaParte)
            tutto.righe << QStringLiteral("UNION");
        tutto.righe << parte.righe;
        // The values follow the parts in the order of their text, as the question marks of the
        // whole statement are numbered across the UNION.
        tutto.valori << parte.valori;
        // A part repeats the first one's computed columns: the union's
        // rows get each of them once.
        for (auto &a : parte.calcoli) {
            const bool presente = std::any_of(tutto.calcoli.begin(), tutto.calcoli.end(), [&](const CalcoloAggiunto &b) {
                return b.tipo == a.tipo && b.nome.compare(a.nome, Qt::CaseInsensitive) == 0 &&
                       b.colonna.compare(a.colonna, Qt::CaseInsensitive) == 0;
            });
            if (!presente)
                tutto.calcoli.push_back(a);
        }
        if (!parte.ordineSommaProg.isEmpty())
            tutto.ordineSommaProg = parte.ordineSommaProg;
        primaParte = false;
        // The row after the separator has to be a table row and is skipped: with the separator at
        // 4 the next part starts at 6. Without it the composing ends here.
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
    // A column without a stored code reads as 0: no place in the key, no total, grouping style 0.
    return colonna >= 0 && size_t(colonna) < Codici.size() ? Codici[size_t(colonna)] : 0;
}

void TIBFQuer::setCodice(int colonna, int valore)
{
    if (colonna < 0)
        return;
    // Growing fills the columns in between with 0, so setting column 5 first is allowed.
    if (size_t(colonna) >= Codici.size())
        Codici.resize(size_t(colonna) + 1, 0);
    Codici[size_t(colonna)] = valore;
}

namespace {
// Pads to five digits so that the readers below can go by position. 10312 reads as descending,
// place 03, total 1, style 2, while 312 becomes "00312", the same but ascending.
QString cinqueCifre(int codice) { return (QStringLiteral("00000") + QString::number(codice)).right(5); }
} // namespace

int TIBFQuer::EstraiPosizioneOrdinamento(int codice) { return cinqueCifre(codice).mid(1, 2).toInt(); }

bool TIBFQuer::ControlloSuTotali(int colonna) const { return cinqueCifre(codice(colonna))[3] == QLatin1Char('1'); }

int TIBFQuer::TipoRaggruppamento(int colonna) const { return cinqueCifre(codice(colonna))[4].digitValue(); }

// The character has to be a digit: with any other the conversion back fails and the whole code
// becomes 0. With '2', 10310 becomes 10312.
void TIBFQuer::AggTipoRaggruppamento(int colonna, QChar cifra)
{
    QString s = cinqueCifre(codice(colonna));
    s[4] = cifra;
    setCodice(colonna, s.toInt());
}

QStringList TIBFQuer::RigheOrderBy(int colonne) const
{
    bool discendente = false;
    // Index 0 stays unused, so that places 1 to 31 can be used as they are.
    std::vector<int> posti(32, 0);
    bool chiave = false;
    for (size_t i = 0; i < Codici.size(); ++i) {
        const int k = Codici[i];
        if (k > 9999)
            discendente = true;
        const int p = EstraiPosizioneOrdinamento(k);
        // Codes beyond the columns of this result are ignored, since ORDER BY numbers must exist
        // in the select list. When two columns have the same place the later one takes it.
        if (p >= 1 && p <= 31 && int(i) < colonne) {
            posti[size_t(p)] = int(i) + 1;
            chiave = true;
        }
    }
    if (!chiave)
        return {};
    QStringList chiavi;
    // Places left empty are passed over. With codes 200, 0 and 100 the third column has place 1
    // and the first has place 2, so the lines order by 3, then by 1.
    for (int p = 1; p <= 31; ++p)
        if (posti[size_t(p)])
            chiavi << QString::number(posti[size_t(p)]) + (discendente ? QStringLiteral(" DESC") : QString());
    QStringList out{QStringLiteral("ORDER BY")};
    for (int i = 0; i < chiavi.size(); ++i)
        out << (i + 1 < chiavi.size() ? chiavi[i] + QStringLiteral(", ") : chiavi[i]);
    return out;
}

} // namespace querytool
