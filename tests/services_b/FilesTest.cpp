/*
 * Checks three things against real files in temporary folders: the bytes the CSV writer produces,
 * the rename, delete and existence helpers, and the lookup of program and content paths in
 * PERCORSIPROGRAMMI. The CSV tests take the writer through Open, cell setting, WriteRow and Close,
 * then read the file back with leggi. The configuration tests share the fixture Programmi, which
 * gives each of them a new database and folder; riga fills the table and messaggio turns a refused
 * lookup into text that can be compared.
 */
#include "framework/files/FileUtil.h"
#include "framework/files/PercorsiProgrammi.h"
#include "tests/support/Attesa.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file that cannot be opened reads as "<assente>", so a missing file never passes for an empty
// one. The comparison with "" after an empty recreate relies on this.
QByteArray leggi(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// ASSERT_TRUE needs a void function and leaves only this one: after a failed open the calling test
// goes on. WriteOnly empties a file that already exists, and the destructor closes it before the
// caller reads it.
void scrivi(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

TEST(CsvWriter, RowsAsWritten)
{
    struct Caso {
        const char *nome;
        // A list of pairs and not a map, because order and repeats matter: {0,"x"} then {0,"y"}
        // must reach the writer as two calls for the last one to win. An index may also skip
        // cells: 3 alone gives three empty cells, ";;;v". In the values, a ";" becomes "," by
        // default, and "\r\n" becomes one space, not two.
        std::vector<std::pair<int, QString>> celle;
        QByteArray attesa;
    } casi[] = {
        {"semplice", {{0, "a"}, {1, "b"}}, "a;b\r\n"},
        {"separatore nel valore", {{0, "1;2"}, {1, "x"}}, "1,2;x\r\n"},
        {"a capo nel valore", {{0, "riga1\r\nriga2\nriga3\rriga4"}}, "riga1 riga2 riga3 riga4\r\n"},
        {"cella 3 di una riga vuota", {{3, "v"}}, ";;;v\r\n"},
        // A value a reader of quoted fields would take for a quoted one goes
        // between quotes, its own doubled; a quote further in stays as it is.
        {"virgolette all'inizio", {{0, "\"l'anno\""}}, "\"\"\"l'anno\"\"\"\r\n"},
        {"virgoletta mai chiusa", {{0, "\"Acconto 12 pollici"}, {1, "100"}}, "\"\"\"Acconto 12 pollici\";100\r\n"},
        {"solo una virgoletta", {{0, "\""}, {1, "x"}}, "\"\"\"\";x\r\n"},
        {"blank prima delle virgolette", {{0, " \"x\""}}, "\" \"\"x\"\"\"\r\n"},
        {"virgolette e apici dentro restano", {{0, "12 \"pollici\" l'anno"}}, "12 \"pollici\" l'anno\r\n"},
        {"codice pagina 1252", {{0, QString::fromUtf8("è€")}}, "\xe8\x80\r\n"},
        {"cella sovrascritta", {{0, "x"}, {0, "y"}}, "y\r\n"},
        {"riga vuota", {}, "\r\n"},
    };
    QTemporaryDir dir;
    for (const Caso &c : casi) {
        // A new writer for each case, so no cell or setting passes from one to the next. They
        // share t.csv, which Open(true) replaces each time.
        TFileCSVWrite w;
        w.NomeFile = dir.filePath("t.csv");
        w.Open(true);
        w.ClearRow();
        for (const auto &[n, v] : c.celle)
            w.SetCell(n, v);
        w.WriteRow();
        w.Close();
        EXPECT_EQ(leggi(dir.filePath("t.csv")), c.attesa) << c.nome;
    }
}

// A cell a reader must take as text is always quoted; without a delimiter
// (fixed-width text) nothing is.
TEST(CsvWriter, TextCellsAndNoDelimiter)
{
    QTemporaryDir dir;
    TFileCSVWrite w;
    w.NomeFile = dir.filePath("t.csv");
    w.Open(true);
    w.SetCellTesto(0, "00123");
    w.SetCell(1, "\"x");
    // Quoting does not spare the separator: the ";" inside the value still becomes ",", and the
    // inner quotes are doubled, giving "a ""b"", c" between quotes.
    w.SetCellTesto(2, "a \"b\"; c");
    w.WriteRow();
    w.ClearRow();
    w.SetCellTesto(0, "zz");
    w.SetCell(0, "00123"); // a cell set again as plain loses the text mark
    w.WriteRow();
    w.ClearRow();
    // Changed while the file is open, so it acts from the next row on: the two rows already
    // written keep their form. Cells are still parted by ";", the leading quote is neither doubled
    // nor enclosed, and the trailing blanks of the first cell stay.
    w.Delimitatore = QChar();
    w.SetCell(0, "\"x  ");
    w.SetCellTesto(1, "y");
    w.WriteRow();
    w.Close();
    EXPECT_EQ(leggi(dir.filePath("t.csv")), "\"00123\";\"\"\"x\";\"a \"\"b\"\", c\"\r\n00123\r\n\"x  ;y\r\n");
}

TEST(CsvWriter, AppendsUnlessRecreatedAndKeepsTheRowUntilCleared)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    scrivi(path, "vecchia\r\n");
    {
        TFileCSVWrite w;
        w.NomeFile = path;
        // Takes the place of the default comma for a ";" found inside a value, so "n;1" is written
        // as "n|1".
        w.SostitutoSeparatore = "|";
        w.Open(false);
        w.SetCell(0, "n;1");
        w.WriteRow();
        w.SetCell(1, "z");
        w.WriteRow(); // the row is kept: "n|1" again, now with a second cell
        EXPECT_EQ(w.RigheScritte, 2);
        w.Close();
    }
    EXPECT_EQ(leggi(path), "vecchia\r\nn|1\r\nn|1;z\r\n");
    {
        // Given up before Close (a failure half way): the file is as it was.
        TFileCSVWrite w;
        w.NomeFile = path;
        // The content written before is replaced only at Close. The writer goes out of scope
        // without it, so neither the old lines nor the folder may show a trace of "mezza".
        w.Open(true);
        w.SetCell(0, "mezza");
        w.WriteRow();
    }
    EXPECT_EQ(leggi(path), "vecchia\r\nn|1\r\nn|1;z\r\n");
    // A temporary file left behind by the abandoned writer would appear here as a second name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.csv"});

    TFileCSVWrite w;
    w.NomeFile = path;
    w.Open(true);
    EXPECT_EQ(w.RigheScritte, 0);
    w.Close();
    // Recreating and closing without a row is a valid export: the old lines go and the file exists
    // with no bytes.
    EXPECT_EQ(leggi(path), "");
    // A row needs an open file. After Close, WriteRow throws instead of dropping the row, and Open
    // throws too when the folder does not exist.
    EXPECT_THROW(w.WriteRow(), std::runtime_error);
    w.NomeFile = dir.filePath("manca/x.csv");
    EXPECT_THROW(w.Open(true), std::runtime_error);
}

// The new name is taken relative to the folder of the source, so "nuovo.txt" lands beside
// dati.txt. The steps build on each other: every refused rename must leave src in place, because
// the next one uses it again.
TEST(FileHelpers, RenameKeepsTheSourceWhenTheCopyFails)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("dati.txt");
    scrivi(src, "contenuto");

    // Same name in another case: nothing happens.
    EXPECT_TRUE(TFile::Rename(src, "DATI.TXT"));
    EXPECT_TRUE(QFileInfo::exists(src));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("DATI.TXT")));

    // A folder of the new name cannot be replaced by the copy.
    ASSERT_TRUE(QDir(dir.path()).mkdir("occupato.txt"));
    EXPECT_FALSE(TFile::Rename(src, "occupato.txt"));
    EXPECT_EQ(leggi(src), "contenuto");
    // No folder "altra" was created, so the destination cannot be written and the source must
    // stay.
    EXPECT_FALSE(TFile::Rename(src, "altra/cartella.txt"));
    EXPECT_EQ(leggi(src), "contenuto");
    // A missing source is no copy: nothing is deleted, nothing appears.
    EXPECT_FALSE(TFile::Rename(dir.filePath("manca.txt"), "nuovo.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nuovo.txt")));

    // An existing destination is overwritten.
    scrivi(dir.filePath("nuovo.txt"), "vecchio");
    EXPECT_TRUE(TFile::Rename(src, "nuovo.txt"));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(leggi(dir.filePath("nuovo.txt")), "contenuto");

    EXPECT_TRUE(TFile::Exists(dir.filePath("nuovo.txt")));
    // The two Exists differ by kind: a folder is no file for TFile, though TDirectory finds it.
    EXPECT_FALSE(TFile::Exists(dir.path()));
    EXPECT_TRUE(TDirectory::Exists(dir.path()));
    // A file that does not exist counts as not in use; it is no error.
    EXPECT_FALSE(TFile::IsInUse(dir.filePath("manca.txt")));
    EXPECT_FALSE(TFile::IsInUse(dir.filePath("nuovo.txt")));
    EXPECT_TRUE(TFile::Delete(dir.filePath("nuovo.txt")));
    // The first call removed the file, so the second has nothing to delete and says so with false.
    EXPECT_FALSE(TFile::Delete(dir.filePath("nuovo.txt")));
}

// --- configured programs ------------------------------------------------------

struct Programmi : ::testing::Test {
    qt::TempDb t;
    QTemporaryDir dir;
    // Each row is committed before returning, so a lookup made later in another transaction can
    // see it. A utente of -1 makes the row valid for every user.
    void riga(int utente, const QString &programma, const QString &contenuto, const QString &exe, const QString &file)
    {
        db::Transaction tr(t.db());
        db::Query q(t.db(), &tr,
                    "INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, "
                    "PERCORSOCONTENUTO) VALUES (?, ?, ?, ?, ?)");
        q.bind(0, utente);
        q.bind(1, programma);
        q.bind(2, contenuto);
        q.bind(3, exe);
        q.bind(4, file);
        q.exec();
        tr.commit();
    }
    // Returns an empty string when the path is accepted. Only EPercorsiProgrammi is caught, so a
    // database error still fails the test instead of passing for a message.
    QString messaggio(int utente, int tipo, const QString &contenuto)
    {
        try {
            TPercorsiProgrammi p(nullptr, utente, t.db());
            p.PercorsoContenuto(tipo, contenuto);
        } catch (const EPercorsiProgrammi &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(Programmi, TheUsersOwnRowWinsOverTheRowForEveryUser)
{
    // The folders must exist, since a content path in a missing folder is refused. The files
    // themselves are never created and the lookups still succeed.
    QDir(dir.path()).mkdir("Comune");
    QDir(dir.path()).mkdir("Mio");
    // Inserted in both orders for two contents, so the order of storage
    // cannot decide.
    riga(-1, "EXCEL", "SCHEDA", "", dir.filePath("Comune/s.xls"));
    riga(7, "EXCEL", "SCHEDA", "", dir.filePath("Mio/s.xls"));
    riga(7, "WORD", "LETTERA", "", dir.filePath("Mio/l.doc"));
    riga(-1, "WORD", "LETTERA", "", dir.filePath("Comune/l.doc"));

    TPercorsiProgrammi mio(nullptr, 7, t.db());
    // The number selects the PROGRAMMA value: 1 is EXCEL, 2 is WORD and, in the next test, 3 is
    // NOTEPAD.
    EXPECT_EQ(mio.PercorsoContenuto(1, "SCHEDA"), dir.filePath("Mio/s.xls"));
    EXPECT_EQ(mio.PercorsoContenuto(2, "LETTERA"), dir.filePath("Mio/l.doc"));
    TPercorsiProgrammi altro(nullptr, 8, t.db());
    EXPECT_EQ(altro.PercorsoContenuto(1, "SCHEDA"), dir.filePath("Comune/s.xls"));
    TPercorsiProgrammi tutti(nullptr, -1, t.db());
    EXPECT_EQ(tutti.PercorsoContenuto(2, "LETTERA"), dir.filePath("Comune/l.doc"));
    EXPECT_FALSE(tutti.EsistePercorsoProgramma(2, "LETTERA")); // empty program path is valid
}

TEST_F(Programmi, MissingOrWrongConfigurationMessages)
{
    // Makes the content folder of PROGMANCA valid, so that its missing program is the only reason
    // for refusal.
    QDir(dir.path()).mkdir("Out");
    riga(-1, "NOTEPAD", "SENZAFILE", "", "");
    riga(-1, "NOTEPAD", "PROGMANCA", dir.filePath("nessuno.exe"), dir.filePath("Out/a.txt"));
    riga(-1, "NOTEPAD", "CARTELLAMANCA", "", dir.filePath("Manca/a.txt"));
    riga(-1, "NOTEPAD", "CASO", "", dir.filePath("OUT/a.txt")); // found without regard to case

    // The apostrophe must come through as plain data: the answer is the "not configured" message
    // with X'Y in it, not an SQL error.
    EXPECT_EQ(messaggio(3, 1, "X'Y"),
              "Si prega di specificare i percorsi su PERCORSIPROGRAMMI per UTENTE: \"3\" PROGRAMMMA: \"EXCEL\" "
              "CONTENUTO: \"X'Y\"");
    // No program has number 9, so its name stays empty in the message.
    EXPECT_EQ(messaggio(3, 9, "X"),
              "Si prega di specificare i percorsi su PERCORSIPROGRAMMI per UTENTE: \"3\" PROGRAMMMA: \"\" "
              "CONTENUTO: \"X\"");
    EXPECT_EQ(messaggio(3, 3, "SENZAFILE"),
              "Informazioni incomplete su PERCORSIPROGRAMMI per UTENTE: \"3\" PROGRAMMMA: \"NOTEPAD\" "
              "CONTENUTO: \"SENZAFILE\"");
    EXPECT_EQ(messaggio(3, 3, "PROGMANCA"),
              "Informazioni errate su PERCORSIPROGRAMMI per UTENTE: \"3\" PROGRAMMMA: \"NOTEPAD\" "
              "CONTENUTO: \"PROGMANCA\"\r(Programma \"" + dir.filePath("nessuno.exe") + "\" non trovato)");
    // The message names the folder, with its final slash, and not the whole content path.
    EXPECT_EQ(messaggio(3, 3, "CARTELLAMANCA"),
              "Informazioni errate su PERCORSIPROGRAMMI per UTENTE: \"3\" PROGRAMMMA: \"NOTEPAD\" "
              "CONTENUTO: \"CARTELLAMANCA\"\r(Percorso contenuto \"" + dir.filePath("Manca/") + "\" non trovato)");
    EXPECT_EQ(messaggio(3, 3, "CASO"), QString());
}

TEST_F(Programmi, ApriStartsTheProgramWithTheContentAsItsArgument)
{
    // /usr/bin/touch creates the file named by its one argument: proof that
    // the program ran with the content path, spaces and quotes included,
    // without a shell splitting it.
    const QString touch = QStringLiteral("/usr/bin/touch");
    ASSERT_TRUE(QFileInfo(touch).isExecutable());
    const QString file = dir.filePath("nome con spazi;'e apice'.csv");
    riga(-1, "EXCEL", "EXPORT", touch, file);
    TPercorsiProgrammi p(nullptr, 1, t.db());
    // True because this row has a program path, unlike the rows with an empty one.
    EXPECT_TRUE(p.EsistePercorsoProgramma(1, "EXPORT"));
    p.Apri(1, "EXPORT");
    // The program runs as a process of its own and may finish after Apri returns, so the test
    // waits for the file instead of looking once.
    EXPECT_TRUE(qt::attendiFinche([&] { return QFileInfo::exists(file); }, 10000));
}

} // namespace
