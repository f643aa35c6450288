#pragma once
// The module's own additions to a firm's archive. The archive may have been
// created and kept by another program of the suite, which knows nothing of
// the tables, columns, generators and indexes this module adds: opening it
// adds those that are missing, once, before any window works, each table's
// additions in a transaction of their own: a program killed half way leaves
// whole steps behind, and the next opening adds the rest. New archives get the same additions from the schema scripts,
// so on them the step finds nothing to do.
//
// Procedures and triggers are compiled against what the archive holds once
// committed: they come after the rest, each in a transaction of its own with
// the statements that must go with it (its grants, filling what it will keep
// from then on), so that the archive never holds half of one.
//
// What earlier versions of the module added and this one no longer wants
// (a trigger, a procedure, a table) is withdrawn: taken away, each in a
// transaction of its own and in the list's order, before anything is added.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace session {

struct ArchiveAddition {
    enum class Kind { Table, Column, Generator, Index, Constraint, Procedure, Trigger, Conversion, Exception };
    Kind kind = Kind::Table;
    QString table; // the table itself, or the table of the column, index or constraint
    QString name;  // the column, generator, index or constraint (empty for a table)
    QString ddl;   // the statement that adds it
    // A constraint only: a query that gives a row when the archive has it
    // (under whatever name), and one that gives a row while the archive's
    // data do not allow it.
    QString presence;
    QString obstacle;
    // A procedure or trigger: run after its statement, in its transaction.
    // A conversion: its steps, each in a transaction of its own, in order.
    // A table kept by other programs: its indexes, created with it.
    QStringList then;
    // Taken away when present rather than added when missing.
    bool withdrawn = false;

    static ArchiveAddition newTable(const QString &table, const QString &ddl);
    static ArchiveAddition column(const QString &table, const QString &column, const QString &type);
    static ArchiveAddition generator(const QString &name);
    static ArchiveAddition index(const QString &table, const QString &name, const QString &ddl);
    static ArchiveAddition constraint(const QString &table, const QString &name, const QString &ddl,
                                      const QString &presence, const QString &obstacle);
    // A unique key on `columns`: present under whatever name when a unique
    // constraint or index has exactly those columns; held back while two
    // rows hold the same values (NULL equal to NULL, as the engine compares
    // keys; only a row whose columns are all NULL is left out).
    static ArchiveAddition uniqueKey(const QString &table, const QString &name, const QStringList &columns);
    // A unique index of the module's own (`ddl`, a CREATE UNIQUE INDEX,
    // typically on an expression that is NULL where no key is meant),
    // present when an index of that name is; held back while `obstacle`
    // finds rows.
    static ArchiveAddition uniqueIndex(const QString &table, const QString &name, const QString &ddl,
                                       const QString &obstacle);
    static ArchiveAddition procedure(const QString &name, const QString &ddl, const QStringList &then = {});
    // An exception that procedures and triggers raise (added with the
    // tables, before them).
    static ArchiveAddition exception(const QString &name, const QString &ddl);
    // table: the trigger's table, empty for a trigger of the database.
    static ArchiveAddition trigger(const QString &table, const QString &name, const QString &ddl,
                                   const QStringList &then = {});
    // A change of what a table already holds (a column's type, with its
    // data): `presence` gives a row once the archive holds the new form;
    // until then each step runs in a transaction of its own, after the
    // procedures and triggers. Each step must find by itself whether it is
    // still to do (an EXECUTE BLOCK that looks at the catalogue), so that a
    // conversion broken off half way goes on from where it stopped.
    static ArchiveAddition conversion(const QString &table, const QString &name, const QString &presence,
                                      const QStringList &steps);
    // What an earlier version added (a table, procedure or trigger), to be
    // taken away: dropped when the archive has it.
    static ArchiveAddition withdrawal(Kind kind, const QString &name, const QString &table = QString());
    bool isRoutine() const { return kind == Kind::Procedure || kind == Kind::Trigger; }
    bool isConversion() const { return kind == Kind::Conversion; }

    // "tabella X", "colonna X.Y", "generatore G", "indice I su X",
    // "vincolo V su X", "procedura P", "trigger T" (" su X" when on a table),
    // "conversione C su X", "eccezione E".
    QString describe() const;
    // Whether the archive has it (read through the catalogue).
    bool presentIn(db::Database &archive) const;
};

// The framework's own additions: the grid layout's field origins, the search
// dialog's options beside the window positions.
std::vector<ArchiveAddition> frameworkAdditions();

// The additions a schema script makes, read from its statements, so that an
// area's script is the one source of what a new archive gets and of what an
// older one is given: each CREATE TABLE (a table, and each of its columns
// for an archive that has the table without them), CREATE [UNIQUE]
// [ASCENDING|DESCENDING] INDEX, CREATE GENERATOR / SEQUENCE, and ALTER TABLE
// ... ADD column. A table named in `kept` is added when missing, with the
// indexes the script gives it, and otherwise left as it is (no column, no
// index). Other statements are left out.
std::vector<ArchiveAddition> additionsFromScript(const QString &script, const QStringList &kept = {});

struct UpgradeResult {
    QStringList added;    // what was added, described
    QStringList withdrawn; // what was taken away, described
    // Withdrawals that failed (another attachment still uses the object, a
    // user without the rights): the archive works all the same, and the
    // next opening tries again.
    QStringList stillThere;
    QStringList missing;  // what is still missing after a failure, described
    QString error;        // the database's text of the failure
    QStringList deferred; // constraints left out: the data do not allow them, or adding failed
    bool ok() const { return missing.isEmpty(); }
};

// Takes away the withdrawals the archive still has, each in a transaction of
// its own; then adds the additions the archive lacks, in their order, those
// of one table (or a generator, an exception) in a transaction of their own,
// committed and then looked for, the first step that fails stopping the rest;
// then each procedure or trigger the archive lacks, in order, each with its
// own statements in a transaction of its own (none when something before
// failed). Before a table is made, what a creation cut off in its commit left
// in the engine's pages is cleared. Never throws.
// Constraints come after, each in a transaction of its own, and only while
// their obstacle query finds nothing; the module works without them, so one
// left out is not missing: it is deferred, and not tried again on that
// archive while the process lives (finding the obstacle may read a whole
// table).
UpgradeResult upgradeArchive(db::Database &archive, const std::vector<ArchiveAddition> &additions);

// upgradeArchive, and when something stays missing a message that names it:
// to a login the engine refused, to open the module once with one that may
// alter the archive; while another attachment holds what must change, to
// open it again shortly; otherwise, that the archive's inner structures are
// damaged and how to repair them. The archive still opens: the functions
// that need the missing parts fail on their own.
bool AggiornaArchivio(db::Database &archive, const std::vector<ArchiveAddition> &additions);

// The logins the query tool reads through, held by the engine to reading:
// the module's own name on the embedded engine (which takes any name and
// checks no password, but applies the grants to it), and the installation's
// read-only login when the installation names one (QUADREL_QUERY_USER). A
// name the engine could not take plain (not a letter first then letters,
// digits, "_" or "$", at most 31) is left out, as is the administrator's.
// `database` as connected: the embedded name only for a file opened by the
// embedded engine (on a server a login of that name would be anyone's the
// administrator made).
inline constexpr const char *UtenteLetturaIncorporato = "QUADREL_LETTORE";
QStringList UtentiLettura(const QString &database);
// The name of the installation's read-only login, in capitals, or empty.
QString UtenteLetturaInstallazione();

// Gives each of `utenti` SELECT on every table and view of the archive it
// lacks it on (nothing else: no generator, no routine, no write), in a
// transaction of its own; run at each opening, so a relation another program
// added since is given too. True when every relation is readable by each of
// them afterwards; false when the archive refused the grant (a login without
// the rights), nothing thrown.
bool ConcediLettura(db::Database &archive);
bool ConcediLettura(db::Database &archive, const QStringList &utenti);

} // namespace session
