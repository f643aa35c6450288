#pragma once
// The query result's print: the source (the result's visible columns, or the
// record view), the text pages of the simple prints (lines of at most 137
// characters laid out on pages of a fixed number of lines, in memory), and
// the list project of the advanced print in the report engine's format.

#include "platform/db/Database.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace querytool {

// One column of the print's source.
struct ColonnaStampa {
    db::FieldInfo campo;
    int indice = 0;     // place in the source's rows
    int larghezza = 0;  // display width in characters
    int stile = 0;      // grouping style (display code digit e)
    bool totale = false; // total digit set
};

// Whether a column's values add up to a total (the integer, decimal and
// real columns): a total digit left on any other column totals nothing.
bool Sommabile(const db::FieldInfo &f);

// What a print reads: its columns (visible ones, in the grid's order) and
// its records, handed one by one to `riga` (false stops).
struct SorgenteStampa {
    std::vector<ColonnaStampa> colonne;
    std::function<bool(const std::function<bool(const std::vector<QVariant> &)> &riga)> scorri;
    qint64 conteggio = 0;
    bool vistaRecord = false;
    // Whether a column has its total digit set (never in the record view).
    bool conTotali() const;
};

// --- text pages --------------------------------------------------------------

constexpr int LunghezzaRigaTesto = 137;

// Appends a cell to a text line: its text cut to the room left so that the
// line stays within 137 characters, then "|"; nothing when no room is left.
void AggiungiCella(QString &riga, const QString &cella);

// The text lines of a source: the five heading lines (title, notes, empty,
// column titles, separator), then the lines of each record (with extended
// memos a record takes as many lines as its longest memo needs), then with
// totals a rule and the totals line.
// The columns are laid out in bands: those that fit a line whole, in
// order; the next band starts with the first that does not (a column wider
// than a line by itself is cut; the record view keeps one line, its value
// cut). Each band has its heading, its lines and its totals. An amount
// prints as the result grid shows it (two decimals and the further ones it
// has), and so does its total.
struct BandaTesto {
    QStringList intestazione;
    QStringList righe;
};
struct TestoStampa {
    QStringList intestazione; // the first band's
    QStringList righe;
    std::vector<BandaTesto> altreBande;
    bool completo = true; // false when the source's read was stopped
};
TestoStampa RigheTesto(const SorgenteStampa &s, const QString &titolo, const QString &note, bool memoEstesi);

// Lines per page from the setting "RigheStampaQuery": 50 when missing, not a
// number, or leaving no room for a data line after the heading and foot.
int RighePerPagina(const QString &impostazione, bool numeraPagine);

// The pages of the simple prints, built in memory: five heading lines open
// every page; with numbering each page ends with heading line 5 and
// "Pagina N° n"; the last page is filled with blank lines (heading line 4
// with every character but "|" blanked).
class GeneratorePagine {
public:
    GeneratorePagine(const QStringList &intestazione, bool numeraPagine, int righePerPagina, int primaPagina = 1);
    void AggiungiRiga(const QString &testo);
    void TerminaUltimaPagina();
    struct Pagina {
        int numero = 0;
        QStringList righe;
    };
    const std::vector<Pagina> &pagine() const { return m_pagine; }

private:
    void nuovaPagina();
    void scrivi(const QString &testo);
    void piede();
    QStringList m_intestazione;
    bool m_numera;
    int m_righe;
    int m_riserva;
    int m_primaPagina;
    int m_contatore = 0;
    std::vector<Pagina> m_pagine;
};

// The pages of a text print: each band of columns from a new page, the
// pages numbered on from the band before.
std::vector<GeneratorePagine::Pagina> PagineTesto(const TestoStampa &t, bool numeraPagine, int righePerPagina);

// --- projects -----------------------------------------------------------------

// The engine expression of a column's value in the advanced project: the
// field (or "Totale." + field), through FStr$ with the mask of its type and
// grouping style.
QString EspressioneColonna(const ColonnaStampa &c, bool totale);
// A column's width in the project (thousandths of a millimetre).
int LarghezzaProgetto(int larghezzaCaratteri);

// The columns of the advanced print laid out on the page: each column as
// wide as its title (in bold) and its widest value as printed, its total
// included (a text column no wider than its display width, no column wider
// than the page), so that codes and amounts print whole and titles do not
// run into each other; and the columns in bands of pages: the columns that
// fit the page's width, in order; the columns that do not fit go on the
// pages of the next band, which print every record again.
struct ColonneAvanzate {
    std::vector<int> larghezze;             // per column of the source
    std::vector<std::vector<size_t>> bande; // the columns of each band
    bool completo = true;                   // false when the source's read was stopped
};
ColonneAvanzate ImpaginaColonne(const SorgenteStampa &s, bool orizzontale, const QFont &font);

// The row kind a record of band `banda` (from 0) carries in the advanced
// print: "DETTAGLI" and "TOTALI" in the first band (as a project of the
// user's own expects), "DETTAGLI2", "TOTALI2", ... in the next ones.
QString TipoRigaBanda(bool totali, int banda);

// The advanced list project (report kind 0) of a source: title, notes and
// page number objects, a table with the column titles, the detail line and
// (result, with totals) the totals line of each band of columns.
QString ProgettoAvanzato(const SorgenteStampa &s, const ColonneAvanzate &colonne, bool orizzontale,
                         bool numeraPagine, bool memoEstesi, const QFont &font);
QString ProgettoAvanzato(const SorgenteStampa &s, bool orizzontale, bool numeraPagine, bool memoEstesi,
                         const QFont &font);
// The standard list project (report kinds 1 and 2): one monospace column
// "Descrizione", one text line per record, each Print a page.
QString ProgettoStandard(const QFont &font);

} // namespace querytool
