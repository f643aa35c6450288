// The sale and public price histories: the row in force ended yesterday and
// a new row up to the next later start, today's row changed or the master
// put back in line with it, the synchronisations, and a failure undoing
// this call's writes only.

#include "tests/stock_services/Fixture.h"

namespace {

using servizi::d;

class Storico : public servizi::ServiziTest {
protected:
    void SetUp() override
    {
        ServiziTest::SetUp();
        sql("DELETE FROM LISTSCDTNET");
        stock::TDataModuleMagF::setOggi(d("2026-03-10"));
    }
    void riga(int lista, const char *prezzo, const char *inizio, const char *fine, const char *articolo = "TAV-NOCE")
    {
        sql("INSERT INTO LISTSCDTNET (IDLISTSC, CODICEARTICOLO, ESTCODICE, PREZZO, DATAINIZIOVALIDITA, DATAFINEVALIDITA, "
            "QUANTITASCAGLIONE) VALUES (?, ?, '0', ?, ?, ?, 0)",
            {lista, QString(articolo), QString(prezzo), inizio ? QVariant(d(inizio)) : QVariant(),
             fine ? QVariant(d(fine)) : QVariant()});
    }
    // "start end price" of the list's rows, committed.
    QStringList storico(int lista, const char *articolo = "TAV-NOCE")
    {
        return righe("SELECT DATAINIZIOVALIDITA, DATAFINEVALIDITA, PREZZO FROM LISTSCDTNET WHERE IDLISTSC=? AND "
                     "CODICEARTICOLO=? ORDER BY DATAINIZIOVALIDITA NULLS FIRST",
                     {lista, QString(articolo)});
    }
    QString anagrafica(const char *colonna, const char *articolo = "TAV-NOCE")
    {
        return righe(QStringLiteral("SELECT %1 FROM ANAMAG WHERE CODICE=? AND ESTENSIONE IS NULL").arg(colonna),
                     {QString(articolo)})
            .value(0);
    }
};

TEST_F(Storico, APriceChangedOnTenthMarchOpensARowUpToTheNextStart)
{
    // The row in force from 1 February, the next from 1 April: the same for
    // each of the four operations.
    using Operazione = std::function<bool(stock::TDataModuleMagF &)>;
    const std::pair<const char *, Operazione> operazioni[] = {
        {"AggiornaStoricoPrezziVendita",
         [](stock::TDataModuleMagF &m) { return m.AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "620", true); }},
        {"AggiornaStoricoPrezziVenditaForza",
         [](stock::TDataModuleMagF &m) { return m.AggiornaStoricoPrezziVenditaForza("TAV-NOCE", "", "5", "620"); }},
        {"AssegnaStoricoPrezziVendita",
         [](stock::TDataModuleMagF &m) { return m.AssegnaStoricoPrezziVendita("TAV-NOCE", "", "5", "620"); }},
        {"AggiornaStoricoPrezziPubblico",
         [](stock::TDataModuleMagF &m) { return m.AggiornaStoricoPrezziPubblico("TAV-NOCE", "", "5", "620", true); }},
    };
    for (const auto &[nome, operazione] : operazioni) {
        SCOPED_TRACE(nome);
        sql("DELETE FROM LISTSCDTNET");
        riga(5, "600", "2026-02-01", "2026-03-31");
        riga(5, "650", "2026-04-01", nullptr);
        riga(6, "999", "2026-02-01", nullptr); // another list: untouched
        fresca();
        EXPECT_TRUE(operazione(mag()));
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(storico(5), QStringList({"01/02/2026 09/03/2026 600", "10/03/2026 31/03/2026 620", "01/04/2026 - 650"}));
        EXPECT_EQ(storico(6), QStringList{"01/02/2026 - 999"});
        EXPECT_EQ(anagrafica("PREZZOVENDITA"), "690"); // the master is not touched
    }
}

TEST_F(Storico, ASecondChangeOfTheDay)
{
    riga(5, "600", "2026-02-01", nullptr);
    fresca();
    ASSERT_TRUE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "620", true));
    const QStringList oggi620 = {"01/02/2026 09/03/2026 600", "10/03/2026 - 620"};
    ASSERT_EQ(storico(5), oggi620);

    // Asked, No: the list keeps the day's first price and the master is set
    // back to it.
    const QString domanda = "Nel listino è già presente il prezzo vendita 620 con data inizio validità 10/03/2026. "
                            "Confermi cambio prezzo?";
    script.expectMessage(ui::Kind::Warning, domanda, ui::No);
    EXPECT_TRUE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "630", true));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(storico(5), oggi620);
    EXPECT_EQ(anagrafica("PREZZOVENDITA"), "620");
    // Not asked: the same without the question.
    sql("UPDATE ANAMAG SET PREZZOVENDITA=690 WHERE CODICE='TAV-NOCE'");
    fresca();
    EXPECT_TRUE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "630", false));
    EXPECT_EQ(storico(5), oggi620);
    EXPECT_EQ(anagrafica("PREZZOVENDITA"), "620");
    // Asked, Yes: today's row takes the new price.
    script.expectMessage(ui::Kind::Warning, domanda, ui::Yes);
    EXPECT_TRUE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "630", true));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(storico(5), QStringList({"01/02/2026 09/03/2026 600", "10/03/2026 - 630"}));

    // Forced: today's row changed. Assigned: the master takes the price, the
    // list stays.
    EXPECT_TRUE(mag().AggiornaStoricoPrezziVenditaForza("TAV-NOCE", "", "5", "640"));
    EXPECT_EQ(storico(5).last(), "10/03/2026 - 640");
    EXPECT_TRUE(mag().AssegnaStoricoPrezziVendita("TAV-NOCE", "", "5", "655"));
    EXPECT_EQ(storico(5).last(), "10/03/2026 - 640");
    EXPECT_EQ(anagrafica("PREZZOVENDITA"), "655");
    // Public price: overwritten only with the flag.
    EXPECT_TRUE(mag().AggiornaStoricoPrezziPubblico("TAV-NOCE", "", "5", "700", false));
    EXPECT_EQ(storico(5).last(), "10/03/2026 - 640");
    EXPECT_TRUE(mag().AggiornaStoricoPrezziPubblico("TAV-NOCE", "", "5", "700", true));
    EXPECT_EQ(storico(5).last(), "10/03/2026 - 700");
    EXPECT_UI_CLEAN(script);
}

TEST_F(Storico, ARowInForceWithoutStartIsNotEnded)
{
    riga(7, "500", nullptr, nullptr);
    fresca();
    EXPECT_TRUE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "7", "520,5", true));
    EXPECT_EQ(storico(7), QStringList({"- - 500", "10/03/2026 - 520.5"}));
    // The operation committed in a transaction of its own: the session's
    // snapshot starts again to read it.
    fresca();
    EXPECT_EQ(mag().PrezzoDaListSc("TAV-NOCE", "", "7", d("2026-03-10")), 520.5);
    EXPECT_EQ(mag().PrezzoDaListSc("TAV-NOCE", "", "7", d("2026-03-09")), 500);
}

TEST_F(Storico, Synchronisations)
{
    // No price in the list: a zero or empty price writes nothing; another
    // opens the history from today.
    fresca();
    for (const char *t : {"0", "", "0,00000001"})
        EXPECT_TRUE(mag().SincStoricoVendita("TAV-NOCE", "", t, "8", true)) << t;
    EXPECT_TRUE(storico(8).isEmpty());
    EXPECT_THROW(mag().SincStoricoVendita("TAV-NOCE", "", "abc", "8", true), std::runtime_error);
    EXPECT_TRUE(mag().SincStoricoPubblico("TAV-NOCE", "", "15,5", "8", true));
    EXPECT_EQ(storico(8), QStringList{"10/03/2026 - 15.5"});

    // A price in force that differs: the master takes it (sale price, or
    // supplier's list price); SincStoricoPubblico leaves the master alone.
    sql("DELETE FROM LISTSCDTNET");
    riga(8, "600", "2026-01-01", nullptr);
    fresca();
    EXPECT_TRUE(mag().SincStoricoPubblico("TAV-NOCE", "", "590", "8", true));
    EXPECT_EQ(anagrafica("PREZZOVENDITA"), "690");
    EXPECT_EQ(anagrafica("PREZZOLISTINOFORNITORE"), "420");
    EXPECT_TRUE(mag().SincStoricoVendita("TAV-NOCE", "", "590", "8", true));
    EXPECT_EQ(anagrafica("PREZZOVENDITA"), "600");
    EXPECT_TRUE(mag().SincStoricoPubbl("TAV-NOCE", "", "590", "8", true));
    EXPECT_EQ(anagrafica("PREZZOLISTINOFORNITORE"), "600");
    EXPECT_EQ(storico(8), QStringList{"01/01/2026 - 600"});

    // Without the commit flag the writes wait in the session's transaction.
    sql("DELETE FROM LISTSCDTNET");
    fresca();
    EXPECT_TRUE(mag().SincStoricoVendita("TAV-NOCE", "", "12", "9", false));
    EXPECT_TRUE(storico(9).isEmpty());
    sessione->IBTransaction1.commit();
    EXPECT_EQ(storico(9), QStringList{"10/03/2026 - 12"});
    EXPECT_UI_CLEAN(script);
}

TEST_F(Storico, AFailureUndoesThisCallsWritesOnly)
{
    // The list refuses the new row after the row in force was ended.
    sql("CREATE EXCEPTION RIFIUTO 'prezzo rifiutato'");
    sql("CREATE TRIGGER LISTSCDTNET_RIFIUTO FOR LISTSCDTNET BEFORE INSERT AS BEGIN IF (NEW.PREZZO = 999) THEN "
        "EXCEPTION RIFIUTO; END");
    riga(5, "600", "2026-02-01", "2026-03-31");
    fresca();
    // Work of the window pending in the session's transaction.
    db::Query(dm->Archivio(), &sessione->IBTransaction1,
              "UPDATE ANAMAG SET DESCRIZIONE2='in corso' WHERE CODICE='SED-NOCE'")
        .exec();

    script.expectMessage(ui::Kind::Error, "Errore interno durante l'inserimento del prezzo vendita nel listino");
    EXPECT_FALSE(mag().AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "999", true));
    script.expectMessage(ui::Kind::Error, "Errore interno durante l'inserimento del prezzo al pubblico nel listino");
    EXPECT_FALSE(mag().AggiornaStoricoPrezziPubblico("TAV-NOCE", "", "5", "999", true));
    EXPECT_UI_CLEAN(script);
    // The session's transaction no longer holds the row ended yesterday,
    // and still holds the window's work.
    sessione->IBTransaction1.commit();
    EXPECT_EQ(storico(5), QStringList{"01/02/2026 31/03/2026 600"});
    EXPECT_EQ(anagrafica("DESCRIZIONE2", "SED-NOCE"), "in corso");
}

// An operation commits what it wrote and nothing else: the window's work
// pending in the session's main transaction stays pending, so it can still
// be undone after the operation.
TEST_F(Storico, AnOperationLeavesTheSessionsPendingWorkUncommitted)
{
    using Operazione = std::function<bool(stock::TDataModuleMagF &)>;
    const std::pair<const char *, Operazione> operazioni[] = {
        {"AggiornaStoricoPrezziVendita",
         [](stock::TDataModuleMagF &m) { return m.AggiornaStoricoPrezziVendita("TAV-NOCE", "", "5", "620", true); }},
        {"AssegnaStoricoPrezziVendita",
         [](stock::TDataModuleMagF &m) { return m.AssegnaStoricoPrezziVendita("TAV-NOCE", "", "5", "620"); }},
        {"SincStoricoVendita", [](stock::TDataModuleMagF &m) { return m.SincStoricoVendita("TAV-NOCE", "", "620", "5", true); }},
        {"CalcoloGiacenze", [](stock::TDataModuleMagF &m) { return m.CalcoloGiacenze("1", "TAV-NOCE", ""); }},
        {"SettaValoreTabX", [](stock::TDataModuleMagF &m) { return m.SettaValoreTabX("ProvaUnita", "1", false); }},
    };
    sql("DELETE FROM LISTSCDTNET");
    for (const auto &[nome, operazione] : operazioni) {
        SCOPED_TRACE(nome);
        fresca();
        db::Query(dm->Archivio(), &sessione->IBTransaction1,
                  "UPDATE ANAMAG SET DESCRIZIONE2='in corso' WHERE CODICE='SED-NOCE'")
            .exec();
        EXPECT_TRUE(operazione(mag()));
        sessione->IBTransaction1.rollback();
        EXPECT_NE(anagrafica("DESCRIZIONE2", "SED-NOCE"), "in corso");
    }
    // What the operations wrote is committed.
    EXPECT_EQ(storico(5), QStringList{"10/03/2026 - 620"});
    EXPECT_EQ(righe("SELECT TESTO FROM TABX WHERE NOME='ProvaUnita'"), QStringList{"1"});
    EXPECT_UI_CLEAN(script);
}

} // namespace
