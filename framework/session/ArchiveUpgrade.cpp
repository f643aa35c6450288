#include "framework/session/ArchiveUpgrade.h"

#include "framework/session/DatabaseOpen.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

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

UpgradeResult upgradeArchive(db::Database &archive, const std::vector<ArchiveAddition> &additions)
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
    try {
        // A column of a table this upgrade creates comes with the table when
        // the table's statement names it; another area's columns of that
        // table are added after it.
        QHash<QString, QString> newTables; // table -> its CREATE statement
        std::vector<const ArchiveAddition *> withTable;
        for (const ArchiveAddition &a : additions) {
            if (a.withdrawn || a.kind == ArchiveAddition::Kind::Constraint)
                continue;
            if (a.kind == ArchiveAddition::Kind::Column && newTables.contains(a.table)) {
                const QRegularExpression named(QStringLiteral("[(,]\\s*%1\\s").arg(QRegularExpression::escape(a.name)),
                                               QRegularExpression::CaseInsensitiveOption);
                if (named.match(newTables.value(a.table)).hasMatch()) {
                    withTable.push_back(&a);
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
        if (!todo.empty()) {
            db::WriteScope scope(archive);
            for (const ArchiveAddition *a : todo) {
                archive.execute(db::Sql::Composta(a->ddl), &scope.transaction());
                for (const QString &s : a->then) // a kept table's indexes
                    archive.execute(db::Sql::Composta(s), &scope.transaction());
            }
            scope.commit();
        }
        for (const ArchiveAddition *a : todo)
            r.added << a->describe();
        for (const ArchiveAddition *a : withTable)
            r.added << a->describe();
        for (const ArchiveAddition *a : routines) {
            if (a->isConversion()) {
                for (const QString &step : a->then) {
                    db::WriteScope scope(archive);
                    archive.execute(db::Sql::Composta(step), &scope.transaction());
                    scope.commit();
                }
                r.added << a->describe();
                continue;
            }
            db::WriteScope scope(archive);
            archive.execute(db::Sql::Composta(a->ddl), &scope.transaction());
            for (const QString &s : a->then)
                archive.execute(db::Sql::Composta(s), &scope.transaction());
            scope.commit();
            r.added << a->describe();
        }
    } catch (const db::Error &e) {
        r.error = e.message();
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
        if (r.missing.isEmpty()) // another attachment added them meanwhile
            r.error.clear();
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

bool AggiornaArchivio(db::Database &archive, const std::vector<ArchiveAddition> &additions)
{
    const UpgradeResult r = upgradeArchive(archive, additions);
    // The query tool's reading, at each opening (the relations of other
    // programs too). Without it the tool reads through the module's login.
    ConcediLettura(archive);
    if (r.ok())
        return true;
    ui::error(QStringLiteral("Impossibile aggiornare l'archivio: mancano %1.\n"
                             "Le funzioni che li usano non potranno funzionare. Aprire il modulo una volta "
                             "con un utente che abbia i diritti per modificare l'archivio.\n\n%2")
                  .arg(r.missing.join(QStringLiteral(", ")), r.error));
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
