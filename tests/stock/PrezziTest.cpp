// Article prices: the customer's price through the firm's price procedures
// (ours, or an archive's own), the dated net price lists, and the master's
// prices after a new sale or supplier list price.

#include "platform/core/Formats.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"
#include "tests/support/DataModuleTest.h"

#include <QFile>

#include <stdexcept>

namespace {

using platform::Importo;

QDate d(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), "yyyy-MM-dd"); }

class Prezzi : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    Prezzi() { controllaInvarianti = true; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        fmt::setEntryFormats(false);
        mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        mag->SettaInterlocutore(ui::interlocutore());
    }
    void impostazione(const QString &nome, const QString &valore)
    {
        DataModuleTest::impostazione(nome, valore);
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    // "price s1 s2 s3 commission | free goods" of the article for the customer.
    QString prezzo(const char *cliente, const char *codice, const char *estensione = "", const char *quantita = "1",
                   const char *agente = "")
    {
        stock::TArticolo a;
        a.Codice = codice;
        a.Estensione = estensione;
        if (!mag->PrezzoArticolo(cliente, "10/12/2026", quantita, agente, a))
            return QStringLiteral("no");
        return QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 %8 %9 %10")
            .arg(a.PrezzoVendita.toCanonical(), a.Sconto1.toCanonical(), a.Sconto2.toCanonical(), a.Sconto3.toCanonical(),
                 a.Provvigione.toCanonical())
            .arg(a.OmaSoglia)
            .arg(a.OmaCodice, a.OmaEstensione)
            .arg(a.OmaQuantita)
            .arg(a.OmaMultipli);
    }
    void fascia(const char *fascia, const char *articolo, const char *prezzo, const QVariant &quantitaMinima = {},
                const QVariant &agente = {}, const QVariant &cliente = {})
    {
        sql("INSERT INTO PREZZIFASCE (ID, FASCIA, CODICEARTICOLO, PREZZO, QUANTITAMINIMA, AGENTE, CLIENTE) VALUES "
            "(GEN_ID(IDPREZZIFASCECOUNTER, 1), ?, ?, ?, ?, ?, ?)",
            {fascia ? QVariant(QString(fascia)) : QVariant(), QString(articolo), QString(prezzo), quantitaMinima, agente,
             cliente});
    }
    // The session's main transaction sees what the fixture committed.
    void fresca()
    {
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    std::unique_ptr<stock::TDataModuleMagF> mag;
};

TEST_F(Prezzi, TheCustomersBandAndTheProcedureChosen)
{
    // C001 has band L2 (the demo's prices: 650 less 5%, 4% to the agent;
    // a chair free every four).
    sql("UPDATE CLIENTI SET TIPOPREZZO=NULL, INTESTATARIOFATTURA='C001' WHERE CODICE='C002'");
    sql("UPDATE CLIENTI SET TIPOPREZZO='L9', INTESTATARIOFATTURA='C001' WHERE CODICE='C003'");
    fascia("L9", "TAV-NOCE", "640");
    fascia("0", "TAV-NOCE", "700");
    fascia("L2", "TAV-NOCE", "600", "3");          // from three pieces
    fascia("L2", "SGAB-BAR", "12.3456");           // rounded to Decimali
    fascia("L2", "SGAB-BAR", "50", {}, {}, {});
    sql("UPDATE PREZZIFASCE SET ESTENSIONE='BLU' WHERE PREZZO=50");
    fascia("L2", "LAMP-01", "80", {}, "-1");       // the agent an empty code stands for
    fascia("L2", "LAMP-01", "85", {}, "AG01");
    struct Caso {
        const char *cliente, *codice, *estensione, *quantita, *agente, *atteso;
    };
    const Caso casi[] = {
        {"C001", "TAV-NOCE", "", "1", "", "650 5 0 0 4 | -1   -1 -1"},
        {"C002", "TAV-NOCE", "", "1", "", "650 5 0 0 4 | -1   -1 -1"}, // the invoice holder's band
        {"C003", "TAV-NOCE", "", "1", "", "640 0 0 0 0 | -1   -1 -1"}, // its own band first
        {"NESSUNO", "TAV-NOCE", "", "1", "", "700 0 0 0 0 | -1   -1 -1"}, // band "0" is a band
        {"C001", "TAV-NOCE", "", "3", "", "600 0 0 0 0 | -1   -1 -1"},
        {"C001", "TAV-NOCE", "", "2,5", "", "650 5 0 0 4 | -1   -1 -1"},
        {"C001", "TAV-NOCE", "", "2.5", "", "650 5 0 0 4 | -1   -1 -1"}, // the keypad's point: not 25
        {"C001", "TAV-NOCE", "", "3.000", "", "600 0 0 0 0 | -1   -1 -1"},
        {"C001", "TAV-NOCE", "", "", "", "650 5 0 0 4 | -1   -1 -1"},   // one unit
        {"C001", "TAV-NOCE", "", "0", "", "650 5 0 0 4 | -1   -1 -1"},
        {"C001", "TAV-NOCE", "", "tre", "", "650 5 0 0 4 | -1   -1 -1"},
        {"C001", "SED-NOCE", "", "1", "", "125 0 0 0 0 | 4 SED-NOCE  1 1"},
        {"C001", "SGAB-BAR", "", "1", "", "12.35 0 0 0 0 | -1   -1 -1"},
        {"C001", "SGAB-BAR", "BLU", "1", "", "50 0 0 0 0 | -1   -1 -1"},
        {"C001", "LAMP-01", "", "1", "", "80 0 0 0 0 | -1   -1 -1"},
        {"C001", "LAMP-01", "", "1", "AG01", "85 0 0 0 0 | -1   -1 -1"},
        {"C001", "SALOTTO", "", "1", "", "1150 0 0 0 0 | -1   -1 -1"}, // no band price: the master's
        {"", "TAV-NOCE", "", "1", "", "no"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(prezzo(c.cliente, c.codice, c.estensione, c.quantita, c.agente), c.atteso)
            << c.cliente << " " << c.codice << ":" << c.estensione << " q " << c.quantita << " ag " << c.agente;

    // The per-customer procedure with its setting: C002's own stool price.
    impostazione("DocAbilitaFascePromoVeloci", "1");
    sql("UPDATE CLIENTI SET TIPOPREZZO='L2', INTESTATARIOFATTURA=NULL WHERE CODICE='C002'");
    EXPECT_EQ(prezzo("C002", "SGAB-BAR"), "57 2 0 0 0 | -1   -1 -1");
    EXPECT_EQ(prezzo("C002", "TAV-NOCE"), "650 5 0 0 4 | -1   -1 -1");

    // Without the setting nothing is priced, and the free goods are reset.
    impostazione("DocAbilitaFasce", QString());
    stock::TArticolo a;
    a.Codice = "SED-NOCE";
    a.OmaSoglia = 9;
    a.OmaCodice = "X";
    a.OmaQuantita = 3;
    a.PrezzoVendita = Importo::fromInt(5);
    EXPECT_FALSE(mag->PrezzoArticolo("C001", "10/12/2026", "1", "", a));
    EXPECT_EQ(a.OmaSoglia, -1);
    EXPECT_EQ(a.OmaQuantita, -1);
    EXPECT_EQ(a.OmaCodice, "");
    EXPECT_EQ(a.PrezzoVendita, Importo::fromInt(5));
}

TEST_F(Prezzi, AnArchivesOwnProcedureTakesItsInputsByName)
{
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        sql(QStringLiteral("DROP PROCEDURE %1").arg(p));
    // Executable, inputs in another order, no free-goods outputs; fails for one article.
    sql("CREATE EXCEPTION E_PREZZO 'prezzo non trovato'");
    sql("CREATE PROCEDURE TROVAPREZZICONSCONTI (DATA DATE, QUANTITA DOUBLE PRECISION, ARTICOLO VARCHAR(30), "
        "ESTENSIONE VARCHAR(3), FASCIA VARCHAR(10)) RETURNS (PREZZONETTO DOUBLE PRECISION, SCONTOUNO NUMERIC(9,4), "
        "SCONTODUE NUMERIC(9,4), SCONTOTRE NUMERIC(9,4), PROVVIGIONE NUMERIC(18,6)) AS BEGIN "
        "IF (ARTICOLO = 'ROTTO') THEN EXCEPTION E_PREZZO; "
        "PREZZONETTO = EXTRACT(DAY FROM DATA) + QUANTITA / 1000.0 + IIF(FASCIA = 'L2', 0.1235, 0) + "
        "IIF(ESTENSIONE = '0', 100, 0); SCONTOUNO = 1; SCONTODUE = 2; SCONTOTRE = 3; "
        "PROVVIGIONE = 3.9935 + QUANTITA / 1000.0; END");
    dm->Archivio().releaseKeptStatements();
    EXPECT_EQ(prezzo("C001", "TAV-NOCE", "", "2"), "110.13 1 2 3 4 | -1   -1 -1"); // 10 + 0.002 + 0.1235 + 100
    // Values of more decimals than an amount holds, a real and a decimal, are
    // rounded once, to the company's decimals: 110.12495 is 110.12 and
    // 3.994950 is 3.99, not 110.1250 and 3.9950 rounded again.
    EXPECT_EQ(prezzo("C001", "TAV-NOCE", "", "1,45"), "110.12 1 2 3 3.99 | -1   -1 -1");
    EXPECT_EQ(prezzo("C001", "ROTTO"), "no");
}

TEST_F(Prezzi, DatedNetPriceLists)
{
    sql("DELETE FROM LISTSCDTNET");
    ASSERT_TRUE(mag->SettaPrezzoInListSc("TAV-NOCE", "", "7", "600,5", "01/01/2026", "31/03/2026"));
    ASSERT_TRUE(mag->SettaPrezzoInListSc("TAV-NOCE", "", "7", "620", "01/04/2026", ""));
    ASSERT_TRUE(mag->SettaPrezzoInListSc("TAV-NOCE", "", "7", "630", "01/06/2026", ""));
    ASSERT_TRUE(mag->SettaPrezzoInListSc("SGAB-BAR", "BLU", "7", "0", "01/01/2026", ""));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(scalar("SELECT LIST(ESTCODICE || ' ' || QUANTITASCAGLIONE) FROM LISTSCDTNET WHERE CODICEARTICOLO='TAV-NOCE'")
                  .toString()
                  .split(',')
                  .first(),
              "0 0.0000");
    struct Caso {
        const char *codice, *estensione, *data;
        double prezzo;
    };
    for (const Caso &c : {Caso{"TAV-NOCE", "", "2026-03-10", 600.5}, Caso{"TAV-NOCE", "", "2026-05-01", 620},
                          Caso{"TAV-NOCE", "", "2026-07-01", 630}, // both valid: the later start
                          Caso{"TAV-NOCE", "", "2025-12-31", 0}, Caso{"SGAB-BAR", "BLU", "2026-05-01", 0},
                          Caso{"TAV-NOCE", "X", "2026-05-01", 0}})
        EXPECT_DOUBLE_EQ(mag->PrezzoDaListSc(c.codice, c.estensione, "7", d(c.data)), c.prezzo) << c.codice << c.data;

    QString t;
    mag->ProponiDataFineValiditaListSc("TAV-NOCE", "", "7", d("2026-03-10"), t);
    EXPECT_EQ(t, "31/03/2026");
    mag->ProponiDataFineValiditaListSc("TAV-NOCE", "", "7", d("2026-07-10"), t);
    EXPECT_EQ(t, "");
    mag->VerificaDataInizioValiditaListSc("TAV-NOCE", "", "7", d("2026-05-10"), t);
    EXPECT_EQ(t, "01/04/2026");
    mag->VerificaDataInizioValiditaListSc("TAV-NOCE", "", "7", d("2025-05-10"), t);
    EXPECT_EQ(t, "");

    ASSERT_TRUE(mag->SettaDataFineValiditaListSc("TAV-NOCE", "", "7", d("2026-05-10"), d("2026-05-31")));
    EXPECT_DOUBLE_EQ(mag->PrezzoDaListSc("TAV-NOCE", "", "7", d("2026-06-01")), 630);
    sessione->IBTransaction1.start();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LISTSCDTNET WHERE DATAFINEVALIDITA='2026-05-31'").toInt(), 0); // not committed
    ASSERT_TRUE(mag->ModificaPrezzoInListSc("TAV-NOCE", "", "7", "625,25", d("2026-04-01")));
    EXPECT_DOUBLE_EQ(mag->PrezzoDaListSc("TAV-NOCE", "", "7", d("2026-05-01")), 625.25);
    ASSERT_TRUE(mag->ModificaPrezzoInListSc("TAV-NOCE", "", "7", "0", d("2026-06-01")));
    EXPECT_DOUBLE_EQ(mag->PrezzoDaListSc("TAV-NOCE", "", "7", d("2026-07-01")), 0);

    // A price that is no number: nothing written, the statement kept.
    QFile::remove("Errore.sql");
    EXPECT_FALSE(mag->SettaPrezzoInListSc("TAV-NOCE", "", "7", "6OO", "01/01/2027", ""));
    EXPECT_TRUE(QFile::exists("Errore.sql"));
    QFile::remove("Errore.sql");
    EXPECT_THROW(mag->SettaPrezzoInListSc("TAV-NOCE", "", "7", "600", "31/02/2027", ""), std::runtime_error);
    sessione->IBTransaction1.rollbackRetaining();
}

TEST_F(Prezzi, TheMastersPricesAfterANewSaleOrListPrice)
{
    sql("UPDATE ANAMAG SET NETTOPIUONERI=80, PERCRICARICOVENDITA=10 WHERE CODICE='SGAB-BAR'");
    fresca();
    auto riga = [&](const char *codice, const char *estensione) {
        return scalar("SELECT COALESCE(PREZZOLISTINOFORNITORE, -1) || ' ' || COALESCE(PREZZOACQUISTONETTO, -1) || ' ' || "
                      "COALESCE(NETTOPIUONERI, -1) || ' ' || COALESCE(PERCRICARICOVENDITA, -1) || ' ' || "
                      "COALESCE(PREZZOVENDITA, -1) FROM ANAMAG WHERE CODICE=? AND "
                      "COALESCE(ESTENSIONE,'')=?",
                      {QString(codice), QString(estensione)})
            .toString();
    };
    // Only the row without extension; markup over the cost.
    ASSERT_TRUE(mag->RiassegnaPrezzoVendita("SGAB-BAR", "", "100"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_TRUE(riga("SGAB-BAR", "").endsWith("80.0000 25.0000 100.0000")) << riga("SGAB-BAR", "").toStdString();
    EXPECT_TRUE(riga("SGAB-BAR", "BLU").endsWith(" 59.0000")) << riga("SGAB-BAR", "BLU").toStdString();
    // No cost: markup 0.
    ASSERT_TRUE(mag->RiassegnaPrezzoVendita("LAMP-01", "", "95,5"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_TRUE(riga("LAMP-01", "").endsWith("0.0000 0.0000 95.5000")) << riga("LAMP-01", "").toStdString();

    // A new list price: 100 less 10 and 5, plus 2% charges.
    sql("UPDATE ANAMAG SET SCONTO1=10, SCONTO2=5, SCONTO3=0, PERCONERI=2, PERCRICARICOVENDITA=50, PREZZOVENDITA=1 "
        "WHERE CODICE='TAV-NOCE'");
    fresca();
    ASSERT_TRUE(mag->RiassegnaPrezzoListinoForn("TAV-NOCE", "", "100"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(riga("TAV-NOCE", ""), "100.0000 85.5000 87.2100 50.0000 130.8150");
    // With the base band's discounts the sale price is the list price less them.
    impostazione("IDFasciaScoBase", "BASE");
    sql("INSERT INTO PREZZIFASCE (ID, FASCIA, CODICEARTICOLO, PREZZO, SCONTO1) VALUES (GEN_ID(IDPREZZIFASCECOUNTER, 1), "
        "'BASE', 'TAV-NOCE', 1, 20)");
    fresca();
    ASSERT_TRUE(mag->RiassegnaPrezzoListinoForn("TAV-NOCE", "", "100"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(riga("TAV-NOCE", ""), "100.0000 85.5000 87.2100 -8.2674 80.0000");
    // A list price 0 with no stored cost: the markup is 0, not a division by zero.
    sql("UPDATE ANAMAG SET NETTOPIUONERI=0, PREZZOACQUISTONETTO=0 WHERE CODICE='TAV-NOCE'");
    fresca();
    ASSERT_TRUE(mag->RiassegnaPrezzoListinoForn("TAV-NOCE", "", "0"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(riga("TAV-NOCE", ""), "0.0000 0.0000 0.0000 0.0000 80.0000");
}

} // namespace
