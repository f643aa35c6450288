// The data module's export-file services over the configured programs
// (PERCORSIPROGRAMMI).

#include "tests/ledger_core_a/Fixture.h"
#include "tests/support/Attesa.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using ledgertest::ContabilitaTest;

// Checks how the data module turns a PERCORSIPROGRAMMI row into a file name, an answer on whether
// to open the file, and a started program. riga() stores one such row, with user -1 for the
// general configuration. Expected warnings are given to the script before the call that shows
// them, and EXPECT_UI_CLEAN closes each test.
class ExportTest : public ContabilitaTest {
protected:
    void riga(int utente, const QString &programma, const QString &contenuto, const QString &exe,
              const QString &file)
    {
        sql("INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, "
            "PERCORSOCONTENUTO) VALUES (?, ?, ?, ?, ?)",
            {utente, programma, contenuto, exe, file});
    }
    QTemporaryDir dir;
};

TEST_F(ExportTest, MissingConfigurationIsAWarningAndAnEmptyAnswer)
{
    // With the per-user flag false the lookup uses -1 instead of the user's number. The numeric
    // argument picks the program: 1 is EXCEL, 2 WORD, 3 NOTEPAD.
    const QString manca = "Si prega di specificare i percorsi su PERCORSIPROGRAMMI per UTENTE: ";
    script.expectMessage(ui::Kind::Warning, manca + "\"1\" PROGRAMMMA: \"EXCEL\" CONTENUTO: \"PARTITARIO\"");
    EXPECT_EQ(dm->CaricaNomeFileExport(true, 1, "PARTITARIO", ui::interlocutore()), QString());
    script.expectMessage(ui::Kind::Warning, manca + "\"-1\" PROGRAMMMA: \"EXCEL\" CONTENUTO: \"PARTITARIO\"");
    EXPECT_FALSE(dm->FileDaAprireDopoExport(false, 1, "PARTITARIO", ui::interlocutore()));
    script.expectMessage(ui::Kind::Warning, manca + "\"-1\" PROGRAMMMA: \"WORD\"");
    EXPECT_FALSE(dm->ApriFile(false, 2, "PARTITARIO", ui::interlocutore()));
    EXPECT_UI_CLEAN(script);
}

TEST_F(ExportTest, PerUserFlagChoosesTheUsersRowsOrTheGeneralOnes)
{
    QDir(dir.path()).mkdir("tutti");
    QDir(dir.path()).mkdir("mio");
    // These two rows differ only in user and path, so the returned name tells which one was read.
    riga(-1, "EXCEL", "PARTITARIO", "", dir.filePath("tutti/partitario.csv"));
    riga(1, "EXCEL", "PARTITARIO", "", dir.filePath("mio/partitario.csv"));
    riga(1, "NOTEPAD", "SOLOMIO", "", dir.filePath("mio/note.txt"));

    EXPECT_EQ(dm->CaricaNomeFileExport(true, 1, "PARTITARIO", ui::interlocutore()), dir.filePath("mio/partitario.csv"));
    EXPECT_EQ(dm->CaricaNomeFileExport(false, 1, "PARTITARIO", ui::interlocutore()), dir.filePath("tutti/partitario.csv"));
    EXPECT_EQ(dm->CaricaNomeFileExport(true, 3, "SOLOMIO", ui::interlocutore()), dir.filePath("mio/note.txt"));
    // The general lookup doesn't fall back on a user's row: SOLOMIO exists for user 1 alone.
    script.expectMessage(ui::Kind::Warning, "UTENTE: \"-1\" PROGRAMMMA: \"NOTEPAD\" CONTENUTO: \"SOLOMIO\"");
    EXPECT_EQ(dm->CaricaNomeFileExport(false, 3, "SOLOMIO", ui::interlocutore()), QString());
    // No program configured: nothing to open after the export.
    EXPECT_FALSE(dm->FileDaAprireDopoExport(true, 1, "PARTITARIO", ui::interlocutore()));
    EXPECT_UI_CLEAN(script);
}

TEST_F(ExportTest, ConfiguredProgramOpensTheExportedFile)
{
    // touch creates the file named by its one argument: proof that the
    // program ran with the configured content path.
    const QString touch = QStringLiteral("/usr/bin/touch");
    ASSERT_TRUE(QFileInfo(touch).isExecutable());
    // The blanks matter: were the path split into several arguments, touch would create other
    // files and this one would never appear.
    const QString file = dir.filePath("export del partitario.csv");
    riga(-1, "NOTEPAD", "PARTITARIO", touch, file);
    riga(-1, "NOTEPAD", "SENZAPROGRAMMA", dir.filePath("nessuno"), file);

    // True although the file doesn't exist yet.
    EXPECT_TRUE(dm->FileDaAprireDopoExport(false, 3, "PARTITARIO", ui::interlocutore()));
    EXPECT_TRUE(dm->ApriFile(false, 3, "PARTITARIO", ui::interlocutore()));
    // The program runs as its own process, so the file can appear after ApriFile has returned;
    // hence a bounded wait.
    EXPECT_TRUE(qt::attendiFinche([&] { return QFileInfo::exists(file); }, 10000));

    script.expectMessage(ui::Kind::Warning, "(Programma \"" + dir.filePath("nessuno") + "\" non trovato)");
    EXPECT_FALSE(dm->ApriFile(false, 3, "SENZAPROGRAMMA", ui::interlocutore()));
    EXPECT_UI_CLEAN(script);
}

} // namespace
