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
// A file a Windows editor saved with a byte-order mark keeps it when a key is
// written: without it, a Windows program reads the file's accented letters
// in its own code page.
TEST(IniFile, AWriteKeepsTheByteOrderMark)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("dati.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF[CONFIG]\r\nNome Server=srv\r\n");
    }
    platform::IniFile ini(file);
    EXPECT_EQ(ini.read("CONFIG", "Nome Server"), QStringLiteral("srv"));
    ASSERT_TRUE(ini.write("CONFIG", "Alias", "ditta"));
    EXPECT_EQ(leggi(file), QByteArray("\xEF\xBB\xBF[CONFIG]\r\nNome Server=srv\r\nAlias=ditta\r\n"));
}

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

// The suite's Windows programs read a value enclosed in quotes without
// them: a path or a server written so names the same thing here.
TEST(IniFile, AQuotedValueReadsWithoutItsQuotes)
{
    const platform::IniFile ini = platform::IniFile::fromText(
        "[CONFIG]\r\n"
        "Nome Server=\"srv\"\r\n"
        "PercorsoDatabase = 'C:\\Programmi\\Dati\\archivio.fdb'\r\n"
        "Alias=\"ditta\r\n"
        "Lettera Disco Server=\"D'\r\n"
        "Percorso Nel Server=\"\"\r\n"
        "Note=a \"b\" c\r\n");
    const struct {
        const char *chiave, *valore;
    } casi[] = {
        {"Nome Server", "srv"},
        {"PercorsoDatabase", "C:\\Programmi\\Dati\\archivio.fdb"},
        {"Alias", "\"ditta"},               // no closing quote: as it is
        {"Lettera Disco Server", "\"D'"}, // quotes that do not match
        {"Percorso Nel Server", ""},
        {"Note", "a \"b\" c"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(ini.read("CONFIG", c.chiave).toStdString(), std::string(c.valore)) << c.chiave;
}

// A note after a section's header leaves the section what it is: its
// settings are read from it and a write goes into it.
TEST(IniFile, ANoteAfterASectionHeaderKeepsTheSection)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("dati.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CONFIG] ; server della ditta\r\nNome Server=srv\r\n[STAMPA]\r\nRighe=60\r\n");
    }
    platform::IniFile ini(file);
    EXPECT_EQ(ini.sections(), QStringList({"CONFIG", "STAMPA"}));
    EXPECT_EQ(ini.read("CONFIG", "Nome Server").toStdString(), "srv");
    ASSERT_TRUE(ini.write("CONFIG", "Alias", "ditta"));
    EXPECT_EQ(leggi(file).toStdString(), "[CONFIG] ; server della ditta\r\nNome Server=srv\r\nAlias=ditta\r\n"
                                         "[STAMPA]\r\nRighe=60\r\n");
}

// The file is shared with the suite's other programs: a write changes the
// line of the key written, or adds one line (and a section when missing);
// comments, blank lines, settings before the first section, lines that are
// not settings and the file's line ends stay as they were, in their place.
TEST(IniFile, AWriteChangesOnlyTheKeyWritten)
{
    const QByteArray prima = "; dati della ditta\r\n"
                             "Versione=3\r\n"
                             "\r\n"
                             "[CONFIG]\r\n"
                             "# percorso condiviso\r\n"
                             "PercorsoDatabase = C:\\Dati\r\n"
                             "Nome Server=vecchio\r\n"
                             "riga libera\r\n"
                             "\r\n"
                             "; stampe\r\n"
                             "[STAMPA]\r\n"
                             "Righe=60\r\n";
    struct Caso {
        const char *sezione, *chiave, *valore;
        QByteArray dopo;
    } casi[] = {
        {"CONFIG", "nome server", "nuovo", QByteArray(prima).replace("Nome Server=vecchio", "Nome Server=nuovo")},
        {"CONFIG", "PercorsoDatabase", "D:\\Dati", QByteArray(prima).replace("= C:\\Dati", "= D:\\Dati")},
        {"CONFIG", "Porta", "3050", QByteArray(prima).replace("vecchio\r\n", "vecchio\r\nPorta=3050\r\n")},
        {"ALTRA", "X", "1", prima + "\r\n[ALTRA]\r\nX=1\r\n"},
        {"STAMPA", "Righe", "72", QByteArray(prima).replace("Righe=60", "Righe=72")},
        {"STAMPA", "Margine", "5", prima + "Margine=5\r\n"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.sezione) + "/" + c.chiave);
        for (bool soloLF : {false, true}) {
            QTemporaryDir dir;
            const QString file = dir.filePath("dati.ini");
            const auto fine = [soloLF](QByteArray b) { return soloLF ? b.replace("\r\n", "\n") : b; };
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(fine(prima));
            }
            platform::IniFile ini(file);
            ASSERT_TRUE(ini.write(c.sezione, c.chiave, c.valore));
            EXPECT_EQ(leggi(file).toStdString(), fine(c.dopo).toStdString());
            EXPECT_EQ(platform::IniFile(file).read(c.sezione, c.chiave), QString::fromLatin1(c.valore));
            EXPECT_EQ(platform::IniFile(file).read("CONFIG", "PercorsoDatabase"),
                      QString::fromLatin1(c.chiave == QByteArray("PercorsoDatabase") ? "D:\\Dati" : "C:\\Dati"));
        }
    }
}

} // namespace
