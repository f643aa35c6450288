#pragma once
// The rows of a list window: a grid (TQXVGrid) over its dataset (QXVDataset),
// its current row read as named values, moved to a row number or to the row
// of a key. The table-window piece and the journal-entry window keep their
// lists with it.
//
//   TNavigazioneRighe righe(query, griglia, [this] { mostraRigaCorrente(); });
//   righe.Posiziona({"CODICEINTERNO"}, {chiave});
//
// Rows are read on from the database only as far as the row asked for.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace grid {
class TQXVGrid;
class QXVDataset;
} // namespace grid

// One row of the window's query, by column name (upper case).
class TRigaCorrente {
public:
    bool vuota() const { return m_valori.isEmpty(); }
    QVariant valore(const QString &colonna) const { return m_valori.value(maiuscolo(colonna)); }
    // The value as text (empty for NULL); integers without decimals, dates
    // in the library's short date format, amounts as the grid shows them
    // (two decimals at least, the column's further ones when not zero) but
    // without grouping, so that an edit field reads them back.
    QString testo(const QString &colonna) const;
    // `decimali`: the column's decimals (-1: not known, amounts as stored).
    void imposta(const QString &colonna, const QVariant &v, int decimali = -1)
    {
        const QString nome = maiuscolo(colonna);
        m_valori.insert(nome, v);
        if (decimali >= 0)
            m_decimali.insert(nome, decimali);
    }

private:
    // Column names come in upper case almost always: no copy then.
    static QString maiuscolo(const QString &colonna) { return colonna.isUpper() ? colonna : colonna.toUpper(); }
    QHash<QString, QVariant> m_valori;
    QHash<QString, int> m_decimali;
};

class TNavigazioneRighe {
public:
    // `mostra` shows the current row again when a move lands on the row that
    // was already current (its data may have been read again); a move to
    // another row is shown by the window through the grid's own signal.
    TNavigazioneRighe(grid::QXVDataset *query, grid::TQXVGrid *griglia, std::function<void()> mostra = {});

    // The rows read so far (0 when the list is closed).
    int Righe() const;
    // The grid's current row; empty when there is none.
    TRigaCorrente RigaCorrente() const;
    // Makes row `riga` (from 0) current, reading rows on as far as it; false
    // when the list has no such row.
    bool PosizionaRiga(int riga);
    // Makes current the first row whose `colonne` hold `valori` (compared as
    // text without surrounding blanks; a NULL matches nothing); false when no
    // row does or a column is not in the list.
    bool Posiziona(const QStringList &colonne, const QStringList &valori);

private:
    grid::QXVDataset *m_query;
    grid::TQXVGrid *m_griglia;
    std::function<void()> m_mostra;
};
