#pragma once
// Fixtures shared by the test programs.
//
//  - every test program runs with a QApplication (offscreen);
//  - TempDb copies a template database (built once per build from schema/)
//    into a temporary folder and connects it;
//  - TestInstallation lays out a whole host folder: user/user.fdb with a
//    user, its parameters and the host's window rows, and a firm archive.

#include "platform/db/Database.h"
#include "tests/support/ScriptedInteraction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace qt {

// Path of a template database: "user", "archive" (schema only) or "demo"
// (schema and demo firm).
QString templatePath(const QString &name);

// Copies a template into `folder` under `fileName`; returns the full path.
QString copyTemplate(const QString &name, const QString &folder, const QString &fileName);

class TempDb {
public:
    explicit TempDb(const QString &templ = QStringLiteral("archive"));
    ~TempDb();
    db::Database &db() { return *m_db; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path() + "/"; }
    // A second, independent attachment to the same file.
    std::unique_ptr<db::Database> attachAgain() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Database> m_db;
};

struct TestUser {
    int number = 1;
    QString name = QStringLiteral("mario");
    QString company = QStringLiteral("DEMO");
};

class TestInstallation {
public:
    // Creates the host folder with user/user.fdb (template "user"), the user
    // and its parameters ("Archivio" naming a copy of `archiveTemplate` under
    // dati/, "Directory bin", "Directory tabelle temporanee"), and the host
    // rows of BRUVOLOGFUNZ for window ids 1..29. Sets it as the host folder.
    explicit TestInstallation(const QString &archiveTemplate = QStringLiteral("demo"),
                              const TestUser &user = TestUser());
    ~TestInstallation();
    QString folder() const { return m_dir.path() + "/"; }
    QString archivePath() const { return m_archive; }
    QString userDbPath() const { return folder() + "user/user.fdb"; }
    // Runs SQL on the user database (committed).
    void userSql(const QString &sql, const QVariantList &params = {});
    QVariant userScalar(const QString &sql, const QVariantList &params = {});
    void addUser(const TestUser &u, const QString &archive);

private:
    QTemporaryDir m_dir;
    QString m_archive;
};

// Expect that a scripted interaction saw everything it expected and nothing
// else.
#define EXPECT_UI_CLEAN(script) EXPECT_TRUE((script).clean()) << (script).failures().join("\n").toStdString()

} // namespace qt
