// Stock by storage location: the row of UBICAZIONIGIACENZE recomputed from
// the stock and order movements, by the postings' form (in the caller's
// transaction) and by the older form (in the session's transaction).

#include "stock/TDataModuleMagF.h"
#include "tests/stock/Fixture.h"

#include <QFile>

namespace {

class Ubicazioni : public stocktest::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        sql("INSERT INTO CAUMAG1 (CODICE, DESCRIZIONE, MOVIMENTAQPRESENTE, MOVIMENTAQPRESCARICATA) "
            "VALUES ('PSC', 'Prescarico', 0, 1)");
        sql("INSERT INTO CAUORD (CODICE, DESCRIZIONE, INCORDCLICONQORD, INCORDFORCONQORD) VALUES ('ON', 'Nessuno', -1, 0)");
        impostazione("TagNonUbicato", "NU");
        mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        mag->SettaInterlocutore(ui::interlocutore());
    }
    void TearDown() override
    {
        mag.reset();
        StockTest::TearDown();
    }
    // The postings' form, in a transaction of the caller's, committed.
    bool v2(const QString &ubicazione)
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::concurrencyNoWait());
        tr.start();
        const bool ok = mag->CalcoloUbicazioneGiacenzeV2("1", ubicazione, "A1", "", tr);
        tr.commit();
        return ok;
    }
    // The older form, in the session's transaction, committed.
    bool vecchia(const QString &ubicazione)
    {
        // It reads in that transaction: started again, it sees the movements.
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        const bool ok = mag->CalcoloUbicazioneGiacenze("1", ubicazione, "A1", "");
        sessione->IBTransaction1.commit();
        return ok;
    }
    // "present committed lastLoad lastUnload" of each row of A1, by location.
    QStringList righe()
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT CODICEUBICAZIONE, QUANTITAPRESENTE, QUANTITAIMPEGNATA, DATAULTIMOCARICO, DATAULTIMOSCARICO "
                    "FROM UBICAZIONIGIACENZE WHERE CODICEARTICOLO='A1' ORDER BY CODICEUBICAZIONE");
        auto dt = [&](int i) { return q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toDate().toString("dd/MM"); };
        for (q.open(); !q.eof(); q.next())
            r << QStringLiteral("[%1] %2 %3 %4 %5")
                     .arg(q.value(0).toString(), q.asImporto(1).toCanonical(), q.asImporto(2).toCanonical(), dt(3), dt(4));
        return r;
    }
    std::unique_ptr<stock::TDataModuleMagF> mag;
};

// Loads, unloads, pre-loads and pre-unloads at one location; the customer
// orders that commit it, and those whose causal does not.
TEST_F(Ubicazioni, BothFormsComputeTheLocationsRowFromItsMovements)
{
    mov({.data = "2026-03-01", .causale = "CAR", .quantita = "10", .ubicazione = "L1"});
    mov({.data = "2026-03-05", .causale = "VEN", .quantita = "3.995", .ubicazione = "L1"});
    mov({.data = "2026-03-07", .causale = "PRC", .quantita = "5", .ubicazione = "L1"});
    mov({.data = "2026-03-06", .causale = "PSC", .quantita = "2", .ubicazione = "L1"});
    mov({.data = "2026-03-09", .causale = "CAR", .quantita = "100", .ubicazione = "L2"});
    ordine("2026-03-02", "OC", "10", "4", "1", 0, "A1", "L1");
    ordine("2026-03-02", "OF", "7", "0", "0", 0, "A1", "L1");
    ordine("2026-03-02", "ON", "9", "0", "0", 0, "A1", "L1");
    ordine("2026-03-02", "OC", "50", "0", "0", 0, "A1", "L2");
    // 10 - 3.995 + 5 - 2 = 9.005, stored as 9.01. The older form takes its
    // last unload from the causals that move the pre-unloaded quantity up,
    // the postings' form from those that move it down.
    ASSERT_TRUE(vecchia("L1"));
    EXPECT_EQ(righe(), QStringList{"[L1] 9.01 5 07/03 06/03"});
    ASSERT_TRUE(v2("L1"));
    EXPECT_EQ(righe(), QStringList{"[L1] 9.01 5 07/03 05/03"});
    // Computed again, the one row takes the new values.
    mov({.data = "2026-03-10", .causale = "VEN", .quantita = "1", .ubicazione = "L1"});
    ASSERT_TRUE(v2("L1"));
    EXPECT_EQ(righe(), QStringList{"[L1] 8.01 5 07/03 10/03"});
    EXPECT_UI_CLEAN(script);
}

// A location without movements, the empty location, and those that stand
// for goods without a location (the prefix of "TagNonUbicato").
TEST_F(Ubicazioni, UnlocatedAndEmptyLocations)
{
    mov({.data = "2026-03-01", .causale = "CAR", .quantita = "4", .ubicazione = "NU01"});
    mov({.data = "2026-03-01", .causale = "CAR", .quantita = "6", .ubicazione = "X-NU"});
    for (const bool postings : {true, false}) {
        SCOPED_TRACE(postings ? "postings' form" : "older form");
        sql("DELETE FROM UBICAZIONIGIACENZE");
        auto calcola = [&](const QString &u) { return postings ? v2(u) : vecchia(u); };
        EXPECT_TRUE(calcola("NU01"));
        EXPECT_TRUE(calcola("X-NU"));
        EXPECT_TRUE(calcola("L9"));
        EXPECT_TRUE(calcola(""));
        QStringList attese{"[L9] 0 0 - -", "[X-NU] 6 0 01/03 -"};
        if (postings)
            attese.prepend("[] 0 0 - -");
        EXPECT_EQ(righe(), attese);
    }
    EXPECT_UI_CLEAN(script);
}

// A failed write of the older form: the error, false, and the statement
// left in "Errore.sql" for whoever looks into it.
TEST_F(Ubicazioni, AFailedWriteOfTheOlderFormIsReportedAndItsStatementKept)
{
    mov({.data = "2026-03-01", .causale = "CAR", .quantita = "4", .ubicazione = "L1"});
    // A fault of the engine, not a refusal the archive words for the user
    // (an exception of the archive is shown as its sentence alone).
    sql("CREATE TRIGGER T_PROVA FOR UBICAZIONIGIACENZE BEFORE INSERT AS DECLARE I INTEGER; BEGIN I = 1 / 0; END");
    QFile::remove("Errore.sql");
    script.expectMessage(ui::Kind::Error, "Errore interno SQL. Ricalcolo Ubicazioni Giacenze fallito.");
    EXPECT_FALSE(mag->CalcoloUbicazioneGiacenze("1", "L1", "A1", ""));
    sessione->IBTransaction1.rollback();
    QFile f("Errore.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("UBICAZIONIGIACENZE"));
    f.close();
    QFile::remove("Errore.sql");
    EXPECT_EQ(righe(), QStringList());
    EXPECT_UI_CLEAN(script);
}

} // namespace
