// The workbook library and the spreadsheet converter: a workbook is put in
// place only when written whole.

#include "platform/core/Library.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using FnTarvexio = int (*)(const char *, const char *, const char *, const char *, const char *);

QByteArray leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An export that fails halfway leaves the workbook written before as it was
// (never removed, never half replaced); one that succeeds replaces it whole
// and leaves nothing else in the folder.
TEST(CartellaDiLavoro, AFailedExportKeepsTheWorkbookThatWasThere)
{
    auto lib = platform::Library::loadFrom(QStringLiteral(QUADREL_BIN_DIR), QStringLiteral("Tarvexio.dll"));
    if (!lib)
        GTEST_SKIP() << "the workbook library is not built here";
    auto esporta = reinterpret_cast<FnTarvexio>(lib->resolve("ExportXlsXAnsi"));
    ASSERT_NE(esporta, nullptr);

    qt::TempDb t;
    t.db().execute("CREATE TABLE TV (ID INTEGER)");
    for (int i = 1; i <= 5; ++i)
        t.db().execute(db::Sql::Composta(QStringLiteral("INSERT INTO TV VALUES (%1)").arg(i)));
    QTemporaryDir dir;
    const QString file = dir.filePath("CLIENTI.xlsx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("foglio di ieri");
    }
    const QByteArray db = t.path().toUtf8(), cartella = dir.path().toUtf8();
    // The third row divides by zero: the read fails after two rows.
    EXPECT_LT(esporta("SELECT 1 / (ID - 3) FROM TV ORDER BY ID", db.constData(), cartella.constData(), "CLIENTI.xlsx",
                      ""),
              0);
    EXPECT_EQ(leggi(file), QByteArray("foglio di ieri"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CLIENTI.xlsx"});

    EXPECT_EQ(esporta("SELECT ID FROM TV ORDER BY ID", db.constData(), cartella.constData(), "CLIENTI.xlsx", ""), 5);
    EXPECT_TRUE(leggi(file).startsWith("PK")); // a whole workbook (a zip)
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CLIENTI.xlsx"});
}

// The converter the same way: a CSV it cannot convert (a row wider than a
// sheet) leaves the spreadsheet that was there as it was.
TEST(CartellaDiLavoro, AFailedConversionKeepsTheSpreadsheetThatWasThere)
{
    auto lib = platform::Library::loadFrom(QStringLiteral(QUADREL_BIN_DIR), QStringLiteral("Gambrelio.dll"));
    if (!lib)
        GTEST_SKIP() << "the spreadsheet converter is not built here";
    using FnCSVToXLS = int (*)(const char *, const char *, char);
    auto converti = reinterpret_cast<FnCSVToXLS>(lib->resolve("CSVToXLS"));
    ASSERT_NE(converti, nullptr);
    QTemporaryDir dir;
    const QString csv = dir.filePath("DATI.CSV"), xls = dir.filePath("DATI.xlsx");
    const auto scrivi = [](const QString &file, const QByteArray &dati) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
    };
    ASSERT_TRUE(scrivi(xls, "foglio di ieri"));
    ASSERT_TRUE(scrivi(csv, "A;B\n" + QByteArray(20000, ';') + "x\n"));
    const QByteArray c = QFile::encodeName(csv), x = QFile::encodeName(xls);
    EXPECT_EQ(converti(c.constData(), x.constData(), ';'), 0);
    EXPECT_EQ(leggi(xls), QByteArray("foglio di ieri"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"DATI.CSV", "DATI.xlsx"}));

    ASSERT_TRUE(scrivi(csv, "A;B\n1;2\n"));
    EXPECT_EQ(converti(c.constData(), x.constData(), ';'), 1);
    EXPECT_TRUE(leggi(xls).startsWith("PK"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"DATI.CSV", "DATI.xlsx"}));
}

} // namespace
