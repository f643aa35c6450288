// The stock data module's own services: the current warehouse and its
// latest opening, the settings it reads at creation and writes, and its
// small text helpers.

#include "framework/session/TTabXForm.h"
#include "tests/stock_services/Fixture.h"

namespace {

class Modulo : public servizi::ServiziTest {};

// The current warehouse, checked and described; its latest opening taken
// again when the warehouse changes, and stored only when it changed.
TEST_F(Modulo, TheCurrentWarehouseAndItsLatestOpening)
{
    sessione->ScriviParametroQuorven(sessione->DittaCorrente, "MagazzinoCorrente", "1");
    sql("DELETE FROM TABX WHERE NOME='IDAperturaCorrente'");
    fresca();
    stock::TDataModuleMagF &m = mag();
    EXPECT_EQ(m.MagazzinoCorrente, "1");
    EXPECT_EQ(m.AperturaCorrente, "2");
    QString testo = "invariato";
    EXPECT_TRUE(m.VerificaMagazzinoCorrente(testo));
    EXPECT_EQ(testo, "invariato");
    m.DescrizioneMagazzinoCorrente(testo);
    EXPECT_EQ(testo, "Magazzino centrale");
    // Unchanged: nothing written.
    EXPECT_TRUE(m.CheckUltimaApertura());
    EXPECT_EQ(righe("SELECT TESTO FROM TABX WHERE NOME='IDAperturaCorrente'"), QStringList());

    // A warehouse without openings: opening "0", stored company-wide.
    m.SettaMagazzinoCorrente("2");
    EXPECT_EQ(sessione->CaricaParametro("MagazzinoCorrente"), "2");
    EXPECT_EQ(m.AperturaCorrente, "0");
    EXPECT_EQ(righe("SELECT TESTO, UTENTE FROM TABX WHERE NOME='IDAperturaCorrente'"), QStringList{"0 -"});
    m.DescrizioneMagazzinoCorrente(testo);
    EXPECT_EQ(testo, "Showroom");

    const QString dove = "\r\nAndare in Magazzino - Magazzino corrente";
    m.MagazzinoCorrente = "99";
    EXPECT_FALSE(m.VerificaMagazzinoCorrente(testo));
    EXPECT_EQ(testo, "Attenzione: non è stato impostato un magazzino valido." + dove);
    m.DescrizioneMagazzinoCorrente(testo);
    EXPECT_EQ(testo, "");
    m.MagazzinoCorrente.clear();
    EXPECT_FALSE(m.VerificaMagazzinoCorrente(testo));
    EXPECT_EQ(testo, "Attenzione: non è stato impostato un magazzino." + dove);
    EXPECT_UI_CLEAN(script);
}

// Without the user's parameter the warehouse is "0"; the settings read at
// creation, and their defaults.
TEST_F(Modulo, TheSettingsReadAtCreation)
{
    sessione->ScriviParametroQuorven(sessione->DittaCorrente, "MagazzinoCorrente", "");
    for (const char *n : {"Decimali", "ModelloPersonalizzazioni", "SommaPrecarichi", "SommaOrdF", "SottraiPrescarichi",
                          "SottraiOrdC", "SottraiDifettosi"})
        impostazione(n, QString());
    {
        stock::TDataModuleMagF m(nullptr, sessione.get());
        EXPECT_EQ(m.MagazzinoCorrente, "0");
        EXPECT_EQ(m.AperturaCorrente, "0");
        EXPECT_EQ(m.Decimali, 2);
        EXPECT_EQ(m.ModelloPersonalizzazioni, "BASE");
        EXPECT_FALSE(m.SommaPrecarichi || m.SommaOrdF || m.SottraiPrescarichi || m.SottraiOrdC || m.SottraiDifettosi);
    }
    impostazione("Decimali", "3");
    impostazione("ModelloPersonalizzazioni", "KELM2012");
    impostazione("SommaPrecarichi", "1");
    impostazione("SottraiOrdC", "-1");
    impostazione("SottraiDifettosi", "0");
    {
        stock::TDataModuleMagF m(nullptr, sessione.get());
        EXPECT_EQ(m.Decimali, 3);
        EXPECT_EQ(m.ModelloPersonalizzazioni, "KELM2012");
        EXPECT_TRUE(m.SommaPrecarichi);
        EXPECT_TRUE(m.SottraiOrdC);
        EXPECT_FALSE(m.SottraiDifettosi);
    }
    impostazione("SommaOrdF", "forse");
    EXPECT_ANY_THROW(stock::TDataModuleMagF(nullptr, sessione.get()));
    EXPECT_UI_CLEAN(script);
}

// Settings written company-wide or per user, apostrophes as the acute
// accent; file names escaped; the serial comparison setting.
TEST_F(Modulo, SettingsWrittenAndSmallHelpers)
{
    stock::TDataModuleMagF &m = mag();
    EXPECT_TRUE(m.SettaValoreTabX("ProvaModulo", "l'anno", false));
    EXPECT_TRUE(m.SettaValoreTabX("ProvaModulo", "mio", true));
    EXPECT_TRUE(m.SettaValoreTabX("ProvaVuota", "", false));
    EXPECT_EQ(righe("SELECT TESTO, COALESCE(UTENTE, 0) FROM TABX WHERE NOME='ProvaModulo' ORDER BY 2"),
              QStringList({"l´anno 0", QStringLiteral("mio %1").arg(sessione->GetNumUser())}));
    EXPECT_EQ(righe("SELECT TESTO FROM TABX WHERE NOME='ProvaVuota'"), QStringList{"-"});
    QString v;
    m.ValoreTabX("ProvaModulo", true, v);
    EXPECT_EQ(v, "mio");

    QString nome;
    m.EscapeNomeFile("a:b/c\\d*e?f\"g<h>i|j", nome);
    EXPECT_EQ(nome, "a--b--c--d--e--f--g--h--i--j");

    const std::pair<const char *, int> confronti[] = {{"Standard2", 1}, {"Standard6", 5}, {"", 0}, {"Altro", 0}};
    for (const auto &[testo, valore] : confronti) {
        impostazione("CompSeriali", testo);
        EXPECT_EQ(m.ValoreStdCompSeriali(), valore) << testo;
    }
    sessione->ScriviParametroQuorven(sessione->DittaCorrente, "CoefficienteTerminalino", "120");
    EXPECT_EQ(m.CoefficienteTerminalino(), 120);
    sessione->ScriviParametroQuorven(sessione->DittaCorrente, "CoefficienteTerminalino", "molto");
    EXPECT_EQ(m.CoefficienteTerminalino(), 0);
    EXPECT_UI_CLEAN(script);
}

} // namespace
