// Production from a customer order's kit block, its undo, a launch resized
// and deleted: each one transaction with its progressives recalculated
// inside it.

#include "documents/TestiRighe.h"
#include "framework/util/Utils.h"
#include "tests/guards/ProduzioneFixture.h"

namespace {

using namespace guardie;

class Produzione : public ProduzioneFixture {};

// A delivery note and a customer order are numbered apart and may share an
// id and a series: the production recorded against the order is not the
// note's, and the undo of the note's posting leaves it in the stock.
TEST_F(Produzione, TheUndoOfANoteWithTheOrdersIdAndSeriesLeavesTheProduction)
{
    ordineKit();
    ASSERT_TRUE(produci(1));
    const QStringList prodotti = movimenti();
    ASSERT_EQ(prodotti.size(), 3);
    sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (900, 'V', 'DDT', '2026-12-14', '90', 'C001')");
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
        "VALUES (900, 1, 'SED-NOCE', 'Sedia', 2)");
    ASSERT_TRUE(bruvo->ScaricaArticoliDDTC("900")) << detto().toStdString();
    ASSERT_EQ(movimenti().size(), 4);
    ASSERT_TRUE(bruvo->AnnullaScaricaArticoliDDTC("900")) << detto().toStdString();
    EXPECT_EQ(movimenti(), prodotti);
    EXPECT_EQ(presente("KIT-A"), "1");
    EXPECT_EQ(presente("SED-NOCE"), "0");
}

TEST_F(Produzione, ComponentRowsWithinOneHundredthOfTheBillPass)
{
    struct Caso {
        const char *qtaA;
        bool passa;
    };
    for (const Caso &c : {Caso{"8", true}, Caso{"8.01", true}, Caso{"7.99", true}, Caso{"8.02", false}}) {
        for (const char *t : {"MOVMAG", "MOVORD", "RIGHEORDC", "ORDC", "LANCI", "BARCODEUNICILAV", "PROGMAG"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        ordineKit("4", c.qtaA);
        script.reset();
        EXPECT_EQ(produci(1), c.passa) << c.qtaA;
        EXPECT_EQ(detto().contains("Discrepanza tra la distinta in anagrafica e la distinta rilevata nel testo "
                                   "dell'ordine. Impossibile continuare"),
                  !c.passa)
            << c.qtaA;
        EXPECT_EQ(movimenti().size(), c.passa ? 3 : 0) << c.qtaA;
    }
}

TEST_F(Produzione, ThreeKitsUnloadTheComponentsAndLoadTheKitAtItsSalePrice)
{
    // Only 4 of the 8 A are still open.
    ordineKit("4", "8", "4", "4");
    script.expectMessage(ui::Kind::Warning, "Attenzione\r\rI seguenti componenti andranno in negativo:\rCOMP-A\rCOMP-B");
    ASSERT_TRUE(produci(3));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(movimenti(), (QStringList{"PRS 2 COMP-A 6 5", "PRS 3 COMP-B 3 7", "PRK 1 KIT-A 3 99"}));
    // 6 A unloaded, but only the 4 still open fulfilled; the kit's own movement untouched.
    EXPECT_EQ(evase(), "4 0 0 - / 8 8 0 - / 4 3 0 -");
    // The progressives of the unit's articles, recalculated inside it.
    EXPECT_EQ(presente("COMP-A"), "-6");
    EXPECT_EQ(presente("COMP-B"), "-3");
    EXPECT_EQ(presente("KIT-A"), "3");
    EXPECT_EQ(ordiniCli("COMP-A"), "0");
    EXPECT_EQ(ordiniCli("COMP-B"), "1");
    // The terminal-1 work row advanced by the kits produced.
    EXPECT_EQ(lavorazioni("AGGMAGPROD"), "4.0000,1.0000");
    EXPECT_EQ(bruvo->CalcolaQuantitaProdotta("KIT-A", "", "PRK", "PROD 12"), 3.0);
    EXPECT_EQ(bruvo->CalcolaQuantitaProdotta("COMP-A", "", "PRS", "PROD 12"), 6.0);

    // The undo: movements gone, each order movement back to what it was
    // before, totals and work rows back.
    ASSERT_TRUE(annulla());
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_EQ(evase(), "4 0 0 - / 8 4 0 - / 4 0 0 -");
    EXPECT_EQ(presente("COMP-A"), "0");
    EXPECT_EQ(presente("KIT-A"), "0");
    EXPECT_EQ(ordiniCli("COMP-A"), "4");
    EXPECT_EQ(lavorazioni("AGGMAGPROD"), "1.0000,1.0000");
}

// A production beyond what is open takes the excess from no other order:
// another order's commitment of the same component stays whole.
TEST_F(Produzione, AProductionBeyondTheOpenQuantityLeavesAnotherOrdersCommitment)
{
    ordineKit("4", "8", "4", "4");
    sql("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (901, 'V', 'OC', '2026-12-02', '13', 'C001')");
    sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
        "VALUES (901, 1, 'COMP-A', 'Componente A', 5)");
    movimentoOrdine(901, 2026, 1, "COMP-A", "5", "0", "ORD.C. 13");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(3));
    EXPECT_EQ(mov(movimento(900, 2)), "8 8 0 -");
    EXPECT_EQ(mov(movimento(901, 1)), "5 0 0 -");
    EXPECT_EQ(ordiniCli("COMP-A"), "5");
    // A second production of a row already wholly fulfilled unloads and
    // fulfils nothing more; its undo gives back nothing it did not take.
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(1));
    EXPECT_EQ(evase(), "4 0 0 - / 8 8 0 - / 4 4 0 -");
    EXPECT_EQ(movimenti().size(), 6);
    EXPECT_EQ(ordiniCli("COMP-A"), "5");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    // The production stays in the archive: the books' check knows its movements.
}

// The undo gives back what the production fulfilled and nothing else: an
// ordinary row of the order carried into a delivery note keeps its
// fulfilment, and so does what a note had fulfilled of a component row.
TEST_F(Produzione, TheUndoRestoresOnlyWhatTheProductionChanged)
{
    ordineKit("4", "8", "4", "2");
    sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
        "VALUES (900, 5, 'SED-NOCE', 'Sedia', 2)");
    movimentoOrdine(900, 2026, 5, "SED-NOCE", "2", "2");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(1));
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(2));
    EXPECT_EQ(evase(), "4 0 0 - / 8 8 0 - / 4 3 0 -");
    EXPECT_EQ(lavorazioni("AGGMAGPROD"), "4.0000,1.0000");
    ASSERT_TRUE(annulla());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(evase(), "4 0 0 - / 8 2 0 - / 4 0 0 -");
    EXPECT_EQ(mov(movimento(900, 5)), "2 2 0 -");
    EXPECT_EQ(ordiniCli("COMP-A"), "6");
    EXPECT_EQ(lavorazioni("AGGMAGPROD"), "1.0000,1.0000");
    EXPECT_TRUE(movimenti().isEmpty());
}

// Two orders numbered 12 (of two years) produced under one operation name:
// the undo of one finds its own movements by the order they belong to.
TEST_F(Produzione, TheUndoOfOneOrderLeavesAnotherOrdersProductionOfTheSameName)
{
    ordineKit("4", "8", "4", "0", 900, 2026);
    ordineKit("4", "8", "4", "0", 902, 2025);
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(1, 900, 2026));
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(2, 902, 2025));
    ASSERT_EQ(movimenti().size(), 6);
    ASSERT_TRUE(annulla(902, 2025));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(movimenti(), (QStringList{"PRS 2 COMP-A 2 5", "PRS 3 COMP-B 1 7", "PRK 1 KIT-A 1 99"}));
    EXPECT_EQ(evase(900), "4 0 0 - / 8 2 0 - / 4 1 0 -");
    EXPECT_EQ(evase(902), "4 0 0 - / 8 0 0 - / 4 0 0 -");
    EXPECT_EQ(presente("COMP-A"), "-2");
    EXPECT_EQ(presente("KIT-A"), "1");
    EXPECT_EQ(lavorazioni("AGGMAGPROD", 900), "2.0000,1.0000");
    EXPECT_EQ(lavorazioni("AGGMAGPROD", 902), "1.0000,1.0000");
}

// A production written before its unloads kept what they fulfilled: the
// undo gives back each unload's quantity from its row's movement, no more
// than is fulfilled, and leaves the other rows.
TEST_F(Produzione, TheUndoOfAnEarlierProductionGivesBackItsUnloads)
{
    ordineKit("4", "8", "4", "0");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(1));
    sql("UPDATE MOVMAG SET RIFMOVORD=NULL, EVASAPRODUZIONE=NULL");
    sql("UPDATE MOVORD SET QUANTITAEVASA=QUANTITAEVASA+3 WHERE RIFNRIGADOC=2");
    sql("UPDATE MOVORD SET QUANTITAEVASA=0 WHERE RIFNRIGADOC=3");
    ASSERT_TRUE(annulla());
    EXPECT_EQ(evase(), "4 0 0 - / 8 3 0 - / 4 0 0 -");
}

TEST_F(Produzione, AFailureMidwayLeavesNothing)
{
    ordineKit();
    // Another user holds the terminal work row: the last step fails after
    // every movement was written.
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE BARCODEUNICILAV SET AGGMAGPROD=AGGMAGPROD WHERE TERMINALE=1");
    blocco.exec();
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    script.expectMessage(ui::Kind::Error,
                         "La lavorazione del kit \"KIT-A\" è in uso da un altro utente: riprovare tra qualche istante.");
    EXPECT_FALSE(produci(1));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    altra.rollback();
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_EQ(evase(), "4 0 0 - / 8 0 0 - / 4 0 0 -");
    EXPECT_EQ(presente("COMP-A"), "-");
    EXPECT_EQ(presente("KIT-A"), "-");

    // A second component the bill does not name: the first is not kept unloaded.
    sql("UPDATE RIGHEORDC SET CODICEARTICOLO='COMP-X' WHERE NRIGA=3");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    script.expectMessage(ui::Kind::Error, "Discrepanza tra la distinta in anagrafica");
    EXPECT_FALSE(produci(1));
    // An order movement missing for a component.
    sql("UPDATE RIGHEORDC SET CODICEARTICOLO='COMP-B' WHERE NRIGA=3");
    sql("DELETE FROM MOVORD WHERE RIFNRIGADOC=3");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    script.expectMessage(ui::Kind::Error, "Discrepanza tra il testo dell'ordine ed i movimenti ordini. Impossibile continuare");
    EXPECT_FALSE(produci(1));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_EQ(mov(movimento(900, 2)), "8 0 0 -");
}

TEST_F(Produzione, ALaunchResizedInOneUnit)
{
    // The test takes a component's order movement away by hand, its totals left as they were.
    controllaInvarianti = false;
    ordineKit("10", "20", "10");
    ASSERT_TRUE(bruvo->RidimensionaLancio("900", 1, "KIT-A", "", "OC", "", "", 4));
    EXPECT_EQ(colonna("RIGHEORDC", "CODICEDOCUMENTO", 900, "DESCRIZIONE").first(),
              "1:***" + AllineaSinistra("KIT-A", 15) + "*0  ***6");
    EXPECT_EQ(colonna("RIGHEORDC", "CODICEDOCUMENTO", 900, "QUANTITAINCIFRE").mid(1, 2),
              (QStringList{"2:12", "3:6"}));
    EXPECT_EQ(evase(), "6 0 0 - / 12 0 0 - / 6 0 0 -");
    EXPECT_EQ(scalar("SELECT QUANTITA FROM LANCI WHERE ID=31").toString(), "6");
    EXPECT_EQ(lavorazioni("QUANTITA"), "6.0000,6.0000");
    EXPECT_EQ(ordiniCli("COMP-A"), "12");
    EXPECT_EQ(ordiniCli("KIT-A"), "6");

    // A component whose order movement is missing: nothing rewritten.
    sql("DELETE FROM MOVORD WHERE RIFNRIGADOC=3");
    script.expectMessage(ui::Kind::Error, "Discrepanza tra il testo dell'ordine ed i movimenti ordini");
    EXPECT_FALSE(ui::guard([&] { bruvo->RidimensionaLancio("900", 1, "KIT-A", "", "OC", "", "", 2); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(colonna("RIGHEORDC", "CODICEDOCUMENTO", 900, "DESCRIZIONE").first().endsWith("***6"));
    EXPECT_EQ(mov(movimento(900, 2)), "12 0 0 -");
    EXPECT_EQ(scalar("SELECT QUANTITA FROM LANCI WHERE ID=31").toString(), "6");

    ASSERT_TRUE(bruvo->AnnullaLancio("900", "KIT-A", ""));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LANCI").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BARCODEUNICILAV").toInt(), 0);
}

TEST_F(Produzione, ABlockWithoutItsClosingRowIsRefused)
{
    ordineKit();
    sql("DELETE FROM RIGHEORDC WHERE NRIGA=4");
    script.expectMessage(ui::Kind::Error, "Riga di chiusura del kit (***) non trovata");
    EXPECT_FALSE(produci(1));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(movimenti().isEmpty());
}

} // namespace

namespace {

using namespace guardie;

// A production whose causals are not set, or name none the archive holds,
// would move no stock while releasing the order's commitments: refused
// before anything is written, naming the setting.
TEST_F(Produzione, UnsetOrUnknownCausalsAreRefusedNamingTheSetting)
{
    ordineKit();
    struct Caso {
        const char *nome;
        QString valore;
    };
    for (const Caso &c : {Caso{"CauMagScaricoProd", QString()}, Caso{"CauMagCaricoProd", ""},
                          Caso{"CauMagScaricoProd", "NOPE"}, Caso{"CauMagCaricoProd", "NOPE"}}) {
        SCOPED_TRACE(std::string(c.nome) + "=" + c.valore.toStdString());
        impostazione("CauMagScaricoProd", "PRS");
        impostazione("CauMagCaricoProd", "PRK");
        impostazione(c.nome, c.valore);
        script.expectMessage(ui::Kind::Error, QStringLiteral("l'impostazione %1").arg(c.nome));
        EXPECT_FALSE(produci(1));
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        EXPECT_TRUE(movimenti().isEmpty());
        EXPECT_EQ(evase(), "4 0 0 - / 8 0 0 - / 4 0 0 -");
        EXPECT_EQ(lavorazioni("AGGMAGPROD"), "1.0000,1.0000");
    }
}

// The undo finds the production by what it recorded (warehouse, order,
// operation), whatever the settings' causals are now; with nothing left
// to undo it says so.
TEST_F(Produzione, TheUndoFindsItsMovementsWhateverTheCausalsAreNow)
{
    ordineKit();
    for (const QString &ora : {QStringLiteral("PRS2"), QString()}) {
        SCOPED_TRACE(ora.toStdString());
        impostazione("CauMagScaricoProd", "PRS");
        impostazione("CauMagCaricoProd", "PRK");
        script.expectMessage(ui::Kind::Warning, "andranno in negativo");
        ASSERT_TRUE(produci(1));
        EXPECT_EQ(presente("COMP-A"), "-2");
        EXPECT_EQ(presente("KIT-A"), "1");
        impostazione("CauMagScaricoProd", ora);
        impostazione("CauMagCaricoProd", ora.isNull() ? QString() : QStringLiteral("PRK2"));
        ASSERT_TRUE(annulla());
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        EXPECT_TRUE(movimenti().isEmpty());
        EXPECT_EQ(evase(), "4 0 0 - / 8 0 0 - / 4 0 0 -");
        EXPECT_EQ(presente("COMP-A"), "0");
        EXPECT_EQ(presente("KIT-A"), "0");
        EXPECT_EQ(lavorazioni("AGGMAGPROD"), "1.0000,1.0000");
        script.expectMessage(ui::Kind::Error, "Nessun movimento della produzione \"PROD 12\" dell'ordine 900");
        EXPECT_FALSE(annulla());
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
}

} // namespace

namespace {

using namespace guardie;

// Two productions of the same order under different causals (the settings
// changed between them): the undo takes back both, the components' order
// rows open again and the kit's stock back to nothing, whatever the
// settings say now.
TEST_F(Produzione, TheUndoTakesBackEveryProductionOfTheOrderWhateverItsCausals)
{
    const QString colonne = "CODICE, DESCRIZIONE, NOMEOPERAZIONE, MOVIMENTAQPRESENTE, MOVIMENTAQALTRICARICHI, "
                            "MOVIMENTAQALTRISCARICHI";
    sql("INSERT INTO CAUMAG1 (" + colonne + ") VALUES ('PRS2', 'Scarico di produzione 2', 'Produzione', -1, 0, 1)");
    sql("INSERT INTO CAUMAG1 (" + colonne + ") VALUES ('PRK2', 'Carico di produzione 2', 'Produzione', 1, 1, 0)");
    ordineKit();
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(1));
    impostazione("CauMagScaricoProd", "PRS2");
    impostazione("CauMagCaricoProd", "PRK2");
    script.expectMessage(ui::Kind::Warning, "andranno in negativo");
    ASSERT_TRUE(produci(2));
    EXPECT_EQ(presente("COMP-A"), "-6");
    EXPECT_EQ(presente("KIT-A"), "3");
    EXPECT_EQ(movimenti().size(), 6);
    impostazione("CauMagScaricoProd", "PRS");
    ASSERT_TRUE(annulla());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_EQ(evase(), "4 0 0 - / 8 0 0 - / 4 0 0 -");
    EXPECT_EQ(presente("COMP-A"), "0");
    EXPECT_EQ(presente("COMP-B"), "0");
    EXPECT_EQ(presente("KIT-A"), "0");
    EXPECT_EQ(lavorazioni("AGGMAGPROD"), "1.0000,1.0000");
}

// A kit block the window changed and has not saved would be produced, or
// its launch resized, as saved: refused until the order is saved.
TEST_F(Produzione, AKitBlockTheWindowHasNotSavedIsSavedFirst)
{
    ordineKit();
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    dm->Archivio().execute("UPDATE RIGHEORDC SET QUANTITAINCIFRE=16 WHERE CODICEDOCUMENTO=900 AND NRIGA=2", &finestra);
    script.expectMessage(ui::Kind::Error, "Impossibile produrre il kit: l'ordine ID 900 ha modifiche non ancora "
                                          "salvate. Salvare prima il documento, poi riprovare.");
    EXPECT_FALSE(produci(3));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_TRUE(movimenti().isEmpty());
    finestra.commit();
}

} // namespace
