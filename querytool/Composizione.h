#pragma once
// The query tool's model: a query is a list of rows (one per field, joined
// table, link or marker) that the generator turns into one Firebird SELECT,
// or several joined by UNION for a side-by-side query.
//
// The rows say what the user chose; the statement is composed here and only
// here. A condition the user types in parentheses is a predicate used as
// written (that is the tool's job); every value the tool itself puts into
// the text is a bound parameter (the search text) or a literal it makes
// (texts quoted, apostrophes doubled), and every table or column a row
// names must be in the archive's catalogue.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Database;
}

namespace querytool {

// Row kinds (the `Mostra` code).
namespace mostra {
constexpr int NonMostrato = 0;
constexpr int Mostrato = 1;
constexpr int RightJoin = 3;
constexpr int Successiva = 4;
constexpr int Mostrato5 = 5;
constexpr int Congelato = 6;
constexpr int Blocco = 7;
constexpr int Collegamento = 8;
constexpr int LeftJoin = 9;
inline bool campo(int m) { return m == NonMostrato || m == Mostrato || m == Mostrato5 || m == Congelato; }
inline bool selezionato(int m) { return m == Mostrato || m == Mostrato5 || m == Congelato; }
inline bool tabella(int m) { return m == LeftJoin || m == RightJoin; }
} // namespace mostra

// One row of `TabIntTmp`.
struct RigaQuery {
    int Numero = 0;
    QString Nome;       // up to 40 characters
    int Mostra = mostra::Mostrato;
    QString Condizione; // up to 1024 characters
};
using Righe = std::vector<RigaQuery>;

constexpr int LunghezzaNome = 40;
constexpr int LunghezzaCondizione = 1024;

// The rows of a new query: one shown row per column of the main table.
Righe RiempiTabIntTmp(const QStringList &colonne);
// Numero of a new row: the highest plus one (1 in an empty list).
int NuovoNumero(const Righe &righe);

// A column computed while the rows arrive: a running sum ("SOMMAPROG") or an
// integer part ("INTEROQXV").
struct CalcoloAggiunto {
    enum Tipo { SommaProgressiva, ParteIntera } tipo = SommaProgressiva;
    QString colonna;          // the result column it reads
    int posizione = -1;       // that column's place in the select list (-1: by name)
    QString nome;             // the column it adds
    QStringList ordinamento;  // running sum: order columns, as written
};

// One composed statement: its lines (with "?" where a value is bound), the
// values in order, and the columns computed after the run.
struct Composta {
    QStringList righe;
    QVariantList valori;
    std::vector<CalcoloAggiunto> calcoli;
    // Order columns the running sum asks for (of the last one that names
    // some), checked against the catalogue; empty when none.
    QStringList ordineSommaProg;
    QString sql() const { return righe.join(QLatin1Char('\n')); }
};

// A row list the tool refuses to compose: a table or column not in the
// catalogue, a malformed table or link row. `nome` is the row's Nome.
class ErroreComposizione : public std::runtime_error {
public:
    ErroreComposizione(const QString &testo, const QString &nome)
        : std::runtime_error(testo.toStdString()), m_testo(testo), m_nome(nome)
    {
    }
    QString testo() const { return m_testo; }
    QString nome() const { return m_nome; }

private:
    QString m_testo, m_nome;
};

// The message of a failed composition or run.
inline QString MessaggioVerificaSintassi()
{
    return QStringLiteral("Si prega di verificare la sintassi delle condizioni o dei collegamenti");
}

// Helpers of the generator.
QString EstraiCalc(const QString &condizione);
QString EstraiExtract(const QString &condizione);
// The year or month of a date column as an answer field named `nome`:
// "(EXTRACT (YEAR from CAMPO)) AS NOME".
QString CampoAnnoOMese(bool anno, const QString &campo, const QString &nome);
bool TestGroupBy(const QString &testo);
// Puts "XX." before every whole occurrence of `nome` (exact case) outside
// quoted text and not after a point; a longer name that contains it is left
// alone.
QString QualificaColonna(const QString &condizione, const QString &nome);
// A literal the tool writes: a text in apostrophes with its apostrophes
// doubled, a date as 'mm/dd/yyyy', numbers with a point.
QString Letterale(const QVariant &valore);
// The statement with each bound value written in as a literal.
QString ConValoriLetterali(const QString &sql, const QVariantList &valori);
// The clipboard text of "Copia Sql nel clipboard": the statement with its
// values as literals, every apostrophe then doubled.
QString TestoClipboard(const Composta &c);
// How the statement reads once cut as the engine cuts it (texts in all
// their spellings, q'…' included, quoted names, both comments): safe, moving
// a generator (GEN_ID, NEXT VALUE FOR: the one change of the archive a
// read-only transaction does not stop), or not readable at all (a text or
// comment left open, a name no object can have: empty, or longer than any
// the catalogue keeps), which is never run. Names are resolved as the engine
// resolves them: a plain word in capitals, a quoted name exactly as written.
enum class LetturaSql { Sicura, Generatori, Illeggibile };
LetturaSql LeggiSql(const QString &sql);
bool AvanzaGeneratori(const QString &sql);
// Throws ErroreComposizione unless the statement reads as safe; every road
// that runs a composed statement (the result, its sums and count, the
// export) goes through it.
void ControllaSolaLettura(const QString &sql);
// The names of the archive's own procedures, functions and packages (those
// its catalogue lists; the engine's built-in functions are not there), as
// the catalogue spells them: a call of one can change the archive (a
// generator moved in its body), which no text check of the statement sees.
QSet<QString> RoutineArchivio(db::Database &d);
// The first of `routine` the statement names (not after a point: that is a
// column), or empty.
QString RoutineChiamata(const QString &sql, const QSet<QString> &routine);
// As above, and refuses a statement that names one of `routine` (empty
// where the engine itself refuses them: the read-only login).
void ControllaSolaLettura(const QString &sql, const QSet<QString> &routine);
// What the engine runs when a statement reads a view or a computed column,
// or casts a value to a domain: each view's source, each table's computed
// columns with their sources, each domain's CHECK, names as the archive's
// catalogue keeps them, a quoted one as written (no value: the catalogue
// keeps no source to read). Such objects may come from other programs on
// the same archive, and one of them can move a generator or call a routine
// on every read.
struct SorgentiArchivio {
    QHash<QString, std::optional<QString>> viste;
    QHash<QString, std::vector<std::pair<QString, std::optional<QString>>>> calcolate;
    QHash<QString, std::optional<QString>> domini; // those with a CHECK
};
// Those of the relations among `nomi` (resolved names) that are views or have
// computed columns, and the domains among them with a CHECK, read by their
// names from the catalogue as it stands.
SorgentiArchivio LeggiSorgentiArchivio(db::Database &d, const QSet<QString> &nomi);
// Follows the views a statement names, the computed columns it may read
// (those it names; all of a table it reads with "*" or through a NATURAL
// join, which compares every column of one name without naming it) and the
// CHECK of each domain it names (a CAST to the domain runs it), then the
// views, columns and domains their sources name in turn, and refuses
// (ErroreComposizione naming the object) when a source moves a generator,
// calls one of `routine`, or cannot be read. `leggi` gives the sources of the names it is asked for
// (LeggiSorgentiArchivio), asked only for the names each level brings.
using LetturaSorgenti = std::function<SorgentiArchivio(const QSet<QString> &nomi)>;
void ControllaSorgenti(const QString &sql, const LetturaSorgenti &leggi, const QSet<QString> &routine);
void ControllaSorgenti(const QString &sql, const SorgentiArchivio &sorgenti, const QSet<QString> &routine);
// A number typed for a condition, as the engine reads it (a point before
// the decimals, no grouping); empty when the text is no number. Typed the
// way every amount edit reads it: the decimal comma, the thousands point
// only in its places, and a lone point (the keypad's) standing for the
// comma. For a whole-number column (`intero`) a lone point standing in a
// group's place is grouping (1.234 is 1234).
QString NumeroCondizione(const QString &testo, bool intero);
// Whether a text is a plain identifier (letters, digits, "_", "$"; a
// letter first).
bool IdentificatoreSemplice(const QString &nome);

} // namespace querytool
