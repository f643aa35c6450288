/*
 * Keeps in the database what a grid and its window remember for a user, project and situation:
 * column layout, search dialog state, window position, and the settings of a user and project. A
 * table name passed in becomes SQL text only after it is reduced to a quoted identifier, normally
 * after a catalogue lookup too; values are bound. The reads every grid makes go through statements
 * kept on the connection, the others open short transactions. A layout is saved by deleting the
 * key's rows and inserting them again in one transaction. Functions that receive a transaction
 * leave the commit to their caller.
 */
#include "framework/grid/GridStore.h"
#include "platform/core/Testo.h"

#include "framework/grid/GridSql.h"

#include <QRegularExpression>

#include <algorithm>

namespace grid {

namespace {

db::TransactionParams shortTr()
{
    return db::TransactionParams::readCommitted(true);
}

// Begins with a space because it is glued straight after a table name, and can be followed by
// further AND conditions, as updateColumn does. Its parameter names are those bindKey fills.
const char *const kKeyLines = " WHERE (CODICESITUAZIONE=:SIT) AND (CODICEUTENTE=:UTE) AND (CODICEPROGETTO=:PRO)";

void bindKey(db::Query &q, const GridKey &k)
{
    q.bind("SIT", k.situation);
    q.bind("UTE", k.user);
    q.bind("PRO", k.project);
}

// A size of 0, which columnSize gives when it finds no length, leaves the text whole.
QString cut(const QString &s, int size)
{
    return size > 0 ? platform::primiCaratteri(s, size) : s;
}

// The name quoted, upper case, when it is a plain identifier; empty if not.
QString quotedIdentifier(const QString &name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    const QString n = name.trimmed().toUpper();
    // The pattern admits no quote, space or dot, so the name cannot end the quoted identifier
    // early. Upper case comes first because a quoted name is matched by exact case.
    if (!ident.match(n).hasMatch())
        return QString();
    return QLatin1Char('"') + n + QLatin1Char('"');
}
} // namespace

// An empty result stands for a malformed name, a missing table or a failed lookup alike; callers
// take it as "no such table" and do nothing or fall back.
QString checkedTable(db::Database &database, const QString &name)
{
    const QString quoted = quotedIdentifier(name);
    if (quoted.isEmpty())
        return QString();
    try {
        if (!database.tableExists(name.trimmed().toUpper()))
            return QString();
    } catch (const db::Error &) {
        return QString();
    }
    return quoted;
}

// --- layouts -----------------------------------------------------------------

GridLayoutStore::GridLayoutStore(db::Database &database, const QString &table, const GridKey &key)
    : m_db(database), m_key(key), m_quoted(checkedTable(database, table)), m_table(table.trimmed().toUpper())
{
}

// For a caller that already holds the quoted name: it spares the catalogue lookup. The name is not
// checked again and goes into the statements as it is, so it should come from checkedTable or
// checkedLayoutTable.
GridLayoutStore::GridLayoutStore(db::Database &database, const QString &table, const QString &quoted,
                                 const GridKey &key)
    : m_db(database), m_key(key), m_quoted(quoted), m_table(table.trimmed().toUpper())
{
}

LayoutReader::LayoutReader(db::Database &database, const QString &quoted) : m_db(database), m_quoted(quoted) {}

LayoutReader::~LayoutReader() = default;

// Tries the read twice at most. An error on a closed connection goes straight to the caller, and
// so does an error of the second attempt.
std::vector<LayoutRow> LayoutReader::load(const GridKey &key)
{
    if (m_quoted.isEmpty())
        return {};
    try {
        return read(key);
    } catch (const db::Error &) {
        // The database was disconnected and connected again since the
        // statement was prepared: prepare it once more.
        if (!m_db.connected())
            throw;
    }
    return read(key);
}

namespace {
// The order of the columns is fixed by read, which takes them by index from 0 to 7.
// checkedLayoutTable and read must both use this text, since the kept statement is asked for by
// it.
QString layoutReadSql(const QString &quoted)
{
    return QStringLiteral("SELECT NOMECAMPO, LARGHEZZA, POSIZIONE, NOMECOLONNA, ORDINAMENTO, "
                          "VISIBILE, COLORECOLONNA, ORIGINE FROM ") +
           quoted + QLatin1String(kKeyLines);
}
} // namespace

// A statement already prepared on the table shows that the table exists, so the catalogue is
// consulted only before the first read.
QString LayoutReader::checkedLayoutTable(db::Database &database, const QString &name)
{
    const QString quoted = quotedIdentifier(name);
    if (!quoted.isEmpty() && database.keptStatementPrepared(db::Sql::Composta(layoutReadSql(quoted))))
        return quoted;
    return checkedTable(database, name);
}

std::vector<LayoutRow> LayoutReader::read(const GridKey &key)
{
    // Kept prepared on the connection, read in its kept read-only
    // transaction: every grid of every window reads it.
    db::Query &q = m_db.keptStatement(db::Sql::Composta(layoutReadSql(m_quoted)), m_db.keptReadTransaction());
    bindKey(q, key);
    std::vector<LayoutRow> out;
    // The query belongs to the connection and outlives this call, so its cursor is closed on every
    // way out, including an exception while a row is read.
    struct Chiudi {
        db::Query &q;
        ~Chiudi() { q.close(); }
    } chiudi{q};
    for (q.open(); !q.eof(); q.next()) {
        LayoutRow r;
        r.nomeCampo = q.value(0).toString().trimmed();
        r.larghezza = q.value(1).toInt();
        r.posizione = q.value(2).toInt();
        r.nomeColonna = q.value(3).toString();
        // Null is kept apart from a number because it means "not sorted" to differs and to the
        // layout written back.
        r.ordinamento = q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toLongLong());
        // A row without a visibility value counts as visible.
        r.visibile = q.value(5).isNull() ? 1 : q.value(5).toInt();
        r.coloreColonna = q.value(6).toLongLong();
        r.origine = q.value(7).toString().trimmed();
        out.push_back(r);
    }
    // Sorted here rather than by the engine: an ORDER BY makes it set up a
    // sort for a few dozen rows, which costs more than the read itself.
    std::stable_sort(out.begin(), out.end(),
                     [](const LayoutRow &a, const LayoutRow &b) { return a.posizione < b.posizione; });
    return out;
}

std::vector<LayoutRow> GridLayoutStore::load()
{
    if (!available())
        return {};
    LayoutReader reader(m_db, m_quoted);
    return reader.load(m_key);
}

// Compares row by row, so both lists must be in display order, as load returns them. Stored
// positions must also run 0, 1, 2 without gaps: two rows at 0 and 2 differ from any current
// layout. Captions, colours, visibility and origins are not compared, so a change in those alone
// does not make store write.
bool GridLayoutStore::differs(const std::vector<LayoutRow> &stored, const std::vector<LayoutRow> &current)
{
    if (stored.size() != current.size())
        return true;
    for (size_t i = 0; i < stored.size(); ++i) {
        const LayoutRow &s = stored[i];
        const LayoutRow &c = current[i];
        if (s.nomeCampo.compare(c.nomeCampo, Qt::CaseInsensitive) != 0 || s.posizione != int(i) ||
            s.larghezza != c.larghezza)
            return true;
    }
    // Only columns sorted now are checked against their stored sort; where the current sort is
    // null, the stored value is not looked at.
    for (size_t i = 0; i < stored.size(); ++i) {
        const QVariant &want = current[i].ordinamento;
        if (want.isNull())
            continue;
        const QVariant &have = stored[i].ordinamento;
        if (have.isNull() || have.toLongLong() != want.toLongLong())
            return true;
    }
    return false;
}

// Asks the engine's catalogue for the length in characters. The name is bound as a value here,
// hence m_table, upper case without quotes, and not m_quoted. A missing column, or one that is not
// text, gives 0.
int GridLayoutStore::columnSize(const QString &column)
{
    db::Transaction tr(m_db, shortTr());
    db::Query q(m_db, &tr,
                "SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?");
    q.bind(0, m_table);
    q.bind(1, column);
    const QVariant v = q.scalar();
    tr.commit();
    return v.isNull() ? 0 : v.toInt();
}

// Returns true only when the layout was written; an unchanged one costs a read and no write
// transaction.
bool GridLayoutStore::store(const std::vector<LayoutRow> &current)
{
    if (!available())
        return false;
    if (!differs(load(), current))
        return false;
    // The sizes are read before the write transaction starts, each in a short one of its own.
    // Texts are cut to them because a longer one would make the insert fail, and with it the whole
    // save.
    const int sizeCampo = columnSize(QStringLiteral("NOMECAMPO"));
    const int sizeColonna = columnSize(QStringLiteral("NOMECOLONNA"));
    const int sizeOrigine = columnSize(QStringLiteral("ORIGINE"));
    db::Transaction tr(m_db, db::TransactionParams());
    tr.start();
    // Deleting first also removes columns the grid no longer has. The commit comes after the last
    // insert, so other connections never see half a layout.
    db::Query del(m_db, &tr, db::Sql::Composta(QStringLiteral("DELETE FROM ") + m_quoted + kKeyLines));
    bindKey(del, m_key);
    del.exec();
    db::Query ins(m_db, &tr,
                  db::Sql::Composta(QStringLiteral("INSERT INTO ") + m_quoted +
                      QStringLiteral("(CODICEPROGETTO,CODICESITUAZIONE,CODICEUTENTE,NOMECAMPO,LARGHEZZA,POSIZIONE,"
                                     "NOMECOLONNA,ORDINAMENTO,VISIBILE,COLORECOLONNA,ORIGINE) VALUES(:PRO,:SIT,:UTE,"
                                     ":NOMECAMPO,:LARGHEZZA,:POSIZIONE,:NOMECOLONNA,:ORDINAMENTO,:VISIBILE,"
                                     ":COLORECOLONNA,:ORIGINE)")));
    for (size_t i = 0; i < current.size(); ++i) {
        const LayoutRow &r = current[i];
        bindKey(ins, m_key);
        ins.bind("NOMECAMPO", cut(r.nomeCampo, sizeCampo).toUpper());
        ins.bind("LARGHEZZA", r.larghezza);
        // The index is stored, not the posizione of the row: this gives the unbroken run from 0
        // that differs expects at the next save.
        ins.bind("POSIZIONE", int(i));
        ins.bind("NOMECOLONNA", cut(r.nomeColonna, sizeColonna));
        ins.bind("ORDINAMENTO", r.ordinamento);
        ins.bind("VISIBILE", r.visibile);
        ins.bind("COLORECOLONNA", r.coloreColonna);
        ins.bind("ORIGINE", cut(r.origine, sizeOrigine).toUpper());
        ins.exec();
    }
    tr.commit();
    return true;
}

// Forgets both the columns and the window position of the key in one transaction, so they go
// together. A positions table that is not found is skipped and the layout is still deleted.
void GridLayoutStore::reset(const QString &positionsTable)
{
    if (!available())
        return;
    db::Transaction tr(m_db, db::TransactionParams());
    tr.start();
    db::Query del(m_db, &tr, db::Sql::Composta(QStringLiteral("DELETE FROM ") + m_quoted + kKeyLines));
    bindKey(del, m_key);
    del.exec();
    const QString pos = checkedTable(m_db, positionsTable);
    if (!pos.isEmpty()) {
        db::Query delPos(m_db, &tr, db::Sql::Composta(QStringLiteral("DELETE FROM ") + pos + kKeyLines));
        bindKey(delPos, m_key);
        delPos.exec();
    }
    tr.commit();
}

// Lists who else has a layout for the same project and situation, in ascending order and once
// each; these are the users copyFrom can take one from.
QList<int> GridLayoutStore::otherUsers()
{
    QList<int> out;
    if (!available())
        return out;
    db::Transaction tr(m_db, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT DISTINCT CODICEUTENTE FROM ") + m_quoted +
                    QStringLiteral(" WHERE CODICEPROGETTO=:PRO AND CODICESITUAZIONE=:SIT AND CODICEUTENTE<>:UTE "
                                   "ORDER BY CODICEUTENTE")));
    bindKey(q, m_key);
    for (q.open(); !q.eof(); q.next())
        out << q.value(0).toInt();
    q.close();
    tr.commit();
    return out;
}

// Replaces this user's layout with that of fromUser, in one transaction. fromUser must be another
// user: the own rows are deleted before the copy, so the own number would find nothing to copy. A
// missing table throws here, where the other methods return quietly, since the user asked for a
// result.
void GridLayoutStore::copyFrom(int fromUser)
{
    if (!available())
        throw db::Error(QStringLiteral("Tabella degli aspetti griglia non trovata"));
    db::Transaction tr(m_db, db::TransactionParams::concurrencyNoWait());
    tr.start();
    try {
        db::Query del(m_db, &tr, db::Sql::Composta(QStringLiteral("DELETE FROM ") + m_quoted + kKeyLines));
        bindKey(del, m_key);
        del.exec();
    } catch (const db::Error &e) {
        // The engine's codes travel with the new message, so a caller can still tell the kind of
        // failure.
        throw db::Error(QStringLiteral("Fallito azzeramento aspetto griglia:\r") + e.message(), e.codes());
    }
    try {
        // UTE is the receiving user and DA the source. The cast gives the parameter a type, which
        // the engine cannot infer from a bare parameter in a select list.
        db::Query ins(m_db, &tr,
                      db::Sql::Composta(QStringLiteral("INSERT INTO ") + m_quoted +
                          QStringLiteral("(CODICEPROGETTO,CODICESITUAZIONE,CODICEUTENTE,NOMECAMPO,LARGHEZZA,"
                                         "POSIZIONE,NOMECOLONNA,ORDINAMENTO,VISIBILE,COLORECOLONNA,ORIGINE) "
                                         "SELECT CODICEPROGETTO,CODICESITUAZIONE,CAST(:UTE AS INTEGER),NOMECAMPO,"
                                         "LARGHEZZA,POSIZIONE,NOMECOLONNA,ORDINAMENTO,VISIBILE,COLORECOLONNA,ORIGINE "
                                         "FROM ") +
                          m_quoted +
                          QStringLiteral(" WHERE CODICESITUAZIONE=:SIT AND CODICEUTENTE=:DA AND CODICEPROGETTO=:PRO")));
        bindKey(ins, m_key);
        ins.bind("DA", fromUser);
        ins.exec();
        tr.commit();
    } catch (const db::Error &e) {
        throw db::Error(QStringLiteral("Fallito copia aspetto griglia:\r") + e.message(), e.codes());
    }
}

// Changes the caption, colour and visibility of one stored column, found by its position. It
// starts the caller's transaction but does not commit it; without a layout table it returns before
// starting it.
void GridLayoutStore::updateColumn(db::Transaction &tr, int posizione, const QString &nomeColonna,
                                   const QVariant &colore, int visibile)
{
    if (!available())
        return;
    tr.start();
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("UPDATE ") + m_quoted +
                    QStringLiteral(" SET NOMECOLONNA=:NOMECOLONNA, COLORECOLONNA=:COLORECOLONNA, VISIBILE=:VISIBILE") +
                    kKeyLines + QStringLiteral(" AND (POSIZIONE=:POSIZIONE)")));
    bindKey(q, m_key);
    // The caption is cut to the column's size, which is read in a separate short transaction and
    // not in the caller's.
    q.bind("NOMECOLONNA", cut(nomeColonna, columnSize(QStringLiteral("NOMECOLONNA"))));
    q.bind("COLORECOLONNA", colore);
    q.bind("VISIBILE", visibile);
    q.bind("POSIZIONE", posizione);
    q.exec();
    // No row means the layout was reset or stored with fewer columns meanwhile; more than one
    // means a repeated position. Either way the exception comes before the caller can commit.
    if (q.rowsAffected() != 1)
        throw db::Error(QStringLiteral("La colonna in posizione %1 non è più memorizzata").arg(posizione));
}

// --- settings ----------------------------------------------------------------

GridSettings GridSettings::defaults()
{
    GridSettings s;
    s.selectedRow = QColor(0x3A, 0x6E, 0xA5); // the desktop background
    s.indexed = QColor(Qt::yellow);
    s.sortField = QColor(Qt::red);
    return s;
}

// Never fails on a database error: a bad name, a missing table, a missing row or an error gives
// the defaults.
GridSettings readGridSettings(db::Database &database, const QString &table, int user, int project)
{
    GridSettings s = GridSettings::defaults();
    try {
        const QString quoted = quotedIdentifier(table);
        if (quoted.isEmpty())
            return s;
        const QString sql = QStringLiteral("SELECT * FROM ") + quoted +
                            QStringLiteral(" WHERE (CODICEUTENTE=:UTE) AND (CODICEPROGETTO=:PRO)");
        // Every grid of every window reads the settings: the table is looked
        // up in the catalogue only until its statement is prepared.
        if (!database.keptStatementPrepared(db::Sql::Composta(sql)) && checkedTable(database, table).isEmpty())
            return s;
        db::Query &q = database.keptStatement(db::Sql::Composta(sql), database.keptReadTransaction());
        q.bind("UTE", user);
        q.bind("PRO", project);
        q.open();
        if (!q.eof()) {
            // Fields are looked up by name because the query selects every column: one that the
            // table lacks reads as 0, like a null.
            auto num = [&](const char *name) -> qint64 {
                const int i = q.fieldIndex(QLatin1String(name));
                return i >= 0 && !q.value(i).isNull() ? q.value(i).toLongLong() : 0;
            };
            // 0 means "not set" and keeps the default colour, so a stored 0 does not turn into
            // black.
            if (qint64 v = num("COLORERECORDSELEZ"))
                s.selectedRow = ColorValue::toColor(v);
            if (qint64 v = num("COLORECAMPIINDIC"))
                s.indexed = ColorValue::toColor(v);
            if (qint64 v = num("COLORECAMPOORD"))
                s.sortField = ColorValue::toColor(v);
            s.timer = num("ABILITATIMERRIC") == 1;
            s.searchAlways = num("ABILITARICF5SEMPRE") == 1;
        }
        q.close();
    } catch (const db::Error &) {
        // Starts again from the defaults, so that an error halfway does not leave some colours
        // read and others not.
        return GridSettings::defaults();
    }
    return s;
}

// On only when the stored text is the number 1, spaces around it allowed: " 1 " is on, while "0",
// "yes", no row or a database error are off.
bool readDisabilitaMemPosGriglie(db::Database &database, int user)
{
    try {
        db::Transaction tr(database, shortTr());
        db::Query &q = database.keptStatement(
            u"SELECT TESTO FROM TABX WHERE NOME='DisabilitaMemPosGriglie' AND UTENTE=:UTE", tr);
        q.bind("UTE", user);
        q.open();
        bool on = false;
        if (!q.eof()) {
            bool ok = false;
            on = q.value(0).toString().trimmed().toInt(&ok) == 1 && ok;
        }
        q.close();
        tr.commit();
        return on;
    } catch (const db::Error &) {
        return false;
    }
}

// --- search dialog state -------------------------------------------------------

std::optional<SearchDialogState> loadSearchState(db::Database &database, const QString &table, const GridKey &key)
{
    const QString quoted = checkedTable(database, table);
    if (quoted.isEmpty())
        return std::nullopt;
    db::Transaction tr(database, shortTr());
    // INFO1 comes after INFO3 in the list, and the indexes below follow this order: 2 is INFO3, 3
    // is INFO1, 4 is INFO4.
    db::Query q(database, &tr, db::Sql::Composta(QStringLiteral("SELECT POSX, POSY, INFO3, INFO1, INFO4 FROM ") + quoted + kKeyLines));
    bindKey(q, key);
    q.open();
    std::optional<SearchDialogState> out;
    if (!q.eof()) {
        SearchDialogState s;
        s.posX = q.value(0).toInt();
        s.posY = q.value(1).toInt();
        s.info3 = q.value(2).toInt();
        s.info1 = q.value(3).toInt();
        s.info4 = q.value(4).toInt();
        out = s;
    }
    q.close();
    tr.commit();
    return out;
}

// Returns true only when something was written: an unknown table or a state equal to the stored
// one gives false.
bool saveSearchState(db::Database &database, const QString &table, const GridKey &key, const SearchDialogState &s)
{
    const QString quoted = checkedTable(database, table);
    if (quoted.isEmpty())
        return false;
    // Read first for two reasons: to skip a needless write and to choose between UPDATE and
    // INSERT.
    const auto stored = loadSearchState(database, table, key);
    if (stored && *stored == s)
        return false;
    db::Transaction tr(database, db::TransactionParams());
    tr.start();
    db::Query q(database, &tr,
                db::Sql::Composta(stored ? QStringLiteral("UPDATE ") + quoted +
                             QStringLiteral(" SET POSX=:X, POSY=:Y, INFO3=:I3, INFO4=:I4, INFO1=:I1") + kKeyLines
                       : QStringLiteral("INSERT INTO ") + quoted +
                             QStringLiteral(" (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO3, "
                                            "INFO4, INFO1) VALUES (:PRO, :SIT, :UTE, :X, :Y, :I3, :I4, :I1)")));
    // Both statements name the same eight parameters, so one set of binds serves either.
    bindKey(q, key);
    q.bind("X", s.posX);
    q.bind("Y", s.posY);
    q.bind("I3", s.info3);
    q.bind("I4", s.info4);
    q.bind("I1", s.info1);
    q.exec();
    // Catches a row deleted by someone else between the read and the UPDATE, which would otherwise
    // change nothing without a sign. The exception leaves before the commit.
    if (q.rowsAffected() != 1)
        throw db::Error(QStringLiteral("Stato della ricerca non memorizzato"));
    tr.commit();
    return true;
}

// --- what other parts of the program store through the grid's tables ------

void sortByRowNumber(db::Database &database, db::Transaction &tr, const GridKey &key)
{
    // The row number sorts first, every other column of the layout not at all.
    db::Query q(database, &tr,
                u"UPDATE STOASP1 SET\nORDINAMENTO=IIF(NOMECAMPO='NRIGA',10,NULL)\nWHERE\n"
                 "  CODICEPROGETTO=:P\n  AND\n  CODICESITUAZIONE=:S\n  AND\n  CODICEUTENTE=:U");
    // 10 is what sortEncoding writes for first place, ascending, in a several-field sort. Only
    // rows already stored are touched: a key without a layout stays without one.
    q.bind(QStringLiteral("P"), key.project);
    q.bind(QStringLiteral("S"), key.situation);
    q.bind(QStringLiteral("U"), key.user);
    q.exec();
}

// The caller says through stored whether the key already has a row; this is not checked here. A
// wrong true updates nothing and raises no error, as the affected rows are not counted.
void storeWindowPosition(db::Database &database, db::Transaction &tr, const GridKey &key, bool stored, int x, int y,
                         int width, int height)
{
    db::Query w(database, &tr,
                db::Sql::Composta(stored ? QStringLiteral("UPDATE STOPOS1 SET POSX = :X, POSY = :Y, DIMX = :W, DIMY = :H "
                                        "WHERE CODICESITUAZIONE = :S AND CODICEUTENTE = :U AND CODICEPROGETTO = :P")
                       : QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, "
                                        "POSY, DIMX, DIMY) VALUES (:P, :S, :U, :X, :Y, :W, :H)")));
    w.bind("X", x);
    w.bind("Y", y);
    w.bind("W", width);
    w.bind("H", height);
    w.bind("S", key.situation);
    w.bind("U", key.user);
    w.bind("P", key.project);
    w.exec();
}

// Only updates, so the key's row must exist: for a new window, storeWindowPosition has to run
// first. Without the row the divider is not kept and no error is raised.
void storeWindowDivider(db::Database &database, db::Transaction &tr, const GridKey &key, int firstPane)
{
    db::Query w(database, &tr,
                u"UPDATE STOPOS1 SET INFO1 = :I WHERE CODICESITUAZIONE = :S AND CODICEUTENTE = :U "
                 "AND CODICEPROGETTO = :P");
    w.bind("I", firstPane);
    w.bind("S", key.situation);
    w.bind("U", key.user);
    w.bind("P", key.project);
    w.exec();
}

} // namespace grid
