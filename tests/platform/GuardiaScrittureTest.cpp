// The run-time guard of the tables' owners (tests/support/GuardiaScritture)
// and the database layer's observer of writes it stands on.

#include "platform/db/Database.h"
#include "platform/db/QueryPreparate.h"
#include "tests/platform/altrove/TestiAltrove.h"
#include "tests/support/GuardiaScritture.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest-spi.h>

namespace {

using qt::Scrittura;

// One statement and the writes the reader must find in it. The vectors are compared whole, so both
// the number of writes and their order count: the EXECUTE BLOCK with two statements must give
// RIGHE before LOG. An empty vector means the statement is a plain read.
struct CasoLettura {
    const char *sql;
    std::vector<Scrittura> attese;
};

TEST(GuardiaScritture, ReadsTheWritesOfAStatementAsTheEngineDoes)
{
    // Names come out in upper case even when quoted ("Pnota" gives PNOTA), and columns are
    // expected for a plain UPDATE alone. Verbs inside comments, string literals, quoted names or
    // longer words such as LASTUPDATE must not count. The comma and WHERE inside the subquery of
    // RIGHE must not end the SET list, hence {A, D}. The fourth member marks a row lock: true for
    // CODICEINTERNO=codiceinterno together with "ID" = ID, false for S.PAGATO = PAGATO.
    const std::vector<CasoLettura> casi = {
        {"insert into pnota (a) values (1)", {{"INSERT INTO", "PNOTA", {}}}},
        {"UPDATE \"Pnota\" SET X = 1", {{"UPDATE", "PNOTA", {"X"}}}},
        {"update\n  FATTURE F set F.REGISTRATO = 1, \"IDPNOTA\" = COALESCE(?, 0) where F.ID = ?",
         {{"UPDATE", "FATTURE", {"REGISTRATO", "IDPNOTA"}}}},
        {"/* UPDATE PCONTI SET A = 1 */ DELETE FROM movmag WHERE A = 'UPDATE CLIENTI SET B = 1' -- INSERT INTO X",
         {{"DELETE FROM", "MOVMAG", {}}}},
        {"-- INSERT INTO TABX\nMERGE INTO ANAMAG A USING (SELECT 1 FROM RDB$DATABASE) S ON 1 = 1 "
         "WHEN MATCHED THEN UPDATE SET A.X = 1 WHEN NOT MATCHED THEN INSERT (X) VALUES (1)",
         {{"MERGE INTO", "ANAMAG", {}}}},
        {"UPDATE OR INSERT INTO TABX (A) VALUES (1) MATCHING (A)", {{"UPDATE OR INSERT INTO", "TABX", {}}}},
        {"SELECT * FROM PNOTA WHERE ID = ? FOR UPDATE OF X WITH LOCK", {}},
        {"UPDATE SCADCLI SET\nCODICEINTERNO=codiceinterno,\n\"ID\" = ID\nWHERE\n  CODICEINTERNO=?",
         {{"UPDATE", "SCADCLI", {"CODICEINTERNO", "ID"}, true}}},
        {"UPDATE SCADCLI S SET S.PAGATO = PAGATO WHERE ID = ?", {{"UPDATE", "SCADCLI", {"PAGATO"}, false}}},
        {"SELECT LASTUPDATE, X_DELETE FROM \"INSERT INTO PNOTA\"", {}},
        {"EXECUTE BLOCK AS BEGIN UPDATE RIGHE SET A = (SELECT MAX(B) FROM X WHERE C = 1), D = 2 WHERE E = 3; "
         "INSERT INTO LOG (A) VALUES (1); END",
         {{"UPDATE", "RIGHE", {"A", "D"}}, {"INSERT INTO", "LOG", {}}}},
        // What an EXECUTE STATEMENT runs: its quoted fragments joined, a fragment
        // known at run time as no name; a text whose start is known only at
        // run time cannot be read.
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'UPDATE SCADCLI SET PAGATO = 1, NOTE = ''x'''; END",
         {{"UPDATE", "SCADCLI", {"PAGATO", "NOTE"}}}},
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT ('DEL' || 'ETE FROM \"Clienti\" WHERE A = :A') (A := 1); END",
         {{"DELETE FROM", "CLIENTI", {}}}},
        {"EXECUTE BLOCK AS DECLARE S VARCHAR(99); BEGIN EXECUTE STATEMENT :S; END", {{"EXECUTE STATEMENT", "", {}}}},
        {"FOR SELECT I FROM X INTO :N DO EXECUTE STATEMENT 'SET STATISTICS INDEX \"' || TRIM(:N) || '\"'", {}},
        {"SELECT 'EXECUTE STATEMENT ''DELETE FROM PNOTA''' FROM RDB$DATABASE", {}},
    };
    for (const CasoLettura &c : casi)
        EXPECT_EQ(qt::scrittureDi(QString::fromUtf8(c.sql)), c.attese) << c.sql;
}

// A write already read from its SQL, tried as if the given file had made it. No statement is
// parsed here, so a failure points at the rules of the list and not at the reading of SQL.
struct CasoElenco {
    Scrittura scrittura;
    const char *file;
    const char *rifiuto; // a part of the refusal; empty when allowed
};

TEST(GuardiaScritture, AllowsAWriteOnlyToTheFilesTheListNames)
{
    // A small list with each kind of line. A line that starts with a table name gives its owners;
    // one that starts with lock, created, runtime, mark or upgrade gives a file a narrower or
    // different right. "#" starts a comment, also after the owners. The files are made up, so
    // changes to the real list cannot disturb these cases.
    const auto elenco = qt::ElencoProprietari::leggi(QStringLiteral(
        "# the owners\n"
        "PNOTA     ledger/A.cpp ledger/B.cpp   # two writers\n"
        "FATTURE   stock/D.cpp\n"
        "RIGHE     stock/D.cpp\n"
        "lock framework/L.cpp *\n"
        "lock schedule/B.cpp RIGHE\n"
        "created querytool/E.cpp\n"
        "runtime stock/D.cpp FATTURE RIGHE\n"
        "runtime documents/R.cpp RIGHE\n"
        "mark FATTURE REGISTRATO,IDPNOTA posting/P.cpp\n"
        "upgrade stock/ArchivioX.cpp\n"));
    // A mark right covers a set of columns: REGISTRATO alone passes, so does the pair in the other
    // order, but adding TOTALE refuses the whole UPDATE. A runtime right stops at the tables on
    // its line: documents/R.cpp may delete from RIGHE and not from FATTURE. An unreadable EXECUTE
    // STATEMENT is refused even to framework/L.cpp with its "*", yet accepted from
    // platform/db/Schema.cpp, which this list does not name.
    const std::vector<CasoElenco> casi = {
        {{"INSERT INTO", "PNOTA", {}}, "ledger/B.cpp", ""},
        {{"INSERT INTO", "PNOTA", {}}, "journal/X.cpp", "not its owner (ledger/A.cpp, ledger/B.cpp)"},
        // A row lock: each key set to itself, of its line's tables.
        {{"UPDATE", "CLIENTI", {"CODICE"}, true}, "framework/L.cpp", ""},
        {{"UPDATE", "CLIENTI", {"CODICE"}, false}, "framework/L.cpp", "only locks rows"},
        {{"DELETE FROM", "CLIENTI", {}}, "framework/L.cpp", "only locks rows"},
        {{"UPDATE", "RIGHE", {"ID"}, true}, "schedule/B.cpp", ""},
        {{"UPDATE", "FATTURE", {"ID"}, true}, "schedule/B.cpp", "only locks rows"},
        {{"INSERT INTO", "FATTURE", {}}, "querytool/E.cpp", "fills only work tables of its own"},
        {{"DELETE FROM", "RIGHE", {}}, "documents/R.cpp", ""},
        {{"DELETE FROM", "FATTURE", {}}, "documents/R.cpp", "not its owner (stock/D.cpp)"},
        {{"UPDATE", "FATTURE", {"REGISTRATO"}}, "posting/P.cpp", ""},
        {{"UPDATE", "FATTURE", {"IDPNOTA", "REGISTRATO"}}, "posting/P.cpp", ""},
        {{"UPDATE", "FATTURE", {"REGISTRATO", "TOTALE"}}, "posting/P.cpp", "may only UPDATE FATTURE setting"},
        {{"DELETE FROM", "FATTURE", {}}, "posting/P.cpp", "may only UPDATE"},
        {{"UPDATE", "RIGHE", {"REGISTRATO"}}, "posting/P.cpp", "not its owner"},
        {{"INSERT INTO", "NESSUNA", {}}, "ledger/A.cpp", "the table has no owner in the list"},
        // A one-time step is named one by one: its neighbour of the same shape is not.
        {{"UPDATE", "FATTURE", {"TOTALE"}}, "stock/ArchivioX.cpp", ""},
        {{"UPDATE", "FATTURE", {"TOTALE"}}, "stock/ArchivioY.cpp", "not its owner (stock/D.cpp)"},
        {{"EXECUTE STATEMENT", "", {}}, "framework/L.cpp", "known only at run time"},
        {{"EXECUTE STATEMENT", "", {}}, "platform/db/Schema.cpp", ""},
    };
    for (const CasoElenco &c : casi) {
        const QString r = elenco.rifiuto(c.scrittura, QString::fromUtf8(c.file));
        // The two outcomes need separate checks: every string contains the empty one, so a lone
        // contains() would let an allowed case pass even when the list refused it.
        if (*c.rifiuto)
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.rifiuto))) << c.file << " " << r.toStdString();
        else
            EXPECT_TRUE(r.isEmpty()) << c.file << " " << r.toStdString();
    }
}

// What the engine runs for a statement: a write through one of the
// schema's views is one of its base tables; a statement that names a
// procedure, function or view of the schema makes what that one writes, as
// a write of the file that spelled the statement; a routine's or a view's
// DDL stands only in an upgrade file.
TEST(GuardiaScritture, SeesTheWritesOfTheSchemasViewsAndRoutinesAndTheirDdlOutsideTheUpgrade)
{
    // The schema is given as a script, as the catalogue reads it. SET TERM moves the terminator to
    // ^ so that the semicolons inside a routine's body do not end its CREATE. The definitions form
    // chains on purpose: V_CHIAMA selects from CHIAMA, which executes SEGNA_PAGATE, which updates
    // SCADCLI. LEGGE only counts rows and is the routine that must stay allowed.
    qt::Catalogo catalogo;
    catalogo.leggi(QStringLiteral(
        "CREATE TABLE SCADCLI (ID INTEGER, PAGATO SMALLINT);\n"
        "CREATE VIEW V_SCAD AS SELECT S.ID, S.PAGATO FROM SCADCLI S;\n"
        "-- a view over a view\n"
        "CREATE VIEW \"V_V\" AS SELECT * FROM V_SCAD;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE SEGNA_PAGATE RETURNS (N INTEGER) AS\nBEGIN\n"
        "  UPDATE SCADCLI SET PAGATO = 1;\n  N = 1;\n  SUSPEND;\nEND^\n"
        "CREATE OR ALTER PROCEDURE CHIAMA RETURNS (N INTEGER) AS\nBEGIN\n"
        "  EXECUTE PROCEDURE SEGNA_PAGATE RETURNING_VALUES :N;\n  SUSPEND;\nEND^\n"
        "CREATE FUNCTION CONTA RETURNS INTEGER AS\nBEGIN\n  INSERT INTO LOGX (A) VALUES (1);\n  RETURN 1;\nEND^\n"
        "CREATE PROCEDURE LEGGE RETURNS (N INTEGER) AS\nBEGIN\n  N = (SELECT COUNT(*) FROM SCADCLI);\n"
        "  SUSPEND;\nEND^\n"
        "SET TERM ; ^\n"
        "CREATE VIEW V_CHIAMA (N) AS SELECT N FROM CHIAMA;\n"));
    // Views are followed down to the base table: V_V leads to V_SCAD and that to SCADCLI, and the
    // view in between is not listed.
    EXPECT_EQ(catalogo.tabelleDi(QStringLiteral("V_V")), QStringList{"SCADCLI"});
    // A base table gives an empty list, not itself, which is how it differs from a view.
    EXPECT_EQ(catalogo.tabelleDi(QStringLiteral("SCADCLI")), QStringList());
    // A guard of this test's own, apart from the shared istanza(), so the answers depend only on
    // the two texts given here. The catalogue is moved into it, so the direct checks on catalogo
    // have to come before this line.
    qt::GuardiaScritture g(qt::ElencoProprietari::leggi(QStringLiteral(
                               "SCADCLI schedule/S.cpp\nLOGX ledger/L.cpp\nmark SCADCLI PAGATO posting/M.cpp\n"
                               "lock framework/B.cpp *\nupgrade stock/ArchivioX.cpp\n")),
                           {}, std::move(catalogo));
    // Only an owner gets through a view: posting/M.cpp may mark PAGATO and framework/B.cpp may
    // lock rows, yet both are refused on V_SCAD. For a routine the refusal names the one whose
    // body holds the write, so calling CHIAMA reports SEGNA_PAGATE. An allowed write does not
    // cover what it calls: schedule/S.cpp owns SCADCLI but is refused for the INSERT INTO LOGX
    // made by CONTA(). Owning a table gives no right to the DDL of routines, triggers or views,
    // while ALTER TABLE passes.
    const struct {
        const char *sql, *file, *rifiuto; // a part of the refusal; empty when allowed
    } casi[] = {
        {"UPDATE V_SCAD SET PAGATO = 1", "journal/J.cpp", "UPDATE SCADCLI (through the view V_SCAD): not its owner"},
        {"UPDATE V_SCAD SET PAGATO = 1", "schedule/S.cpp", ""},
        {"delete from \"V_V\" where ID = 1", "journal/J.cpp", "DELETE FROM SCADCLI (through the view V_V): not its"},
        {"UPDATE V_SCAD SET PAGATO = 1 WHERE ID = ?", "posting/M.cpp", "may only UPDATE SCADCLI setting PAGATO"},
        {"UPDATE V_SCAD SET ID = ID WHERE ID = ?", "framework/B.cpp", "only locks rows"},
        {"SELECT N FROM SEGNA_PAGATE", "journal/J.cpp",
         "UPDATE SCADCLI (through the procedure SEGNA_PAGATE): not its owner (schedule/S.cpp)"},
        {"SELECT N FROM SEGNA_PAGATE", "schedule/S.cpp", ""},
        {"select n from chiama", "journal/J.cpp", "UPDATE SCADCLI (through the procedure SEGNA_PAGATE)"},
        {"EXECUTE PROCEDURE CHIAMA", "journal/J.cpp", "UPDATE SCADCLI (through the procedure SEGNA_PAGATE)"},
        {"SELECT * FROM V_CHIAMA", "journal/J.cpp", "UPDATE SCADCLI (through the procedure SEGNA_PAGATE)"},
        {"SELECT CONTA() FROM RDB$DATABASE", "schedule/S.cpp",
         "INSERT INTO LOGX (through the function CONTA): not its owner (ledger/L.cpp)"},
        {"UPDATE SCADCLI SET PAGATO = CONTA()", "schedule/S.cpp", "INSERT INTO LOGX (through the function CONTA)"},
        {"SELECT N FROM LEGGE", "journal/J.cpp", ""},
        {"SELECT * FROM SCADCLI WHERE ID = 'SEGNA_PAGATE' -- CONTA()", "journal/J.cpp", ""},
        // The DDL of what runs on the engine's side.
        {"CREATE OR ALTER PROCEDURE P AS BEGIN END", "journal/J.cpp",
         "CREATE OR ALTER PROCEDURE P: a procedure, function, trigger, view or package is made or changed by the "
         "archive's upgrade alone"},
        {"CREATE OR ALTER PROCEDURE P AS BEGIN END", "stock/ArchivioX.cpp", ""},
        {"recreate view \"v\" as select 1 from rdb$database", "schedule/S.cpp", "RECREATE VIEW V:"},
        {"ALTER TRIGGER T INACTIVE", "schedule/S.cpp", "ALTER TRIGGER T:"},
        {"CREATE TRIGGER T FOR SCADCLI BEFORE UPDATE AS BEGIN END", "framework/B.cpp", "CREATE TRIGGER T:"},
        {"create package body PK as begin end", "journal/J.cpp", "CREATE PACKAGE BODY PK:"},
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END'; END",
         "journal/J.cpp", "CREATE FUNCTION F:"},
        {"EXECUTE BLOCK (K VARCHAR(20) = ?) AS BEGIN EXECUTE STATEMENT 'ALTER ' || :K || ' P INACTIVE'; END",
         "journal/J.cpp", "ALTER <kind composed>"},
        {"ALTER TABLE SCADCLI ALTER PAGATO TYPE INTEGER", "journal/J.cpp", ""},
        {"SELECT 'CREATE PROCEDURE X' FROM RDB$DATABASE", "journal/J.cpp", ""},
    };
    for (const auto &c : casi) {
        // controlla takes a path as the compiler would name it, so the source root goes in front;
        // the guard must cut it back to the form the list uses, such as journal/J.cpp.
        const QString r = g.controlla(QString::fromUtf8(c.sql), QStringLiteral(QUADREL_SOURCE_DIR "/") + c.file, 1);
        if (*c.rifiuto)
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.rifiuto))) << c.sql << " in " << c.file << "\n" << r.toStdString();
        else
            EXPECT_TRUE(r.isEmpty()) << c.sql << " in " << c.file << "\n" << r.toStdString();
    }
}

TEST(GuardiaScritture, NamesTheFileAsTheCheckoutDoesHoweverTheCompilerNamedIt)
{
    const QString radice = QDir::cleanPath(QStringLiteral(QUADREL_SOURCE_DIR));
    // cleanPath resolves the "/.." in the text itself. Left in, it would keep the build folder
    // from matching as a plain prefix of a path.
    const QString build = QDir::cleanPath(QStringLiteral(QUADREL_BIN_DIR "/.."));
    const QString file = QStringLiteral("stock/ScritturaDocumenti.cpp");
    EXPECT_EQ(qt::fileDelCheckout(radice + '/' + file), file);
    // The same file as seen from the build folder, as when the compiler is given relative paths.
    EXPECT_EQ(qt::fileDelCheckout(QDir(build).relativeFilePath(radice + '/' + file)), file);
    // A root that is neither the source nor the build folder: the file must be recognised by the
    // tail of its path.
    EXPECT_EQ(qt::fileDelCheckout(QStringLiteral("/altrove/copia/") + file), file);
    // The layers/quadrel_stock/ prefix has to be dropped, both alone and below the build folder,
    // or the file would never match its entry in the list.
    EXPECT_EQ(qt::fileDelCheckout(QStringLiteral("layers/quadrel_stock/") + file), file);
    EXPECT_EQ(qt::fileDelCheckout(build + QStringLiteral("/layers/quadrel_stock/") + file), file);
    // A system header belongs to no checkout and gives an empty name. The guard refuses a write
    // with such a place, as the /usr/include case of the next test shows.
    EXPECT_EQ(qt::fileDelCheckout(QStringLiteral("/usr/include/c++/12/bits/unique_ptr.h")), QString());

    // Files here are exempt from the guard: for them a write to any table passes, like the one
    // from tests/ledger/X.cpp in the next test.
    for (const char *f : {"tests/platform/X.cpp", "schema/demo/10.sql", "siblings/Orvane/A.cpp", "bench/B.cpp"})
        EXPECT_TRUE(qt::fuoriDalControllo(QString::fromUtf8(f))) << f;
    // A name that merely resembles an exempt or upgrade file earns nothing: host/DemoSetup.cpp and
    // documents/ArchivioRighe.cpp stay under control, and their writes are judged by the list.
    for (const char *f : {"documents/Fatturazione.cpp", "host/HostWindow.cpp", "framework/session/DatabaseOpen.cpp",
                          "documents/ArchivioRighe.cpp", "host/DemoSetup.cpp"})
        EXPECT_FALSE(qt::fuoriDalControllo(QString::fromUtf8(f))) << f;
}

TEST(GuardiaScritture, FailsTheTestOnAWriteOutsideTheOwnersOfTheRealList)
{
    const QString radice = QStringLiteral(QUADREL_SOURCE_DIR "/");
    qt::GuardiaScritture &g = qt::GuardiaScritture::istanza();
    // controlla only returns the refusal and leaves the test's result alone, so a forbidden write
    // can be tried here freely. An empty answer means the write is allowed.
    const QString fuori = g.controlla(QStringLiteral("update pnota set DATAREG = ? where ID = ?"),
                                      radice + "journal/Piantato.cpp", 12);
    // The message must let a maintainer find the culprit: file and line, the write with its table
    // in upper case, and the statement as it was spelled, lower case included.
    EXPECT_TRUE(fuori.contains("journal/Piantato.cpp:12")) << fuori.toStdString();
    EXPECT_TRUE(fuori.contains("UPDATE PNOTA: not its owner")) << fuori.toStdString();
    EXPECT_TRUE(fuori.contains("update pnota set DATAREG")) << fuori.toStdString();

    EXPECT_EQ(g.controlla(QStringLiteral("INSERT INTO PNOTAMOV (ID) VALUES (?)"),
                          radice + "ledger/TScriviDBRegistrazione.cpp", 1),
              QString());
    EXPECT_EQ(g.controlla(QStringLiteral("INSERT INTO PNOTAMOV (ID) VALUES (?)"), radice + "tests/ledger/X.cpp", 1),
              QString());
    EXPECT_EQ(g.controlla(QStringLiteral("SELECT * FROM PNOTA"), radice + "journal/Piantato.cpp", 1), QString());
    // The one-time steps are named one by one.
    EXPECT_EQ(g.controlla(QStringLiteral("UPDATE PNOTA SET NOTE = NULL"), radice + "ledger/ArchivioContabile.cpp", 1),
              QString());
    EXPECT_TRUE(g.controlla(QStringLiteral("UPDATE PNOTA SET NOTE = NULL"), radice + "journal/ArchivioNuovo.cpp", 1)
                    .contains("UPDATE PNOTA: not its owner"));
    // A place in a library header can come from a defaulted source_location filled in inside a
    // template. Nobody could be held to such a write, so it is refused instead of passed.
    EXPECT_TRUE(g.controlla(QStringLiteral("DELETE FROM PNOTA"), QStringLiteral("/usr/include/c++/12/memory"), 1)
                    .contains("outside the checkout"));
    // A table of the test's own, not of the schema.
    EXPECT_EQ(g.controlla(QStringLiteral("INSERT INTO PROVA_TABELLA (CODICE) VALUES (?)"),
                          radice + "framework/forms/TableSql.cpp", 1),
              QString());
    // The tables a text creates, in upper case whether quoted or not. RECREATE and GLOBAL
    // TEMPORARY count as well, while B, created only inside a comment, does not.
    EXPECT_EQ(qt::tabelleCreate(QStringLiteral("CREATE TABLE A (X INTEGER);\n-- CREATE TABLE B (X INTEGER);\n"
                                               "recreate table \"c\" (Y INTEGER);\n"
                                               "CREATE GLOBAL TEMPORARY TABLE T_TMP (Z INTEGER);")),
              (QSet<QString>{"A", "C", "T_TMP"}));

    // The schema's own: its price procedures write nothing; a view made
    // outside the archive's upgrade is refused.
    EXPECT_EQ(g.controlla(QStringLiteral("SELECT PREZZONETTO FROM TROVAPREZZICONSCONTIAGEPV(?, ?, ?, ?, ?, ?)"),
                          radice + "documents/Piantato.cpp", 1),
              QString());
    EXPECT_TRUE(g.controlla(QStringLiteral("CREATE OR ALTER VIEW V_PNOTA AS SELECT * FROM PNOTA"),
                            radice + "journal/Piantato.cpp", 1)
                    .contains("CREATE OR ALTER VIEW V_PNOTA: a procedure, function, trigger, view or package"));
    // The same kind of DDL passes from this file, so the refusal above depends on who spells the
    // statement and not on the statement alone.
    EXPECT_EQ(g.controlla(QStringLiteral("CREATE PROCEDURE TROVAPREZZICONSCONTI (A INTEGER) AS BEGIN END"),
                          radice + "stock/ArchivioMagazzino.cpp", 1),
              QString());

    // Through the observer every test program has: reported once a test.
    ASSERT_NE(db::writeObserver(), nullptr);
    // Unlike controlla, osserva fails the running test. The macro catches that failure and itself
    // requires exactly one, with this text in it.
    EXPECT_NONFATAL_FAILURE(g.osserva(QStringLiteral("DELETE FROM \"PNOTA\" WHERE ID = 1"),
                                      radice + "journal/Piantato.cpp", 30),
                            "DELETE FROM PNOTA: not its owner");
    // The identical write again, this time outside the macro: a second report would fail this test
    // for real, which is how "once a test" is checked. It must stay after the call above.
    g.osserva(QStringLiteral("DELETE FROM \"PNOTA\" WHERE ID = 1"), radice + "journal/Piantato.cpp", 30);
}

// What the database layer tells the observer.
struct Detto {
    QString sql;
    QString file;
    unsigned riga = 0;
};
// Filled by registra, which is a free function and has no other place to keep its records. The
// list outlives a test, so each test clears it before running its statements.
std::vector<Detto> g_detti;
void registra(const QString &sql, const std::source_location &dove)
{
    // The file name is reduced to the checkout's form at once, so the expected paths hold however
    // the build names its sources.
    g_detti.push_back({sql, qt::fileDelCheckout(QString::fromUtf8(dove.file_name())), dove.line()});
}

TEST(GuardiaScritture, TheDatabaseLayerTellsEachStatementWithWhereItWasSpelled)
{
    qt::TempDb t;
    // The table is created before the recorder is set, so this statement is not among those
    // counted below.
    t.db().execute("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))");
    const db::WriteObserver prima = db::writeObserver();
    db::setWriteObserver(&registra);
    g_detti.clear();
    const QString qui = QStringLiteral("tests/platform/GuardiaScrittureTest.cpp");
    {
        db::Transaction tr(t.db());
        // From here each way of handing a text to the layer is used once: the query's constructor,
        // execute, a kept statement, a prepared one whose text comes from a lambda, and setSql on
        // a query made without text.
        db::Query ins(t.db(), &tr, "INSERT INTO T1 (ID) VALUES (1)");
        ins.exec();
        t.db().execute("UPDATE T1 SET S = 'a'", &tr);
        t.db().keptStatement("DELETE FROM T1 WHERE ID = 2", tr).exec();
        db::QueryPreparate preparate(t.db(), tr);
        preparate("marca", []() -> db::Sql { return u"UPDATE T1 SET S = 'b'"; }).exec();
        db::Query sel(t.db(), &tr);
        sel.setSql("SELECT ID FROM T1");
        sel.open();
        tr.commit();
    }
    // The previous observer goes back before any check: a failed ASSERT leaves the test at once,
    // and would otherwise leave registra in place of the guard for the tests that follow.
    db::setWriteObserver(prima);
    // A plain SELECT too: it may call a procedure or a function that writes.
    ASSERT_EQ(g_detti.size(), 5u);
    EXPECT_EQ(g_detti[0].sql, "INSERT INTO T1 (ID) VALUES (1)");
    EXPECT_EQ(g_detti[1].sql, "UPDATE T1 SET S = 'a'");
    EXPECT_EQ(g_detti[2].sql, "DELETE FROM T1 WHERE ID = 2");
    EXPECT_EQ(g_detti[3].sql, "UPDATE T1 SET S = 'b'");
    EXPECT_EQ(g_detti[4].sql, "SELECT ID FROM T1");
    for (const Detto &d : g_detti)
        EXPECT_EQ(d.file, qui) << d.sql.toStdString();
}

// The place told is the one that wrote the text, not the one that made the
// query or ran it: a statement an owner's file writes stays the owner's
// wherever it runs, and one written elsewhere is not the runner's.
TEST(GuardiaScritture, TheObserverIsToldThePlaceThatWroteTheText)
{
    qt::TempDb t;
    t.db().execute("CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))");
    const db::WriteObserver prima = db::writeObserver();
    db::setWriteObserver(&registra);
    g_detti.clear();
    const QString qui = QStringLiteral("tests/platform/GuardiaScrittureTest.cpp");
    const QString altrove = QStringLiteral("tests/platform/altrove/TestiAltrove.cpp");
    // Lines of the two texts spelled below, taken as __LINE__ - 1. Each assignment must therefore
    // stay directly under the one-line declaration it measures: even a comment or blank line put
    // between them would shift the expected number.
    unsigned scritta = 0, composta = 0;
    {
        db::Transaction tr(t.db());
        // Written there, run here (by a query made here, and kept).
        db::Query q(t.db(), &tr, altrove::Scrittura());
        q.exec();
        // The same foreign text by way of a kept statement, which must report the same place as
        // the query above.
        t.db().keptStatement(altrove::Scrittura(), tr).exec();
        // Written here, run there.
        const db::Sql mia = u"UPDATE T1 SET S = 'd'";
        scritta = __LINE__ - 1;
        // The text travels with the place where it was written, so running it from the other file
        // must still report this file and the line in scritta.
        altrove::Esegui(t.db(), tr, mia);
        // Composed here, run there.
        const db::Sql fatta = db::Sql::Composta(QStringLiteral("UPDATE T1 SET S = '%1'").arg(QLatin1Char('e')));
        composta = __LINE__ - 1;
        // For a text put together at run time the place is that of the call to Composta, not that
        // of Esegui.
        altrove::Esegui(t.db(), tr, fatta);
        tr.commit();
    }
    db::setWriteObserver(prima);
    ASSERT_EQ(g_detti.size(), 4u);
    // In the order the statements ran. The first two share one line because both use the single
    // text of altrove::Scrittura().
    const std::pair<QString, unsigned> attesi[] = {
        {altrove, altrove::kRigaScrittura}, {altrove, altrove::kRigaScrittura}, {qui, scritta}, {qui, composta}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_detti[i].file.toStdString(), attesi[i].first.toStdString()) << g_detti[i].sql.toStdString();
        EXPECT_EQ(g_detti[i].riga, attesi[i].second) << g_detti[i].sql.toStdString();
    }
}

} // namespace
