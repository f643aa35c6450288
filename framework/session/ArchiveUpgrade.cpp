#include "framework/session/ArchiveUpgrade.h"

#include "framework/session/DatabaseOpen.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QDebug>
#include <QRegularExpression>
#include <QHash>
#include <QSet>

namespace session {

ArchiveAddition ArchiveAddition::newTable(const QString &table, const QString &ddl)
{
    return {Kind::Table, table.toUpper(), QString(), ddl, QString(), QString(), {}};
}

ArchiveAddition ArchiveAddition::column(const QString &table, const QString &column, const QString &type)
{
    return {Kind::Column, table.toUpper(), column.toUpper(),
            QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table.toUpper(), column.toUpper(), type), QString(),
            QString(), {}};
}

ArchiveAddition ArchiveAddition::generator(const QString &name)
{
    return {Kind::Generator, QString(), name.toUpper(), QStringLiteral("CREATE GENERATOR %1").arg(name.toUpper()),
            QString(), QString(), {}};
}

ArchiveAddition ArchiveAddition::index(const QString &table, const QString &name, const QString &ddl)
{
    return {Kind::Index, table.toUpper(), name.toUpper(), ddl, QString(), QString(), {}};
}

ArchiveAddition ArchiveAddition::constraint(const QString &table, const QString &name, const QString &ddl,
                                            const QString &presence, const QString &obstacle)
{
    return {Kind::Constraint, table.toUpper(), name.toUpper(), ddl, presence, obstacle, {}};
}

ArchiveAddition ArchiveAddition::uniqueKey(const QString &table, const QString &name, const QStringList &columns)
{
    const QString t = table.toUpper(), n = name.toUpper();
    QStringList cols, quoted, isNull;
    for (const QString &c : columns) {
        cols << c.toUpper();
        quoted << QLatin1Char('\'') + c.toUpper() + QLatin1Char('\'');
        isNull << c.toUpper() + QStringLiteral(" IS NULL");
    }
    const QString presence =
        QStringLiteral("SELECT FIRST 1 1 FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME='%1' AND I.RDB$UNIQUE_FLAG=1 "
                       "AND I.RDB$SEGMENT_COUNT=%2 AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S WHERE "
                       "S.RDB$INDEX_NAME=I.RDB$INDEX_NAME AND S.RDB$FIELD_NAME IN (%3))=%2")
            .arg(t)
            .arg(cols.size())
            .arg(quoted.join(QLatin1Char(',')));
    const QString obstacle = QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE NOT (%2) GROUP BY %3 HAVING COUNT(*)>1")
                                 .arg(t, isNull.join(QStringLiteral(" AND ")), cols.join(QStringLiteral(", ")));
    const QString ddl =
        QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 UNIQUE (%3)").arg(t, n, cols.join(QStringLiteral(", ")));
    return constraint(t, n, ddl, presence, obstacle);
}

ArchiveAddition ArchiveAddition::uniqueIndex(const QString &table, const QString &name, const QString &ddl,
                                             const QString &obstacle)
{
    return constraint(table, name, ddl,
                      QStringLiteral("SELECT FIRST 1 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME='%1'").arg(name.toUpper()),
                      obstacle);
}

ArchiveAddition ArchiveAddition::procedure(const QString &name, const QString &ddl, const QStringList &then)
{
    return {Kind::Procedure, QString(), name.toUpper(), ddl, QString(), QString(), then};
}

ArchiveAddition ArchiveAddition::exception(const QString &name, const QString &ddl)
{
    return {Kind::Exception, QString(), name.toUpper(), ddl, QString(), QString(), {}};
}

ArchiveAddition ArchiveAddition::trigger(const QString &table, const QString &name, const QString &ddl,
                                         const QStringList &then)
{
    return {Kind::Trigger, table.toUpper(), name.toUpper(), ddl, QString(), QString(), then};
}

ArchiveAddition ArchiveAddition::conversion(const QString &table, const QString &name, const QString &presence,
                                            const QStringList &steps)
{
    return {Kind::Conversion, table.toUpper(), name.toUpper(), QString(), presence, QString(), steps};
}

ArchiveAddition ArchiveAddition::withdrawal(Kind kind, const QString &name, const QString &table)
{
    QString ddl;
    switch (kind) {
    case Kind::Table:
        ddl = QStringLiteral("DROP TABLE %1").arg(name.toUpper());
        break;
    case Kind::Procedure:
        ddl = QStringLiteral("DROP PROCEDURE %1").arg(name.toUpper());
        break;
    case Kind::Trigger:
        ddl = QStringLiteral("DROP TRIGGER %1").arg(name.toUpper());
        break;
    default:
        break; // only tables, procedures and triggers are withdrawn
    }
    ArchiveAddition a{kind,
                      kind == Kind::Table ? name.toUpper() : table.toUpper(),
                      kind == Kind::Table ? QString() : name.toUpper(),
                      ddl,
                      QString(),
                      QString(),
                      {}};
    a.withdrawn = true;
    return a;
}

QString ArchiveAddition::describe() const
{
    switch (kind) {
    case Kind::Table:
        return QStringLiteral("tabella %1").arg(table);
    case Kind::Column:
        return QStringLiteral("colonna %1.%2").arg(table, name);
    case Kind::Generator:
        return QStringLiteral("generatore %1").arg(name);
    case Kind::Index:
        return QStringLiteral("indice %1 su %2").arg(name, table);
    case Kind::Constraint:
        return QStringLiteral("vincolo %1 su %2").arg(name, table);
    case Kind::Conversion:
        return QStringLiteral("conversione %1 su %2").arg(name, table);
    case Kind::Procedure:
        return QStringLiteral("procedura %1").arg(name);
    case Kind::Exception:
        return QStringLiteral("eccezione %1").arg(name);
    case Kind::Trigger:
        return table.isEmpty() ? QStringLiteral("trigger %1").arg(name)
                               : QStringLiteral("trigger %1 su %2").arg(name, table);
    }
    return QString();
}

bool ArchiveAddition::presentIn(db::Database &archive) const
{
    switch (kind) {
    case Kind::Table:
        return archive.tableExists(table);
    case Kind::Column:
        return archive.columnExists(table, name);
    case Kind::Generator:
        return archive.generatorExists(name);
    case Kind::Index: {
        db::Transaction t(archive, db::TransactionParams::readCommitted());
        db::Query q(archive, &t, u"SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?");
        q.bind(0, name);
        return !q.scalar().isNull();
    }
    case Kind::Constraint:
    case Kind::Conversion: {
        db::Transaction t(archive, db::TransactionParams::readCommitted());
        db::Query q(archive, &t, db::Sql::Composta(presence));
        return !q.scalar().isNull();
    }
    case Kind::Exception: {
        db::Transaction t(archive, db::TransactionParams::readCommitted());
        db::Query q(archive, &t, u"SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?");
        q.bind(0, name);
        return !q.scalar().isNull();
    }
    case Kind::Procedure:
    case Kind::Trigger: {
        db::Transaction t(archive, db::TransactionParams::readCommitted());
        db::Query q(archive, &t,
                    db::Sql::Composta(kind == Kind::Procedure
                        ? QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?")
                        : QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?")));
        q.bind(0, name);
        return !q.scalar().isNull();
    }
    }
    return false;
}

namespace {

// Archives (by name) and constraints already tried by this process.
QSet<QString> &constraintsTried()
{
    static QSet<QString> tried;
    return tried;
}

// Adds one constraint when the data allow it; a failure leaves the archive
// as it was. True when it was added.
bool addConstraint(db::Database &archive, const ArchiveAddition &a)
{
    const QString key = archive.name() + QLatin1Char('\n') + a.name;
    if (constraintsTried().contains(key))
        return false;
    constraintsTried().insert(key);
    try {
        db::WriteScope scope(archive, db::TransactionParams::concurrencyNoWait());
        if (!a.obstacle.isEmpty()) {
            db::Query q(archive, &scope.transaction(), db::Sql::Composta(a.obstacle));
            if (!q.scalar().isNull())
                return false;
        }
        archive.execute(db::Sql::Composta(a.ddl), &scope.transaction());
        scope.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// The engine's refusal of a change to a login without the rights.
constexpr long kNoPriv = 335544352; // isc_no_priv
// An object another attachment uses.
constexpr long kObjInUse = 335544453; // isc_obj_in_use

// Waits until no other attachment holds uncommitted changes to the
// catalogue's rows of these additions (another program making the same
// table, column or index): a read that does not take the last committed
// version waits for the writer to end. The wait is bounded by the
// connection's; its running out is no failure here.
void attendiAltri(db::Database &archive, const std::vector<const ArchiveAddition *> &passo)
{
    db::TransactionParams attesa = db::TransactionParams::readCommitted();
    attesa.recVersion = false;
    attesa.readOnly = true;
    try {
        db::Transaction t(archive, attesa);
        t.start();
        auto leggi = [&](const db::Sql &sql, const QString &a, const QString &b = QString()) {
            db::Query q(archive, &t, sql);
            q.bind(0, a);
            if (!b.isNull())
                q.bind(1, b);
            q.scalar();
        };
        for (const ArchiveAddition *a : passo) {
            switch (a->kind) {
            case ArchiveAddition::Kind::Table:
                leggi(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", a->table);
                leggi(u"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?", a->table);
                leggi(u"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = ?", a->table);
                break;
            case ArchiveAddition::Kind::Column:
                leggi(u"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?",
                      a->table, a->name);
                break;
            case ArchiveAddition::Kind::Index:
            case ArchiveAddition::Kind::Constraint:
                leggi(u"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = ?", a->table);
                leggi(u"SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ?", a->name);
                break;
            case ArchiveAddition::Kind::Generator:
                leggi(u"SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", a->name);
                break;
            case ArchiveAddition::Kind::Procedure:
                leggi(u"SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?", a->name);
                break;
            case ArchiveAddition::Kind::Exception:
                leggi(u"SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?", a->name);
                break;
            case ArchiveAddition::Kind::Trigger:
                leggi(u"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", a->name);
                break;
            case ArchiveAddition::Kind::Conversion:
                break;
            }
        }
        t.commit();
    } catch (const db::Error &e) {
        if (e.isConnectionLost())
            throw;
    }
}

// How many times a step another program's work refused is tried.
constexpr int kTentativiPasso = 3;

// Runs the statements of some additions in a transaction of their own,
// commits them and looks for each. Additions that another attachment made
// meanwhile are no failure: a step refused is undone, the catalogue read
// again once the other attachment's change ended, and the step tried again
// a bounded number of times when what it adds is still missing.
template <typename F>
void aggiungi(db::Database &archive, const std::vector<const ArchiveAddition *> &passo, F &&statements)
{
    auto tutte = [&] {
        for (const ArchiveAddition *a : passo)
            if (!a->presentIn(archive))
                return false;
        return true;
    };
    for (int tentativo = 1;; ++tentativo) {
        try {
            db::WriteScope scope(archive);
            statements(scope.transaction());
            scope.commit();
            break;
        } catch (const db::Error &e) {
            // A lost connection and a login without the rights are no
            // other program's work: nothing to wait for.
            if (e.isConnectionLost() || e.hasCode(db::code::networkError) || e.hasCode(kNoPriv))
                throw;
            attendiAltri(archive, passo);
            if (tutte())
                return;
            if (tentativo >= kTentativiPasso)
                throw;
        }
    }
    for (const ArchiveAddition *a : passo)
        if (!a->presentIn(archive))
            throw db::Error(QStringLiteral("%1: non presente dopo la conferma").arg(a->describe()));
}

// A relation whose creation was cut off in its commit (the program killed)
// leaves its pages listed under its number, which the engine gives to the
// next table it creates: that table then finds another's index structures
// in place of its own, and no index can be made on it. Each such number the
// engine is still to give is taken by a table of no use, then given back
// with it, which takes the leftover pages away too.
void liberaRelazioniOrfane(db::Database &archive)
{
    static const QString segnaposto = QStringLiteral("QUADREL_RIPARAZIONE");
    // A login the engine does not let read its pages' list finds none: the
    // upgrade then goes on as it would.
    auto orfana = [&] {
        try {
            db::Transaction t(archive, db::TransactionParams::readCommitted());
            t.start();
            db::Query q(archive, &t,
                        "SELECT FIRST 1 1 FROM RDB$PAGES P CROSS JOIN RDB$DATABASE D "
                        "WHERE P.RDB$RELATION_ID >= D.RDB$RELATION_ID AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R "
                        "WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
            const bool c = !q.scalar().isNull();
            t.commit();
            return c;
        } catch (const db::Error &) {
            return false;
        }
    };
    auto esegui = [&](const QString &sql) {
        db::WriteScope scope(archive);
        archive.execute(db::Sql::Composta(sql), &scope.transaction());
        scope.commit();
    };
    // Left by an opening killed between the two steps.
    if (archive.tableExists(segnaposto))
        esegui(QStringLiteral("DROP TABLE %1").arg(segnaposto));
    // Each round moves the engine's next number on by at least one; the
    // numbers stop at 32767.
    for (int giro = 0; giro < 32768 && orfana(); ++giro) {
        esegui(QStringLiteral("CREATE TABLE %1 (A INTEGER)").arg(segnaposto));
        esegui(QStringLiteral("DROP TABLE %1").arg(segnaposto));
    }
}

} // namespace

std::vector<ArchiveAddition> additionsFromScript(const QString &script, const QStringList &kept)
{
    using A = ArchiveAddition;
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression table(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*)\\)\\s*$"),
                                          ci | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression index(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?((ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)"), ci);
    static const QRegularExpression generator(QStringLiteral("^\\s*CREATE\\s+(GENERATOR|SEQUENCE)\\s+(\\w+)\\s*$"), ci);
    static const QRegularExpression column(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(\\w+)\\s+(.+?)\\s*$"),
                                           ci | QRegularExpression::DotMatchesEverythingOption);
    QSet<QString> keptTables;
    for (const QString &k : kept)
        keptTables.insert(k.toUpper());
    std::vector<ArchiveAddition> r;
    for (const QString &statement : db::scriptStatements(script)) {
        QRegularExpressionMatch m;
        if ((m = table.match(statement)).hasMatch()) {
            const QString name = m.captured(1).toUpper();
            r.push_back(A::newTable(name, statement.trimmed()));
            if (keptTables.contains(name))
                continue;
            // One column a line: "NAME TYPE ...," (constraints left out).
            for (QString line : m.captured(2).split(QLatin1Char('\n'))) {
                line = line.trimmed();
                if (line.endsWith(QLatin1Char(',')))
                    line.chop(1);
                static const QRegularExpression col(QStringLiteral("^(\\w+)\\s+(.+)$"));
                const QRegularExpressionMatch c = col.match(line);
                // A key column (NOT NULL) is never added to a table that
                // exists: another program's table keeps its own key.
                if (!c.hasMatch() || c.captured(1).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0 ||
                    line.startsWith(QLatin1String("--")) ||
                    line.contains(QRegularExpression(QStringLiteral("\\bNOT\\s+NULL\\b"), ci)))
                    continue;
                r.push_back(A::column(name, c.captured(1), c.captured(2).trimmed()));
            }
        } else if ((m = index.match(statement)).hasMatch()) {
            const QString tabella = m.captured(5).toUpper();
            if (!keptTables.contains(tabella)) {
                r.push_back(A::index(tabella, m.captured(4), statement.trimmed()));
                continue;
            }
            // A kept table's index comes with the table when the upgrade
            // creates it, and is never added to the table another program
            // keeps.
            for (ArchiveAddition &t : r)
                if (t.kind == ArchiveAddition::Kind::Table && t.table == tabella)
                    t.then << statement.trimmed();
        } else if ((m = generator.match(statement)).hasMatch()) {
            r.push_back(A::generator(m.captured(2)));
        } else if ((m = column.match(statement)).hasMatch()) {
            if (!keptTables.contains(m.captured(1).toUpper()) &&
                m.captured(2).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) != 0)
                r.push_back(A::column(m.captured(1), m.captured(2), m.captured(3)));
        }
    }
    return r;
}

std::vector<ArchiveAddition> frameworkAdditions()
{
    using A = ArchiveAddition;
    return {
        A::column("STOASP1", "ORIGINE", "VARCHAR(127)"),
        A::index("STOASP1", "STOASP1_CHIAVE",
                 "CREATE INDEX STOASP1_CHIAVE ON STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE)"),
        A::column("STOPOS1", "INFO1", "INTEGER"),
        A::column("STOPOS1", "INFO3", "INTEGER"),
        A::column("STOPOS1", "INFO4", "INTEGER"),
    };
}

namespace {

// Why an upgrade stopped, for the message.
enum class Arresto {
    Nessuno,
    Diritti,     // the login may not alter the archive
    InUso,       // another attachment holds what must change (the next opening goes on)
    Connessione, // the connection to the archive was lost
    Conversione, // a conversion of the data the engine refused (the data, not the structures)
    Motore,      // the engine's own refusal: the archive's inner structures
};

Arresto arrestoPer(const db::Error &e, bool conversione)
{
    if (e.isConnectionLost() || e.hasCode(db::code::networkError))
        return Arresto::Connessione;
    if (e.hasCode(kNoPriv))
        return Arresto::Diritti;
    if (e.isLockConflict() || e.hasCode(kObjInUse))
        return Arresto::InUso;
    return conversione ? Arresto::Conversione : Arresto::Motore;
}

UpgradeResult aggiorna(db::Database &archive, const std::vector<ArchiveAddition> &additions, Arresto *arresto)
{
    UpgradeResult r;
    for (const ArchiveAddition &a : additions) {
        if (!a.withdrawn)
            continue;
        try {
            if (!a.presentIn(archive) || a.ddl.isEmpty())
                continue;
            db::WriteScope scope(archive, db::TransactionParams::concurrencyNoWait());
            archive.execute(db::Sql::Composta(a.ddl), &scope.transaction());
            scope.commit();
            r.withdrawn << a.describe();
        } catch (const db::Error &) {
            r.stillThere << a.describe();
        }
    }
    std::vector<const ArchiveAddition *> todo, routines;
    bool inConversione = false;
    try {
        // A column of a table this upgrade creates comes with the table when
        // the table's statement names it; another area's columns of that
        // table are added after it.
        QHash<QString, QString> newTables; // table -> its CREATE statement
        QHash<const ArchiveAddition *, std::vector<const ArchiveAddition *>> withTable;
        for (const ArchiveAddition &a : additions) {
            if (a.withdrawn || a.kind == ArchiveAddition::Kind::Constraint)
                continue;
            if (a.kind == ArchiveAddition::Kind::Column && newTables.contains(a.table)) {
                const QRegularExpression named(QStringLiteral("[(,]\\s*%1\\s").arg(QRegularExpression::escape(a.name)),
                                               QRegularExpression::CaseInsensitiveOption);
                if (named.match(newTables.value(a.table)).hasMatch()) {
                    for (const ArchiveAddition *t : todo)
                        if (t->kind == ArchiveAddition::Kind::Table && t->table == a.table)
                            withTable[t].push_back(&a);
                    continue;
                }
                todo.push_back(&a);
                continue;
            }
            if (!a.presentIn(archive)) {
                if (a.kind == ArchiveAddition::Kind::Table)
                    newTables.insert(a.table, a.ddl);
                (a.isRoutine() || a.isConversion() ? routines : todo).push_back(&a);
            }
        }
        // A program killed while a new table's creation committed leaves the
        // engine's pages of a relation that does not exist: cleared before a
        // table is made, or the new one would be given them.
        if (!newTables.isEmpty())
            liberaRelazioniOrfane(archive);
        // Each table's additions in a transaction of their own (the engine
        // keeps a limited number of a table's shapes: one change of shape a
        // table at each upgrade), committed and then looked for: a program
        // killed at any moment leaves whole steps behind, and the next
        // opening adds the rest. A table's steps keep their order, and a
        // table comes before its columns and indexes.
        QStringList ordine;
        QHash<QString, std::vector<const ArchiveAddition *>> passi;
        for (const ArchiveAddition *a : todo) {
            const QString chiave = a->table.isEmpty() ? QLatin1Char('#') + a->describe() : a->table;
            if (!passi.contains(chiave))
                ordine << chiave;
            passi[chiave].push_back(a);
        }
        for (const QString &chiave : std::as_const(ordine)) {
            const std::vector<const ArchiveAddition *> &passo = passi[chiave];
            aggiungi(archive, passo, [&](db::Transaction &t) {
                for (const ArchiveAddition *a : passo) {
                    archive.execute(db::Sql::Composta(a->ddl), &t);
                    for (const QString &s : a->then) // a kept table's indexes
                        archive.execute(db::Sql::Composta(s), &t);
                }
            });
            for (const ArchiveAddition *a : passo) {
                r.added << a->describe();
                for (const ArchiveAddition *c : withTable.value(a))
                    r.added << c->describe();
            }
        }
        for (const ArchiveAddition *a : routines) {
            if (a->isConversion()) {
                inConversione = true;
                try {
                    for (const QString &step : a->then) {
                        db::WriteScope scope(archive);
                        archive.execute(db::Sql::Composta(step), &scope.transaction());
                        scope.commit();
                    }
                } catch (const db::Error &e) {
                    // Another program's conversion of the same data ended it.
                    if (e.isConnectionLost() || !a->presentIn(archive))
                        throw;
                }
                inConversione = false;
                r.added << a->describe();
                continue;
            }
            aggiungi(archive, {a}, [&](db::Transaction &t) {
                archive.execute(db::Sql::Composta(a->ddl), &t);
                for (const QString &s : a->then)
                    archive.execute(db::Sql::Composta(s), &t);
            });
            r.added << a->describe();
        }
    } catch (const db::Error &e) {
        r.error = e.message();
        *arresto = arrestoPer(e, inConversione);
        r.missing.clear();
        for (const ArchiveAddition &a : additions) {
            if (a.withdrawn || a.kind == ArchiveAddition::Kind::Constraint)
                continue;
            bool present = false;
            try {
                present = a.presentIn(archive);
            } catch (const db::Error &) {
            }
            if (!present)
                r.missing << a.describe();
        }
        if (*arresto == Arresto::Connessione) {
            if (r.missing.isEmpty())
                r.missing << QStringLiteral("(connessione all'archivio persa)");
        } else if (r.missing.isEmpty()) { // another attachment added them meanwhile
            r.error.clear();
        }
    }
    if (!r.ok())
        return r;
    for (const ArchiveAddition &a : additions) {
        if (a.withdrawn || a.kind != ArchiveAddition::Kind::Constraint)
            continue;
        bool present = false;
        try {
            present = a.presentIn(archive);
        } catch (const db::Error &) {
        }
        if (present)
            continue;
        if (addConstraint(archive, a))
            r.added << a.describe();
        else
            r.deferred << a.describe();
    }
    return r;
}

} // namespace

UpgradeResult upgradeArchive(db::Database &archive, const std::vector<ArchiveAddition> &additions)
{
    Arresto arresto = Arresto::Nessuno;
    return aggiorna(archive, additions, &arresto);
}

bool AggiornaArchivio(db::Database &archive, const std::vector<ArchiveAddition> &additions)
{
    Arresto arresto = Arresto::Nessuno;
    const UpgradeResult r = aggiorna(archive, additions, &arresto);
    // The query tool's reading, at each opening (the relations of other
    // programs too). Without it the tool reads through the module's login.
    ConcediLettura(archive);
    if (r.ok())
        return true;
    if (arresto == Arresto::Diritti) {
        ui::error(QStringLiteral("Impossibile aggiornare l'archivio: mancano %1.\n"
                                 "Le funzioni che li usano non potranno funzionare. Aprire il modulo una volta "
                                 "con un utente che abbia i diritti per modificare l'archivio.\n\n%2")
                      .arg(r.missing.join(QStringLiteral(", ")), r.error));
        return false;
    }
    if (arresto == Arresto::InUso) {
        ui::error(QStringLiteral("Impossibile aggiornare l'archivio ora: mancano %1.\n"
                                 "L'archivio è in uso: un altro programma lo sta aggiornando o ne usa le parti da "
                                 "modificare. Riaprire il modulo tra qualche istante: l'aggiornamento riprende da "
                                 "dove si è fermato.")
                      .arg(r.missing.mid(0, 10).join(QStringLiteral(", "))));
        return false;
    }
    if (arresto == Arresto::Connessione) {
        qWarning().noquote() << QStringLiteral("Aggiornamento dell'archivio %1 interrotto:").arg(archive.name())
                             << r.error;
        ui::error(QStringLiteral("Aggiornamento dell'archivio %1 interrotto: la connessione all'archivio si è "
                                 "interrotta. Controllare che il server sia raggiungibile e aprire di nuovo il modulo: "
                                 "l'aggiornamento riprende da dove si è fermato.")
                      .arg(archive.name()));
        return false;
    }
    if (arresto == Arresto::Conversione) {
        qWarning().noquote() << QStringLiteral("Conversione dei dati dell'archivio %1 non riuscita:").arg(archive.name())
                             << r.error;
        ui::error(QStringLiteral("Impossibile aggiornare l'archivio %1: mancano %2.\n"
                                 "I dati presenti non si lasciano convertire nella nuova forma (%3). Nessun dato è "
                                 "stato perso: correggere i dati indicati e aprire di nuovo il modulo, che riprende "
                                 "la conversione da dove si è fermata.")
                      .arg(archive.name(), r.missing.mid(0, 10).join(QStringLiteral(", ")), r.error));
        return false;
    }
    // The engine's own refusal, whoever the login: the rights are not the
    // matter, the archive's inner structures are.
    qWarning().noquote() << QStringLiteral("Aggiornamento dell'archivio %1 non riuscito:").arg(archive.name())
                         << r.error;
    constexpr qsizetype elencati = 10;
    QString mancano = r.missing.mid(0, elencati).join(QStringLiteral(", "));
    if (r.missing.size() > elencati)
        mancano += QStringLiteral(" e altri %1 elementi").arg(r.missing.size() - elencati);
    ui::error(QStringLiteral("Impossibile aggiornare l'archivio %1: mancano %2.\n"
                             "Il motore del database non riesce ad aggiungerli: l'archivio ha strutture interne "
                             "danneggiate, come le lascia un programma chiuso a forza (o un computer spento) mentre "
                             "modificava l'archivio. I dati registrati non sono toccati, ma le funzioni che usano "
                             "gli elementi mancanti non potranno funzionare.\n"
                             "Per ripararlo, con tutti gli utenti fuori dai programmi che usano l'archivio: farne "
                             "una copia di sicurezza e ripristinarla in un nuovo file (gbak -b archivio.fdb "
                             "archivio.fbk, poi gbak -c archivio.fbk archivio-ripristinato.fdb), mettere il file "
                             "ripristinato al posto dell'archivio e aprire di nuovo il modulo, che completa "
                             "l'aggiornamento.")
                  .arg(archive.name(), mancano));
    return false;
}

namespace {
bool nomeUtenteSemplice(const QString &nome)
{
    static const QRegularExpression semplice(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    // PUBLIC is everybody: a grant to it is no reading login.
    return semplice.match(nome).hasMatch() && nome.compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) != 0;
}
} // namespace

QString UtenteLetturaInstallazione()
{
    const QString utente = qEnvironmentVariable("QUADREL_QUERY_USER").trimmed().toUpper();
    if (!nomeUtenteSemplice(utente) || utente == QLatin1String("SYSDBA"))
        return QString();
    return utente;
}

QStringList UtentiLettura(const QString &database)
{
    QStringList out;
    if (!isRemoteName(database))
        out << QString::fromLatin1(UtenteLetturaIncorporato);
    const QString installazione = UtenteLetturaInstallazione();
    if (!installazione.isEmpty() && !out.contains(installazione))
        out << installazione;
    return out;
}

bool ConcediLettura(db::Database &archive) { return ConcediLettura(archive, UtentiLettura(archive.name())); }

bool ConcediLettura(db::Database &archive, const QStringList &utenti)
{
    bool tutte = true;
    try {
        for (const QString &utente : utenti) {
            if (!nomeUtenteSemplice(utente))
                continue;
            QStringList mancanti;
            {
                db::TransactionParams tp = db::TransactionParams::readCommitted();
                tp.readOnly = true;
                db::Transaction t(archive, tp);
                t.start();
                db::Query q(archive, &t,
                            "SELECT TRIM(TRAILING FROM R.RDB$RELATION_NAME) FROM RDB$RELATIONS R "
                            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P "
                            "WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$OBJECT_TYPE = 0 "
                            "AND P.RDB$PRIVILEGE = 'S' AND P.RDB$USER_TYPE = 8 AND P.RDB$USER = ?)");
                q.bind(0, utente.toUpper());
                q.open();
                while (!q.eof()) {
                    mancanti << q.row()[0].toString();
                    q.next();
                }
                t.commit();
            }
            if (mancanti.isEmpty())
                continue;
            // Each relation in a unit of its own: one the module's login may
            // not grant (another program's), or one dropped meanwhile, does
            // not keep the others from the reading login. While any is
            // missing the answer is no, so the tool never reads through a
            // login that lacks a relation; the next opening grants the rest.
            for (QString relazione : std::as_const(mancanti)) {
                // A name of the catalogue, quoted as it is kept; the login's
                // name is a plain one (checked above).
                relazione.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                db::Transaction t(archive, db::TransactionParams::concurrencyNoWait());
                try {
                    t.start();
                    archive.execute(db::Sql::Composta(QStringLiteral("GRANT SELECT ON \"%1\" TO USER %2")
                                                          .arg(relazione, utente.toUpper())),
                                    &t);
                    t.commit();
                } catch (const db::Error &) {
                    if (t.active())
                        t.rollback();
                    tutte = false;
                }
            }
        }
        return tutte;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace session
