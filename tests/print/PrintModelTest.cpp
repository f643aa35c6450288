/*
 * Checks the data model a print job is filled from, before anything is drawn. Definitions give
 * each datum a name, type and size. Headers, rows and in-memory tables are built on them and
 * filled by hand or from a query, and running sums are taken from a table's current row.
 * Definitions have to be complete before the rows that use them are made. The query tests run on a
 * temporary database and compare the types, sizes and values that come back with those declared in
 * SQL.
 */
#include "framework/print/StampaQXVDati.h"
#include "tests/support/TestSupport.h"

using namespace stampa;

TEST(PrintModel, DatumAndDefinitions)
{
    TStQXVCostanti k;
    // A string is cut to its declared size when set: size 0 keeps nothing and size 3 turns
    // "abcdef" into "abc". A memo ignores its size, so 2 does not shorten "testo lungo".
    k.AggiungiStringa("Vuota", 0, "testo");
    k.AggiungiStringa("Corta", 3, "abcdef");
    int memo = k.AggiungiDato("Memo", tipo::Memo, 2);
    k.Dato(memo)->SetAsString("testo lungo");
    EXPECT_EQ(k.Dato(0)->GetAsString(), "");
    EXPECT_EQ(k.Dato(1)->GetAsString(), "abc");
    EXPECT_EQ(k.Dato(2)->GetAsString(), "testo lungo");
    k.Dato(1)->Azzera();
    EXPECT_TRUE(k.Dato(1)->IsNull());

    TStQXVListaTipiDati campi;
    campi.Aggiungi("IMPORTO", tipo::BCD, 0);
    TStQXVRiga r(campi);
    // A row finds its data by exact name. A table's IndiceCampo, tested further down, ignores case
    // instead.
    EXPECT_NE(r.DatoPerNome("IMPORTO"), nullptr);
    EXPECT_EQ(r.DatoPerNome("importo"), nullptr);
}

TEST(PrintModel, CursorsAndRowNumbers)
{
    TStQXVListaTipiDati var, campi;
    TStQXVTestate t(&var, &campi);
    EXPECT_EQ(t.NumeroRigaCorrente(), 0);
    t.Aggiungi();
    EXPECT_TRUE(t.TestataCorrente()->Righe().Fine());
    // With no rows there is no first one to go to, so Primo leaves the cursor at the end.
    t.TestataCorrente()->Righe().Primo();
    EXPECT_TRUE(t.TestataCorrente()->Righe().Fine());
    t.Aggiungi();
    for (int i = 0; i < 2; ++i)
        t.Testata(0)->Righe().Aggiungi();
    for (int i = 0; i < 3; ++i)
        t.Testata(1)->Righe().Aggiungi();
    // The row number runs on across headers: the first header's 2 rows count in full, then the
    // second row of the second header gives 2 + 2 = 4.
    t.Primo();
    t.Successivo();
    t.TestataCorrente()->Righe().Successivo();
    EXPECT_EQ(t.NumeroRigaCorrente(), 4);
}

TEST(PrintModel, SumsAndQueries)
{
    TStQXVTabella righe;
    righe.AggiungiCampo("IDTestata", tipo::Intero, true, 0);
    righe.AggiungiCampo("DESCR", tipo::Stringa, false, 20);
    righe.AggiungiCampo("DARE", tipo::BCD, false, 0);
    righe.AggiungiCampo("AVERE", tipo::Float, false, 0);
    TStQXVSommatorie s;
    // IDTestata gets no sum, so the sums are DESCR, DARE and AVERE at 0, 1 and 2, and
    // Sommatoria(1) is DARE although DARE is field 2 of the table.
    s.CaricaDaDataSet(righe);
    ASSERT_EQ(s.Conta(), 3);
    righe.Append();
    righe.ImpostaValore("IDTestata", 1);
    righe.ImpostaValore("DARE", 10.5);
    s.Accumula(righe);
    // A null amount adds nothing: the second Accumula leaves the partial at 10.5.
    righe.ImpostaValore("DARE", QVariant());
    s.Accumula(righe);
    EXPECT_DOUBLE_EQ(s.Sommatoria(1).Parziale, 10.5);
    s.AzzeraParziali();
    EXPECT_DOUBLE_EQ(s.Sommatoria(1).Parziale, 0);
    EXPECT_DOUBLE_EQ(s.Sommatoria(1).Totale, 10.5);

    qt::TempDb db;
    db::Query q(db.db());
    // RDB$DATABASE is Firebird's one-row system table, so the query gives exactly one record of
    // constants. The casts fix the column types that the definitions are derived from.
    q.setSql("SELECT CAST('Rossi' AS VARCHAR(30)) AS NOME, CAST(12.34 AS NUMERIC(18,4)) AS IMPORTO, "
             "CAST('2024-02-29' AS DATE) AS DATA, CAST(NULL AS INTEGER) AS N FROM RDB$DATABASE");
    q.open();
    TStQXVListaTipiDati defs;
    defs.CaricaDaQuery(q);
    ASSERT_EQ(defs.Conta(), 4);
    EXPECT_EQ(defs.Definizione(0).Tipo, tipo::Stringa);
    EXPECT_EQ(defs.Definizione(0).Dimensione, 30);
    EXPECT_EQ(defs.Definizione(1).Tipo, tipo::BCD);
    EXPECT_EQ(defs.Definizione(2).Tipo, tipo::Data);
    EXPECT_EQ(defs.Definizione(3).Tipo, tipo::Intero);
    TStQXVRighe rows(&defs);
    rows.CaricaDaQuery(q);
    ASSERT_EQ(rows.Conta(), 1);
    TStQXVRiga *r = rows.Riga(0);
    EXPECT_EQ(r->DatoPerNome("NOME")->GetAsString(), "Rossi");
    EXPECT_DOUBLE_EQ(r->DatoPerNome("IMPORTO")->GetAsFloat(), 12.34);
    EXPECT_EQ(serialToData(r->DatoPerNome("DATA")->GetAsDate()), QDate(2024, 2, 29));
    EXPECT_TRUE(r->DatoPerNome("N")->IsNull());
}

// A text column's size is counted in characters of its own character set:
// columns without one (other programs of the suite make them) or in a
// single-byte one are not cut to a quarter.
TEST(PrintModel, TextSizesInCharactersOfEveryCharacterSet)
{
    qt::TempDb db;
    db.db().execute("CREATE TABLE VECCHIA (N VARCHAR(40) CHARACTER SET NONE, W VARCHAR(40) CHARACTER SET WIN1252, "
                    "I CHAR(12) CHARACTER SET ISO8859_1, U VARCHAR(40), F VARCHAR(20) CHARACTER SET UNICODE_FSS, "
                    "O VARCHAR(8) CHARACTER SET OCTETS)");
    // The text is exactly 40 characters long and fills N, W and U to the last one, so a size
    // counted too small would show as a cut value.
    const QString testo = "Fornitura di materiale edile e trasporti";
    db.db().execute(db::Sql::Composta("INSERT INTO VECCHIA VALUES ('" + testo + "', '" + testo + "', 'Fornitura 12', '" +
                                      testo + "', 'Fornitura materiale', 'ABCDEFGH')"));
    db::Query q(db.db());
    q.setSql("SELECT N, W, I, U, F, O FROM VECCHIA");
    q.open();
    TStQXVListaTipiDati defs;
    defs.CaricaDaQuery(q);
    const struct {
        const char *nome;
        int dimensione;
    } attesi[] = {{"N", 40}, {"W", 40}, {"I", 12}, {"U", 40}, {"F", 20}, {"O", 8}};
    ASSERT_EQ(defs.Conta(), int(std::size(attesi)));
    for (int i = 0; i < defs.Conta(); ++i) {
        EXPECT_EQ(defs.Definizione(i).Nome, attesi[i].nome);
        EXPECT_EQ(defs.Definizione(i).Dimensione, attesi[i].dimensione) << attesi[i].nome;
    }
    TStQXVRighe rows(&defs);
    rows.CaricaDaQuery(q);
    ASSERT_EQ(rows.Conta(), 1);
    for (const char *c : {"N", "W", "U"})
        EXPECT_EQ(rows.Riga(0)->DatoPerNome(c)->GetAsString(), testo) << c;
    EXPECT_EQ(rows.Riga(0)->DatoPerNome("I")->GetAsString(), "Fornitura 12");
    EXPECT_EQ(rows.Riga(0)->DatoPerNome("F")->GetAsString(), "Fornitura materiale");
}

// Values past what a double or a 32-bit slot holds reach the drivers whole:
// a 64-bit integer as its text, an amount as its exact text.
TEST(PrintModel, WideIntegersAndAmountsKeepEveryDigit)
{
    qt::TempDb db;
    db::Query q(db.db());
    // The integer is 2^53 + 1, which a double would round to 9007199254740992. The amount is 2^63
    // - 1 ten-thousandths, the largest a 64-bit scaled value can hold.
    q.setSql("SELECT CAST(9007199254740993 AS BIGINT) AS ID, "
             "CAST(922337203685477.5807 AS NUMERIC(18,4)) AS IMPORTO FROM RDB$DATABASE");
    q.open();
    TStQXVListaTipiDati defs;
    defs.CaricaDaQuery(q);
    EXPECT_EQ(defs.Definizione(0).Tipo, tipo::Largeint);
    // Twenty characters are enough for any signed 64-bit integer: 19 digits and a minus sign.
    EXPECT_EQ(defs.Definizione(0).Dimensione, 20);
    TStQXVRighe rows(&defs);
    rows.CaricaDaQuery(q);
    const TStQXVRiga *r = rows.Riga(0);
    EXPECT_EQ(r->DatoPerNome("ID")->GetAsString(), "9007199254740993");
    EXPECT_EQ(r->DatoPerNome("IMPORTO")->GetAsImporto(), platform::Importo::max());
    EXPECT_EQ(importoInTesto(r->DatoPerNome("IMPORTO")->GetAsImporto()), "922337203685477,5807");
}

// A field is found by its name in any case, the first of the names that
// match; a name looked for before its field was added is found once added.
TEST(PrintModel, FieldsByNameInAnyCase)
{
    TStQXVTabella t;
    t.AggiungiCampo("Conto", tipo::Stringa, false, 11);
    EXPECT_EQ(t.IndiceCampo("DATA"), -1);
    t.AggiungiCampo("Data", tipo::Data, false, 0);
    t.AggiungiCampo("DATA", tipo::Data, false, 0);
    // The second round asks for the same names again, so an answer remembered from the first,
    // found or not, has to be right as well.
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_EQ(t.IndiceCampo("DATA"), 1);
        EXPECT_EQ(t.IndiceCampo("data"), 1);
        EXPECT_EQ(t.IndiceCampo("CONTO"), 0);
        EXPECT_EQ(t.IndiceCampo("Saldo"), -1);
    }
    t.AggiungiCampo("SALDO", tipo::BCD, false, 0);
    EXPECT_EQ(t.IndiceCampo("Saldo"), 3);
    t.Append();
    t.ImpostaValore("saldo", 12.5);
    // Of the 14 characters the field keeps its declared 11.
    t.ImpostaValore("conto", QStringLiteral("01001000001999"));
    EXPECT_EQ(t.Valore(3).toDouble(), 12.5);
    EXPECT_EQ(t.Valore(0).toString(), QStringLiteral("01001000001"));
}
