// Windows-style ini files written back: what the user did not change keeps
// its bytes.

#include "platform/core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file in a Windows program's encoding (a path with an accented letter)
// stays in it when another key is written; a UTF-8 file stays UTF-8.
TEST(IniFile, AWriteKeepsTheEncodingOfTheFile)
{
    struct Caso {
        QByteArray contenuto, percorso; // the untouched value, as its bytes
    } casi[] = {
        {"[CONFIG]\r\nPercorsoDatabase=C:\\Contabilit\xE0\\Dati\r\n", "C:\\Contabilit\xE0\\Dati"},
        {"[CONFIG]\r\nPercorsoDatabase=C:\\Contabilit\xC3\xA0\\Dati\r\n", "C:\\Contabilit\xC3\xA0\\Dati"},
    };
    for (const Caso &c : casi) {
        QTemporaryDir dir;
        const QString file = dir.filePath("dati.ini");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenuto);
        }
        platform::IniFile ini(file);
        EXPECT_EQ(ini.read("CONFIG", "PercorsoDatabase"), QStringLiteral("C:\\Contabilità\\Dati"));
        ASSERT_TRUE(ini.write("CONFIG", "Nome Server", "server"));
        EXPECT_TRUE(leggi(file).contains("PercorsoDatabase=" + c.percorso)) << leggi(file).toStdString();
        const platform::IniFile riletto(file);
        EXPECT_EQ(riletto.read("CONFIG", "PercorsoDatabase"), QStringLiteral("C:\\Contabilità\\Dati"));
        EXPECT_EQ(riletto.read("CONFIG", "Nome Server"), QStringLiteral("server"));
    }
}

// A section written twice (by hand, or in another case) is read from its
// first occurrence: a value written goes there, and reads back as written.
TEST(IniFile, AValueWrittenIsTheValueRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("query.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DEMO]\nReportQuery=vecchio\n[ALTRA]\nX=1\n[demo]\nTipoStampa=2\n");
    }
    platform::IniFile ini(file);
    ASSERT_TRUE(ini.write("DEMO", "ReportQuery", "nuovo"));
    EXPECT_EQ(ini.read("DEMO", "ReportQuery"), QStringLiteral("nuovo"));
    EXPECT_EQ(platform::IniFile(file).read("DEMO", "ReportQuery"), QStringLiteral("nuovo"));
}

} // namespace
