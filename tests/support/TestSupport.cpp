/*
 * Gives database tests a disposable world: a private working folder for the whole program, and
 * template databases copied into temporary folders that disappear with their fixture. TempDb keeps
 * one connection open to its copy, while TestInstallation lays out a host folder and opens a short
 * connection for each piece of SQL it runs on the user database. Building an installation points
 * the process-wide host folder at it, and destroying it clears that setting, so two installations
 * alive at once would disturb each other. The destructor can also check the archive's books,
 * steered by a global switch and a set of exempted paths.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/ControlloLibri.h"
#include "tests/support/Invarianti.h"

#include "platform/core/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>

namespace qt {

namespace {
// One QApplication per test program (widgets run offscreen), and a working
// folder of its own: what the code under test writes into the current
// folder (a failed statement's "Errore.sql", a data module's log) is never
// met, overwritten or removed by another test program running beside it.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            // The platform plugin is chosen while QApplication is constructed, so the variable
            // must be set first; a value already given by the caller is kept.
            qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                             : qgetenv("QT_QPA_PLATFORM"));
            // QApplication keeps referring to argc and argv for its whole life, hence static
            // storage rather than locals.
            static int argc = 1;
            static char name[] = "quadrel-test";
            static char *argv[] = {name, nullptr};
            m_app = new QApplication(argc, argv);
        }
        m_prima = QDir::currentPath();
        m_cartella = std::make_unique<QTemporaryDir>();
        if (!m_cartella->isValid() || !QDir::setCurrent(m_cartella->path()))
            FAIL() << "cannot make the test program's working folder";
    }
    void TearDown() override
    {
        // Step out of the folder before deleting it, since some systems refuse to remove a
        // process's current directory.
        QDir::setCurrent(m_prima);
        m_cartella.reset();
    }

private:
    QApplication *m_app = nullptr;
    QString m_prima;
    std::unique_ptr<QTemporaryDir> m_cartella;
};

// Registration happens during static initialization, before the tests run; googletest owns the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment *const g_env =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

QString templatePath(const QString &name) { return QStringLiteral(QUADREL_TEMPLATE_DIR "/") + name + ".fdb"; }

QString copyTemplate(const QString &name, const QString &folder, const QString &fileName)
{
    QDir().mkpath(folder);
    QString target = platform::withSlash(folder) + fileName;
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(templatePath(name), target))
        throw std::runtime_error("cannot copy template " + name.toStdString());
    // The copy inherits the template's permissions; a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

TempDb::TempDb(const QString &templ)
{
    m_path = copyTemplate(templ, m_dir.path(), QStringLiteral("archivio.fdb"));
    m_db = std::make_unique<db::Database>();
    db::ConnectParams p;
    p.database = m_path;
    m_db->connect(p);
}

// Drops the connection while the file still exists; m_dir deletes the folder afterwards.
TempDb::~TempDb() { m_db.reset(); }

std::unique_ptr<db::Database> TempDb::attachAgain() const
{
    auto d = std::make_unique<db::Database>();
    db::ConnectParams p;
    p.database = m_path;
    d->connect(p);
    return d;
}

TestInstallation::TestInstallation(const QString &archiveTemplate, const TestUser &user)
{
    copyTemplate(QStringLiteral("user"), folder() + "user", QStringLiteral("user.fdb"));
    if (!archiveTemplate.isEmpty())
        m_archive = copyTemplate(archiveTemplate, folder() + "dati", QStringLiteral("archivio.fdb"));
    else
        m_archive = folder() + "dati/archivio.fdb";
    QDir().mkpath(folder() + "bin");
    QDir().mkpath(folder() + "tmp");
    platform::setHostFolderOverride(folder());
    addUser(user, m_archive);
    db::Database d;
    db::ConnectParams p;
    p.database = userDbPath();
    d.connect(p);
    db::Transaction t(d);
    db::Query q(d, &t, "INSERT INTO BRUVOLOGFUNZ (IDFINESTRA, DESCRIZIONE) VALUES (?, ?)");
    for (int i = 1; i <= 29; ++i) {
        q.bind(0, QString::number(i));
        q.bind(1, QStringLiteral("Finestra %1").arg(i));
        q.exec();
    }
    t.commit();
}

bool controllaLibriAllaFine = false;

namespace {
QSet<QString> &archiviSenzaControllo()
{
    // Created on first call, so it is ready whatever the order of static initialization.
    static QSet<QString> s;
    return s;
}
} // namespace

void nonControllareLibri(const QString &archivio, const char *motivo)
{
    Q_UNUSED(motivo);
    // The match is on the exact path text, so pass what archivePath() returns.
    archiviSenzaControllo().insert(archivio);
}

TestInstallation::~TestInstallation()
{
    platform::setHostFolderOverride(QString());
    // remove() both tests and consumes the exemption, but only runs when the switch is on. The
    // archive is still on disk here because m_dir is destroyed after this body.
    if (controllaLibriAllaFine && !archiviSenzaControllo().remove(m_archive) && QFile::exists(m_archive)) {
        const QStringList violazioni = VerificaInvarianti(m_archive);
        EXPECT_TRUE(violazioni.isEmpty()) << violazioni.join("\n").toStdString();
    }
}

void TestInstallation::addUser(const TestUser &u, const QString &archive)
{
    db::Database d;
    db::ConnectParams p;
    p.database = userDbPath();
    d.connect(p);
    db::Transaction t(d);
    db::Query q(d, &t, "INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (?, ?, ?, ?)");
    q.bind(0, QString::number(u.number));
    q.bind(1, u.name);
    q.bind(2, QStringLiteral("pw"));
    q.bind(3, u.company);
    q.exec();
    const QStringList names{"Archivio", "Directory bin", "Directory tabelle temporanee"};
    // Paired by index with names; PROGRESSIVO counts from 1, so "Directory bin" is stored with 2.
    const QStringList values{archive, folder() + "bin", folder() + "tmp"};
    db::Query ins(d, &t, "INSERT INTO TABQUORVEN (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) "
                         "VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < names.size(); ++i) {
        ins.bind(0, QString::number(u.number));
        ins.bind(1, u.company);
        ins.bind(2, names[i]);
        ins.bind(3, values[i]);
        ins.bind(4, i + 1);
        ins.exec();
    }
    t.commit();
}

namespace {
// Runs a statement on the user database in a transaction of its own,
// committed; `esegui` runs the bound query and gives its result.
template <class Esegui>
auto sulDatabaseUtenti(const QString &percorso, const QString &sql, const QVariantList &params, Esegui esegui)
{
    db::Database d;
    db::ConnectParams p;
    p.database = percorso;
    d.connect(p);
    db::Transaction t(d);
    db::Query q(d, &t, db::Sql::Composta(sql));
    for (int i = 0; i < params.size(); ++i)
        q.bind(i, params[i]);
    // The result is taken before the commit, while the query's transaction is still open; if
    // esegui throws, the commit is never reached.
    auto risultato = esegui(q);
    t.commit();
    return risultato;
}
} // namespace

void TestInstallation::userSql(const QString &sql, const QVariantList &params)
{
    sulDatabaseUtenti(userDbPath(), sql, params, [](db::Query &q) {
        q.exec();
        // The helper stores the result in a variable, so the lambda cannot return void.
        return true;
    });
}

QVariant TestInstallation::userScalar(const QString &sql, const QVariantList &params)
{
    return sulDatabaseUtenti(userDbPath(), sql, params, [](db::Query &q) { return q.scalar(); });
}

} // namespace qt
