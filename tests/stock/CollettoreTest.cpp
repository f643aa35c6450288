// Serial progressives and the collector a posting runs before it commits.

#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TRicalcoloSer.h"
#include "tests/stock/Fixture.h"

namespace {

using stocktest::d;

// Checks how a serial's load and unload totals are recalculated from its movements, and how the
// collector gathers articles and serials before recalculating them. Seriali writes movements for
// S1, runs the recalculation on a transaction of its own and reads the row back as one line of
// text. Collettore builds a collector on a transaction the fixture keeps, so a test can add its
// own work to it and decide when to commit. Both start from the ledger emptied by
// StockTest::SetUp.
class Seriali : public stocktest::StockTest {
public:
    // Public because the case lambdas receive a plain Seriali & and could not reach a protected
    // member through it.
    void esegui(const QString &s) { sql(s); }
    void SetUp() override
    {
        StockTest::SetUp();
        sql("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, CAR_CHIUSO, SCAR_CHIUSO) VALUES ('S1', 'A1', 0, 0)");
    }
    // "QCAR_TMP QSCAR_TMP QCAR QSCAR CAR_CHIUSO SCAR_CHIUSO anomaly"
    QString seriale(const QString &s = "S1")
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, "SELECT * FROM SERIALI WHERE SERIALE=?");
        q.bind(0, s);
        q.open();
        if (q.eof())
            return "nessuna riga";
        // Without an anomaly the seventh field is empty and trimmed() drops the space before it,
        // so the text ends at SCAR_CHIUSO, as in "5 0 5 0 1 0".
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(q.asImporto("QCAR_TMP").toCanonical(), q.asImporto("QSCAR_TMP").toCanonical(),
                 q.asImporto("QCAR").toCanonical(), q.asImporto("QSCAR").toCanonical(), q.asString("CAR_CHIUSO"),
                 q.asString("SCAR_CHIUSO"), q.asString("ULTIMA_ANOMALIA"))
            .trimmed();
    }
    void ricalcolaSeriale(const QString &s = "S1")
    {
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        stock::TRicalcoloSer r(nullptr, sessione.get(), tr);
        // There is no commit here: passing true has to leave the result committed, because
        // seriale() reads it through another transaction.
        r.Ricalcola(s, true);
    }
    void carico(const char *data, const char *q, int chiusura = 0)
    {
        // Mov is filled by position: the first nullptr makes the document date follow the
        // movement's, the second leaves the location NULL, and chiusura lands in CHIUSURA_SER.
        mov({data, "CAR", q, "1", "A1", "", 1, nullptr, 1, "S1", nullptr, chiusura});
    }
    void scarico(const char *data, const char *q, int chiusura = 0)
    {
        mov({data, "VEN", q, "1", "A1", "", 1, nullptr, 1, "S1", nullptr, chiusura});
    }
};

TEST_F(Seriali, AnomaliesOneToSevenAndTheClosingMarks)
{
    const struct {
        const char *caso;
        std::function<void(Seriali &)> prepara;
        const char *atteso;
    } casi[] = {
        {"01: unloads above loads", [](Seriali &t) { t.carico("2026-08-01", "10"); t.scarico("2026-08-02", "12"); },
         "10 12 10 12 0 0 01 SCAR SUPERO CAR"},
        {"the latest load closes the loads",
         [](Seriali &t) { t.carico("2026-08-01", "3"); t.carico("2026-08-02", "2", 1); }, "5 0 5 0 1 0"},
        {"02: a load after closed loads",
         [](Seriali &t) {
             // The row is already closed at 5. The movements add up to 5 + 1 = 6, which reaches
             // QCAR_TMP while QCAR stays 5.
             t.esegui("UPDATE SERIALI SET CAR_CHIUSO=1, QCAR=5");
             t.carico("2026-08-01", "5", 1);
             t.carico("2026-08-03", "1");
         },
         "6 0 5 0 1 0 02 VARIAZ QCAR BLOCCATO"},
        {"03: unloads changed after closing",
         [](Seriali &t) {
             // Only the unload side is closed, at 1: the unload of 2 reaches QSCAR_TMP alone,
             // while the open load side still moves QCAR to 5.
             t.esegui("UPDATE SERIALI SET SCAR_CHIUSO=1, QSCAR=1");
             t.carico("2026-08-01", "5");
             t.scarico("2026-08-02", "2", 1);
         },
         "5 2 5 1 0 1 03 VARIAZ QSCAR BLOCCATO"},
        {"04: loads closed without a closing load",
         [](Seriali &t) {
             // The frozen total agrees with the movements, 5 and 5, so 02 does not apply; what is
             // missing is a load carrying the closing mark.
             t.esegui("UPDATE SERIALI SET CAR_CHIUSO=1, QCAR=5");
             t.carico("2026-08-01", "5");
         },
         "5 0 5 0 1 0 04 CAR CHIUSO non giustificato"},
        {"05: unloads closed without a closing unload",
         [](Seriali &t) {
             t.esegui("UPDATE SERIALI SET SCAR_CHIUSO=1, QSCAR=0");
             t.carico("2026-08-01", "5");
         },
         "5 0 5 0 0 1 05 SCAR CHIUSO non giustificato"},
        {"06: loads after the closing load",
         [](Seriali &t) { t.carico("2026-08-01", "5", 1); t.carico("2026-08-02", "1"); },
         "6 0 6 0 0 0 06 carichi dopo chiusura carichi"},
        {"07: unloads after the closing unload",
         [](Seriali &t) {
             // Unloads total 1 + 1 = 2, but the closing one is not the latest, so SCAR_CHIUSO
             // stays 0 and QSCAR still follows.
             t.carico("2026-08-01", "5");
             t.scarico("2026-08-02", "1", 1);
             t.scarico("2026-08-03", "1");
         },
         "5 2 5 2 0 0 07 scarichi dopo chiusura scarichi"},
        {"no movements", [](Seriali &) {}, "0 0 0 0 0 0"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        sql("DELETE FROM MOVMAG");
        // The _TMP columns are not reset: the case without movements expects 0 where case 07 left
        // 5 and 2, so the recalculation must rewrite them.
        sql("UPDATE SERIALI SET QCAR=NULL, QSCAR=NULL, CAR_CHIUSO=0, SCAR_CHIUSO=0, ULTIMA_ANOMALIA=NULL");
        c.prepara(*this);
        ricalcolaSeriale();
        EXPECT_EQ(seriale(), c.atteso);
    }
    // Closed by the latest load, frozen afterwards: a further load changes
    // QCAR_TMP only, and is anomaly 02 (before 06).
    sql("DELETE FROM MOVMAG");
    sql("UPDATE SERIALI SET QCAR=NULL, QSCAR=NULL, CAR_CHIUSO=0, SCAR_CHIUSO=0, ULTIMA_ANOMALIA=NULL");
    carico("2026-08-01", "4", 1);
    // This pass sets CAR_CHIUSO from the closing load and freezes QCAR at 4; the next one finds 4
    // + 3 = 7.
    ricalcolaSeriale();
    carico("2026-08-05", "3");
    ricalcolaSeriale();
    EXPECT_EQ(seriale(), "7 0 4 0 1 0 02 VARIAZ QCAR BLOCCATO");
    // A serial without row: nothing written, nothing fails.
    ricalcolaSeriale("NESSUNO");
    EXPECT_EQ(seriale("NESSUNO"), "nessuna riga");
}

class Collettore : public stocktest::StockTest {
protected:
    // Kept in the fixture because the collector goes on using it after crea() returns. The next
    // crea() replaces it, so the previous collector must be gone by then.
    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<stock::TRicalcolatoreProgressivi> crea()
    {
        tr = std::make_unique<db::Transaction>(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr->start();
        return std::make_unique<stock::TRicalcolatoreProgressivi>(nullptr, sessione.get(), *tr);
    }
};

TEST_F(Collettore, ChoosesTheOpeningInForceOnTheDate)
{
    // An opening applies only to dates after its start: 2026-07-01 still gives opening 1, the day
    // after gives 2. A null date takes the latest opening, and a warehouse without one gives 0 and
    // a null start.
    const struct {
        int magazzino;
        QDate data;
        int apertura;
        QDate inizio;
    } casi[] = {{1, d("2026-07-01"), 1, d("2026-01-01")},
                {1, d("2026-07-02"), 2, d("2026-07-01")},
                {1, QDate(), 2, d("2026-07-01")},
                {2, d("2026-07-02"), 0, QDate()}};
    for (const auto &c : casi) {
        auto r = crea();
        r->SettaMagazzinoData(c.magazzino, c.data);
        EXPECT_EQ(r->Apertura(), c.apertura) << c.data.toString().toStdString();
        EXPECT_EQ(r->Inizio(), c.inizio);
        EXPECT_EQ(r->Fine(), c.data);
    }
}

TEST_F(Collettore, CollectsEachArticleAndSerialOnce)
{
    auto r = crea();
    r->AggiungiArticolo("A1", "");
    r->AggiungiArticolo("A1", "");
    r->AggiungiArticolo("a1", "");
    r->AggiungiSeriale("S1");
    r->AggiungiSeriale("s1");
    // Article codes are told apart by case, serials are not: "a1" is a second article, "s1" is S1
    // again.
    EXPECT_EQ(r->Codici(), QStringList({"A1", "a1"}));
    EXPECT_EQ(r->Seriali(), QStringList({"S1"}));
}

TEST_F(Collettore, RecalculatesInThePostingsTransactionAndSerialsOnlyWhenOn)
{
    // Recalculates articles over ranges of its own choosing to show what the
    // collector does: the totals need not be those of the opening in force.
    controllaInvarianti = false;
    sql("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, CAR_CHIUSO, SCAR_CHIUSO) VALUES ('S1', 'A1', 0, 0)");
    sql("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, CAR_CHIUSO, SCAR_CHIUSO) VALUES ('S2', 'A1', 0, 0)");
    mov({"2026-08-01", "CAR", "1", "10", "A1", "", 1, nullptr, 1, "S1"});
    mov({"2026-08-01", "CAR", "1", "10", "A1", "", 1, nullptr, 1, "S2"});
    // With "1" no serial is touched. With "2" S2 is recalculated too, though only its article was
    // collected; MinimizzaRicalcSer limits the work to the collected S1.
    const struct {
        const char *abilita, *minimizza;
        const char *s1, *s2;
    } casi[] = {{"1", nullptr, "null", "null"}, {"2", nullptr, "3", "1"}, {"2", "1", "3", "null"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.abilita) + (c.minimizza ? "+min" : ""));
        sql("UPDATE SERIALI SET QCAR=NULL");
        sql("DELETE FROM PROGMAG");
        impostazione("AbilitaSerialiKit", c.abilita);
        impostazione("MinimizzaRicalcSer", c.minimizza ? QString(c.minimizza) : QString());
        // Created after the settings and deletes: its snapshot transaction would not see changes
        // committed after it started.
        auto r = crea();
        r->SettaMagazzinoData(1, d("2026-12-31"));
        // The posting's own movement, not committed yet.
        db::Query q(sessione->IBDatabase1, tr.get(),
                    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITA, PREZZO, NUMEROSERIALE) "
                    "VALUES (GEN_ID(IDMOVMAGCOUNTER,1), 1, 'CAR', '2026-08-02', 'A1', 2, 10, 'S1')");
        q.exec();
        r->AggiungiArticolo("A1", "");
        r->AggiungiSeriale("S1");
        // false leaves the commit to the caller, so the movement above and the new totals are
        // committed together.
        r->Ricalcola(false);
        tr->commit();
        EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE CODICE='A1' AND IDAPERTURA=2")).toCanonical(), "4");
        auto qcar = [&](const char *seriale) {
            const QVariant v = scalar("SELECT QCAR FROM SERIALI WHERE SERIALE=?", {QString::fromLatin1(seriale)});
            return v.isNull() ? QStringLiteral("null") : db::toImporto(v).toCanonical();
        };
        EXPECT_EQ(qcar("S1"), c.s1);
        EXPECT_EQ(qcar("S2"), c.s2);
        // The movement was committed with the totals; left in place, it would raise the next
        // case's 1 + 1 + 2 = 4 to 6.
        sql("DELETE FROM MOVMAG WHERE DATA='2026-08-02'");
    }
}

TEST_F(Collettore, NothingCollectedDoesNothing)
{
    auto r = crea();
    r->SettaMagazzinoData(1, QDate());
    r->Ricalcola(true);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);
}

} // namespace
