// The test programs' working folder: each its own, so that what the code
// under test writes into the current folder ("Errore.sql" and the data
// modules' logs) is never met by another program running beside it.

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

TEST(CartellaLavoro, EachTestProgramWritesIntoAFolderOfItsOwn)
{
    const QString corrente = QDir::current().canonicalPath();
    EXPECT_NE(corrente, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_TRUE(corrente.startsWith(QDir(QDir::tempPath()).canonicalPath())) << corrente.toStdString();
    QFile f(QStringLiteral("Errore.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("prova");
    f.close();
    EXPECT_TRUE(QFile::exists(QDir(corrente).filePath(QStringLiteral("Errore.sql"))));
    QFile::remove(QStringLiteral("Errore.sql"));
}

} // namespace
