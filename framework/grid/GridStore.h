#pragma once
// What a grid keeps in the settings database: stored column layouts
// (STOASP1), per-user grid settings (SETGRID), the user's setting
// DisabilitaMemPosGriglie (TABX) and the search dialog's state (STOPOS1).
// Every operation runs in a short transaction of its own; table names come
// from the grid's properties and are checked against the catalogue.
//
// The one writer of STOASP1 and STOPOS1. The ways they change: a layout
// stored, removed, copied from another user, one column edited
// (GridLayoutStore), a grid over a numbered copy sorted by its row number
// (sortByRowNumber, in the caller's transaction); the search dialog's state
// (saveSearchState, and removed with the layout), a window's position and
// size and its divider (storeWindowPosition, storeWindowDivider, in the
// caller's transaction).

#include "platform/db/Database.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace grid {

// A table name usable in the statements: an existing table whose name is a
// plain identifier; written between double quotes. Empty when not usable.
QString checkedTable(db::Database &database, const QString &name);

struct GridKey {
    int project = 0;
    int situation = 0;
    int user = 0;
};

struct LayoutRow {
    QString nomeCampo;
    int larghezza = 0;
    int posizione = 0;
    QString nomeColonna;
    QVariant ordinamento; // null: no sort
    int visibile = 1;
    qint64 coloreColonna = 0;
    QString origine;
};

// Reads stored layouts of one layout table. Its statement is kept prepared
// on the connection and runs in the connection's kept read-only
// read-committed transaction (db::Database::keptReadTransaction: it sees
// every commit and holds nothing back), so a grid that opens its data again
// and again, or a new window's grid, neither prepares the read nor starts a
// transaction each time. Never the window's transaction.
class LayoutReader {
public:
    LayoutReader(db::Database &database, const QString &quoted);
    ~LayoutReader();
    LayoutReader(const LayoutReader &) = delete;
    LayoutReader &operator=(const LayoutReader &) = delete;

    // The key's rows, in position order. A statement left over from an
    // earlier connection is prepared again.
    std::vector<LayoutRow> load(const GridKey &key);

    db::Database &database() const { return m_db; }
    const QString &quoted() const { return m_quoted; }

    // checkedTable's answer for a layout table, without a look at the
    // catalogue while the read of that table is kept prepared on the
    // connection (the table existed when it was prepared, and no change of
    // the schema on the connection has let it go since).
    static QString checkedLayoutTable(db::Database &database, const QString &name);

private:
    std::vector<LayoutRow> read(const GridKey &key);
    db::Database &m_db;
    QString m_quoted;
};

class GridLayoutStore {
public:
    GridLayoutStore(db::Database &database, const QString &table, const GridKey &key);
    // With the table already checked (checkedTable's answer).
    GridLayoutStore(db::Database &database, const QString &table, const QString &quoted, const GridKey &key);

    // False when the layout table does not exist.
    bool available() const { return !m_quoted.isEmpty(); }

    // Stored rows, in position order.
    std::vector<LayoutRow> load();

    // Whether `current` (one row per field of the grid, in column order)
    // differs from `stored`: number of rows, names, positions, widths and
    // the sort values the current layout would write.
    static bool differs(const std::vector<LayoutRow> &stored, const std::vector<LayoutRow> &current);

    // Stores `current` when it differs from the stored layout (delete and
    // inserts in one transaction). Returns true when written.
    bool store(const std::vector<LayoutRow> &current);

    // Removes the layout and the search dialog's state in `positionsTable`,
    // in one transaction.
    void reset(const QString &positionsTable);

    // Users other than the key's with a layout for this grid.
    QList<int> otherUsers();

    // Replaces the key user's layout with `fromUser`'s, in one transaction.
    // Throws db::Error with a message naming the step that failed.
    void copyFrom(int fromUser);

    // One column of the personalisation window, written at once in `tr`.
    void updateColumn(db::Transaction &tr, int posizione, const QString &nomeColonna, const QVariant &colore,
                      int visibile);

    const GridKey &key() const { return m_key; }
    QString quotedTable() const { return m_quoted; }

private:
    int columnSize(const QString &column);
    db::Database &m_db;
    GridKey m_key;
    QString m_quoted;
    QString m_table;
};

// Per-user grid settings, defaults when the table or the row is missing.
struct GridSettings {
    QColor selectedRow;  // ColoreRecordSelez
    QColor indexed;      // ColoreCampiIndic
    QColor sortField;    // ColoreCampoOrd
    bool timer = true;   // AbilitaTimerRic = 1
    bool searchAlways = false; // AbilitaRicF5Sempre = 1
    static GridSettings defaults();
};
GridSettings readGridSettings(db::Database &database, const QString &table, int user, int project);

// The user's DisabilitaMemPosGriglie setting; false on any error.
bool readDisabilitaMemPosGriglie(db::Database &database, int user);

// The search dialog's stored state.
struct SearchDialogState {
    int posX = 0, posY = 0;
    int info3 = 0; // search type
    int info1 = 1; // order
    int info4 = 1; // "Upper"
    bool operator==(const SearchDialogState &o) const
    {
        return posX == o.posX && posY == o.posY && info3 == o.info3 && info1 == o.info1 && info4 == o.info4;
    }
};
std::optional<SearchDialogState> loadSearchState(db::Database &database, const QString &table, const GridKey &key);
// Writes the state when there is no row or it differs; true when written.
bool saveSearchState(db::Database &database, const QString &table, const GridKey &key, const SearchDialogState &s);

// --- what other parts of the program store through the grid's tables ------

// The stored layout (STOASP1) of a grid over a numbered copy (an editing
// session of the instalments, a ledger card) sorts by the row number NRIGA
// alone, so that the grid opens in the order the copy was numbered. Written
// in the caller's transaction, which commits it with the copy.
void sortByRowNumber(db::Database &database, db::Transaction &tr, const GridKey &key);

// A window's position and size on its row of STOPOS1 (the key's), in the
// caller's transaction: `stored` says whether the row is there (updated) or
// not (inserted).
void storeWindowPosition(db::Database &database, db::Transaction &tr, const GridKey &key, bool stored, int x, int y,
                         int width, int height);
// A window's divider (INFO1 of its row of STOPOS1, where there is one), in
// the caller's transaction.
void storeWindowDivider(db::Database &database, db::Transaction &tr, const GridKey &key, int firstPane);

} // namespace grid
