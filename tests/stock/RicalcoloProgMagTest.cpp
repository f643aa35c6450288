// The stock progressive recalculation: every value of the PROGMAG row equals
// what the movements say, through the causals' multipliers.

#include "stock/MediaMobile.h"
#include "tests/stock/Fixture.h"

namespace {

using stocktest::d;

class ProgMag : public stocktest::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        impostazione("MetodoCalcoloPrezzoMedio", "1");
        impostazione("CriteriCalcoloPrMedPonderato", QString());
        impostazione("RecuperoUbicazioni", QString());
    }
};

// The moving average on its own, to the digit.
TEST(MediaMobile, FollowsTheStockLedgersArithmetic)
{
    const struct {
        const char *caso;
        double p0, q0;
        std::vector<stock::MovimentoMedia> movimenti;
        double prezzo;
        bool negativo;
    } casi[] = {
        {"a load of 0.01 leaves the price", 10, 10, {{1000, 0.01}}, 10, false},
        {"a load of 0.02 moves it", 10, 10, {{1000, 0.02}}, (0.02 * 1000 + 10.0 * 10) / 10.02, false},
        {"unloads leave the price", 10, 10, {{99, -4}, {1, -6}}, 10, false},
        {"5 to -3 to 2 restarts at the price that brought it back", 0, 0, {{10, 5}, {20, -8}, {30, 5}}, 30, true},
        {"an opening below zero is negative", 7, -1, {{9, 3}}, 9, true},
        {"single precision of the movement's price", 0, 0, {{0.1, 3}},
         double(float(0.1)) * 3 / 3, false},
        // 0.3 - 0.1 - 0.2 is zero, not a binary fraction below it: the stock
        // never went negative and the load of 0.01 after it moves nothing.
        {"a stock brought back to zero is not below it", 0, 0, {{10, 0.3}, {99, -0.1}, {99, -0.2}, {50, 0.01}}, 10,
         false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const stock::RisultatoMedia r = stock::mediaMobile(c.p0, c.q0, c.movimenti);
        EXPECT_EQ(r.prezzo, c.prezzo);
        EXPECT_EQ(r.negativo, c.negativo);
    }
}

TEST_F(ProgMag, MovingAverageAtOneAndTwoHundredths)
{
    mov({"2026-08-01", "CAR", "10", "10"});
    mov({"2026-08-02", "CAR", "0.01", "1000"});
    mov({"2026-08-01", "CAR", "10", "10", "A2"});
    mov({"2026-08-02", "CAR", "0.02", "1000", "A2"});
    ricalcola(0, QDate(), QDate());
    ricalcola(0, QDate(), QDate(), "A2");
    EXPECT_EQ(progmag("A1"), QStringList({"10.01 10.01 0 0 0 0 0 0 | 0 0 0 0 | 1000 02/08/2026 - | 10 10 0 | "}));
    // (0.02 x 1000 + 10 x 10) / 10.02 = 11.976...
    EXPECT_EQ(progmag("A2"), QStringList({"10.02 10.02 0 0 0 0 0 0 | 0 0 0 0 | 1000 02/08/2026 - | 11.976 11.98 0 | "}));
}

TEST_F(ProgMag, StockFromFiveToMinusThreeToTwo)
{
    mov({"2026-08-01", "CAR", "5", "10"});
    mov({"2026-08-02", "VEN", "8", "20"});
    mov({"2026-08-03", "CAR", "5", "30"});
    ricalcola(0, QDate(), QDate());
    // The average price follows only the loads (their causal updates it).
    EXPECT_EQ(progmag(), QStringList({"2 10 8 0 0 0 0 0 | 0 0 0 0 | 30 03/08/2026 02/08/2026 | 20 30 1 | "}));
}

// Quantities of four decimals that bring the stock back to exactly zero:
// no negativity, and the average of the loads before.
TEST_F(ProgMag, AStockBackToZeroIsNotNegative)
{
    mov({"2026-08-01", "CAR", "0.3", "10"});
    mov({"2026-08-02", "VEN", "0.1", "20"});
    mov({"2026-08-03", "VEN", "0.2", "20"});
    mov({"2026-08-04", "CAR", "0.01", "50"});
    ricalcola(0, QDate(), QDate());
    EXPECT_EQ(progmag(), QStringList({"0.01 0.31 0.3 0 0 0 0 0 | 0 0 0 0 | 50 04/08/2026 03/08/2026 | 10 10 0 | "}));
}

TEST_F(ProgMag, OpeningAndClosingCausals)
{
    // Opening 2 of 01/07: its movement on that date opens both averages; one
    // on another date counts only in the quantities; the closing in nothing.
    mov({"2026-07-01", "APE", "10", "5"});
    mov({"2026-07-01", "APE", "0", "8"}); // weight 1 in the opening price
    mov({"2026-08-01", "CAR", "10", "15"});
    mov({"2026-08-02", "CHI", "3", "99"});
    mov({"2026-08-05", "APE", "4", "100"});
    mov({"2026-06-30", "CAR", "50", "1"}); // before the range
    ricalcola(2, d("2026-07-01"), QDate());
    // Opening price (10 x 5 + 1 x 8) / 11 = 5.273 (the database's decimal(15,3)).
    // Moving: (10 x 15 + 5.273 x 10) / 20 = 10.1365
    EXPECT_EQ(progmag(), QStringList({"24 10 0 0 0 0 0 0 | 0 0 0 0 | 15 01/08/2026 - | 10.137 10.14 0 | "}));
    // The period average: the same loads, value over quantity.
    impostazione("MetodoCalcoloPrezzoMedio", "0");
    ricalcola(2, d("2026-07-01"), QDate());
    EXPECT_EQ(progmag(), QStringList({"24 10 0 0 0 0 0 0 | 0 0 0 0 | 15 01/08/2026 - | 10.137 10.14 0 | "}));
    // Without opening id, or without start date: both averages from zero.
    ricalcola(0, d("2026-07-01"), QDate(), "A1");
    EXPECT_EQ(progmag("A1", 0), QStringList({"24 10 0 0 0 0 0 0 | 0 0 0 0 | 15 01/08/2026 - | 15 15 0 | "}));
}

TEST_F(ProgMag, PeriodAverageOfANegativeOpeningAndAnUnknownMethod)
{
    impostazione("MetodoCalcoloPrezzoMedio", "0");
    mov({"2026-07-01", "APE", "-5", "10"});
    ricalcola(2, d("2026-07-01"), QDate());
    EXPECT_EQ(progmag(), QStringList({"-5 0 0 0 0 0 0 0 | 0 0 0 0 | 0 - - | 0 10 1 | "}));
    impostazione("MetodoCalcoloPrezzoMedio", "2");
    mov({"2026-07-02", "CAR", "10", "20"});
    ricalcola(2, d("2026-07-01"), QDate());
    EXPECT_EQ(progmag(), QStringList({"5 10 0 0 0 0 0 0 | 0 0 0 0 | 20 02/07/2026 - | 0 20 1 | "}));
}

TEST_F(ProgMag, EveryTotalByItsMultiplier)
{
    mov({"2026-08-01", "CAR", "10", "10"});
    mov({"2026-08-02", "VEN", "3", "20"});
    mov({"2026-08-03", "RES", "1", "20"});
    mov({"2026-08-04", "PRC", "2", "20"});
    mov({"2026-08-05", "DIF", "1", "0"});
    mov({"2026-08-06", "NUL", "7", "1"});   // moves nothing
    mov({"2026-08-07", "XXX", "100", "1"}); // a causal not in CAUMAG1
    sql("UPDATE CAUMAG1 SET MOVIMENTAQPRESCARICATA=1 WHERE CODICE='DIF'");
    sql("UPDATE PROGMAG SET GIACENZAINIZIALEDIF=0");
    ricalcola(0, QDate(), QDate());
    // The weighted average takes the return too: (1 x 20 + 10 x 7) / 8.
    EXPECT_EQ(progmag(), QStringList({"8 10 3 1 0 2 1 1 | 0 0 0 0 | 10 01/08/2026 02/08/2026 | 10 11.25 0 | "}));
    // The row's initial defective stock adds in; the row keeps what it does
    // not compute.
    sql("UPDATE PROGMAG SET GIACENZAINIZIALEDIF=2, GIACENZAINIZIALE=9, SCORTAMINIMA=4");
    ricalcola(0, QDate(), QDate());
    EXPECT_EQ(progmag(), QStringList({"8 10 3 1 0 2 1 3 | 0 0 0 0 | 10 01/08/2026 02/08/2026 | 10 11.25 0 | "}));
    EXPECT_EQ(scalar("SELECT GIACENZAINIZIALE || '/' || SCORTAMINIMA FROM PROGMAG").toString(), "9.00/4.00");
}

TEST_F(ProgMag, OrdersUpToTheEndFromAnyDate)
{
    // The row is recalculated up to an end date on purpose: orders dated
    // after it are left out of it, as they are not of today's totals.
    controllaInvarianti = false;
    ordine("2025-01-10", "OC", "10", "4", "1");    // before the opening: counts, 5 open
    ordine("2026-08-01", "OF", "8", "0", "0", 1);  // supplier, not e-commerce
    ordine("2026-08-02", "OC", "3", "0", "0", 1);
    ordine("2026-12-01", "OC", "100");             // after the end
    ricalcola(2, d("2026-07-01"), d("2026-11-30"));
    EXPECT_EQ(progmag(), QStringList({"0 0 0 0 0 0 0 0 | 8 8 3 8 | 0 - - | 0 0 0 | "}));
}

TEST_F(ProgMag, LastSaleAndPurchaseIgnoreTheRange)
{
    mov({"2026-08-01", "CAR", "1", "10", "A1", "", 1, "2026-07-30", 1});
    mov({"2026-08-01", "CAR", "1", "12", "A1", "", 1, "2026-07-30", 2});
    mov({"2026-12-20", "VEN", "1", "20"});
    ricalcola(0, QDate(), d("2026-11-30"));
    // The purchase price of the highest document row of the last purchase date.
    EXPECT_EQ(progmag(), QStringList({"2 2 0 0 0 0 0 0 | 0 0 0 0 | 12 30/07/2026 20/12/2026 | 11 11 0 | "}));
}

TEST_F(ProgMag, AnEmptyExtensionIsWrittenNullAndFoundAgain)
{
    mov({"2026-08-01", "CAR", "1", "10"});
    mov({"2026-08-01", "CAR", "2", "10", "A1", "BLU"});
    ricalcola(0, QDate(), QDate());
    ricalcola(0, QDate(), QDate(), "A1", "BLU");
    // A row stored with empty-text extension is the same article.
    sql("UPDATE PROGMAG SET ESTENSIONE='' WHERE ESTENSIONE IS NULL");
    ricalcola(0, QDate(), QDate());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG WHERE CODICE='A1'").toInt(), 2);
    EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE ESTENSIONE='BLU'")).toCanonical(), "2");
    ricalcola(0, QDate(), QDate());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG WHERE ESTENSIONE IS NULL").toInt(), 1);
}

TEST_F(ProgMag, AnArticleWithoutMovementsGetsARowOfZeros)
{
    ricalcola(0, QDate(), QDate(), "NESSUNO");
    EXPECT_EQ(progmag("NESSUNO"), QStringList({"0 0 0 0 0 0 0 0 | 0 0 0 0 | 0 - - | 0 0 0 | "}));
}

TEST_F(ProgMag, LocationFromTheLatestEarlierOpening)
{
    impostazione("RecuperoUbicazioni", "1");
    sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, UBICAZIONE) VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 1, 'A1', 'X9')");
    ricalcola(2, d("2026-07-01"), QDate());
    EXPECT_EQ(progmag("A1", 2), QStringList({"0 0 0 0 0 0 0 0 | 0 0 0 0 | 0 - - | 0 0 0 | X9"}));
}

// Within the caller's transaction the recalculation sees its movements, and
// they commit or roll back together.
TEST_F(ProgMag, InTheCallersTransactionMovementsAndTotalsGoTogether)
{
    for (const bool conferma : {false, true}) {
        SCOPED_TRACE(conferma);
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr,
                    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITA, PREZZO) "
                    "VALUES (GEN_ID(IDMOVMAGCOUNTER,1), 1, 'CAR', '2026-08-01', 'A1', 4, 10)");
        q.exec();
        {
            stock::TRicalcoloProgMag r(nullptr, sessione.get(), tr);
            r.SettaParametri(1, 0, QDate(), QDate());
            r.CaricaArticolo("A1", "");
            r.Ricalcola(false);
            EXPECT_EQ(r.Valori().QUANTITAPRESENTE, platform::Importo(conferma ? 8 : 4));
        }
        if (conferma)
            tr.commit();
        else
            tr.rollback();
        EXPECT_EQ(scalar("SELECT COALESCE(SUM(QUANTITA),0) FROM MOVMAG").toInt(), conferma ? 8 : 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), conferma ? 1 : 0);
        if (!conferma)
            mov({"2026-08-01", "CAR", "4", "10"}); // the next round's movement of another user, committed
    }
}

// Two users each write a movement of an article that has no progressive
// row yet and recalculate it in their own transaction, as the movement
// writer does: the second is refused, whether the first has committed
// meanwhile or not yet, and undoes its unit; the article keeps one row.
TEST_F(ProgMag, AnArticlesFirstRowAddedByTwoUsersAtOnceIsStoredOnce)
{
    altro();
    for (const bool primaConfermato : {false, true}) {
        SCOPED_TRACE(primaConfermato);
        sql("DELETE FROM MOVMAG");
        sql("DELETE FROM PROGMAG");
        db::Transaction ta(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        db::Transaction tb(sessione2->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        ta.start();
        tb.start();
        auto scrivi = [](TTabXForm *s, db::Transaction &tr, const char *quantita) {
            db::Query q(s->IBDatabase1, &tr,
                        db::Sql::Composta(QStringLiteral("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITA, "
                                       "PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER,1), 1, 'CAR', '2026-08-01', 'A1', %1, 10)")
                            .arg(QLatin1String(quantita))));
            q.exec();
            stock::TRicalcoloProgMag r(nullptr, s, tr);
            r.SettaParametri(1, 0, QDate(), QDate());
            r.CaricaArticolo("A1", "");
            r.Ricalcola(false);
        };
        scrivi(sessione.get(), ta, "4");
        if (primaConfermato)
            ta.commit();
        try {
            scrivi(sessione2.get(), tb, "6");
            ADD_FAILURE() << "second row stored";
        } catch (const db::Error &e) {
            // In Italian with what to do; the engine's text only in the log.
            EXPECT_EQ(e.message(), "Il progressivo di magazzino dell'articolo A1 è già stato inserito da un altro "
                                   "utente: riprovare (se l'altro utente non ha ancora salvato il suo lavoro, dopo "
                                   "che l'avrà salvato o annullato)");
        }
        tb.rollback();
        if (!primaConfermato)
            ta.commit();
        EXPECT_EQ(scalar("SELECT LIST(QUANTITAPRESENTE) FROM PROGMAG").toString(), "4.00");
    }
}

} // namespace
