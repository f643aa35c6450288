// The stock ledger's additions on archives that other programs keep: an
// archive without stock tables gets them all; one whose MOVMAG lacks columns
// gets only those, its own columns untouched; an existing PROGMAG is left as
// it is.

#include "stock/ArchivioMagazzino.h"
#include "tests/support/TestSupport.h"

namespace {

QString tipo(db::Database &d, const QString &tabella, const QString &colonna)
{
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t,
                "SELECT F.RDB$FIELD_TYPE || '/' || COALESCE(F.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS R "
                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME=? AND R.RDB$FIELD_NAME=?");
    q.bind(0, tabella);
    q.bind(1, colonna);
    return q.scalar().toString();
}

QString procedure(db::Database &d)
{
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t,
                "SELECT LIST(TRIM(RDB$PROCEDURE_NAME), ' ') FROM (SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE "
                "RDB$PROCEDURE_NAME STARTING WITH 'TROVAPREZZI' ORDER BY 1)");
    return q.scalar().toString();
}

TEST(ArchivioMagazzino, AddsWhatAnotherProgramsArchiveLacksAndLeavesTheRest)
{
    qt::TempDb t("archive");
    db::Database &d = t.db();
    const auto aggiunte = stock::stockAdditions();
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        d.execute(db::Sql::Composta(QStringLiteral("DROP PROCEDURE %1").arg(p)));
    for (auto it = aggiunte.rbegin(); it != aggiunte.rend(); ++it)
        if (it->kind == session::ArchiveAddition::Kind::Table)
            d.execute(db::Sql::Composta("DROP TABLE " + it->table));
    // Another program's tables: a movement table with reals and fewer
    // columns, a progressive table of an older layout.
    d.execute("CREATE TABLE MOVMAG (ID INTEGER NOT NULL PRIMARY KEY, MAGAZZINO INTEGER, CAUSALE VARCHAR(10), DATA DATE, "
              "CODICEARTICOLO VARCHAR(30), QUANTITA DOUBLE PRECISION, PREZZO DOUBLE PRECISION)");
    d.execute("CREATE TABLE PROGMAG (ID INTEGER NOT NULL PRIMARY KEY, CODICE VARCHAR(30), QUANTITA DOUBLE PRECISION)");
    d.releaseKeptStatements();

    const session::UpgradeResult r = session::upgradeArchive(d, aggiunte);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.added.contains("tabella CAUMAG1"));
    EXPECT_TRUE(r.added.contains("colonna MOVMAG.NUMEROSERIALE"));
    EXPECT_FALSE(r.added.contains("tabella MOVMAG"));
    // The existing columns keep their type (27: double precision).
    EXPECT_EQ(tipo(d, "MOVMAG", "QUANTITA"), "27/0");
    EXPECT_EQ(tipo(d, "MOVMAG", "RIFNUMDOC"), "37/0");
    // PROGMAG is left to the rebuild of the older layout.
    EXPECT_EQ(d.columnsOf("PROGMAG").size(), 3);
    EXPECT_TRUE(tipo(d, "PROGMAG", "QUANTITAPRESENTE").isEmpty());
    // The price procedures of an archive that had none.
    EXPECT_TRUE(r.added.contains("conversione TROVAPREZZICONSCONTI su PREZZIFASCE")) << r.added.join(", ").toStdString();
    EXPECT_EQ(procedure(d), "TROVAPREZZICONSCONTI TROVAPREZZICONSCONTIAGE TROVAPREZZICONSCONTIAGEPV");
    // Once added, nothing more to add.
    EXPECT_TRUE(session::upgradeArchive(d, aggiunte).added.isEmpty());
}

TEST(ArchivioMagazzino, AnArchivesOwnPriceProcedureIsKept)
{
    qt::TempDb t("archive");
    db::Database &d = t.db();
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        d.execute(db::Sql::Composta(QStringLiteral("DROP PROCEDURE %1").arg(p)));
    d.execute("CREATE PROCEDURE TROVAPREZZICONSCONTI (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(3), "
              "QUANTITA DOUBLE PRECISION, DATA DATE) RETURNS (PREZZONETTO NUMERIC(18,4), SCONTOUNO NUMERIC(9,4), "
              "SCONTODUE NUMERIC(9,4), SCONTOTRE NUMERIC(9,4), PROVVIGIONE NUMERIC(9,4)) AS BEGIN PREZZONETTO = 7; "
              "SCONTOUNO = 0; SCONTODUE = 0; SCONTOTRE = 0; PROVVIGIONE = 0; END");
    d.releaseKeptStatements();
    const session::UpgradeResult r = session::upgradeArchive(d, stock::stockAdditions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Neither replaced nor joined by agent-aware ones the lookup would prefer.
    EXPECT_EQ(procedure(d), "TROVAPREZZICONSCONTI");
    db::Transaction tr(d);
    tr.start();
    db::Query q(d, &tr, "EXECUTE PROCEDURE TROVAPREZZICONSCONTI('0', 'X', '0', 1, CURRENT_DATE)");
    q.exec();
    EXPECT_EQ(q.asImporto("PREZZONETTO").toCanonical(), "7");
}

// The price procedures go in together or not at all: on an archive whose
// customers lack a column the last one reads, none is left behind to pass
// for the archive's own, the failure is reported, and the next opening
// (the column added) puts in all three.
TEST(ArchivioMagazzino, PriceProceduresThatFailHalfWayLeaveNoneAndAreTriedAgain)
{
    qt::TempDb t("archive");
    db::Database &d = t.db();
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        d.execute(db::Sql::Composta(QStringLiteral("DROP PROCEDURE %1").arg(p)));
    d.execute("ALTER TABLE CLIENTI DROP INTESTATARIOFATTURA");
    d.releaseKeptStatements();

    const session::UpgradeResult r = session::upgradeArchive(d, stock::stockAdditions());
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.missing.contains("conversione TROVAPREZZICONSCONTI su PREZZIFASCE"))
        << r.missing.join(", ").toStdString();
    EXPECT_EQ(procedure(d), QString());

    d.execute("ALTER TABLE CLIENTI ADD INTESTATARIOFATTURA VARCHAR(20)");
    d.releaseKeptStatements();
    const session::UpgradeResult ancora = session::upgradeArchive(d, stock::stockAdditions());
    ASSERT_TRUE(ancora.ok()) << ancora.error.toStdString();
    EXPECT_TRUE(ancora.added.contains("conversione TROVAPREZZICONSCONTI su PREZZIFASCE"));
    EXPECT_EQ(procedure(d), "TROVAPREZZICONSCONTI TROVAPREZZICONSCONTIAGE TROVAPREZZICONSCONTIAGEPV");
    // And they work: an article without prices costs nothing.
    db::Transaction tr(d);
    tr.start();
    db::Query q(d, &tr, "SELECT PREZZONETTO FROM TROVAPREZZICONSCONTIAGEPV('NESSUNO', 'X', '0', 1, CURRENT_DATE, NULL)");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asImporto("PREZZONETTO").toCanonical(), "0");
}

// An archive that holds an article's progressive row twice (an empty
// extension stored once NULL, once empty) keeps both rows and opens: only
// the key of one row per article is left out; one without such rows gets it.
TEST(ArchivioMagazzino, AnArticlesRowsStoredTwiceAreKeptAndOnlyTheKeyIsLeftOut)
{
    for (const bool doppia : {true, false}) {
        SCOPED_TRACE(doppia);
        qt::TempDb t("archive");
        db::Database &d = t.db();
        d.execute("DROP INDEX UQ_PROGMAG_ARTICOLO");
        d.execute("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE) VALUES (1, 1, 0, 'A1', NULL)");
        d.execute(db::Sql::Composta(QStringLiteral("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE) "
                                 "VALUES (2, 1, 0, '%1', '')")
                      .arg(doppia ? "A1" : "A2")));
        // Rows that are no key: without warehouse, opening or article.
        d.execute("INSERT INTO PROGMAG (ID, CODICE) VALUES (3, 'A3')");
        d.execute("INSERT INTO PROGMAG (ID, CODICE) VALUES (4, 'A3')");
        d.releaseKeptStatements();
        const session::UpgradeResult r = session::upgradeArchive(d, stock::stockAdditions());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.deferred.contains("vincolo UQ_PROGMAG_ARTICOLO su PROGMAG"), doppia);
        EXPECT_EQ(r.added.contains("vincolo UQ_PROGMAG_ARTICOLO su PROGMAG"), !doppia);
        db::Transaction tr(d);
        tr.start();
        EXPECT_EQ(db::Query(d, &tr, "SELECT COUNT(*) FROM PROGMAG").scalar().toInt(), 4);
    }
}

} // namespace
