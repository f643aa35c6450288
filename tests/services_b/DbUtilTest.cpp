/*
 * Checks the database helpers, the row locker and the semaphores against a temporary Firebird
 * database that the tests create for themselves. The locking tests open a second attachment to the
 * same database to play the other user, all in one thread, so they depend on attempts that fail at
 * once instead of waiting. Locks last until a transaction is rolled back or their holder releases
 * them or is destroyed, and the semaphore tests then read the log table to see what each attempt
 * left behind.
 */
#include "framework/dbutil/DBUtil.h"
#include "framework/dbutil/RecordLocker.h"
#include "framework/dbutil/SemaforiSituazioni.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

using namespace dbutil;

namespace {

TEST(DbUtil, TransactionMaskSelectsParametersInBitOrder)
{
    // The bit number is the value of Firebird's own constant: 132 is 4 + 128, bits 2 and 7,
    // concurrency and nowait. Names come out by rising bit (8, 15, 17) whatever the order in which
    // the mask was put together. Bits 0 and 21 have no name here and are skipped without an error.
    struct Caso {
        int maschera;
        QStringList attesi;
    } casi[] = {
        {0, {}},
        {1, {}}, // bit 0 adds nothing
        {132, {"isc_tpb_concurrency", "isc_tpb_nowait"}},
        {(1 << 15) | (1 << 17) | (1 << 8), {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version"}},
        {1 << 20, {"isc_tpb_no_auto_undo"}},
        {1 << 21, {}},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(NomiParametriTransazione(c.maschera), c.attesi) << c.maschera;

    qt::TempDb t;
    auto tr = NuovaTransazioneNoWait(t.db());
    EXPECT_TRUE(tr->active());
    EXPECT_FALSE(tr->params().wait);
    EXPECT_EQ(tr->params().isolation, db::TransactionParams::Isolation::Concurrency);
    // A mask of 0 names no parameter, so the no-wait choice is dropped too and waiting is on
    // again.
    ImpostaParametriTransazione(*tr, 0);
    EXPECT_FALSE(tr->active()); // ended without committing
    EXPECT_TRUE(tr->params().wait);
}

TEST(DbUtil, NextTableNameKeepsTwoDigitsUpTo99)
{
    // The last two characters before the extension are tried as a number: 01 becomes 02 and 99
    // becomes 100. Otherwise at most five characters of the name are kept and 01 is added, so
    // RISULTATI gives RISUL01. The result is in upper case and ends in .DB even when the input had
    // no extension.
    const std::pair<QString, QString> casi[] = {
        {"RISQ", "RISQ01.DB"},        {"risq01.db", "RISQ02.DB"}, {"RISULTATI", "RISUL01.DB"},
        {"RISQ99.DB", "RISQ100.DB"},  {"RISQ09", "RISQ10.DB"},    {"R", "R01.DB"},
        {"RIS1", "RIS101.DB"}, // "S1" is not a number: first five characters + "01"
        {"TAB", "TAB01.DB"},
    };
    for (const auto &[in, out] : casi)
        EXPECT_EQ(NomeTabellaSuccessivo(in), out) << in.toStdString();
}

TEST(DbUtil, CurrentFolderIsCreatedWithItsParents)
{
    QTemporaryDir tmp;
    const QString prima = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back even if an ASSERT leaves
    // the test early. Being declared after tmp, this object is destroyed first, and the process
    // has left the temporary folder before it is deleted.
    struct Ripristina {
        QString cartella;
        ~Ripristina() { QDir::setCurrent(cartella); }
    } ripristina{prima};

    // Every missing level is made; a path written the Windows way is taken.
    const QString cartella = tmp.path() + "/QUERY\\RISPTMP\\SUMPROG";
    ImpostaDirectoryCorrente(cartella);
    // canonicalFilePath is empty for a path that does not exist, so the next line proves that the
    // folders were made. Canonical paths are compared because the temporary folder may be reached
    // through a symbolic link.
    const QString attesa = QFileInfo(tmp.path() + "/QUERY/RISPTMP/SUMPROG").canonicalFilePath();
    EXPECT_FALSE(attesa.isEmpty());
    EXPECT_EQ(QDir::current().canonicalPath(), attesa);

    // An existing folder is made current again.
    QDir::setCurrent(prima);
    ImpostaDirectoryCorrente(cartella);
    EXPECT_EQ(QDir::current().canonicalPath(), attesa);

    // A folder that cannot be made (a file stands in its way) raises and
    // leaves the current folder as it was.
    QDir::setCurrent(prima);
    QFile ostacolo(tmp.path() + "/file");
    ASSERT_TRUE(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    EXPECT_THROW(ImpostaDirectoryCorrente(tmp.path() + "/file/sotto"), std::runtime_error);
    EXPECT_EQ(QDir::currentPath(), prima);
}

TEST(DbUtil, FieldTypeCodes)
{
    // Types that share a code are treated alike by callers: currency and BCD are both 7, the text
    // and binary blobs 12. Types without a code give 0, and the last row shows that bit 0x80 is
    // ignored.
    const std::pair<int, int> casi[] = {
        {ftInteger, 1}, {ftWord, 1},    {ftAutoInc, 1},   {ftLargeint, 2},   {ftSmallint, 3},
        {ftFloat, 4},   {ftDate, 5},    {ftTime, 6},      {ftCurrency, 7},   {ftBCD, 7},
        {ftDateTime, 8}, {ftTimeStamp, 8}, {ftString, 9}, {ftWideString, 9}, {ftBlob, 12},
        {ftMemo, 12},   {ftFmtMemo, 12}, {ftBoolean, 0},  {ftUnknown, 0},    {ftInteger | 0x80, 1},
    };
    for (const auto &[tipo, codice] : casi)
        EXPECT_EQ(TipoCampoDB(tipo), codice) << tipo;

    qt::TempDb t;
    // RDB$DATABASE has exactly one row, which makes it a handy source for constants. NUMERIC(18,4)
    // must come back as 7, like a currency, and not as the 64-bit integer that Firebird stores it
    // in.
    db::Query q(t.db(), nullptr,
                "SELECT CAST(1 AS SMALLINT) S, CAST(1 AS INTEGER) I, CAST(1 AS BIGINT) B, "
                "CAST(1 AS NUMERIC(18,4)) N, CAST(1 AS DOUBLE PRECISION) F, CURRENT_DATE D, "
                "CURRENT_TIMESTAMP TS, CAST('x' AS VARCHAR(5)) V, CAST('x' AS BLOB SUB_TYPE TEXT) M "
                "FROM RDB$DATABASE");
    q.open();
    std::vector<int> codici;
    for (const auto &f : q.fields())
        codici.push_back(TipoCampoDB(f));
    EXPECT_EQ(codici, (std::vector<int>{3, 1, 2, 7, 4, 5, 8, 9, 12}));
}

TEST(DbUtil, ExistenceCountAndGenerator)
{
    qt::TempDb t;
    db::Transaction tr(t.db());
    EXPECT_TRUE(EsisteTabella("SEMAFORI_LOG", t.db(), tr));
    EXPECT_FALSE(EsisteTabella("semafori_log", t.db(), tr)); // upper case, as stored
    // The name must be handled as a plain value: pasted into the condition, its quotes would make
    // the test true for every row.
    EXPECT_FALSE(EsisteTabella("X' OR '1'='1", t.db(), tr));
    EXPECT_TRUE(EsisteGeneratore("ID_SEMAFORI_LOG_COUNTER", t.db(), tr));
    EXPECT_FALSE(EsisteGeneratore("NESSUNO", t.db(), tr));

    // The statement is passed as a list of lines. The two rows are SEMAFORI_LOG and
    // SEMAFORI_SITUAZIONI.
    EXPECT_EQ(ContaRecord({"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "WHERE RDB$RELATION_NAME LIKE 'SEMAFORI%'"}, tr), 2);
    EXPECT_THROW(ContaRecord({"SELECT * FROM NON_ESISTE"}, tr), db::Error);

    // The last argument is the step: 5 takes a new generator from 0 to 5, and 0 reads the value
    // without moving it.
    EXPECT_EQ(ValoreGeneratoreDB("ID_SEMAFORI_LOG_COUNTER", t.db(), 5), 5);
    EXPECT_EQ(ValoreGeneratoreDB("ID_SEMAFORI_LOG_COUNTER", t.db(), 0), 5);
    EXPECT_THROW(ValoreGeneratoreDB("NESSUNO", t.db(), 1), db::Error);
}

// --- row locker ---------------------------------------------------------------

struct LockerFixture : ::testing::Test {
    qt::TempDb t;
    std::unique_ptr<db::Database> altra;
    void SetUp() override
    {
        t.db().execute("INSERT INTO SEMAFORI_SITUAZIONI VALUES ('UNO')");
        altra = t.attachAgain();
    }
};

TEST_F(LockerFixture, SecondAttachmentSeesTheRowLockedUntilTheFirstEnds)
{
    // Both transactions are no-wait. A waiting one would block b.Blocca() for ever, since the
    // rollback that frees the row comes later in this same thread.
    auto ta = NuovaTransazioneNoWait(t.db());
    TDBRecordLocker a;
    a.Tabella = "SEMAFORI_SITUAZIONI";
    a.CampiChiave = {"NOMESITUAZIONE"};
    a.ImpostaTransazione(ta.get());

    auto tb = NuovaTransazioneNoWait(*altra);
    TDBRecordLocker b;
    // Table, field and parameter names are given to b in another case to show that it makes no
    // difference.
    b.Tabella = "semafori_situazioni";
    b.CampiChiave = {"NomeSituazione"};
    b.ImpostaTransazione(tb.get());

    a.Parametro("NOMESITUAZIONE") = "NESSUNO";
    // A missing row is a result of its own, not an error, and nothing is locked.
    EXPECT_EQ(a.Blocca(), TDBRecordLocker::NessunRecord);
    a.Parametro("NOMESITUAZIONE") = "UNO";
    EXPECT_EQ(a.Blocca(), TDBRecordLocker::Bloccato);
    // The update sets the key to itself: the data stays the same, but Firebird keeps the row for
    // this transaction until it ends.
    EXPECT_EQ(a.TestoSQL(), "UPDATE SEMAFORI_SITUAZIONI SET\nNOMESITUAZIONE=NOMESITUAZIONE\nWHERE\n"
                            "NOMESITUAZIONE=:NOMESITUAZIONE");

    b.Parametro("nomesituazione") = "UNO";
    EXPECT_EQ(b.Blocca(), TDBRecordLocker::BloccatoDaAltri);
    // The locker held by a keeps working with the same prepared statement.
    EXPECT_EQ(a.Blocca(), TDBRecordLocker::Bloccato);

    // The lock lives as long as ta, so the rollback frees the row. b then tries again in a fresh
    // transaction, with the parameter value it was given before.
    ta->rollback();
    tb->restart();
    EXPECT_EQ(b.Blocca(), TDBRecordLocker::Bloccato);
}

TEST_F(LockerFixture, ErrorsOtherThanALockConflictAreThrown)
{
    auto ta = NuovaTransazioneNoWait(t.db());
    TDBRecordLocker a;
    a.Tabella = "SEMAFORI_SITUAZIONI";
    a.CampiChiave = {"NOMESITUAZIONE"};
    a.ImpostaTransazione(ta.get());
    // Only the fields in CampiChiave exist as parameters, so a wrong name fails here, before any
    // statement runs.
    EXPECT_THROW(a.Parametro("ALTRO"), db::Error);
    a.Parametro("NOMESITUAZIONE") = QString(40, 'X'); // longer than the column
    EXPECT_THROW(a.Blocca(), db::Error);

    TDBRecordLocker c;
    // Table and field names are written into the statement itself, as TestoSQL shows above, and
    // cannot be passed as parameters. A text that is not a plain name must therefore end in an
    // exception; the same holds for the key field of d below.
    c.Tabella = "SEMAFORI_SITUAZIONI; DROP TABLE X";
    c.CampiChiave = {"NOMESITUAZIONE"};
    c.ImpostaTransazione(ta.get());
    EXPECT_THROW(c.Blocca(), db::Error);

    TDBRecordLocker d;
    d.Tabella = "SEMAFORI_SITUAZIONI";
    d.CampiChiave = {"NOMESITUAZIONE=NOMESITUAZIONE--"};
    d.ImpostaTransazione(ta.get());
    EXPECT_THROW(d.Blocca(), db::Error);
}

// --- semaphores -----------------------------------------------------------------

struct RigaLog {
    int operatore;
    QString situazione, dettaglio;
    int occupata;
    bool liberato;
};

// A new read-committed transaction sees what both attachments have committed so far. Ordering by
// ID makes the index in the result the order of the attempts, on which the tests rely.
std::vector<RigaLog> leggiLog(db::Database &d)
{
    db::Transaction tr(d, db::TransactionParams::readCommitted());
    db::Query q(d, &tr,
                "SELECT OPERATORE, SITUAZIONE, DETTAGLIOSITUAZIONE, SITUAZIONEOCCUPATA, DATAORALIBERAZIONE, "
                "DATAORA FROM SEMAFORI_LOG ORDER BY ID");
    std::vector<RigaLog> r;
    for (q.open(); !q.eof(); q.next()) {
        EXPECT_FALSE(q.isNull("DATAORA"));
        r.push_back({int(q.asInt("OPERATORE")), q.asString("SITUAZIONE"), q.asString("DETTAGLIOSITUAZIONE"),
                     int(q.asInt("SITUAZIONEOCCUPATA")), !q.isNull("DATAORALIBERAZIONE")});
    }
    return r;
}

TEST(Semafori, SecondUserIsRefusedUntilTheFirstReleases)
{
    qt::TempDb t;
    auto altra = t.attachAgain();
    TSemaforiSituazioni primo(nullptr, 1, t.db());
    TSemaforiSituazioni secondo(nullptr, 2, *altra);

    ASSERT_TRUE(primo.Occupa("CATENA'1", "prima"));
    EXPECT_TRUE(primo.Occupato());
    EXPECT_GT(primo.IdLog(), 0);
    EXPECT_FALSE(secondo.Occupa("CATENA'1", "seconda"));
    EXPECT_FALSE(secondo.Occupato());
    // The refused attempt does write a log row, checked below as log[1], but the object keeps no
    // id for it.
    EXPECT_EQ(secondo.IdLog(), 0);

    primo.Libera();
    // The detail is cut to 30 characters without an error, as log[2] shows.
    ASSERT_TRUE(secondo.Occupa("CATENA'1", QString(50, 'd')));

    const auto log = leggiLog(t.db());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].operatore, 1);
    EXPECT_EQ(log[0].situazione, "CATENA'1");
    EXPECT_EQ(log[0].dettaglio, "prima");
    EXPECT_EQ(log[0].occupata, 0);
    EXPECT_TRUE(log[0].liberato);
    EXPECT_EQ(log[1].operatore, 2);
    EXPECT_EQ(log[1].occupata, 1);
    EXPECT_FALSE(log[1].liberato);
    EXPECT_EQ(log[2].occupata, 0);
    EXPECT_EQ(log[2].dettaglio, QString(30, 'd'));
    EXPECT_FALSE(log[2].liberato);

    // The second user takes the row that the first one left; a name is stored once however often
    // it is used.
    db::Query n(t.db(), nullptr, "SELECT COUNT(*) FROM SEMAFORI_SITUAZIONI");
    EXPECT_EQ(n.scalar().toInt(), 1);
}

TEST(Semafori, TakingAnotherNameReleasesTheFirstAndDestructionReleasesSilently)
{
    qt::TempDb t;
    auto altra = t.attachAgain();
    TSemaforiSituazioni altro(nullptr, 2, *altra);
    {
        TSemaforiSituazioni s(nullptr, 1, t.db());
        ASSERT_TRUE(s.Occupa("A", ""));
        ASSERT_TRUE(s.Occupa("B", ""));
        // An object holds one name at a time, so taking B has already freed A. The five log rows
        // follow the calls: s takes A, s takes B, altro takes A, altro is refused B, altro takes
        // B.
        EXPECT_TRUE(altro.Occupa("A", "")); // released by the second Occupa
        EXPECT_FALSE(altro.Occupa("B", ""));
        // altro's refused attempt released its own "A" first.
    }
    EXPECT_TRUE(altro.Occupa("B", "")); // freed with s

    const auto log = leggiLog(t.db());
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(log[0].liberato);  // s: A, released by Occupa(B)
    EXPECT_FALSE(log[1].liberato); // s: B, released by destruction, no time written
    EXPECT_TRUE(log[2].liberato);  // altro: A, released by Occupa(B)
    EXPECT_EQ(log[3].occupata, 1);
    EXPECT_EQ(log[4].occupata, 0);

    // Unlike the detail, a name that is too long is refused, not cut: two names with the same
    // first 30 characters would otherwise become the same semaphore.
    EXPECT_THROW(altro.Occupa(QString(31, 'N'), ""), db::Error);
    EXPECT_THROW(altro.Occupa("", ""), db::Error);
}

TEST(Semafori, VerificaStrutturaCreatesWhatIsMissing)
{
    qt::TempDb t;
    {
        QString msg;
        // This object must be gone before the tables are dropped below, because Firebird does not
        // drop a table that is in use.
        TSemaforiSituazioni s(nullptr, 1, t.db());
        EXPECT_TRUE(s.VerificaStruttura(msg));
        EXPECT_TRUE(msg.isEmpty());
    }
    t.db().execute("DROP TABLE SEMAFORI_LOG");
    t.db().execute("DROP TABLE SEMAFORI_SITUAZIONI");
    t.db().execute("DROP GENERATOR ID_SEMAFORI_LOG_COUNTER");
    // The structure is checked through a new attachment, so the answer cannot come from what the
    // first one knew before the drops.
    auto altra = t.attachAgain();
    TSemaforiSituazioni s(nullptr, 1, *altra);
    QString msg;
    ASSERT_TRUE(s.VerificaStruttura(msg)) << msg.toStdString();
    EXPECT_TRUE(altra->tableExists("SEMAFORI_LOG"));
    EXPECT_TRUE(altra->tableExists("SEMAFORI_SITUAZIONI"));
    EXPECT_TRUE(altra->generatorExists("ID_SEMAFORI_LOG_COUNTER"));
    // Taking a semaphore shows that the new tables and generator really work together, and not
    // just that they exist.
    EXPECT_TRUE(s.Occupa("X", "y"));
}

} // namespace
