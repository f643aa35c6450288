// The stock-opening diagnostics over an archive whose PROGMAG predates the
// openings: the columns added in place with every row's values, only on
// Yes, and a failure at any step leaving PROGMAG with all its rows.

#include "tests/stock_services/Fixture.h"

namespace {

using servizi::d;
using servizi::ServiziTest;

const QString kDomanda = QStringLiteral("la tabella PROGMAG non è aggiornata");

class Diagnostica : public ServiziTest {
protected:
    void SetUp() override
    {
        ServiziTest::SetUp();
        // What the current layout is: the table as a new archive has it.
        strutturaAttuale = struttura();
        indiciAttuali = indici();
    }
    // Each column of PROGMAG in order: name, type, scale, length, NOT NULL,
    // default.
    QStringList struttura()
    {
        return righe("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, "
                     "COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                     "ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME='PROGMAG' ORDER BY "
                     "RF.RDB$FIELD_POSITION");
    }
    QStringList indici()
    {
        return righe("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                     "ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME='PROGMAG' ORDER BY 1, "
                     "S.RDB$FIELD_POSITION");
    }
    // PROGMAG as the older programs kept it (27 columns, no opening), with
    // the index on the article only, and three rows.
    void progmagVecchio()
    {
        sql("DROP TABLE PROGMAG");
        sql("CREATE TABLE PROGMAG (ID INTEGER NOT NULL, MAGAZZINO INTEGER, CODICE VARCHAR(30), ESTENSIONE VARCHAR(3), "
            "QUANTITAPRESENTE DECIMAL(15,2), GIACENZAINIZIALE DECIMAL(15,2), PREZZOMEDIOINIZIALE DECIMAL(15,3), "
            "PREZZOMEDIO DECIMAL(15,3), ORDINICLI DECIMAL(15,2), ORDINIFOR DECIMAL(15,2), QACQUISTATA DECIMAL(15,2), "
            "QVENDUTA DECIMAL(15,2), QALTRICARICHI DECIMAL(15,2), QALTRISCARICHI DECIMAL(15,2), SCORTAMINIMA "
            "DECIMAL(15,2), QUANTITADIRIPRISTINO DECIMAL(15,2), UBICAZIONE VARCHAR(12), QUANTITADIFETT DECIMAL(15,2), "
            "ULTIMOPREZZOACQUISTO DECIMAL(15,3), ULTIMADATAACQUISTO DATE, ULTIMADATAVENDITA DATE, QPRECARICATA "
            "DECIMAL(15,2), QPRESCARICATA DECIMAL(15,2), PREZZOMEDIOPONDERATO DECIMAL(15,2), GIACENZAINIZIALEDIF "
            "DECIMAL(15,2), QNOECOMMERCECLI DECIMAL(15,2), QNOECOMMERCEFOR DECIMAL(15,2), CONSTRAINT "
            "PROGMAG_CHIAVEPRIMARIA PRIMARY KEY (ID))");
        sql("CREATE INDEX PROGMAG_CODEST ON PROGMAG (CODICE, ESTENSIONE)");
        sql("INSERT INTO PROGMAG VALUES (1, 1, 'TAV-NOCE', NULL, 10, 8, 180.5, 186.667, 0, 8, 5, 5, 1, 0, 2, 6, 'A01', 0, "
            "200, '2026-09-04', '2026-10-20', 0, 0, 189.09, 0, 0, 8)");
        sql("INSERT INTO PROGMAG VALUES (2, 1, 'SGAB-BAR', 'BLU', 6, 6, 64.5, 64.5, 1, 0, 0, 0, 0, 0, 0, 0, 'B01', 0.5, "
            "0, NULL, NULL, 1.25, 2.5, 64.5, 0, 3, 0)");
        sql("INSERT INTO PROGMAG VALUES (3, 2, 'LAMP-01', NULL, -1, 0, 0, 35.333, 0, 0, 1, 2, 0, 0, 0, 0, NULL, 0, 36, "
            "'2026-11-22', '2026-11-04', 0, 0, 35.5, 1, 0, 0)");
        valoriVecchi = valori();
    }
    // Every row's old columns, by id.
    QStringList valori()
    {
        return righe("SELECT ID, MAGAZZINO, CODICE, ESTENSIONE, QUANTITAPRESENTE, GIACENZAINIZIALE, PREZZOMEDIOINIZIALE, "
                     "PREZZOMEDIO, ORDINICLI, ORDINIFOR, QACQUISTATA, QVENDUTA, QALTRICARICHI, QALTRISCARICHI, "
                     "SCORTAMINIMA, QUANTITADIRIPRISTINO, UBICAZIONE, QUANTITADIFETT, ULTIMOPREZZOACQUISTO, "
                     "ULTIMADATAACQUISTO, ULTIMADATAVENDITA, QPRECARICATA, QPRESCARICATA, PREZZOMEDIOPONDERATO, "
                     "GIACENZAINIZIALEDIF, QNOECOMMERCECLI, QNOECOMMERCEFOR FROM PROGMAG ORDER BY ID");
    }
    // An archive without the openings table (the data module made first:
    // it reads the table when it is made).
    void senzaAperture()
    {
        mag();
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        mag().Transazione2().commit();
        sql("DROP TABLE APERTUREMAG");
    }
    bool haColonna(const char *c) { return dm->Archivio().columnExists("PROGMAG", c); }
    // PROGMAG still the older table, with every row as it was.
    void intatto()
    {
        EXPECT_FALSE(haColonna("IDAPERTURA"));
        EXPECT_FALSE(haColonna("DATAAPERTURA"));
        EXPECT_FALSE(haColonna("STATUSNEGATIVITA"));
        EXPECT_EQ(valori(), valoriVecchi);
    }
    QStringList strutturaAttuale, indiciAttuali, valoriVecchi;
};

TEST_F(Diagnostica, AnOldProgmagTakesTheCurrentLayoutWithItsValues)
{
    progmagVecchio();
    ASSERT_NE(struttura(), strutturaAttuale);
    script.expectMessage(ui::Kind::Warning, kDomanda, ui::Yes);
    EXPECT_TRUE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);

    // The columns, their places, types and indexes of a new archive's table.
    EXPECT_EQ(struttura(), strutturaAttuale);
    EXPECT_EQ(indici(), indiciAttuali);
    // Every row in opening 0, not negative, without opening date, and every
    // other value as it was.
    EXPECT_EQ(valori(), valoriVecchi);
    EXPECT_EQ(righe("SELECT ID, IDAPERTURA, STATUSNEGATIVITA, DATAAPERTURA FROM PROGMAG ORDER BY ID"),
              QStringList({"1 0 0 -", "2 0 0 -", "3 0 0 -"}));
    // A new row leaves the new columns empty, as in a new archive.
    sql("INSERT INTO PROGMAG (ID, CODICE) VALUES (4, 'X')");
    EXPECT_EQ(righe("SELECT IDAPERTURA, STATUSNEGATIVITA FROM PROGMAG WHERE ID=4"), QStringList{"- -"});
    sql("DELETE FROM PROGMAG WHERE ID=4");

    // The recalculation works on the table: the lamp in opening 2.
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "3", .prezzo = "35", .articolo = "LAMP-01"});
    ricalcola(2, d("2026-07-01"), d("2026-12-31"), "LAMP-01");
    EXPECT_EQ(righe("SELECT IDAPERTURA, MAGAZZINO, QUANTITAPRESENTE FROM PROGMAG WHERE CODICE='LAMP-01' ORDER BY 1"),
              QStringList({"0 2 -1", "2 1 3"}));

    // A second run finds it current: nothing asked, nothing changed.
    EXPECT_TRUE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(struttura(), strutturaAttuale);
}

TEST_F(Diagnostica, OnlyYesUpdates)
{
    // Rebuilds the stock totals table of an older layout by hand.
    controllaInvarianti = false;
    // No, and the question closed in any other manner: nothing changed, and
    // the openings table is not looked at.
    for (const int risposta : {int(ui::No), int(ui::Cancel), int(ui::NoButton)}) {
        SCOPED_TRACE(risposta);
        script.reset();
        progmagVecchio();
        senzaAperture();
        script.expectMessage(ui::Kind::Warning, kDomanda, risposta);
        EXPECT_FALSE(mag().DiagnosticaApertureMag());
        EXPECT_UI_CLEAN(script);
        intatto();
        EXPECT_EQ(indici(), QStringList({"PROGMAG_CHIAVEPRIMARIA ID", "PROGMAG_CODEST CODICE", "PROGMAG_CODEST ESTENSIONE"}));
        EXPECT_FALSE(dm->Archivio().tableExists("APERTUREMAG"));
        sql("CREATE TABLE APERTUREMAG (MAGAZZINO INTEGER NOT NULL, IDAPERTURA INTEGER NOT NULL, DATAAPERTURA DATE, "
            "DATACHIUSURACOLLEGATA DATE, NOTE BLOB SUB_TYPE TEXT, CONSTRAINT APERTUREMAG_CHIAVEPRIMARIA PRIMARY KEY "
            "(MAGAZZINO, IDAPERTURA))");
    }
}

TEST_F(Diagnostica, AFailureAtAnyStepKeepsTheRows)
{
    // The columns and indexes refused by the database (an index of that
    // name on another table): the older table as it was, every row.
    progmagVecchio();
    sql("CREATE TABLE ALTRA (X INTEGER)");
    sql("CREATE INDEX PROGMAG_RICERCA ON ALTRA (X)");
    script.expectMessage(ui::Kind::Warning, kDomanda, ui::Yes);
    script.expectMessage(ui::Kind::Error, "Errore interno durante la ristrutturazione di PROGMAG");
    EXPECT_FALSE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    intatto();
    sql("DROP INDEX PROGMAG_RICERCA");

    // The same step failing just before its commit.
    script.reset();
    mag().PrimaDelCommitDiagnostica = [](int passo) {
        if (passo == 1)
            throw db::Error("guasto");
    };
    script.expectMessage(ui::Kind::Warning, kDomanda, ui::Yes);
    script.expectMessage(ui::Kind::Error, "ristrutturazione di PROGMAG\rguasto");
    EXPECT_FALSE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    intatto();

    // The defaults not dropped: the columns are there with every row's
    // values; the next run finishes the layout without asking.
    script.reset();
    mag().PrimaDelCommitDiagnostica = [](int passo) {
        if (passo == 2)
            throw db::Error("guasto");
    };
    script.expectMessage(ui::Kind::Warning, kDomanda, ui::Yes);
    script.expectMessage(ui::Kind::Error, "ristrutturazione di PROGMAG\rguasto");
    EXPECT_FALSE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(valori(), valoriVecchi);
    EXPECT_EQ(righe("SELECT ID, IDAPERTURA, STATUSNEGATIVITA, DATAAPERTURA FROM PROGMAG ORDER BY ID"),
              QStringList({"1 0 0 -", "2 0 0 -", "3 0 0 -"}));
    EXPECT_NE(struttura(), strutturaAttuale);
    script.reset();
    mag().PrimaDelCommitDiagnostica = nullptr;
    EXPECT_TRUE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(struttura(), strutturaAttuale);
    EXPECT_EQ(valori(), valoriVecchi);

    // The openings table refused: reported, PROGMAG as it is.
    script.reset();
    senzaAperture();
    mag().PrimaDelCommitDiagnostica = [](int passo) {
        if (passo == 3)
            throw db::Error("guasto");
    };
    script.expectMessage(ui::Kind::Information, "Creazione tabella APERTUREMAG");
    script.expectMessage(ui::Kind::Error, "Errore interno durante la creazione della tabella APERTURAMAG\rguasto");
    EXPECT_FALSE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(dm->Archivio().tableExists("APERTUREMAG"));
    EXPECT_EQ(valori(), valoriVecchi);
}

TEST_F(Diagnostica, ACurrentArchiveIsLeftAloneAndOnlyGetsItsOpeningsTable)
{
    EXPECT_TRUE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);

    senzaAperture();
    script.expectMessage(ui::Kind::Information, "Creazione tabella APERTUREMAG");
    EXPECT_TRUE(mag().DiagnosticaApertureMag());
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(dm->Archivio().columnExists("APERTUREMAG", "DATACHIUSURACOLLEGATA"));
    EXPECT_EQ(struttura(), strutturaAttuale);
}

} // namespace
