// The documents data module's row amounts and article lookup.

#include "stock/ImportoRiga.h"
#include "stock/RiproduttoreSuoni.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"
#include "tests/support/DataModuleTest.h"

#include <stdexcept>

namespace {

using platform::Importo;

// The parse result is dereferenced unchecked, so t must be a well-formed canonical amount, with a
// dot before the decimals.
Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

// Each discount applies to what the one before it left, and rounding happens once, at the end: 100
// less 10% three times is 100 x 0.9 x 0.9 x 0.9 = 72.9, not the 70 of a single 30% discount.
TEST(ImportoRiga, CascadedDiscountsRoundedOnceToTheDecimals)
{
    struct Caso {
        const char *prezzo, *quantita, *s1, *s2, *s3;
        int decimali;
        const char *atteso;
    };
    // The row of 10.005 x -3 fixes the order of steps: the product -30.015 is rounded to -30.02,
    // while rounding the price first would give 10.01 x -3 = -30.03. A negative percentage raises
    // the amount, and halves move away from zero on both signs.
    const Caso casi[] = {
        {"100", "1", "10", "10", "10", 2, "72.9"},          // D = 27.1
        {"123.45", "7", "100", "0", "0", 2, "0"},          // all discounted
        {"80", "3", "50", "50", "0", 2, "60"},             // a quarter of 240
        {"0.125", "1", "0", "0", "0", 2, "0.13"},          // half a cent, away from zero
        {"-0.125", "1", "0", "0", "0", 2, "-0.13"},
        {"0.125", "-1", "0", "0", "0", 2, "-0.13"},
        {"10.005", "-3", "0", "0", "0", 2, "-30.02"},      // -30.015
        {"100", "1", "-10", "0", "0", 2, "110"},           // a surcharge
        {"19.99", "1", "33.3333", "0", "0", 2, "13.33"},   // 13.3267...
        {"2.5", "1", "0", "0", "0", 0, "3"},
        {"1.5", "3.3333", "0", "0", "0", 4, "5"},          // 4.99995
        {"1.5", "3.3333", "0", "0", "0", 9, "5"},          // more than four decimals count as four
        {"1234.5678", "1", "12.5", "7.25", "3", 2, "971.87"}, // 971.87106...
        {"0", "5", "10", "0", "0", 2, "0"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(stock::importoRiga(I(c.prezzo), I(c.quantita), I(c.s1), I(c.s2), I(c.s3), c.decimali), I(c.atteso))
            << c.prezzo << " x " << c.quantita << " - " << c.s1 << "+" << c.s2 << "+" << c.s3;
    // Past the amount type's range: 0, as a gross amount that cannot be formed.
    EXPECT_EQ(stock::importoRiga(Importo::max(), I("1000"), I("0"), I("0"), I("0"), 2), Importo());
}

// Records the paths it is asked to play instead of making a sound, so a test can check both which
// file was requested and how many times.
class FintoPlayer : public stock::RiproduttoreSuoni {
public:
    void Riproduci(const QString &file) override { suonati << file; }
    QStringList suonati;
};

class Vusk : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    Vusk() { controllaInvarianti = true; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        mag->SettaInterlocutore(ui::interlocutore());
        // The warehouse is chosen before the opening is looked up. Both values then select the
        // PROGMAG row that presente() reads.
        mag->MagazzinoCorrente = "1";
        mag->CheckUltimaApertura();
        vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione.get());
        vusk->SettaInterlocutore(ui::interlocutore());
        vusk->SettaDataModuleMagF(mag.get());
        vusk->SettaStockAudioPlayer(&player);
    }
    // A company setting, seen by the session's next reads.
    void impostazione(const QString &nome, const QString &valore)
    {
        DataModuleTest::impostazione(nome, valore);
        // A transaction already open could go on reading the archive as it was before the setting
        // was written, so it is ended and a new one begun. With none active there is nothing to
        // commit.
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    // Reads the stock straight from PROGMAG, as an independent figure to hold against the
    // lookup's. A null extension counts as the empty one, and a null result becomes "0", the same
    // canonical text a zero amount gives.
    QString presente(const char *codice, const char *estensione)
    {
        const QVariant v = scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE MAGAZZINO=? AND IDAPERTURA=? AND CODICE=? "
                                  "AND COALESCE(ESTENSIONE,'')=?",
                                  {mag->MagazzinoCorrente, mag->AperturaCorrente, QString::fromLatin1(codice),
                                   QString::fromLatin1(estensione)});
        return v.isNull() ? QStringLiteral("0") : db::toImporto(v).toCanonical();
    }
    // Members are destroyed in reverse order, so vusk goes first, before the player and the stock
    // module whose raw pointers it was given.
    FintoPlayer player;
    std::unique_ptr<stock::TDataModuleMagF> mag;
    std::unique_ptr<stock::TDataModuleVusk> vusk;
};

TEST_F(Vusk, RowAmountsRoundToTheStockModulesDecimals)
{
    // Half a cent at two decimals goes up: 10.005 becomes 10.01.
    EXPECT_EQ(vusk->CalcolaImportoRigaDDT(I("10.005"), I("1"), I("0"), I("0"), I("0")), I("10.01"));
    mag->Decimali = 3;
    // The seven methods share one signature, so a single loop of member pointers covers them. Here
    // 10.0005 x 0.729 = 7.2903645, which is 7.290 at three decimals; four would give 7.2904.
    for (auto f : {&stock::TDataModuleVusk::CalcolaImportoRigaDDT, &stock::TDataModuleVusk::CalcolaImportoRigaDDTCar,
                   &stock::TDataModuleVusk::CalcolaImportoRigaFattura, &stock::TDataModuleVusk::CalcolaImportoRigaFatturaCar,
                   &stock::TDataModuleVusk::CalcolaImportoRigaOrdF, &stock::TDataModuleVusk::CalcolaImportoRigaOrdC,
                   &stock::TDataModuleVusk::CalcolaImportoRigaCorrisp})
        EXPECT_EQ((vusk.get()->*f)(I("10.0005"), I("1"), I("10"), I("10"), I("10")), I("7.29"));
}

TEST_F(Vusk, LookupMatchesTheExtensionExactlyAndReadsTheCurrentStock)
{
    // The stock comparisons below depend on a real current opening, so the test stops here if
    // SetUp did not arrive at one.
    ASSERT_NE(mag->AperturaCorrente, "0");
    struct Caso {
        const char *codice, *estensione, *descrizione;
    };
    // SGAB-BAR appears with and without an extension, under different descriptions, so a match on
    // the code alone would show up as the wrong text.
    for (const Caso &c : {Caso{"TAV-NOCE", "", "Tavolo in noce 180x90"}, Caso{"SGAB-BAR", "", "Sgabello da bar"},
                          Caso{"SGAB-BAR", "BLU", "Sgabello da bar, seduta blu"}}) {
        stock::TArticolo a;
        a.Codice = c.codice;
        a.Estensione = c.estensione;
        // Values left over from an earlier use of the structure: the lookup has to reset the
        // commission to zero but leave the two Oma fields as they were.
        a.Provvigione = 7;
        a.OmaSoglia = 5;
        a.OmaCodice = "OMAGGIO";
        // Starts non-empty to prove that a successful lookup clears the error text.
        QString errore = "prima";
        ASSERT_TRUE(vusk->DecodificaArticolo(a, errore)) << c.codice << c.estensione;
        EXPECT_EQ(errore, "");
        EXPECT_EQ(a.Descrizione1, c.descrizione);
        EXPECT_EQ(a.QuantitaPresente.toCanonical(), presente(c.codice, c.estensione)) << c.codice << c.estensione;
        EXPECT_EQ(a.Provvigione, Importo());
        EXPECT_EQ(a.OmaSoglia, 5);
        EXPECT_EQ(a.OmaCodice, "OMAGGIO");
        EXPECT_FALSE(a.Bloccato);
    }
    stock::TArticolo t;
    t.Codice = "TAV-NOCE";
    QString errore;
    ASSERT_TRUE(vusk->DecodificaArticolo(t, errore));
    EXPECT_EQ(t.Codice2, "TN180");
    EXPECT_EQ(t.Udm, "PZ");
    EXPECT_EQ(t.CodIva, 22);
    EXPECT_EQ(t.PrezzoListinoFornitore, I("420"));
    EXPECT_EQ(t.Sconto1, I("10"));
    // The net purchase price is the supplier's list price less the discount: 420 - 10% = 378.
    EXPECT_EQ(t.PrezzoAcquistoNetto, I("378"));
    EXPECT_EQ(t.PrezzoVendita, I("690"));
    // Makes sure the stock comparison in the loop was not merely zero against zero for this
    // article.
    EXPECT_NE(presente("TAV-NOCE", ""), "0");

    // Without a progressive row in the current warehouse and opening: found,
    // no stock. Status "1": blocked; any other: not.
    sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE1, STATUS) VALUES ('NUOVO', 'Articolo nuovo', 1)");
    sql("INSERT INTO ANAMAG (CODICE, ESTENSIONE, DESCRIZIONE1, STATUS) VALUES ('NUOVO', 'X', 'Variante', 2)");
    stock::TArticolo n;
    n.Codice = "NUOVO";
    ASSERT_TRUE(vusk->DecodificaArticolo(n, errore));
    EXPECT_EQ(n.QuantitaPresente, Importo());
    EXPECT_TRUE(n.Bloccato);
    // The same structure is used again on purpose: Bloccato is still true from the previous lookup
    // and must be turned off by this one.
    n.Estensione = "X";
    ASSERT_TRUE(vusk->DecodificaArticolo(n, errore));
    EXPECT_EQ(n.Descrizione1, "Variante");
    EXPECT_FALSE(n.Bloccato);
    // Seen at once: the lookup's own transaction starts again each time.
    sql("UPDATE ANAMAG SET DESCRIZIONE1='Cambiata' WHERE CODICE='NUOVO' AND ESTENSIONE='X'");
    ASSERT_TRUE(vusk->DecodificaArticolo(n, errore));
    EXPECT_EQ(n.Descrizione1, "Cambiata");
    EXPECT_UI_CLEAN(script);
}

TEST_F(Vusk, AMissingArticleSoundsAndSaysSoOnlyWhenTheCheckIsOn)
{
    // The sound is configured from the start, so the silence in the first part comes from the
    // check being off and not from a missing path.
    impostazione("SUONOERROREDDTCAR", "/tmp/errore.wav");
    stock::TArticolo a;
    a.Codice = "TAV-NOCE";
    a.Estensione = "XYZ"; // the code exists, not with this extension
    a.Descrizione1 = "vecchia";
    QString errore;
    EXPECT_FALSE(vusk->DecodificaArticolo(a, errore));
    EXPECT_EQ(errore, "");
    // A failed lookup still wipes the old description, so the caller is not left showing another
    // article's text.
    EXPECT_EQ(a.Descrizione1, "");
    EXPECT_TRUE(player.suonati.isEmpty());

    // With the check on, the return value stays false; what changes is that the error text is
    // filled in and the sound is requested.
    impostazione("ControlloTestoDoc1", "1");
    EXPECT_FALSE(vusk->DecodificaArticolo(a, errore));
    EXPECT_EQ(errore, "Articolo inesistente");
    EXPECT_EQ(player.suonati, QStringList{"/tmp/errore.wav"});

    impostazione("SUONOERROREDDTCAR", QString());
    EXPECT_FALSE(vusk->DecodificaArticolo(a, errore));
    EXPECT_EQ(errore, "Articolo inesistente");
    // Without a configured file the message is still given but nothing more is played: the count
    // stays at the one sound from before.
    EXPECT_EQ(player.suonati.size(), 1);

    // The real player: a file that cannot be opened is an error for the caller.
    vusk->SettaStockAudioPlayer(nullptr);
    impostazione("SUONOERROREDDTCAR", "/nessuna/cartella/errore.wav");
    // The player's exception passes through the lookup instead of becoming a false result, so
    // callers have to be ready for both.
    EXPECT_THROW(vusk->DecodificaArticolo(a, errore), std::runtime_error);
    EXPECT_UI_CLEAN(script);
}

} // namespace
