/*
 * Checks the lookup that reads one description from a code table, given the table, its columns and
 * the key values. Each test seeds a database of its own with a few rows. The results are judged on
 * three answers: whether a row was found, whether it holds a description, and the text. Further
 * tests cover names and keys that must be refused with an error, and a read-only scope that sees
 * what another connection commits.
 */
#include "framework/dbutil/Descrizioni.h"
#include "platform/db/ReadScope.h"
#include "tests/support/TestSupport.h"

namespace {

class DescrizioniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One row with a description, one with NULL, and two REGIVA rows that share the code V, so
        // that only NUMERO tells them apart.
        db().execute("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (7, 'Rimessa diretta')");
        db().execute("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (8, NULL)");
        db().execute("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 1, 'Vendite')");
        db().execute("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 2, 'Vendite bis')");
    }
    db::Database &db() { return t.db(); }
    qt::TempDb t;
};

TEST_F(DescrizioniTest, ReadsTheDescriptionOfACodeAsTheTableHoldsIt)
{
    struct Caso {
        dbutil::Codifica dove;
        QVariant codice;
        QVariantList altri;
        // A NULL description sets the two apart: code 8 gives trovata true and presente false,
        // while the missing code 9 gives false for both.
        bool trovata, presente;
        QString testo;
    };
    const Caso casi[] = {
        {{"PAGAMENT"}, 7, {}, true, true, "Rimessa diretta"},
        {{"PAGAMENT"}, 8, {}, true, false, ""},            // a row without description
        {{"PAGAMENT"}, 9, {}, false, false, ""},           // no row
        {{"PAGAMENT"}, "7", {}, true, true, "Rimessa diretta"}, // a typed code bound to the integer key
        {{.tabella = "PAGAMENT", .codiceComeTesto = true}, "7", {}, true, true, "Rimessa diretta"},
        {{.tabella = "PAGAMENT", .codiceComeTesto = true}, "sette", {}, false, false, ""}, // no number: not found, no error
        {{.tabella = "REGIVA", .altreChiavi = {"NUMERO"}}, "V", {2}, true, true, "Vendite bis"},
        {{.tabella = "REGIVA", .altreChiavi = {"NUMERO"}}, "V", {3}, false, false, ""},
        {{"PAGAMENT", "TIPOPAGAMENTO"}, 7, {}, true, false, ""},
    };
    db::Transaction tr(db());
    for (const Caso &c : casi) {
        SCOPED_TRACE(dbutil::SqlDescrizione(c.dove).toStdString() + " / " + c.codice.toString().toStdString());
        // Both overloads must agree: the one that reads in the caller's transaction and the one
        // given only the database.
        for (const dbutil::Descrizione &d :
             {dbutil::LeggiDescrizione(tr, c.dove, c.codice, c.altri), dbutil::LeggiDescrizione(db(), c.dove, c.codice, c.altri)}) {
            EXPECT_EQ(d.trovata, c.trovata);
            EXPECT_EQ(d.presente(), c.presente);
            EXPECT_EQ(d.testo(), c.testo);
        }
    }
    EXPECT_TRUE(tr.active()); // the caller's transaction is the caller's
}

TEST_F(DescrizioniTest, NamesThatAreNotNamesAndMissingKeysAreRefusedBeforeAnyRead)
{
    // Table and column names cannot be bound as parameters, so extra SQL, a column list, an empty
    // name and even the lower-case pagament must throw.
    for (const dbutil::Codifica &dove :
         {dbutil::Codifica{"PAGAMENT WHERE 1=1 OR CODICE"}, dbutil::Codifica{"PAGAMENT", "DESCRIZIONE, RDB$DB_KEY"},
          dbutil::Codifica{""}, dbutil::Codifica{"pagament"},
          dbutil::Codifica{.tabella = "REGIVA", .altreChiavi = {"NUMERO=1 --"}},
          dbutil::Codifica{.tabella = "CAUPAGC", .colonna = "TITOLO", .colonnaCodice = "ID OR 1=1"}})
        EXPECT_THROW(dbutil::LeggiDescrizione(db(), dove, 7), db::Error) << dove.tabella;
    // Further key values must match the further key columns.
    EXPECT_THROW(dbutil::LeggiDescrizione(db(), {.tabella = "REGIVA", .altreChiavi = {"NUMERO"}}, "V"), db::Error);
    EXPECT_THROW(dbutil::LeggiDescrizione(db(), {"PAGAMENT"}, 7, {1}), db::Error);
    // A code a numeric key cannot take is the database's error, for the caller.
    EXPECT_THROW(dbutil::LeggiDescrizione(db(), {"PAGAMENT"}, "sette"), db::Error);
}

TEST_F(DescrizioniTest, ReadScopeSeesWhatOthersCommittedAndWritesNothing)
{
    auto altro = t.attachAgain();
    db::ReadScope lettura(db());
    EXPECT_FALSE(dbutil::LeggiDescrizione(lettura.transaction(), {"PAGAMENT"}, 20).trovata);
    altro->execute("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (20, 'Bonifico')");
    // The same transaction missed code 20 a moment ago and now finds it, so it reads the latest
    // committed state and not a snapshot from its start.
    EXPECT_EQ(dbutil::LeggiDescrizione(lettura.transaction(), {"PAGAMENT"}, 20).testo(), "Bonifico");
    db::Query scrivi(db(), &lettura.transaction(), "UPDATE PAGAMENT SET DESCRIZIONE='x' WHERE CODICE=7");
    EXPECT_THROW(scrivi.exec(), db::Error);
    EXPECT_TRUE(lettura.transaction().active());
}

} // namespace
