// CSV to spreadsheet: the converter library against a real CSV (the xlsx is
// read back), its failures, and the LibreOffice road with stand-in programs.

#include "framework/util/ConvertiCSV.h"
#include "framework/files/FileUtil.h"
#include "platform/core/Library.h"

#include "tests/services_a/QtPrint.h"
#include "tests/support/LeggiXlsx.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qt::readSheet;
using qt::unzipEntry;

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class ConvertiCSV : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            GTEST_SKIP() << "unzip is needed to read the spreadsheet back";
    }
    void TearDown() override { platform::setLibraryFolderOverride(QString()); }
    QString path(const QString &name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

const QByteArray kCsv =
    "Codice;Descrizione;Importo;Quantit\xC3\xA0;Data\r\n"
    "00123;Caff\xC3\xA8 \"bio\";1.234,56;12;05/03/2024\r\n"
    "00124;\"Tazze; piattini\";-12,5;1.000;06/03/2024\r\n"
    "00125;\"Riga \"\"citata\"\"\";0;;07/03/2024\r\n"
    "00126;Testo in colonna numerica;n/d;3.5;\r\n";

TEST_F(ConvertiCSV, NumericColumnsBecomeNumbersAndTextStaysText)
{
    writeFile(path("movimenti.csv"), kCsv);
    QString msg = "stale";
    ASSERT_TRUE(ConvertiCSVInXLSNum(path("movimenti.csv"), path("movimenti.xlsx"), "2;3;", msg)) << msg.toStdString();
    EXPECT_EQ(msg, "");
    const auto cells = readSheet(path("movimenti.xlsx"));
    ASSERT_FALSE(cells.isEmpty());
    // Header row: text even in numeric columns.
    EXPECT_FALSE(cells["C1"].number);
    EXPECT_EQ(cells["C1"].value, "Importo");
    EXPECT_EQ(cells["D1"].value, QString::fromUtf8("Quantità"));
    // Codes keep their leading zeros; texts keep quotes and separators.
    EXPECT_FALSE(cells["A2"].number);
    EXPECT_EQ(cells["A2"].value, "00123");
    EXPECT_EQ(cells["B2"].value, QString::fromUtf8("Caffè \"bio\""));
    EXPECT_EQ(cells["B3"].value, "Tazze; piattini");
    EXPECT_EQ(cells["B4"].value, "Riga \"citata\"");
    // Amounts in the Italian layout are numbers.
    ASSERT_TRUE(cells["C2"].number);
    EXPECT_DOUBLE_EQ(cells["C2"].value.toDouble(), 1234.56);
    ASSERT_TRUE(cells["C3"].number);
    EXPECT_DOUBLE_EQ(cells["C3"].value.toDouble(), -12.5);
    ASSERT_TRUE(cells["C4"].number);
    EXPECT_DOUBLE_EQ(cells["C4"].value.toDouble(), 0.0);
    ASSERT_TRUE(cells["D3"].number);
    EXPECT_DOUBLE_EQ(cells["D3"].value.toDouble(), 1000.0);
    ASSERT_TRUE(cells["D5"].number);
    EXPECT_DOUBLE_EQ(cells["D5"].value.toDouble(), 3.5);
    // Not a number in a numeric column: kept as text; empty cells stay empty.
    EXPECT_FALSE(cells["C5"].number);
    EXPECT_EQ(cells["C5"].value, "n/d");
    EXPECT_FALSE(cells.contains("D4"));
    // Dates outside the numeric list stay as typed.
    EXPECT_FALSE(cells["E2"].number);
    EXPECT_EQ(cells["E2"].value, "05/03/2024");
}

TEST_F(ConvertiCSV, WithoutNumericColumnsEverythingIsText)
{
    // A CSV written in the 8-bit code page ("ANSI").
    writeFile(path("ansi.csv"), "Descrizione;Importo\r\nCaff\xE8 \x80;1.234,56\r\n");
    QString msg;
    ASSERT_TRUE(ConvertiCSVInXLS(path("ansi.csv"), path("ansi.xls"), msg)) << msg.toStdString();
    const auto cells = readSheet(path("ansi.xls"));
    EXPECT_EQ(cells["A2"].value, QString::fromUtf8("Caffè €"));
    EXPECT_FALSE(cells["B2"].number);
    EXPECT_EQ(cells["B2"].value, "1.234,56");
}

TEST_F(ConvertiCSV, FailuresGiveTheirMessagesAndLeaveTheCsv)
{
    writeFile(path("dati.csv"), kCsv);
    QString msg;

    // No library in the library folder.
    QTemporaryDir empty;
    platform::setLibraryFolderOverride(empty.path());
    EXPECT_FALSE(ConvertiCSVInXLS(path("dati.csv"), path("dati.xlsx"), msg));
    EXPECT_EQ(msg, "File \"Gambrelio.dll\" mancante");
    EXPECT_TRUE(QFileInfo::exists(path("dati.csv")));
    EXPECT_FALSE(QFileInfo::exists(path("dati.xlsx")));

    // A library of that name without the function.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUADREL_BIN_DIR "/libQuadrel.so"), empty.path() + "/libGambrelio.so"));
    EXPECT_FALSE(ConvertiCSVInXLSNum(path("dati.csv"), path("dati.xlsx"), "2;", msg));
    EXPECT_EQ(msg, "Funzione \"CSVToXLSNum\" non trovata nel file \"Gambrelio.dll\"");
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));

    // The converter fails: no CSV, or an output folder that does not exist.
    EXPECT_FALSE(ConvertiCSVInXLS(path("manca.csv"), path("manca.xlsx"), msg));
    EXPECT_EQ(msg, "Impossibile effettuare la conversione del file CSV in Excel");
    EXPECT_FALSE(QFileInfo::exists(path("manca.xlsx")));
    EXPECT_FALSE(ConvertiCSVInXLS(path("dati.csv"), path("nessuna/cartella/dati.xlsx"), msg));
    EXPECT_EQ(msg, "Impossibile effettuare la conversione del file CSV in Excel");

    // Paths beyond the library's buffers are refused, not cut short.
    const QString longPath = path(QString(260, 'x') + ".xlsx");
    EXPECT_FALSE(ConvertiCSVInXLS(path("dati.csv"), longPath, msg));
    EXPECT_TRUE(msg.startsWith("Impossibile effettuare la conversione del file CSV in Excel\n"));
    EXPECT_TRUE(QFileInfo::exists(path("dati.csv")));
}

// What the CSV writer writes the converter reads back cell for cell, each in
// its row: texts that open with a quote (closed or never), quotes inside.
TEST_F(ConvertiCSV, WhatTheWriterWritesReadsBackInItsRow)
{
    const QStringList righe[] = {
        {"Descrizione", "Importo"},
        {"\"Omaggio\" clienti", "10,5"},
        {"\"Acconto 12 pollici", "1.234,56"},
        {"Vite 3/4\"", "-2"},
        {"\"", "0"},
        {" \"x\"", "7"},
        {"\"\"", "8"},
        {"ultima", "9"},
    };
    {
        TFileCSVWrite w;
        w.NomeFile = path("righe.csv");
        w.Open(true);
        for (const QStringList &r : righe) {
            w.ClearRow();
            for (int i = 0; i < r.size(); ++i)
                w.SetCell(i, r[i]);
            w.WriteRow();
        }
        w.Close();
    }
    QString msg;
    ASSERT_TRUE(ConvertiCSVInXLSNum(path("righe.csv"), path("righe.xlsx"), "1;", msg)) << msg.toStdString();
    const auto cells = readSheet(path("righe.xlsx"));
    for (int i = 0; i < int(std::size(righe)); ++i) {
        const QString n = QString::number(i + 1);
        EXPECT_EQ(cells["A" + n].value, righe[i][0]) << i;
        EXPECT_EQ(cells["B" + n].number, i > 0) << i;
    }
    EXPECT_DOUBLE_EQ(cells["B3"].value.toDouble(), 1234.56);
    EXPECT_FALSE(cells.contains("A9"));
}

// The writer's neighbours read back by the converter with a numeric column:
// a separator or a line break inside a value that opens with a quote, blanks
// before a lone quote, an amount that opens with a quote (text, not a number)
// and the number in the row after it.
TEST_F(ConvertiCSV, QuotesSeparatorsAndBreaksBesideNumericColumns)
{
    const struct {
        QString testo;
        QString importo;
        QString letto; // the text cell as read back
        bool numero;   // the amount cell is a number
    } righe[] = {
        {"\"Tazze; piattini", "1,5", "\"Tazze, piattini", true},
        {"\"Prima riga\r\nseconda", "2", "\"Prima riga seconda", true},
        {"Riga\nsola\"", "3", "Riga sola\"", true},
        {"   \"", "4", "   \"", true},
        {"Pollici", "\"12", "Pollici", false},
        {"\";\"", "\"1.234,56\"", "\",\"", false},
        {"ultima", "-1.234,5", "ultima", true},
    };
    {
        TFileCSVWrite w;
        w.NomeFile = path("vicini.csv");
        w.Open(true);
        for (const auto &r : righe) {
            w.ClearRow();
            w.SetCell(0, r.testo);
            w.SetCell(1, r.importo);
            w.WriteRow();
        }
        w.Close();
    }
    QString msg;
    ASSERT_TRUE(ConvertiCSVInXLSNum(path("vicini.csv"), path("vicini.xlsx"), "1;", msg)) << msg.toStdString();
    const auto cells = readSheet(path("vicini.xlsx"));
    for (int i = 0; i < int(std::size(righe)); ++i) {
        const QString n = QString::number(i + 1);
        EXPECT_EQ(cells["A" + n].value, righe[i].letto) << i;
        EXPECT_EQ(cells["B" + n].number, righe[i].numero) << i;
        if (!righe[i].numero) {
            EXPECT_EQ(cells["B" + n].value, righe[i].importo) << i;
        }
    }
    EXPECT_DOUBLE_EQ(cells["B7"].value.toDouble(), -1234.5);
    EXPECT_FALSE(cells.contains("A8"));
}

// A quoted field never closed would swallow every row after it: the
// converter says it failed instead of writing what is left.
TEST_F(ConvertiCSV, AQuoteNeverClosedIsAFailure)
{
    writeFile(path("rotto.csv"), "a;1\r\n\"Acconto 12 pollici;2\r\nb;3\r\n");
    QString msg;
    EXPECT_FALSE(ConvertiCSVInXLS(path("rotto.csv"), path("rotto.xlsx"), msg));
    EXPECT_EQ(msg, "Impossibile effettuare la conversione del file CSV in Excel");
    EXPECT_FALSE(QFileInfo::exists(path("rotto.xlsx")));
}

TEST(LetteraColonna, Table)
{
    const struct {
        int n;
        const char *letters;
    } cases[] = {{0, ""}, {-3, ""}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"},
                 {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto &c : cases)
        EXPECT_EQ(LetteraColonna(c.n), QString::fromLatin1(c.letters)) << c.n;
}

// --- LibreOffice road --------------------------------------------------------

// A stand-in "soffice" that does what the file "mode" beside it says.
const char kFakeSoffice[] = R"SH(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
out=""; in=""; prev=""
for a in "$@"; do
  if [ "$prev" = "--outdir" ]; then out="$a"; fi
  prev="$a"; in="$a"
done
base=$(basename "$in"); base="${base%.*}"
ext=xlsx
case "$*" in *"--convert-to xls:"*) ext=xls;; esac
case "$(cat "$here/mode")" in
  ok)
    # far more than a pipe holds, on both channels
    head -c 2000000 /dev/zero | tr '\0' 'w' >&2
    head -c 2000000 /dev/zero | tr '\0' 'o'
    cp "$in" "$out/$base.$ext"; exit 0;;
  nofile) echo "convert $in"; exit 0;;
  fail) echo "Error: source file could not be loaded" >&2; exit 1;;
  hang) exec sleep 60;;
esac
)SH";

class Soffice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid() && work.isValid());
        const QString prog = bin.path() + "/soffice";
        writeFile(prog, kFakeSoffice);
        QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(work.path() + "/export.csv", kCsv);
    }
    void mode(const char *m) { writeFile(bin.path() + "/mode", m); }
    TSofficeConvertTo conv()
    {
        TSofficeConvertTo c(bin.path());
        c.FileInput = work.path() + "/export.csv";
        c.FileOutput = work.path() + "/Estratto.csv";
        c.Formato = 1;
        return c;
    }
    static QString failure(TSofficeConvertTo &c)
    {
        try {
            c.Converti();
        } catch (const std::runtime_error &e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("<no error>");
    }
    QTemporaryDir bin, work;
};

TEST_F(Soffice, ChecksBeforeRunning)
{
    mode("ok");
    const struct {
        std::function<void(TSofficeConvertTo &)> change;
        QString message;
    } cases[] = {
        {[](TSofficeConvertTo &c) { c.DirectoryBinLibreOffice.clear(); }, "Directory bin LibreOffice non specificata"},
        {[](TSofficeConvertTo &c) { c.DirectoryBinLibreOffice = "/nessuna/cartella"; },
         "Directory bin LibreOffice \"/nessuna/cartella\" non trovata"},
        {[](TSofficeConvertTo &c) { c.FileInput.clear(); }, "File Input non specificato"},
        {[this](TSofficeConvertTo &c) { c.FileInput = work.path() + "/manca.csv"; },
         "File Input \"" + work.path() + "/manca.csv\" non trovato"},
        {[](TSofficeConvertTo &c) { c.FileOutput.clear(); }, "File Output non specificato"},
        {[](TSofficeConvertTo &c) { c.DelimitatoreTesto = 0; }, "Text Delimiter non specificato"},
    };
    for (const auto &tc : cases) {
        TSofficeConvertTo c = conv();
        tc.change(c);
        EXPECT_EQ(failure(c), tc.message);
    }
    // Without quoted fields read as text, no delimiter is needed.
    TSofficeConvertTo c = conv();
    c.CampiTraVirgoletteComeTesto = false;
    c.DelimitatoreTesto = 0;
    EXPECT_EQ(failure(c), "<no error>");
    EXPECT_EQ(c.opzioneFiltro(), "Text - txt - csv (StarCalc):59,0,76,1,0,0,false");

    // A file LibreOffice holds open (its lock file beside it) is in use.
    TSofficeConvertTo d = conv();
    writeFile(work.path() + "/.~lock.export.csv#", "x");
    EXPECT_EQ(failure(d), "File " + d.FileInput + " aperto in un'altra sessione");
}

TEST_F(Soffice, ConvertsDrainingBothPipesAndRenamesToTheFormatsExtension)
{
    mode("ok");
    TSofficeConvertTo c = conv();
    EXPECT_EQ(c.opzioneFiltro(), "Text - txt - csv (StarCalc):59,34,76,1,0,0,true");
    EXPECT_EQ(failure(c), "<no error>");
    // "Estratto.csv" with the xlsx format ends as "Estratto.xlsx".
    EXPECT_TRUE(QFileInfo::exists(work.path() + "/Estratto.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/export.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(work.path() + "/export.csv"));
    QFile args(bin.path() + "/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    QStringList a = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(a.size(), 8);
    EXPECT_TRUE(a[0].startsWith("-env:UserInstallation=file://"));
    // LibreOffice writes into a folder of its own beside the result, gone
    // once the result is in place.
    ASSERT_EQ(a.size(), 8);
    EXPECT_TRUE(a[6].startsWith(work.path() + "/.conversione-")) << a[6].toStdString();
    EXPECT_FALSE(QFileInfo::exists(a[6]));
    a[6] = work.path();
    EXPECT_EQ(a.mid(1), (QStringList{"--headless", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                                     "--infilter=Text - txt - csv (StarCalc):59,34,76,1,0,0,true", "--outdir",
                                     work.path(), work.path() + "/export.csv"}));

    // The xls format.
    TSofficeConvertTo x = conv();
    x.Formato = 0;
    EXPECT_EQ(failure(x), "<no error>");
    EXPECT_TRUE(QFileInfo::exists(work.path() + "/Estratto.xls"));
}

TEST_F(Soffice, NoOutputErrorsAndTimeLimitAreFailures)
{
    // Exit code 0 but no file: a failure, not a silent success.
    mode("nofile");
    TSofficeConvertTo c = conv();
    EXPECT_EQ(failure(c), "LibreOffice non ha prodotto il file \"" + work.path() + "/Estratto.xlsx\"");
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/Estratto.xlsx"));

    // A leftover of an earlier run does not count as this run's result.
    writeFile(work.path() + "/export.xlsx", "old");
    {
        QFile old(work.path() + "/export.xlsx");
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(failure(c), "LibreOffice non ha prodotto il file \"" + work.path() + "/Estratto.xlsx\"");
    QFile::remove(work.path() + "/export.xlsx");

    // The program's error output is the message; an older result of the same
    // name stays as it was and nothing is left beside it.
    writeFile(work.path() + "/Estratto.xlsx", "older");
    mode("fail");
    EXPECT_EQ(failure(c), "Error: source file could not be loaded");
    {
        QFile older(work.path() + "/Estratto.xlsx");
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "older");
    }
    EXPECT_TRUE(QDir(work.path()).entryList({".conversione-*"}, QDir::Hidden | QDir::AllEntries).isEmpty());
    QFile::remove(work.path() + "/Estratto.xlsx");

    // A program that never ends is stopped.
    mode("hang");
    c.TempoMassimoSecondi = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(failure(c), QString::fromUtf8("La conversione con LibreOffice non è terminata entro 1 secondi"));
    EXPECT_LT(t.elapsed(), 20000);

    // A folder without the program.
    QTemporaryDir none;
    TSofficeConvertTo d = conv();
    d.DirectoryBinLibreOffice = none.path();
    EXPECT_TRUE(failure(d).startsWith("CreateProcess Error"));
}

TEST(SofficeReal, ConvertsWithTheInstalledLibreOffice)
{
    TSofficeConvertTo c;
    if (c.DirectoryBinLibreOffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir work;
    writeFile(work.path() + "/real.csv", kCsv);
    c.FileInput = work.path() + "/real.csv";
    c.FileOutput = work.path() + "/Estratto.csv";
    c.Formato = 1;
    // LibreOffice may write warnings (no Java, ...) and still convert.
    ASSERT_NO_THROW(c.Converti());
    const auto cells = readSheet(work.path() + "/Estratto.xlsx");
    EXPECT_EQ(cells["B2"].value, QString::fromUtf8("Caffè \"bio\""));
    EXPECT_EQ(cells["B3"].value, "Tazze; piattini");
    ASSERT_TRUE(cells["D2"].number);
    EXPECT_EQ(cells["D2"].value, "12");
}

TEST(SofficeReal, ConverterOutputOpensInLibreOffice)
{
    TSofficeConvertTo c;
    if (c.DirectoryBinLibreOffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    QTemporaryDir work, profile;
    writeFile(work.path() + "/in.csv", kCsv);
    QString msg;
    ASSERT_TRUE(ConvertiCSVInXLSNum(work.path() + "/in.csv", work.path() + "/out.xlsx", "2;3;", msg)) << msg.toStdString();
    platform::setLibraryFolderOverride(QString());
    // LibreOffice reads the workbook back and writes its first sheet as CSV.
    QProcess p;
    p.start(c.programma(), {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--headless",
                            "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1", "--outdir",
                            work.path() + "/back", work.path() + "/out.xlsx"});
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile back(work.path() + "/back/out.csv");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(back.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    // Text cells come back quoted, numbers bare.
    EXPECT_EQ(lines[1].trimmed(), QString::fromUtf8("\"00123\";\"Caffè \"\"bio\"\"\";1234.56;12;\"05/03/2024\""));
    EXPECT_EQ(lines[2].trimmed(), QString::fromUtf8("\"00124\";\"Tazze; piattini\";-12.5;1000;\"06/03/2024\""));
}

} // namespace
