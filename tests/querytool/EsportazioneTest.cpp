// The export of a query result: the text file byte for byte (plain, fixed
// length, qualified headers, extended memos, the fallback of the grid as it
// shows), the archive table, the workbook library and the converter read
// back, LibreOffice through a stand-in program, the row-limit question, a
// stopped export, and the export dialog.

#include "tests/querytool/QueryFixture.h"

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/windows/TQIBEspForm.h"
#include "querytool/Esportazione.h"
#include "querytool/windows/TIBLQueryForm.h"

#include "platform/core/IniFile.h"
#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "tests/support/LeggiXlsx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

using namespace querytool;

namespace {

// An unreadable file yields "<missing>" instead of an empty array, so a comparison with the
// expected bytes tells a file that was not written from one written empty.
QByteArray leggi(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Spells the blanks of the expected texts as a count: b(12) + "1.234,50" is the 20 positions of an
// IMPORTO cell.
QByteArray b(int n) { return QByteArray(n, ' '); }

// QESP: a required integer, a short text, a real, a memo, an amount, a date.
struct EsportazioneTest : ::testing::Test {
    // Members are destroyed in reverse order, so the result, the helper and the catalogue built on
    // this database go before it does; helper likewise goes before the catalogue it was built
    // from.
    qt::TempDb t;
    // A test queues each message or dialog, with its answer, before the call that raises it, and
    // closes with EXPECT_UI_CLEAN.
    ui::ScriptedInteraction s;
    QTemporaryDir dir;
    std::unique_ptr<CatalogoQuery> cat;
    std::unique_ptr<TIBFQuer> helper;
    std::unique_ptr<RisultatoQuery> r;
    // Leaves three committed rows in QESP and a result object that is not yet open: a test can
    // still change the data before it calls apri.
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        // The override lives outside the fixture, so it outlasts the test unless TearDown replaces
        // it. A test may point it elsewhere in the meantime.
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        t.db().execute("CREATE TABLE QESP (CODICE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10), IMPORTO DOUBLE "
                       "PRECISION, NOTE BLOB SUB_TYPE TEXT, PREZZO NUMERIC(18,4), DATA DATE)");
        db::Transaction w(t.db());
        db::Query q(t.db(), &w, "INSERT INTO QESP VALUES (?, ?, ?, ?, ?, ?)");
        // The rows differ where the formats do: a memo holding both the separator and a line
        // break, a null memo beside an empty one, a zero real beside a zero amount, negative
        // numbers, a null date, an apostrophe, and accented text with the euro sign.
        const QVariantList righe[] = {
            {1, "ABC", 1234.5, "a;b\r\nc", QVariant::fromValue(platform::Importo::fromDouble(10.5)), QDate(2024, 2, 1)},
            {2, QString::fromUtf8("Caffè €"), 0.0, QVariant(), QVariant::fromValue(platform::Importo::fromDouble(-4.25)),
             QVariant()},
            {3, "D'ANGELO", -7.0, "", QVariant::fromValue(platform::Importo()), QDate(2024, 12, 31)},
        };
        // One statement serves the three rows: its parameters, numbered from 0 in column order,
        // are bound again before each exec.
        for (const QVariantList &v : righe) {
            for (int i = 0; i < v.size(); ++i)
                q.bind(i, v[i]);
            q.exec();
        }
        // The result reads under read committed, in a transaction other than this one, so the rows
        // must be committed before a test opens it.
        w.commit();
        cat = std::make_unique<CatalogoQuery>(t.db());
        helper = std::make_unique<TIBFQuer>(*cat, "QESP");
        r = std::make_unique<RisultatoQuery>(t.db(), db::TransactionParams::readCommitted());
    }
    // googletest runs this also when an ASSERT ends the test early, so a folder set by one test
    // does not reach the next.
    void TearDown() override { platform::setLibraryFolderOverride(QString()); }
    // Opens the six columns of QESP, optionally filtered. A "?" in the condition takes its value
    // from valori, in order. Ordering by the first column, CODICE, fixes the row sequence the
    // expected texts rely on. It can be called again on the same result, as tests do after adding
    // rows.
    void apri(const QString &dove = QString(), const QVariantList &valori = {})
    {
        Composta c;
        c.righe = {"SELECT CODICE, NOME, IMPORTO, NOTE, PREZZO, DATA", "FROM QESP"};
        if (!dove.isEmpty())
            c.righe << "WHERE " + dove;
        c.valori = valori;
        r->apri(c, {"ORDER BY 1"});
    }
    // Paths lie in the test's own temporary folder, which Qt removes with its contents when the
    // fixture goes.
    QString file(const QString &nome) const { return dir.path() + "/" + nome; }
};

// One open result is exported four times to the same path, so each run must start again from the
// first row and replace the earlier file whole.
TEST_F(EsportazioneTest, FileDiTestoByteAByte)
{
    apri();
    // The format shows in unpadded exports too: 1234.5 becomes twelve blanks and "1.234,50",
    // twenty positions in all, and 0.0 comes out blank. PREZZO has no such setting, so its zero is
    // written as "0" and its cells stay left-aligned.
    helper->AggTipoRaggruppamento(2, '1'); // IMPORTO: two decimals, grouped, right-aligned
    // One byte per character, euro included: these are 7 bytes, so the fixed-length cell of NOME
    // adds 3 blanks to reach 10.
    const QByteArray caffe = "Caff\xE8 \x80"; // Windows-1252
    struct Caso {
        const char *nome;
        OpzioniTesto o;
        QByteArray atteso;
    };
    // In fixed length a cell is padded to its column's width and so is the heading: CODICE takes
    // 11 positions, NOME 10, IMPORTO 20, NOTE 10, PREZZO 20 and DATA 10.
    OpzioniTesto fisso;
    fisso.separatore = "|";
    fisso.lunghezzaFissa = true;
    // Qualified headings put type and size before the name: A10_ for VARCHAR(10), N4_ for four
    // decimals, a star for the NOT NULL key. An extended memo writes its text, with the separator
    // inside it turned into a comma: "a;b", a break and "c" become "a,b<BR>c", which keeps the
    // number of fields and lines right.
    OpzioniTesto qualificato;
    qualificato.intestazioniQualificate = true;
    qualificato.memoEstesi = true;
    qualificato.tagACapo = "<BR>";
    OpzioniTesto senza;
    senza.senzaIntestazioni = true;
    senza.memoEstesi = true;
    // Without extended memos the cell is just a mark: "(MEMO)" where there is text, "(memo)" for
    // the null one and for the empty one alike.
    const Caso casi[] = {
        {"semplice", OpzioniTesto(),
         "CODICE;NOME;IMPORTO;NOTE;PREZZO;DATA\r\n"
         "1;ABC;" + b(12) + "1.234,50;(MEMO);10,5;01/02/2024\r\n"
         "2;" + caffe + ";;(memo);-4,25;\r\n"
         "3;D'ANGELO;" + b(15) + "-7,00;(memo);0;31/12/2024\r\n"},
        {"lunghezza fissa", fisso,
         "CODICE" + b(5) + "|NOME" + b(6) + "|IMPORTO" + b(13) + "|NOTE" + b(6) + "|PREZZO" + b(14) + "|DATA" + b(6) +
             "\r\n"
             "1" + b(10) + "|ABC" + b(7) + "|" + b(12) + "1.234,50|(MEMO)" + b(4) + "|10,5" + b(16) + "|01/02/2024\r\n"
             "2" + b(10) + "|" + caffe + b(3) + "|" + b(20) + "|(memo)" + b(4) + "|-4,25" + b(15) + "|" + b(10) + "\r\n"
             "3" + b(10) + "|D'ANGELO" + b(2) + "|" + b(15) + "-7,00|(memo)" + b(4) + "|0" + b(19) + "|31/12/2024\r\n"},
        {"intestazioni qualificate, memo estesi con tag", qualificato,
         "*I_CODICE;A10_NOME;N_IMPORTO;M_NOTE;N4_PREZZO;D_DATA\r\n"
         "1;ABC;" + b(12) + "1.234,50;a,b<BR>c;10,5;01/02/2024\r\n"
         "2;" + caffe + ";;;-4,25;\r\n"
         "3;D'ANGELO;" + b(15) + "-7,00;;0;31/12/2024\r\n"},
        // Without a tag the memo's line break becomes a blank: a line of the
        // file is a record.
        {"senza intestazioni, memo estesi", senza,
         "1;ABC;" + b(12) + "1.234,50;a,b c;10,5;01/02/2024\r\n"
         "2;" + caffe + ";;;-4,25;\r\n"
         "3;D'ANGELO;" + b(15) + "-7,00;;0;31/12/2024\r\n"},
    };
    // A failed export ends the test, since the file would say nothing about that case; a mere
    // difference in the bytes lets the remaining cases run.
    for (const Caso &c : casi) {
        const QString f = file("export.csv");
        ASSERT_TRUE(EsportaTesto(*r, *helper, f, c.o)) << c.nome;
        EXPECT_EQ(leggi(f), c.atteso) << c.nome;
    }

    // The earlier export: only the columns the grid shows, in its order.
    std::vector<ColonnaTesto> visibili;
    // DATA before NOME, the reverse of the query. Each column carries its index in the result's
    // row, because the rows passed below keep all six values and the index picks the right one.
    for (int i : {5, 1})
        visibili.push_back({r->campi()[size_t(i)], i, LarghezzaVisualizzata(r->campi()[size_t(i)]), 0});
    // The loop below stops at the count of rows read, so the rest of the result has to be fetched
    // first.
    r->leggiTutti();
    std::vector<std::vector<QVariant>> righe;
    for (int i = 0; i < r->righeLette(); ++i)
        righe.push_back(r->riga(i));
    EsportaTestoRighe(visibili, righe, file("semplice.csv"), OpzioniTesto());
    // The null date of the second row leaves an empty field before the separator, so NOME stays in
    // the second column.
    EXPECT_EQ(leggi(file("semplice.csv")), "DATA;NOME\r\n01/02/2024;ABC\r\n;" + caffe + "\r\n31/12/2024;D'ANGELO\r\n");
    EXPECT_UI_CLEAN(s);
}

// A character outside the basic plane is two UTF-16 units but one "?" of
// the file: in a fixed-length export it takes one position of its field,
// or its line comes out short and the later columns move.
TEST_F(EsportazioneTest, LunghezzaFissaConUnCarattereFuoriDalPianoDiBase)
{
    {
        db::Transaction w(t.db());
        db::Query q(t.db(), &w, "INSERT INTO QESP (CODICE, NOME) VALUES (?, ?)");
        q.bind(0, 4);
        // "Bar " and the symbol make 5 characters but 6 UTF-16 units. The cell expects "Bar ?" and
        // 5 blanks; padding counted in units would add 4 and leave the line one position short.
        q.bind(1, QString::fromUtf8("Bar \U0001F600"));
        q.exec();
        q.bind(0, 5);
        // Here the units are 11 for a 10-position field: a cut made on units would drop the final
        // 9.
        q.bind(1, QString::fromUtf8("\U0001F600123456789")); // ten characters: the whole field
        q.exec();
        w.commit();
    }
    // Leaves out the three rows of SetUp. The two new ones have null IMPORTO, PREZZO, NOTE and
    // DATA, so these cells are plain padding apart from the "(memo)" mark.
    apri("CODICE >= 4");
    OpzioniTesto fisso;
    fisso.separatore = "|";
    fisso.lunghezzaFissa = true;
    const QString f = file("fisso.txt");
    ASSERT_TRUE(EsportaTesto(*r, *helper, f, fisso));
    const QByteArray atteso = "CODICE" + b(5) + "|NOME" + b(6) + "|IMPORTO" + b(13) + "|NOTE" + b(6) + "|PREZZO" +
                              b(14) + "|DATA" + b(6) + "\r\n"
                              "4" + b(10) + "|Bar ?" + b(5) + "|" + b(20) + "|(memo)" + b(4) + "|" + b(20) + "|" +
                              b(10) + "\r\n"
                              "5" + b(10) + "|?123456789|" + b(20) + "|(memo)" + b(4) + "|" + b(20) + "|" + b(10) +
                              "\r\n";
    EXPECT_EQ(leggi(f).toStdString(), atteso.toStdString());
}

TEST_F(EsportazioneTest, EsportazioneFermataCancellaIlFileARita)
{
    // The block adds codes 10 to 2009, 2000 rows, so the export is long enough to report progress
    // many times before it is stopped.
    t.db().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 2010) DO BEGIN "
                   "INSERT INTO QESP (CODICE, NOME) VALUES (:I, 'riga'); I = I + 1; END END");
    apri();
    const QString f = file("fermato.csv");
    int passi = 0;
    // The callback answers whether to go on: at the first value of 50 or more it returns false,
    // and the export returns false and removes the part already written.
    EXPECT_FALSE(EsportaTesto(*r, *helper, f, OpzioniTesto(), [&](int p) {
        ++passi;
        return p < 50;
    }));
    EXPECT_FALSE(QFile::exists(f));
    // More than ten calls show that progress is reported along the way, so a request to stop is
    // heard while rows are still being written.
    EXPECT_GT(passi, 10);
    // A file that cannot be written is an error, and leaves nothing behind.
    EXPECT_THROW(EsportaTesto(*r, *helper, file("manca/x.csv"), OpzioniTesto()), std::exception);
}

TEST_F(EsportazioneTest, ColonneNumericheERicodifica)
{
    // Only the kind is set, as that is what decides here. The answer lists the numeric columns by
    // index from 0, each followed by a semicolon: Integer at 1 and Float at 3 give "1;3;".
    std::vector<db::FieldInfo> campi(4);
    campi[0].kind = db::FieldKind::Text;
    campi[1].kind = db::FieldKind::Integer;
    campi[2].kind = db::FieldKind::Date;
    campi[3].kind = db::FieldKind::Float;
    EXPECT_EQ(ColonneNumeriche(campi), "1;3;");

    QFile f(file("cp.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes 80, 93 and 94 are the euro and the curly quotes in Windows-1252 but control
    // characters in Latin-1, so decoding with the wrong one of the two would show here.
    f.write("Caff\xE8;\x80;\x93x\x94\r\n");
    // Closing flushes the buffered bytes; the conversion opens the file by its name and would
    // otherwise find it incomplete.
    f.close();
    RicodificaInUtf8(file("cp.csv"), NomeCsvUtf8(file("cp.csv")));
    EXPECT_EQ(NomeCsvUtf8(file("cp.csv")), file("cputf8.csv"));
    EXPECT_EQ(leggi(file("cputf8.csv")), QString::fromUtf8("Caffè;€;“x”\r\n").toUtf8());

    // The font table's group leaves no text, \par becomes a line break except at the very end,
    // \'e8 is read as a Windows-1252 byte, and escaped braces come out as plain ones.
    EXPECT_EQ(RtfInChiaro("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Prima riga\\par Caff\\'e8 \\{x\\}\\par}"),
              QString::fromUtf8("Prima riga\r\nCaffè {x}"));
    // Text without the RTF opening comes back as it is, so a caller can pass either kind of memo.
    EXPECT_EQ(RtfInChiaro("testo semplice"), "testo semplice");
}

// Columns without a character set or in a single-byte one (archives other
// programs of the suite made) count their size in characters: the
// fixed-length cell, the qualified header and the archive table's column
// take the whole text.
TEST_F(EsportazioneTest, LeColonneSenzaSetDiCaratteriNonSonoTagliate)
{
    // U declares no set and takes the archive's default, beside one column with no set and one in
    // a single-byte set: the three must give the same width.
    t.db().execute("CREATE TABLE QVECCHIA (CODICE INTEGER NOT NULL PRIMARY KEY, N VARCHAR(40) CHARACTER SET NONE, "
                   "W VARCHAR(40) CHARACTER SET WIN1252, U VARCHAR(40))");
    // Exactly 40 characters, the declared size, so any loss shows. Taking the 40 bytes of N as
    // UTF-8 at four bytes a character would give a width of 10 and leave just "Fornitura ".
    const QString testo = "Fornitura di materiale edile e trasporti";
    // The text holds no apostrophe, so it can stand between SQL quotes without being doubled.
    t.db().execute(db::Sql::Composta("INSERT INTO QVECCHIA VALUES (1, '" + testo + "', '" + testo + "', '" + testo + "')"));
    Composta c;
    c.righe = {"SELECT CODICE, N, W, U", "FROM QVECCHIA"};
    r->apri(c, {"ORDER BY 1"});
    // Starts at 1 to skip CODICE, which is an integer and has no text width to compare.
    for (int i = 1; i <= 3; ++i) {
        const db::FieldInfo &f = r->campi()[size_t(i)];
        EXPECT_EQ(LarghezzaVisualizzata(f), 40) << f.name.toStdString();
        EXPECT_EQ(CodiceQualificato(f), "A40") << f.name.toStdString();
    }
    OpzioniTesto fisso;
    fisso.separatore = "|";
    fisso.lunghezzaFissa = true;
    fisso.senzaIntestazioni = true;
    ASSERT_TRUE(EsportaTesto(*r, *helper, file("vecchia.txt"), fisso));
    // The text fills its three cells, so no blanks stand between it and the separators; CODICE
    // alone is padded, to 11 positions.
    EXPECT_EQ(leggi(file("vecchia.txt")), "1" + b(10) + "|" + (testo + "|" + testo + "|" + testo).toLatin1() + "\r\n");

    s.expectMessage(ui::Kind::Information, "Export su tabella in formato interbase terminato");
    ASSERT_TRUE(EsportaTabella(*r, t.db(), "TMPVECCHIA", dir.path(), ui::interlocutore()));
    // A transaction of its own sees the new table's rows only if the export committed them, so
    // this read checks that as well.
    db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
    db::Query q(t.db(), &tr, "SELECT N, W, U FROM TMPVECCHIA");
    q.open();
    ASSERT_FALSE(q.eof());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q.value(i).toString(), testo) << i;
    EXPECT_UI_CLEAN(s);
}

// A column without a character set beside UTF8 ones holding accented text at
// their full size, fixed-size CHAR columns of both kinds and a memo: the
// fixed-length cells keep every character, and the archive table takes each
// value whole.
TEST_F(EsportazioneTest, ColonneDiOgniSetAffiancateRestanoIntere)
{
    t.db().execute("CREATE TABLE QMISTA (CODICE INTEGER NOT NULL PRIMARY KEY, N VARCHAR(12) CHARACTER SET NONE, "
                   "U VARCHAR(12) CHARACTER SET UTF8, C CHAR(6) CHARACTER SET NONE, CU CHAR(6) CHARACTER SET UTF8, "
                   "M BLOB SUB_TYPE TEXT)");
    // The varying texts have 12 characters and fill their columns, though the accented one takes
    // 15 bytes in UTF-8. "Città€" fills its CHAR(6) with 6 characters in 9 bytes, while "AB"
    // leaves 4 positions for the engine to pad.
    const QString n = "Fornitura ok", u = QString::fromUtf8("Caffè più tè"), c = "AB", cu = QString::fromUtf8("Città€"),
                  m = QString::fromUtf8("Nota è\r\nlunga");
    {
        db::Transaction w(t.db());
        db::Query q(t.db(), &w, "INSERT INTO QMISTA VALUES (1, ?, ?, ?, ?, ?)");
        const QVariantList v{n, u, c, cu, m};
        for (int i = 0; i < v.size(); ++i)
            q.bind(i, v[i]);
        q.exec();
        w.commit();
    }
    Composta sel;
    sel.righe = {"SELECT CODICE, N, U, C, CU, M", "FROM QMISTA"};
    r->apri(sel, {"ORDER BY 1"});
    // Widths are in characters whatever the set. Entry i belongs to field i + 1, after CODICE; the
    // memo is left out.
    const int larghezze[] = {12, 12, 6, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LarghezzaVisualizzata(r->campi()[size_t(i + 1)]), larghezze[i]) << i;

    OpzioniTesto fisso;
    fisso.separatore = "|";
    fisso.lunghezzaFissa = true;
    fisso.senzaIntestazioni = true;
    ASSERT_TRUE(EsportaTesto(*r, *helper, file("mista.txt"), fisso));
    const QByteArray riga = leggi(file("mista.txt"));
    // Just the start of the line is compared, up to the separator after CU. The memo's cell
    // follows it and is checked through the table below.
    EXPECT_TRUE(riga.startsWith("1" + b(10) + "|Fornitura ok|Caff\xE8 pi\xF9 t\xE8|AB    |Citt\xE0\x80|"))
        << riga.constData();

    s.expectMessage(ui::Kind::Information, "Export su tabella in formato interbase terminato");
    ASSERT_TRUE(EsportaTabella(*r, t.db(), "TMPMISTA", dir.path(), ui::interlocutore()));
    db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
    db::Query q(t.db(), &tr, "SELECT N, U, C, CU, M FROM TMPMISTA");
    q.open();
    ASSERT_FALSE(q.eof());
    const QString attesi[] = {n, u, c, cu, m};
    // The memo keeps its line break in the table, where a text file would have replaced it, and
    // the CHAR value reads back as "AB" without the padding.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.value(i).toString(), attesi[i]) << i;
    EXPECT_UI_CLEAN(s);
}

// An archive whose default character set is none (other programs of the
// suite made it): the table written there still takes accented text at the
// full size of its UTF8 column, and a memo.
TEST_F(EsportazioneTest, TabellaInUnArchivioSenzaSetDiCaratteri)
{
    // Both text columns name UTF8 themselves, so the change of default made below leaves the
    // source as it is.
    t.db().execute("CREATE TABLE QACC (CODICE INTEGER NOT NULL PRIMARY KEY, U VARCHAR(12) CHARACTER SET UTF8, "
                   "M BLOB SUB_TYPE TEXT CHARACTER SET UTF8)");
    const QString u = QString::fromUtf8("Caffè più tè"), m = QString::fromUtf8("Perché è così");
    {
        db::Transaction w(t.db());
        db::Query q(t.db(), &w, "INSERT INTO QACC VALUES (1, ?, ?)");
        q.bind(0, u);
        q.bind(1, m);
        q.exec();
        w.commit();
    }
    // The default applies to columns created from now on, hence to the exported table where it
    // names no set. The 12 characters of u take 15 bytes, too many for a VARCHAR(12) that counts
    // bytes.
    t.db().execute("ALTER DATABASE SET DEFAULT CHARACTER SET NONE");
    Composta sel;
    sel.righe = {"SELECT CODICE, U, M", "FROM QACC"};
    r->apri(sel, {"ORDER BY 1"});
    s.expectMessage(ui::Kind::Information, "Export su tabella in formato interbase terminato");
    ASSERT_TRUE(EsportaTabella(*r, t.db(), "TMPACC", dir.path(), ui::interlocutore()));
    db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
    db::Query q(t.db(), &tr, "SELECT U, M FROM TMPACC");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString(), u);
    EXPECT_EQ(q.value(1).toString(), m);
    EXPECT_UI_CLEAN(s);
}

// Follows the rules on the target's name through one result: a new table is created, an existing
// TMP table is replaced after a question, and other existing tables, invalid names and tables
// something depends on are refused and kept.
TEST_F(EsportazioneTest, TabellaDellArchivio)
{
    // Leaves rows 2 and 3, the count of 2 expected below. The export runs a statement of its own,
    // so it has to carry the bound "ABC" along.
    apri("NOME <> ?", {QStringLiteral("ABC")});
    t.db().execute("CREATE TABLE CLIENTIX (A INTEGER)");
    t.db().execute("CREATE TABLE TMPVECCHIA (A INTEGER)");
    t.db().execute("CREATE TABLE TMPLETTA (A INTEGER)");
    t.db().execute("CREATE VIEW VLETTA AS SELECT A FROM TMPLETTA");
    // A table's name cannot be a bound parameter, so it is joined to the text. The transaction is
    // local to the call, so it does not stay open on a table that the next export may have to
    // drop.
    auto righe = [&](const QString &tabella) {
        db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(t.db(), &tr, db::Sql::Composta("SELECT COUNT(*) FROM " + tabella));
        return q.scalar().toInt();
    };

    // A new table: the result's columns and rows (the bound value holds).
    s.expectMessage(ui::Kind::Information, "Export su tabella in formato interbase terminato");
    // The name is given in lower case and the table is found in upper case, the form the engine
    // gives to unquoted names.
    EXPECT_TRUE(EsportaTabella(*r, t.db(), "tmpnuova", dir.path(), ui::interlocutore()));
    EXPECT_EQ(righe("TMPNUOVA"), 2);
    EXPECT_TRUE(t.db().columnExists("TMPNUOVA", "PREZZO"));

    // Each case gives the name, the answer to the first message, a piece of that message and the
    // expected outcome. The order matters for TMPVECCHIA: No must leave it in place for the Yes
    // that follows.
    const struct {
        const char *nome;
        int risposta;
        const char *messaggio;
        bool esito;
    } casi[] = {
        {"TMPVECCHIA", ui::No, "può essere sovrascritta", false},
        {"TMPVECCHIA", ui::Yes, "può essere sovrascritta", true},
        {"CLIENTIX", ui::Ok, "La tabella esiste già: impossibile procedere.", false},
        {"RDB$RELATIONS", ui::Ok, "Nome tabella non valido", false},
        {"TMP; DROP TABLE QESP", ui::Ok, "Nome tabella non valido", false},
        {"TMPNOMEMOLTOLUNGOOLTRETRENTUNOCAR", ui::Ok, "Nome tabella non valido", false},
        // Words of the engine's language, and a table a view reads: said
        // as such, the table kept.
        {"order", ui::Ok, "Nome tabella non valido: \"ORDER\" è una parola riservata dell'archivio.", false},
        {"SELECT", ui::Ok, "Nome tabella non valido: \"SELECT\" è una parola riservata dell'archivio.", false},
        {"TMPLETTA", ui::Ok,
         "La tabella TMPLETTA esiste già e non può essere sovrascritta: la usa la vista VLETTA dell'archivio.", false},
    };
    for (const auto &c : casi) {
        s.expectMessage(c.messaggio, c.risposta);
        // A successful overwrite raises two messages, the question and then the completion, and
        // they are queued in that order.
        if (c.esito)
            s.expectMessage("Export su tabella in formato interbase terminato");
        EXPECT_EQ(EsportaTabella(*r, t.db(), c.nome, dir.path(), ui::interlocutore()), c.esito) << c.nome;
    }
    // TMPVECCHIA started empty, so 2 rows prove it was replaced; CLIENTIX still has none, so the
    // refusal came before any writing.
    EXPECT_EQ(righe("TMPVECCHIA"), 2);
    EXPECT_EQ(righe("CLIENTIX"), 0);
    EXPECT_TRUE(t.db().tableExists("TMPLETTA"));
    EXPECT_FALSE(t.db().tableExists("ORDER"));
    // QESP is still there, so the name that carried a second statement was refused and not run.
    EXPECT_TRUE(t.db().tableExists("QESP"));

    // Names the tool cannot spell as it writes them (quoted, with a space,
    // with a letter past ASCII), and words the engine knows, reserved or
    // not: each either refused in Italian or exported, never the engine's
    // English, and a table another table's key points to is kept.
    t.db().execute("CREATE TABLE TMPPUNTATA (A INTEGER NOT NULL PRIMARY KEY)");
    // The foreign key makes the engine refuse to drop TMPPUNTATA, which its TMP name alone would
    // allow to be overwritten.
    t.db().execute("CREATE TABLE PUNTA (B INTEGER REFERENCES TMPPUNTATA (A))");
    QStringList detti;
    // Which of these names are accepted is left open, so the messages are recorded here instead of
    // being scripted one by one.
    platform::Interlocutore io;
    // Answers yes to any question, so TMPPUNTATA can be kept only by the check on the key and not
    // by a refusal of the user.
    io.chiedi = [&](const platform::Domanda &d) {
        detti << d.testo;
        return true;
    };
    io.informa = io.avvisa = io.errore = [&](const QString &m) { detti << m; };
    const char *nomi[] = {"\"TMPQ\"", "TMP A", "TMP\xc3\x80", "TYPE", "KEY", "VALUE", "POSITION", "ROWS", "USER",
                          "DOMAIN", "TEMPORARY", "GLOBAL", "TIMESTAMP", "TMPPUNTATA"};
    for (const char *nome : nomi) {
        detti.clear();
        const bool fatto = EsportaTabella(*r, t.db(), QString::fromUtf8(nome), dir.path(), io);
        const QString tutto = detti.join(QLatin1Char('|'));
        // Pieces of the engine's own error texts: finding one means that the name got as far as
        // the archive and its error was shown untranslated.
        for (const char *inglese : {"Dynamic SQL", "Token unknown", "unsuccessful", "metadata", "violation"})
            EXPECT_FALSE(tutto.contains(QLatin1String(inglese))) << nome << ": " << tutto.toStdString();
        // Either way the user must be told: a completed export ends with the usual message, a
        // refused one names the invalid name or the table it could not replace.
        if (fatto)
            EXPECT_EQ(detti.last(), "Export su tabella in formato interbase terminato") << nome;
        else
            EXPECT_TRUE(tutto.contains("Nome tabella non valido") || tutto.contains("TMPPUNTATA"))
                << nome << ": " << tutto.toStdString();
    }
    EXPECT_TRUE(t.db().tableExists("TMPPUNTATA"));

    // A failed insert is a failure: its empty table goes, the statement and
    // its values stay in the working folder.
    t.db().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 400) DO BEGIN "
                   "INSERT INTO QESP (CODICE, NOME) VALUES (:I, 'riga'); I = I + 1; END END");
    Composta c;
    // The division fails at CODICE 300 alone. The 290 rows with codes 10 to 299 were inserted
    // before it and no order is requested, so the result opens normally and the error comes during
    // the export, when the new table already exists.
    c.righe = {"SELECT CODICE, 1000 / (CODICE - 300) AS X", "FROM QESP", "WHERE NOME = ?"};
    c.valori = {QStringLiteral("riga")};
    r->apri(c);
    s.expectMessage(ui::Kind::Error, "E' avvenuto un errore durante l'esportazione");
    EXPECT_FALSE(EsportaTabella(*r, t.db(), "TMPROTTA", dir.path(), ui::interlocutore()));
    EXPECT_FALSE(t.db().tableExists("TMPROTTA"));
    const QString sql = QString::fromUtf8(leggi(file("queryib.sql")));
    // The statement is kept in a form that can be run again: the bound value stands in it as the
    // literal 'riga' in place of the question mark.
    EXPECT_TRUE(sql.startsWith("INSERT INTO TMPROTTA SELECT CODICE")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("'riga'"));
    EXPECT_UI_CLEAN(s);
}

// A column's name is cut to what the engine takes, 31 bytes of UTF-8, never
// to 31 characters: two accented aliases that differ only in case become
// two columns of the new table.
TEST_F(EsportazioneTest, NomiDiColonnaAccentatiTagliatiAiByteDellArchivio)
{
    // Fifteen accented letters of 2 bytes and one plain "A": 16 characters, 31 bytes, exactly at
    // the limit, so this name passes whole.
    const QString minuscolo = QString::fromUtf8("àèìòùàèìòùàèìòùA"); // 31 bytes
    const QString maiuscolo = QString::fromUtf8("ÀÈÌÒÙÀÈÌÒÙÀÈÌÒÙA");
    const QString lungo = QString::fromUtf8("€€€€€€€€€€€€€€€€"); // 48 bytes
    // A name that repeats an earlier one, case aside, gets "_2", and the suffix counts in the
    // limit. The second name has 29 bytes left, so 14 letters, 28 bytes, remain. The euros take 3
    // bytes each: 10 fit in 31, and 9 fit beside the suffix.
    const QStringList nomi = NomiDistinti({minuscolo, maiuscolo, lungo, lungo}, 31);
    ASSERT_EQ(nomi.size(), 4);
    EXPECT_EQ(nomi[0], minuscolo);
    EXPECT_EQ(nomi[1], QString::fromUtf8("ÀÈÌÒÙÀÈÌÒÙÀÈÌÒ_2"));
    EXPECT_EQ(nomi[2], QString::fromUtf8("€€€€€€€€€€"));
    EXPECT_EQ(nomi[3], QString::fromUtf8("€€€€€€€€€_2"));
    for (const QString &n : nomi)
        EXPECT_LE(n.toUtf8().size(), 31) << n.toStdString();

    Composta c;
    // The quotes keep accents and case as written, so the query itself has two distinct columns,
    // and they meet only when case is ignored.
    c.righe = {QStringLiteral("SELECT CODICE AS \"%1\", NOME AS \"%2\"").arg(minuscolo, maiuscolo), "FROM QESP"};
    r->apri(c, {"ORDER BY 1"});
    s.expectMessage(ui::Kind::Information, "Export su tabella in formato interbase terminato");
    EXPECT_TRUE(EsportaTabella(*r, t.db(), "TMPACCENTI", dir.path(), ui::interlocutore()));
    // The created table has the very names NomiDistinti gave, so its columns follow the same rule
    // as the list checked above.
    EXPECT_EQ(t.db().columnsOf("TMPACCENTI"), (QStringList{minuscolo, nomi[1]}));
    EXPECT_UI_CLEAN(s);
}

// Takes the same two rows through the workbook library and through the converter, reads the files
// back cell by cell, then repeats both calls with the library out of reach.
TEST_F(EsportazioneTest, LibreriaDeiFogliEConvertitoreRiletti)
{
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is needed to read the workbook back";
    // The bound value travels as a literal of its own: the apostrophe is
    // data, not SQL.
    apri("NOME = ? OR CODICE = 2", {QStringLiteral("D'ANGELO")});
    s.expectMessage(ui::Kind::Information, "EXPORT SU FILE EXCEL TERMINATO !!!");
    ASSERT_TRUE(EsportaTarvexio(*r, true, dir.path(), "CLIENTI.xlsx", QString(), 1, ui::interlocutore()));
    auto celle = qt::readSheet(file("CLIENTI.xlsx"));
    EXPECT_EQ(celle["A1"].value, "CODICE");
    EXPECT_EQ(celle["B2"].value, QString::fromUtf8("Caffè €"));
    EXPECT_EQ(celle["B3"].value, "D'ANGELO");
    // Column E is PREZZO. The cell must be a number and not text that looks like one, or the sheet
    // could not add it up.
    EXPECT_TRUE(celle["E2"].number);
    EXPECT_EQ(celle["E2"].value.toDouble(), -4.25);
    // Headings and two records fill rows 1 to 3, so a cell in row 4 would be a record too many.
    EXPECT_FALSE(celle.contains("A4"));

    // "Excel": the same workbook under its .xls name, on the archive's file.
    s.expectMessage(ui::Kind::Information, "EXPORT SU FILE EXCEL TERMINATO !!!");
    ASSERT_TRUE(EsportaTarvexio(*r, false, dir.path(), "CLIENTI.xls", QString(), 1, ui::interlocutore()));
    EXPECT_EQ(qt::readSheet(file("CLIENTI.xls"))["A3"].value, "3");

    // Converter: the text export, its UTF-8 copy, the workbook; the two
    // CSVs go.
    QString f = file("CONV.CSV");
    s.expectMessage(ui::Kind::Information, "EXPORT SU FILE EXCEL TERMINATO !!!");
    // The path goes in as the CSV to write and comes back changed to the workbook's name, CONV.CSV
    // to CONV.xls. A caller that opens the file afterwards must use the changed value.
    ASSERT_TRUE(EsportaConvertitore(*r, *helper, true, f, OpzioniTesto(), 1, ui::interlocutore()));
    EXPECT_EQ(f, file("CONV.xls"));
    celle = qt::readSheet(f);
    EXPECT_EQ(celle["B2"].value, QString::fromUtf8("Caffè €"));
    EXPECT_TRUE(celle["E2"].number);
    // The converter starts from plain text, so it must be told which columns are numbers: PREZZO
    // becomes one while NOME stays text.
    EXPECT_FALSE(celle["B2"].number);
    EXPECT_FALSE(QFile::exists(file("CONV.csv")));
    EXPECT_FALSE(QFile::exists(file("CONVutf8.csv")));

    // Without the library: the export ends with the warning.
    QTemporaryDir vuota;
    // An empty folder makes the search for the library fail. TearDown puts the override back for
    // the tests that follow.
    platform::setLibraryFolderOverride(vuota.path());
    f = file("CONV2.csv");
    s.expectMessage(ui::Kind::Warning, "Attenzione: file \"Gambrelio.dll\" mancante");
    EXPECT_FALSE(EsportaConvertitore(*r, *helper, false, f, OpzioniTesto(), 1, ui::interlocutore()));
    // The two roads report a missing library differently: the converter gives one warning, this
    // one gives the error and then the general failure, queued in the order they appear.
    s.expectMessage(ui::Kind::Error, "Non trovato il file Tarvexio.dll");
    s.expectMessage(ui::Kind::Error, "ERRORE NELL' EXPORT SU FILE EXCEL!!!");
    EXPECT_FALSE(EsportaTarvexio(*r, true, dir.path(), "X.xlsx", QString(), 1, ui::interlocutore()));
    EXPECT_UI_CLEAN(s);
}

// A text that opens with a quote reads back as written, in its row, on every
// road that writes a CSV; a fixed-length file keeps its positions unquoted.
TEST_F(EsportazioneTest, UnTestoCheIniziaConLeVirgoletteRestaNellaSuaRiga)
{
    // The two texts differ in the closing quote. The one without it is the harder case: a CSV
    // reader would take the separators and line ends after it as part of the text, up to the next
    // quote.
    t.db().execute("UPDATE QESP SET NOME = '\"Omaggio\"' WHERE CODICE = 1");
    t.db().execute("UPDATE QESP SET NOME = '\"Acconto' WHERE CODICE = 3");
    apri();
    const QString f = file("export.csv");
    ASSERT_TRUE(EsportaTesto(*r, *helper, f, OpzioniTesto()));
    QByteArray testo = leggi(f);
    // The field is enclosed in quotes and each quote inside it is doubled: one of the three at the
    // start encloses, the other two stand for the one in the text.
    EXPECT_TRUE(testo.contains("\r\n1;\"\"\"Omaggio\"\"\";")) << testo.constData();
    EXPECT_TRUE(testo.contains("\r\n3;\"\"\"Acconto\";")) << testo.constData();
    OpzioniTesto fisso;
    fisso.separatore = "|";
    fisso.lunghezzaFissa = true;
    ASSERT_TRUE(EsportaTesto(*r, *helper, f, fisso));
    testo = leggi(f);
    // The quoted word has 9 characters and one blank fills the field to 10. Added or doubled
    // quotes would move the columns that follow.
    EXPECT_TRUE(testo.contains("\r\n1" + b(10) + "|\"Omaggio\" |")) << testo.constData();

    // The checks on the text files have already run by now; what is skipped is the reading of the
    // workbook.
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is needed to read the workbook back";
    QString conv = file("CONV.CSV");
    s.expectMessage(ui::Kind::Information, "EXPORT SU FILE EXCEL TERMINATO !!!");
    ASSERT_TRUE(EsportaConvertitore(*r, *helper, true, conv, OpzioniTesto(), 1, ui::interlocutore()));
    const auto celle = qt::readSheet(conv);
    EXPECT_EQ(celle["B2"].value, "\"Omaggio\"");
    EXPECT_EQ(celle["B4"].value, "\"Acconto");
    EXPECT_EQ(celle["A4"].value, "3");
    // Had the open quote swallowed the rest of its line, the amount of the same record would be
    // missing from C4 or would be text.
    ASSERT_TRUE(celle["C4"].number);
    EXPECT_EQ(celle["C4"].value.toDouble(), -7.0);
    EXPECT_FALSE(celle.contains("A5"));
    EXPECT_UI_CLEAN(s);
}

// A stand-in "soffice": copies the CSV it is given to the output folder
// under the target's extension, so the result is the CSV as written.
const char kSoffice[] = "#!/bin/sh\n"
                        "out=\"\"; in=\"\"; prev=\"\"\n"
                        "for a in \"$@\"; do\n"
                        "  if [ \"$prev\" = \"--outdir\" ]; then out=\"$a\"; fi\n"
                        "  prev=\"$a\"; in=\"$a\"\n"
                        "done\n"
                        "base=$(basename \"$in\"); base=\"${base%.*}\"\n"
                        "ext=xlsx\n"
                        "case \"$*\" in *\"--convert-to xls:\"*) ext=xls;; esac\n"
                        "cp \"$in\" \"$out/$base.$ext\"\n";

TEST_F(EsportazioneTest, LibreOfficeConIlProgrammaSostitutoELimiteDiRighe)
{
    QTemporaryDir bin;
    const QString prog = bin.path() + "/soffice";
    {
        // The inner scope closes the file, so the script is complete on disk before the export
        // runs it.
        QFile f(prog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSoffice);
    }
    QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    apri();
    s.expectMessage(ui::Kind::Information, "Operazione completata");
    ASSERT_TRUE(EsportaLibreOffice(*r, false, dir.path(), "CLIENTI.xls", bin.path(), 1, ui::interlocutore()));
    // Unlike the text export, the CSV for LibreOffice is in UTF-8 with quoted texts, a point for
    // decimals and ISO dates, so reading it does not depend on the Italian format. A null memo is
    // an empty field, an empty memo is a pair of quotes.
    EXPECT_EQ(leggi(file("CLIENTI.xls")),
              QString::fromUtf8("CODICE;NOME;IMPORTO;NOTE;PREZZO;DATA\r\n"
                                "1;\"ABC\";1234.5;\"a,b c\";10.5;2024-02-01\r\n"
                                "2;\"Caffè €\";0;;-4.25;\r\n"
                                "3;\"D'ANGELO\";-7;\"\";0;2024-12-31\r\n")
                  .toUtf8());
    // The intermediate CSV is written in the same folder as the workbook and must be gone once the
    // conversion ends.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.csv"}).size(), 0);

    // XLSX into a preset workbook: the range line first.
    ASSERT_TRUE(EsportaLibreOffice(*r, true, dir.path(), "T.xlsx", bin.path(), 10, ui::interlocutore()));
    // The range line takes row 1, so the data starts at row 2: headings and three records reach
    // row 5, and the six columns reach F.
    EXPECT_TRUE(leggi(file("T.xlsx")).startsWith("A2:F5\r\nCODICE;"));
    // A converter that fails: its message, and no CSV left behind.
    QTemporaryDir nessuno;
    s.expectMessage(ui::Kind::Error, "Directory bin LibreOffice");
    EXPECT_FALSE(
        EsportaLibreOffice(*r, false, dir.path(), "NO.xls", nessuno.path() + "/manca", 1, ui::interlocutore()));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.csv"}).size(), 0);

    // 70,000 rows do not fit an XLS sheet: the question, then No writes
    // nothing and Yes writes 65,536 rows.
    t.db().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 70007) DO BEGIN "
                   "INSERT INTO QESP (CODICE, NOME) VALUES (:I, 'r'); I = I + 1; END END");
    // The result must be opened again to take in the new rows: codes 10 to 70006 are 69,997, and
    // with the three of SetUp they make the 70,000 named in the question.
    apri();
    const QString domanda =
        QString::fromUtf8("Ci sono 70.000 record da esportare. Il formato XLS può gestire fino a 65.536 righe: "
                          "continuare lo stesso?");
    s.expectMessage(ui::Kind::Warning, domanda, ui::No);
    EXPECT_FALSE(EsportaLibreOffice(*r, false, dir.path(), "GRANDE.xls", bin.path(), 1, ui::interlocutore()));
    EXPECT_FALSE(QFile::exists(file("GRANDE.xls")));
    s.expectMessage(ui::Kind::Warning, domanda, ui::Yes);
    s.expectMessage("Operazione completata");
    ASSERT_TRUE(EsportaLibreOffice(*r, false, dir.path(), "GRANDE.xls", bin.path(), 1, ui::interlocutore()));
    // One line end for each record and one for the headings. The memo's own line break does not
    // disturb the count, as it is written as a blank.
    EXPECT_EQ(leggi(file("GRANDE.xls")).count("\r\n"), 65536 + 1);

    EXPECT_UI_CLEAN(s);
}

// Drives the dialog without an export: what each type shows, when a confirmation is stopped, what
// a good one hands to the caller, and what a second dialog reads back from the settings file.
TEST_F(EsportazioneTest, DialogoNomiVisibilitaEImpostazioni)
{
    const QString ini = file("quorven.ini");
    TQIBEspForm f(nullptr, nullptr, ini, "DEMO", dir.path(), ";", "CLIENTI.CSV");
    EXPECT_EQ(f.windowTitle(), "Esporta - Ditta: DEMO");
    // Qt reports a child widget as visible only when its window is shown, so the isVisible checks
    // below need this call.
    f.show();
    if (qEnvironmentVariableIsSet("QUADREL_SAVE_DIALOGS"))
        f.grab().save("/tmp/q39/esporta.png");
    // For each type, the file name proposed and the controls it leaves visible or enabled. Names
    // derive from the CLIENTI.CSV given to the constructor, so it comes back even after the
    // archive table's "EXPORT" has taken its place.
    const struct {
        TipoExport tipo;
        const char *nome;
        bool separatore, cartella, tag, apri, unione;
    } casi[] = {
        {TipoExport::IB, "EXPORT", false, false, true, false, false},
        {TipoExport::Excel, "CLIENTI.xls", false, true, true, true, true},
        {TipoExport::ExcelX, "CLIENTI.xlsx", false, true, true, true, true},
        {TipoExport::ExcelL, "CLIENTI.xls", false, true, true, true, false},
        {TipoExport::ExcelLTesto, "CLIENTI.xls", false, true, true, true, false},
        {TipoExport::LibreOfficeXLS, "CLIENTI.xls", false, true, false, true, false},
        {TipoExport::LibreOfficeXLSX, "CLIENTI.xlsx", false, true, false, true, true},
        {TipoExport::Testo, "CLIENTI.CSV", true, true, true, false, false},
    };
    for (const auto &c : casi) {
        // The type is used as a position in the list, so the entries of the combo box must stay in
        // the order of the enum.
        f.EditTipoExport->setCurrentIndex(int(c.tipo));
        const QString k = TestoTipoExport(c.tipo);
        EXPECT_EQ(f.EditNomeFile->text(), c.nome) << k.toStdString();
        EXPECT_EQ(f.EditSeparatore->isVisible(), c.separatore) << k.toStdString();
        EXPECT_EQ(f.EditCartella->isVisible(), c.cartella) << k.toStdString();
        EXPECT_EQ(f.EditTag->isVisible(), c.tag) << k.toStdString();
        EXPECT_EQ(f.ButtonApriFoglio->isEnabled(), c.apri) << k.toStdString();
        EXPECT_EQ(f.ButtonApriUnione->isEnabled(), c.unione) << k.toStdString();
    }
    EXPECT_EQ(f.ButtonNomeFile->text(), "Nome del File");
    f.CheckLunghezzaFissa->setChecked(true);
    // The dialog proposes "|" for fixed length and returns to ";" when the box is cleared.
    EXPECT_EQ(f.EditSeparatore->text(), "|");
    f.CheckLunghezzaFissa->setChecked(false);
    EXPECT_EQ(f.EditSeparatore->text(), ";");
    f.CheckNoIntestazioni->setChecked(true);
    // Without a line of headings there is nothing to qualify, so that option disappears.
    EXPECT_FALSE(f.CheckIntestazioniQualificate->isVisible());
    f.CheckNoIntestazioni->setChecked(false);

    // A preset workbook open elsewhere stops the merged export.
    QFile(file("modello.xlsx")).open(QIODevice::WriteOnly);
    // Opening for writing is enough to create these two empty files. LibreOffice leaves a lock
    // file of this name beside a document while it is open, and its presence is what the dialog
    // takes as "open elsewhere".
    QFile(file(".~lock.modello.xlsx#")).open(QIODevice::WriteOnly);
    f.EditTipoExport->setCurrentIndex(int(TipoExport::Excel));
    f.EditPreimpostato->setText(file("modello.xlsx"));
    s.expectMessage(ui::Kind::Warning, "aperto in un'altra sessione");
    f.conferma(10);
    // The stopped merge leaves 2 and not the 10 that was asked for, so the caller does not go on
    // with the export.
    EXPECT_EQ(f.Risultato, 2);
    s.expectMessage("Impostare prima l'eseguibile Excel");
    f.conferma(8);

    // "Esporta semplice": the outcome, and the company's options kept.
    f.EditTipoExport->setCurrentIndex(int(TipoExport::Testo));
    f.CheckMemoEstesi->setChecked(true);
    f.EditTag->setText("<BR>");
    f.conferma(1);
    EXPECT_EQ(f.Risultato, 1);
    EXPECT_EQ(f.TipoExportTesto, "Testo");
    EXPECT_EQ(f.NomeFileCompleto, platform::withSlash(dir.path()) + "CLIENTI.CSV");
    EXPECT_EQ(f.MemoEstesi, "Si");
    // The file is read afresh after the confirmation, so these values come from what was saved and
    // not from the dialog's fields.
    const platform::IniFile letto(ini);
    EXPECT_EQ(letto.read("DEMO", "StampaMemoEstesi"), "Si");
    EXPECT_EQ(letto.read("DEMO", "StampaMemoEstesiTag"), "<BR>");
    EXPECT_EQ(letto.read("DEMO", "Excel Preimpostato"), file("modello.xlsx"));
    EXPECT_UI_CLEAN(s);

    // The next dialog starts from them.
    TQIBEspForm g(nullptr, nullptr, ini, "DEMO", dir.path(), ";", "X.CSV");
    EXPECT_TRUE(g.CheckMemoEstesi->isChecked());
    EXPECT_EQ(g.EditTag->text(), "<BR>");
}

// Runs the export from the query window with its dialog: once to the end, then with a first
// attempt that fails and falls back on the columns the grid shows.
TEST_F(EsportazioneTest, DallaFinestraConRipiegoSullEsportazioneSemplice)
{
    RitardoAvvisoAttesa = 20;
    TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QESP", "", dir.path(), "DEMO", 0,
                    nullptr);
    w.FileIni = file("quorven.ini");
    w.NomeExportPredefinito = "QESP.CSV";
    // Index 3 is NOTE in the column order of the query; it is set before the query runs and keeps
    // the memo out of the exported file.
    w.TabIntTmp[3].Mostra = 0; // NOTE not shown
    ASSERT_TRUE(w.EseguiQuery());
    // Queues the answer to the next export dialog: it fills in the folder and confirms. The inner
    // function runs later, when Esporta opens the dialog, so it holds copies of the two arguments
    // and not references to them.
    auto scegli = [&](const QString &cartella, int risultato) {
        s.expectModal("TQIBEspForm", [cartella, risultato](QDialog *d) {
            auto *f = static_cast<TQIBEspForm *>(d);
            f->EditCartella->setText(cartella);
            f->conferma(risultato);
            return d->result();
        });
    };
    scegli(platform::withSlash(dir.path()), 1);
    s.expectMessage(ui::Kind::Information, "EXPORT SU FILE TERMINATO !!!");
    w.Esporta();
    EXPECT_TRUE(leggi(file("QESP.CSV")).startsWith("CODICE;NOME;IMPORTO;PREZZO;DATA\r\n1;ABC;1234,5;10,5;"));

    // A folder that does not exist: the error, then the simpler export of
    // the grid as it shows (a hidden column stays out).
    w.DBGrid2->setColumnHidden(1, true);
    // One call to Esporta uses up what is queued from here: the dialog with a missing folder, the
    // error, a second dialog with a good folder, and the completion message.
    scegli(dir.path() + "/manca/", 1);
    s.expectMessage(ui::Kind::Error, "Errore nell'esportazione");
    scegli(platform::withSlash(dir.path()), 1);
    s.expectMessage("EXPORT SU FILE TERMINATO !!!");
    // Removes the file of the first export, so the text read below can come only from the second.
    QFile::remove(file("QESP.CSV"));
    w.Esporta();
    EXPECT_TRUE(leggi(file("QESP.CSV")).startsWith("CODICE;IMPORTO;PREZZO;DATA\r\n1;1234,5;10,5;01/02/2024\r\n"));
    EXPECT_UI_CLEAN(s);
}

} // namespace
