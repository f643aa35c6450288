// The table window's statements without a screen: their text and
// parameters, and what they do on the archive.

#include "framework/forms/TableSql.h"
#include "platform/db/WriteScope.h"
#include "tests/support/DataModuleTest.h"

namespace {

// Two tables serve as samples: one with a numeric single key, one with a two-column key.
// PROVA_NUMERI appears only in statements whose text or parameters are checked, so it is not
// created here, while PROVA_COPPIA is created because statements run on it.
class TableSqlTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        sql("CREATE TABLE PROVA_COPPIA (TIPO VARCHAR(1) NOT NULL, NUMERO INTEGER NOT NULL, NOTE VARCHAR(40), "
            "DATA DATE, PRIMARY KEY (TIPO, NUMERO))");
        sql("INSERT INTO PROVA_COPPIA (TIPO, NUMERO, NOTE) VALUES ('V', 1, 'Vendite')");
    }
    // Runs a statement through a write scope, committed; the rows it hit.
    qint64 esegui(const TComandoSql &c)
    {
        db::WriteScope w(dm->Archivio());
        // Takes the count before the commit. If the statement throws, commit() is not reached and
        // the scope undoes the work as it goes.
        const qint64 n = TTabellaSql::esegui(w.transaction(), c);
        w.commit();
        return n;
    }
    // The last flag marks a numeric key: " 12 " becomes the number 12, while coppia, without it,
    // passes the "3" of "V;3" as text.
    const TTabellaSql numerica{{"PROVA_NUMERI", "CODICE", {}, true}};
    const TTabellaSql coppia{{"PROVA_COPPIA", "TIPO", {"NUMERO"}, false}};
};

TEST_F(TableSqlTest, StatementsBindEveryValueInTheirOrder)
{
    EXPECT_EQ(numerica.selezione().testo(), "SELECT\n  *\nFROM\n  PROVA_NUMERI");
    EXPECT_EQ(numerica.valoreChiave(" 12 "), QVariant(12LL));
    EXPECT_EQ(coppia.condizioneChiave(), "TIPO=?\n  AND NUMERO=?");
    // A key in several columns travels as one string, split at the semicolons in the order TIPO,
    // NUMERO.
    EXPECT_EQ(coppia.parametriChiave("V;3"), (QVariantList{"V", "3"}));

    const TComandoSql u = coppia.aggiornamento(
        {AssegnaTestoLibero("NOTE", "l'anno"), AssegnaEspressione("DATA", "CURRENT_DATE")}, "V;1");
    EXPECT_EQ(u.testo, "UPDATE PROVA_COPPIA SET\n  NOTE=?,\n  DATA=CURRENT_DATE\nWHERE\n  TIPO=?\n  AND NUMERO=?");
    // Parameters follow the question marks: the SET value first, then the two key parts.
    // CURRENT_DATE goes into the text as an expression, so it takes no parameter, and the
    // apostrophe typed in the note is turned into an acute accent.
    EXPECT_EQ(u.parametri, (QVariantList{"l´anno", "V", "1"}));

    const TComandoSql i = numerica.segnaposto({Assegna("CODICE", 5), AssegnaTesto("NOTE", "")});
    EXPECT_EQ(i.testo, "INSERT INTO PROVA_NUMERI (\n  CODICE,\n  NOTE)\nVALUES (\n  ?,\n  ?)");
    ASSERT_EQ(i.parametri.size(), 2);
    EXPECT_TRUE(i.parametri[1].isNull()) << "empty text is NULL";

    const TComandoSql d = numerica.duplicazione({"NOTE"}, "7", "5");
    // The new key comes before the one copied from: 7 is the row to create, 5 the source.
    EXPECT_EQ(d.parametri, (QVariantList{7LL, 5LL}));
    EXPECT_EQ(numerica.eliminazione("5").testo, "DELETE FROM\n  PROVA_NUMERI\nWHERE\n  CODICE=?");
}

TEST_F(TableSqlTest, OnTheArchiveAWriteThatHitsNoRowFailsAndTheScopeUndoesIt)
{
    // Only the key columns are given, which is enough because the others accept NULL.
    EXPECT_EQ(esegui(coppia.segnaposto({Assegna("TIPO", "A"), Assegna("NUMERO", 2)})), 1);
    const TComandoSql conta = coppia.conteggioChiave("A;2");
    EXPECT_EQ(TTabellaSql::conta(dm->Archivio(), db::Sql::Composta(conta.testo), conta.parametri), 1);

    EXPECT_EQ(esegui(coppia.aggiornamento({AssegnaTesto("NOTE", "Acquisti")}, "A;2")), 1);
    EXPECT_EQ(scalar("SELECT NOTE FROM PROVA_COPPIA WHERE TIPO='A' AND NUMERO=2").toString(), "Acquisti");

    // Two statements in one scope: the second hits no row, and the first is
    // undone with it.
    try {
        db::WriteScope w(dm->Archivio());
        TTabellaSql::eseguiSuUnaRiga(w.transaction(), coppia.eliminazione("A;2"), "mancante");
        TTabellaSql::eseguiSuUnaRiga(w.transaction(), coppia.aggiornamento({AssegnaTesto("NOTE", "x")}, "Z;9"),
                                     TTabellaSql::rigaMancante("TIPO \"Z\""));
        w.commit();
        FAIL() << "the update of a missing row must fail";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "Il record con TIPO \"Z\" non esiste più: è stato eliminato da un altro utente");
    }
    EXPECT_EQ(TTabellaSql::conta(dm->Archivio(), db::Sql::Composta(conta.testo), conta.parametri), 1) << "the delete was rolled back";

    // Keyed on NUMERO alone, although the table's key is the pair. That selects one source row,
    // because only ('V', 1) has NUMERO 1; TIPO is then copied like a plain column and the new row
    // is ('V', 8, 'Vendite').
    const TTabellaSql numeri{{"PROVA_COPPIA", "NUMERO", {}, true}};
    EXPECT_EQ(esegui(numeri.duplicazione({"TIPO", "NOTE"}, "8", "1")), 1);
    EXPECT_EQ(scalar("SELECT NOTE FROM PROVA_COPPIA WHERE NUMERO=8").toString(), "Vendite");
}

} // namespace
