// Kits carried from customer orders: the price distribution, the dialog's
// rules and the dialog itself offscreen, the explosion modes as the rows
// written into a delivery note or an invoice.

#include "documents/windows/RipDistForm.h"
#include "documents/RiportoRighe.h"
#include "stock/ImportoRiga.h"
#include "tests/orders/Fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using documents::ComponenteKit;
using documents::RegoleRipDist;
using platform::Importo;
using namespace ordini;

// The text must be in canonical form, with a decimal point and no thousands separator, because the
// parsed result is dereferenced without a check.
Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

// The kit's price is spread in proportion to the list value of the components, that is quantity by
// list price added up. In the first case this is 2 x 10 + 1 x 5 = 25; at a kit price of 20 the
// factor is 0.8, and the unit prices become 8 and 4.
TEST(DistribuzionePrezzoKit, ComponentsAddUpToTheKitPriceTheLastTakingTheRoundingDifference)
{
    struct Caso {
        const char *nome;
        const char *prezzoKit;
        std::vector<ComponenteKit> componenti;
        std::vector<const char *> attesi;
    };
    // Two cases traced: with 10.01 on a list value of 10 the prices round to 1.00 and 3.00, which
    // make 10.00; a cent cannot be split over three pieces, so the first goes to 1.01. With a last
    // quantity of 0.01 the factor is 10 / 6.04004 = 1.6556, giving 9.93 and 6.63.
    const std::vector<Caso> casi = {
        {"discount 20 on 25", "20", {{I("2"), I("10")}, {I("1"), I("5")}}, {"8", "4"}},
        // d = 12.5: 0.875 -> 0.88 each; 3 x 0.88 + 0.88 misses 3.50 by 0.02
        {"rounding to the last", "3.5", {{I("3"), I("1")}, {I("1"), I("1")}}, {"0.88", "0.86"}},
        // no list value: each keeps its list price, the last the remainder per unit
        {"list value 0", "9", {{I("1"), I("0")}, {I("2"), I("0")}}, {"0", "4.5"}},
        // a last quantity up to 0.01 keeps its price: the one before takes the difference
        {"tiny last quantity", "10", {{I("1"), I("6")}, {I("0.01"), I("4.004")}}, {"9.93", "6.63"}},
        // small quantities count by their value, not by their unit price
        // (counted whole, they left the last -60.58)
        {"tiny quantities", "50", {{I("0.005"), I("100")}, {I("0.01"), I("40")}, {I("2"), I("20")}},
         {"122.25", "48.9", "24.45"}},
        // the last would go below zero (the first's rounding passes the kit's
        // price): the first takes the difference
        {"free last component", "10", {{I("1"), I("3.333")}, {I("1"), I("0")}}, {"10", "0"}},
        // the last, of quantity 3, cannot reach the cent: the first can
        {"last of quantity three", "10.01", {{I("1"), I("1")}, {I("3"), I("3")}}, {"1.01", "3"}},
        {"surcharge", "30", {{I("2"), I("10")}, {I("1"), I("5")}}, {"12", "6"}},
        {"one component", "7.77", {{I("3"), I("2")}}, {"2.59"}},
    };
    for (const Caso &c : casi) {
        const auto r = documents::DistribuisciPrezzoKit(I(c.prezzoKit), c.componenti);
        // Stops the test on a wrong size, since the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(r.size(), c.attesi.size()) << c.nome;
        Importo somma;
        for (size_t k = 0; k < r.size(); ++k) {
            EXPECT_EQ(r[k], I(c.attesi[k])) << c.nome << " component " << k;
            EXPECT_GE(r[k], Importo()) << c.nome << " component " << k;
            // Products keep four decimals so that tiny quantities still count: 0.01 x 6.63 adds
            // 0.0663 to 9.93, in all 9.9963. That is 0.0037 from the kit's 10, within the half
            // cent allowed below.
            somma += c.componenti[k].quantita.times(r[k], 4);
        }
        // The rows add up to the kit's price, to the cent.
        EXPECT_LE((somma - I(c.prezzoKit)).abs(), I("0.005")) << c.nome << ": " << somma.toCanonical().toStdString();
    }
    // An inner kit's components take their band price, or their list price
    // when the band has none (0 or -1).
    const std::vector<ComponenteKit> interni = {{I("1"), I("5"), true, I("7.25")},
                                                {I("2"), I("3"), true, Importo()},
                                                {I("1"), I("4"), true, I("-1")}};
    // The kit price of 100 has no influence on inner components: 1 x 7.25, 2 x 3 and 1 x 4 make
    // 17.25, and no remainder is put on the last one.
    const auto r = documents::DistribuisciPrezzoKit(I("100"), interni);
    EXPECT_EQ(r, (std::vector<Importo>{I("7.25"), I("3"), I("4")}));
}

// The component rows as written: each row's quantity the archive's (four
// decimals), its amount that of its price and quantity, the rows adding up to
// the kit row's amount exactly.
TEST(DistribuzionePrezzoKit, TheRowsAmountsAreTheirQuantityTimesPriceAndAddUpToTheKitRow)
{
    // Unlike the test above, which looks at prices for one kit, these cases look at whole rows:
    // the kit's row quantity, the discount and the decimals of the price all take part.
    struct Caso {
        const char *nome;
        const char *prezzoKit;
        const char *kit; // quantity of kits on the row
        std::vector<ComponenteKit> componenti;
        int decimaliPrezzo = 4;
        const char *sconto = "0";
        // "quantity|price|amount" of each row, when the case names them
        std::vector<const char *> attese = {};
    };
    // The case of the unit priced apart needs two rows for one component. The total is 1000 x
    // 10.01 = 10010 for 3000 pieces, but 3000 x 3.3366 is 10009.80 and 3000 x 3.3367 is 10010.10.
    // So 2999 pieces take 10006.46 and the one left over takes the remaining 3.54.
    const std::vector<Caso> casi = {
        // 8 x 7.07 = 56.56: the last row takes 23.40 of the 79.96, 11.70 a unit
        {"four kits", "19.99", "4", {{I("2"), I("7.30")}, {I("0.5"), I("12.10")}}, 4, "0",
         {"8|7.07|56.56", "2|11.7|23.4"}},
        {"0.004 per kit", "0.40", "1", {{I("0.004"), I("100")}}, 4, "0", {"0.004|100|0.4"}},
        {"0.005 per kit", "0.50", "1", {{I("0.005"), I("100")}}, 4, "0", {"0.005|100|0.5"}},
        {"0.004 per kit, three kits", "0.40", "3", {{I("0.004"), I("100")}, {I("1"), I("0")}}, 3, "0",
         {"0.012|100|1.2", "3|0|0"}},
        {"a unit priced apart", "10.01", "1000", {{I("3"), I("3")}}, 3, "0", {"2999|3.3366|10006.46", "1|3.54|3.54"}},
        {"four kits, discounts", "19.99", "4", {{I("2"), I("7.30")}, {I("0.5"), I("12.10")}}, 4, "12.5"},
        {"invoice, three decimals", "3.5", "7", {{I("3"), I("1")}, {I("1"), I("1")}}, 3, "0"},
        {"kits by the fraction", "6.99", "2.5", {{I("0.333"), I("4.5")}, {I("1.25"), I("2")}}, 3, "0"},
        {"many kits, many rows", "47.13", "37", {{I("1"), I("9.99")}, {I("3"), I("3.33")}, {I("7"), I("1.11")}}, 3, "7"},
        {"tiny quantities", "50", "7", {{I("0.005"), I("100")}, {I("0.01"), I("40")}, {I("2"), I("20")}}, 4, "0"},
        {"free last component", "10", "3", {{I("1"), I("3.333")}, {I("1"), I("0")}}, 4, "0"},
        {"large quantity, discounted", "0.0701", "9999", {{I("7"), I("0.01")}}, 3, "33"},
    };
    for (const Caso &c : casi) {
        const Importo kit = I(c.kit), sconto = I(c.sconto);
        // The same calculation is handed to RigheComponentiKit and used for the checks, so both
        // sides round alike: one discount, the other two at zero, the amount to two decimals.
        auto importo = [&](const Importo &p, const Importo &q) {
            return stock::importoRiga(p, q, sconto, Importo(), Importo(), 2);
        };
        // Quantities are multiplied out and rounded to four decimals before the rows are made, as
        // for 0.333 x 2.5 = 0.8325. The rows must then add up to these figures.
        std::vector<Importo> quantita;
        for (const ComponenteKit &k : c.componenti)
            quantita.push_back(k.quantita.times(kit, 4));
        // The target is the kit row's own amount, discounted and rounded once over the whole
        // quantity, and not the amount of one kit multiplied afterwards.
        const Importo totale = importo(I(c.prezzoKit), kit);
        const auto prezzi = documents::DistribuisciPrezzoKit(I(c.prezzoKit), c.componenti);
        const auto righe =
            documents::RigheComponentiKit(totale, c.componenti, quantita, prezzi, c.decimaliPrezzo, importo);
        Importo somma;
        // Quantities are gathered by component index because one component may come back in more
        // than one row, such as 2999 + 1 for 3000.
        std::vector<Importo> perComponente(c.componenti.size());
        QStringList scritte;
        for (const auto &r : righe) {
            EXPECT_EQ(r.importo, importo(r.prezzo, r.quantita)) << c.nome;
            EXPECT_GE(r.prezzo, Importo()) << c.nome;
            somma += r.importo;
            perComponente[r.componente] += r.quantita;
            scritte << r.quantita.toCanonical() + "|" + r.prezzo.toCanonical() + "|" + r.importo.toCanonical();
        }
        // Equality is exact here, without the half cent of tolerance that the unit prices are
        // given in the test before.
        EXPECT_EQ(somma, totale) << c.nome << ": " << scritte.join(", ").toStdString();
        EXPECT_EQ(perComponente, quantita) << c.nome;
        // Cases without named rows are still held to the general rules above; they serve to try
        // awkward discounts and fractions.
        if (!c.attese.empty()) {
            QStringList attese;
            for (const char *a : c.attese)
                attese << a;
            EXPECT_EQ(scritte, attese) << c.nome;
        }
    }
}

TEST(RegoleRipDist, TagChecksAndButtons)
{
    // The number must be made of digits, be closed by ">" and fit the range accepted: a letter, a
    // missing bracket and 70000 each give 0, which stands for no mode. 12 is returned as it is,
    // although the modes go from 1 to 8. With two tags the first one counts.
    const std::pair<const char *, int> tag[] = {
        {"<TIPO ESPLOSIONE DISTINTA=4>", 4},
        {"note\r\n<TIPO ESPLOSIONE DISTINTA=12> e altro", 12},
        {"<TIPO ESPLOSIONE DISTINTA=X>", 0},
        {"<tipo esplosione distinta=4>", 0}, // as written: the explosion upper-cases nothing
        {"<TIPO ESPLOSIONE DISTINTA=4", 0},
        {"<TIPO ESPLOSIONE DISTINTA=70000>", 0},
        {"<TIPO ESPLOSIONE DISTINTA=2><TIPO ESPLOSIONE DISTINTA=5>", 2},
        {"", 0},
    };
    for (const auto &[note, atteso] : tag)
        EXPECT_EQ(RegoleRipDist::TipoEsplosione(QString::fromLatin1(note)), atteso) << note;

    // `campo` says which entry is wrong: 0 for the quantity, 1 to 3 for the discounts, -1 when the
    // data are accepted.
    struct Verifica {
        const char *q, *s1, *s2, *s3;
        const char *messaggio;
        int campo;
    };
    // An empty discount is accepted but an empty quantity is not. Zero is refused while a negative
    // quantity passes. Numbers are read with a decimal comma, and a percent sign makes a discount
    // invalid.
    const Verifica verifiche[] = {
        {"", "", "", "", "Errore inserimento Quantità!", 0},
        {"0", "", "", "", "Errore inserimento Quantità!", 0},
        {"tre", "", "", "", "Errore inserimento Quantità!", 0},
        {"-2", "", "", "", "", -1},
        {"1,5", "10", "5,5", "", "", -1},
        {"3", "x", "", "", "Errore inserimento Sconto1!", 1},
        {"3", "", "5%", "", "Errore inserimento Sconto2!", 2},
        {"3", "1", "2", "z", "Errore inserimento Sconto3!", 3},
    };
    for (const Verifica &v : verifiche) {
        int campo = -1;
        EXPECT_EQ(RegoleRipDist::VerificaDati(QString::fromUtf8(v.q), v.s1, v.s2, v.s3, &campo),
                  QString::fromUtf8(v.messaggio))
            << v.q << " " << v.s1 << " " << v.s2 << " " << v.s3;
        EXPECT_EQ(campo, v.campo) << v.q;
    }

    // The first argument switches the per-button settings on. While it is off, the eight buttons
    // are enabled whatever the settings say; once it is on, a button needs a "1" at its own
    // position, and an empty value disables it.
    const std::array<QString, 8> nessuno{}, alcuni{"", "", "1", "", "", "", "", "1"};
    for (bool b : RegoleRipDist::PulsantiAbilitati(false, nessuno))
        EXPECT_TRUE(b);
    for (bool b : RegoleRipDist::PulsantiAbilitati(true, nessuno))
        EXPECT_FALSE(b);
    EXPECT_EQ(RegoleRipDist::PulsantiAbilitati(true, alcuni),
              (std::array<bool, 8>{false, false, true, false, false, false, false, true}));

    // Each button's text must lead back to the mode it came from, as the dialog returns text and
    // the explosion works with the number.
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ(RegoleRipDist::Modo(RegoleRipDist::Risultato(m)), m);
    // Cancelling, or closing without a result, does not stop the operation: both lead to mode 1.
    EXPECT_EQ(RegoleRipDist::Modo("CANCEL"), 1);
    EXPECT_EQ(RegoleRipDist::Modo(""), 1);
    EXPECT_EQ(RegoleRipDist::Risultato(7), "SENZA PREZZI NO SCARICO ESPL");
}

// Tests that carry a kit row from an order into a note or an invoice. The usual course is a tag in
// the customer's notes to choose the mode, then riporta(), then a comparison of the stored rows.
class Kit : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        impostazione("AbilitaTagSpecialiDistinte", "1");
        // In spite of the name, "1" is the value with which a kit from an order is exploded; with
        // "0" the row is carried as it stands, as a test further down checks.
        impostazione("DisabilitaDistinteOrdini", "1");
        // The list value is 2 x 10 + 1 x 5 = 25. A kit sold at 20 therefore puts 8 and 4 on its
        // components, and three kits give 6 x 8 = 48 and 3 x 4 = 12, the figures found in many of
        // the expected rows.
        kit("AB12", {{"C1", "2", "10"}, {"C2", "1", "5", 1}});
    }
    void noteCliente(const QString &note) { sql("UPDATE CLIENTI SET NOTETECNICHE=? WHERE CODICE='C001'", {note}); }
    // Carries one row of kit AB12, 3 kits at 20.00 (amount 60), from an order.
    bool riporta(bool fattura = false, const QString &articolo = "AB12")
    {
        // The order uses the fixed ID 900, so a test that calls this again must delete the earlier
        // order and its movement first.
        ordine(900, true, "C001", {{articolo, "3", "20", "60"}});
        const RigaDati r = dallOrdine(movimento(900, 1), articolo, "3", "20", "60");
        return fattura ? salva(bruvo->RiportaRigaFTC("500", r, "T")) : salva(bruvo->RiportaRigaDDTC("500", r, "T"));
    }
};

// One pass for each mode that the tag can select, with the complete block of rows expected. Mode 1
// is reached through the dialog in another test.
TEST_F(Kit, ModeFromTheCustomersNotesWritesItsBlockWithoutAsking)
{
    struct Caso {
        int modo;
        QStringList attese;
    };
    // The code is padded with blanks to 15 characters, and the figure at the end is the number of
    // kits.
    const QString testata2 = "***AB12           *   ***3";
    // Modes 2, 3 and 4 give every component the article's price of 99 and the whole amount of 60,
    // without VAT code or movement. Modes 5 and 6 keep a single row for the kit with its own price
    // and movement. Modes 7 and 8 spread the price, so 48 and 12 make 60, and differ in whether
    // the kit's or the components' codes are written. 12 belongs to no mode and leaves just the
    // empty row.
    const std::vector<Caso> casi = {
        {2, {"1||" + testata2 + "||||||", "2|C1|Componente C1|6|99|60|||", "3|C2|Componente C2|3|99|60||<NOSTAMPAFT>|",
             "4||***||||||", "5||||||||"}},
        {4, {"1|C1|Componente C1|6|99|60|||", "2|C2|Componente C2|3|99|60||<NOSTAMPAFT>|", "3||||||||"}},
        {3, {"1||AB12||||||", "2|C1|Componente C1|6|99|60|||", "3|C2|Componente C2|3|99|60||<NOSTAMPAFT>|",
             "4||||||||"}},
        {5, {"1||***AB12           *   ###3|3|20|60|22||M", "2||***||||||", "3||||||||"}},
        {6, {"1||Sedia AB12|3|20|60|22||M"}},
        {7, {"1|AB12|<**AB12           *   **>3||||22||M", "2||Componente C1|6|8|48|4||",
             "3||Componente C2|3|4|12|4|<NOSTAMPAFT>|", "4||<*>||||||", "5||||||||"}},
        {8, {"1||<**AB12           *   **>3||||22||M", "2|C1|Componente C1|6|8|48|4||",
             "3|C2|Componente C2|3|4|12|4|<NOSTAMPAFT>|", "4||<*>||||||", "5||||||||"}},
        {12, {"1||||||||"}},
    };
    for (const Caso &c : casi) {
        // Each pass writes order 900 again, so document rows, movement and order must go first;
        // the order's rows are deleted before its header.
        sql("DELETE FROM RIGHEDDT");
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM RIGHEORDC");
        sql("DELETE FROM ORDC");
        // Other words stand around the tag to show that it is found inside ordinary notes.
        noteCliente(QStringLiteral("Cliente storico <TIPO ESPLOSIONE DISTINTA=%1> consegna al mattino").arg(c.modo));
        ASSERT_TRUE(riporta()) << c.modo;
        QStringList attese = c.attese;
        if (c.modo == 6) // no closing row, the empty one after the block
            attese << "2||||||||";
        EXPECT_EQ(righe("RIGHEDDT"), attese) << "mode " << c.modo;
        // The movement counts as fulfilled in full in every mode, also in 2 to 4 and 12, where no
        // row of the document refers to it.
        EXPECT_EQ(mov(movimento(900, 1)), "3 3 0 -") << c.modo;
    }
    // No dialog was announced to the script, so one that opened would show up as a failure here.
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Kit, ASpreadComponentWithoutItsOwnVatCodeTakesTheKitsAndStaysInTheInvoiceTotal)
{
    // C2's article has no VAT code: its share of the kit's price is still
    // sold, and taxed as the kit is (the order row's code, else the
    // customer's usual one); C1 keeps its own.
    sql("UPDATE ANAMAG SET CODIVA=NULL WHERE CODICE='C2'");
    struct Caso {
        int modo;
        bool fattura;
        const char *ivaRiga;
        const char *attesa;
    };
    // Both an empty code and "0" on the order row count as missing and lead to the customer's
    // usual code, the 10 set by the fixture. The last case must stay an invoice with code 22,
    // because the totals checked after the loop are those of the rows it leaves.
    const Caso casi[] = {{7, false, "22", "22"}, {8, false, "", "10"}, {7, true, "0", "10"}, {8, true, "22", "22"}};
    for (const Caso &c : casi) {
        for (const char *t : {"RIGHEDDT", "RIGHE", "MOVORD", "RIGHEORDC", "ORDC"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        noteCliente(QStringLiteral("<TIPO ESPLOSIONE DISTINTA=%1>").arg(c.modo));
        ordine(900, true, "C001", {{"AB12", "3", "20", "60"}});
        RigaDati r = dallOrdine(movimento(900, 1), "AB12", "3", "20", "60");
        // Replaces the 22 that the helper puts on each row, so the code under test comes from the
        // case.
        r.imposta("CODIVA", c.ivaRiga);
        ASSERT_TRUE(c.fattura ? salva(bruvo->RiportaRigaFTC("500", r, "T")) : salva(bruvo->RiportaRigaDDTC("500", r, "T")))
            << c.modo;
        const QStringList scritte = righe(c.fattura ? "RIGHE" : "RIGHEDDT");
        // Five rows: the kit's heading, two components, the closing mark and the empty row. The
        // size is checked first because the rows are then read by index.
        ASSERT_EQ(scritte.size(), 5) << c.modo;
        EXPECT_EQ(scritte[1].section('|', 5, 6), "48|4") << c.modo << c.fattura;
        EXPECT_EQ(scritte[2].section('|', 5, 6), QStringLiteral("12|") + c.attesa) << c.modo << c.fattura;
    }
    // The invoice's totals hold the whole kit: 48 at 4% and 12 at 22%.
    ASSERT_TRUE(vusk->CalcolaTotaliFattura("500", true));
    EXPECT_EQ(db::toImporto(scalar("SELECT TOTALEMERCE FROM FATTURE WHERE ID=500")).toCanonical(), "60");
    // 4% of 48 is 1.92 and 22% of 12 is 2.64, together 4.56. If C2's row had no VAT code of its
    // own, its 12 would have no rate to be taxed at.
    EXPECT_EQ(db::toImporto(scalar("SELECT TOTALEIVA FROM FATTURE WHERE ID=500")).toCanonical(), "4.56");
    EXPECT_EQ(db::toImporto(scalar("SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=500")).toCanonical(), "64.56");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Kit, WithThreeDecimalsASpreadComponentsAmountIsRoundedOnce)
{
    // 6 x 8.00 less 0.24% = 47.8848: to the cent 47.88, not 47.885 and then 47.89.
    // The kit row: 60 less 0.24% = 59.86; 3 x 4.00 less 0.24% = 11.97 would
    // leave the rows a cent short, so the last takes 4.003 (11.98).
    mag->Decimali = 3;
    noteCliente("<TIPO ESPLOSIONE DISTINTA=8>");
    // The stored amount is written with a point, while the same figure in the row data below has a
    // comma, the form in which the module receives entered numbers.
    ordine(900, true, "C001", {{"AB12", "3", "20", "59.86"}});
    RigaDati r = dallOrdine(movimento(900, 1), "AB12", "3", "20", "59,86");
    // Set after the helper, which leaves the discount empty.
    r.imposta("SCONTO", "0,24");
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", r, "T")));
    const QStringList scritte = righe("RIGHEDDT");
    ASSERT_EQ(scritte.size(), 5);
    EXPECT_EQ(scritte[1].section('|', 3, 5), "6|8|47.88");
    // The last row has to make 59.86 - 47.88 = 11.98. Divided by 3 pieces and by 0.9976 this is
    // 4.0029, written 4.003 with three decimals.
    EXPECT_EQ(scritte[2].section('|', 3, 5), "3|4.003|11.98");
    // A discount of more decimals than the row holds: the row's amount is
    // that of the discount the row shows (0.01%: 6 x 8.00 = 47.9952, 48.00).
    for (const char *t : {"RIGHEDDT", "MOVORD", "RIGHEORDC", "ORDC"})
        sql(QStringLiteral("DELETE FROM %1").arg(t));
    ordine(900, true, "C001", {{"AB12", "3", "20", "59.99"}});
    r = dallOrdine(movimento(900, 1), "AB12", "3", "20", "59,99");
    // The order's amount follows from the full discount, 60 less 0.0113% = 59.99, while the rows
    // are computed with the 0.01% they can hold.
    r.imposta("SCONTO", "0,0113");
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", r, "T")));
    const QStringList altre = righe("RIGHEDDT");
    ASSERT_EQ(altre.size(), 5);
    EXPECT_EQ(altre[1].section('|', 3, 5), "6|8|48");
    // What is left is 59.99 - 48.00 = 11.99; over 3 pieces and 0.9999 that is 3.9971, hence a
    // price of 3.997, this time below the plain 4.00.
    EXPECT_EQ(altre[2].section('|', 3, 5), "3|3.997|11.99");
}

TEST_F(Kit, SpreadRowsKeepTheirQuantityAndAddUpToTheKitRow)
{
    // Rows "quantity|price|amount" of the components, into a note and an
    // invoice (three decimals of price): each row's amount its quantity
    // times its price, the rows adding up to the kit row's amount.
    kit("KQ4", {{"D1", "0.004", "100"}});
    // D1 already exists from the kit before, so this call adds just a new bill that uses it with
    // another quantity.
    kit("KQ5", {{"D1", "0.005", "100"}});
    kit("KR", {{"D2", "2", "7.30"}, {"D3", "0.5", "12.10"}});
    // Mode 8 is chosen because it writes the component's code on its row, which the filter below
    // needs.
    noteCliente("<TIPO ESPLOSIONE DISTINTA=8>");
    struct Caso {
        const char *kit, *quantita, *prezzo, *importo;
        QStringList attese;
    };
    // KR has a list value of 2 x 7.30 + 0.5 x 12.10 = 20.65, so at 19.99 the first price is 7.07.
    // With three kits 6 x 7.07 = 42.42 leaves 17.55 of the 59.97, and divided by 1.5 pieces that
    // is 11.7 again.
    const Caso casi[] = {
        {"KQ4", "1", "0.40", "0.40", {"0.004|100|0.4"}},
        {"KQ5", "1", "0.50", "0.50", {"0.005|100|0.5"}},
        {"KR", "4", "19.99", "79.96", {"8|7.07|56.56", "2|11.7|23.4"}},
        {"KR", "3", "19.99", "59.97", {"6|7.07|42.42", "1.5|11.7|17.55"}},
    };
    for (bool fattura : {false, true}) {
        for (const Caso &c : casi) {
            for (const char *t : {"RIGHEDDT", "RIGHE", "MOVORD", "RIGHEORDC", "ORDC"})
                sql(QStringLiteral("DELETE FROM %1").arg(t));
            ordine(900, true, "C001", {{c.kit, c.quantita, c.prezzo, c.importo}});
            // The case holds its figures once, with a point for the database; the row data need
            // the same figures with a comma.
            const QString prezzo = QString::fromLatin1(c.prezzo).replace('.', ','),
                          importo = QString::fromLatin1(c.importo).replace('.', ',');
            // The Latin-1 buffers are temporaries and last until the end of this statement, which
            // is long enough for the call that reads them.
            const RigaDati r = dallOrdine(movimento(900, 1), c.kit, c.quantita, prezzo.toLatin1().constData(),
                                          importo.toLatin1().constData());
            ASSERT_TRUE(fattura ? salva(bruvo->RiportaRigaFTC("500", r, "T"))
                                : salva(bruvo->RiportaRigaDDTC("500", r, "T")))
                << c.kit;
            QStringList scritte;
            // Headings, closing marks and the empty row have no code beginning with D, so the
            // filter leaves the component rows alone whatever the shape of the block.
            for (const QString &riga : righe(fattura ? "RIGHE" : "RIGHEDDT"))
                if (riga.section('|', 1, 1).startsWith('D'))
                    scritte << riga.section('|', 3, 5);
            EXPECT_EQ(scritte, c.attese) << c.kit << " x " << c.quantita << (fattura ? " invoice" : " note");
        }
    }
}

TEST_F(Kit, ThePostedNoteUnloadsTheComponentsQuantity)
{
    kit("KQ4", {{"D1", "0.004", "100"}});
    noteCliente("<TIPO ESPLOSIONE DISTINTA=8>");
    // Three kits of 0.004 make 0.012, a quantity that rounding to two decimals would turn into
    // 0.01 and so lose part of.
    ordine(900, true, "C001", {{"KQ4", "3", "0.40", "1.20"}});
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", dallOrdine(movimento(900, 1), "KQ4", "3", "0,40", "1,20"), "T")));
    ASSERT_TRUE(bruvo->ScaricaArticoliDDTC("500"));
    // The unloading also works in the session's main transaction, so it is committed before the
    // movements are added up.
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(db::toImporto(scalar("SELECT SUM(QUANTITA) FROM MOVMAG WHERE CODICEARTICOLO='D1'")).toCanonical(),
              "0.012");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Kit, WithoutAModeTheDialogAsksAndItsButtonDecides)
{
    // A letter in the tag is no mode: the dialog opens, locked, with the row's quantity.
    noteCliente("<TIPO ESPLOSIONE DISTINTA=B>");
    // The values are copied out while the dialog is open and checked after the operation has
    // returned.
    QString quantita, codice;
    bool bloccata = false, nascosti = false;
    // What to do with the dialog has to be announced before the call, as the operation waits
    // inside it until the handler gives a result.
    script.expectModal("RipDistForm", [&](QDialog *d) {
        // The script hands over a plain QDialog; the cast rests on the name it was announced
        // under, which is that of this form.
        auto *f = static_cast<documents::TRipDistForm *>(d);
        quantita = f->EditQuantita->text();
        codice = f->EditCodiceArticolo->text();
        bloccata = f->EditQuantita->isReadOnly() && f->EditSconto1->isReadOnly();
        nascosti = f->ButtonChiudi->isHidden() && f->ButtonSelTutto->isHidden() && f->ComboFornitori->isHidden();
        // The buttons are indexed from 0, so position 3 is mode 4.
        f->PulsantiModo[3]->click();
        return d->result();
    });
    // Choosing this button also brings up a notice, which has to be expected or the script would
    // not end clean.
    script.expectMessage(ui::Kind::Warning, "non sono ancora correttamente reimplementati");
    ASSERT_TRUE(riporta());
    EXPECT_EQ(quantita, "3");
    EXPECT_EQ(codice, "AB12");
    EXPECT_TRUE(bloccata);
    EXPECT_TRUE(nascosti);
    EXPECT_EQ(righe("RIGHEDDT").size(), 3); // mode 4: two components and the empty row
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();

    // Closed from its title bar: no result, mode 1.
    sql("DELETE FROM RIGHEDDT");
    sql("DELETE FROM MOVORD");
    sql("DELETE FROM RIGHEORDC");
    sql("DELETE FROM ORDC");
    // The handler presses no button, so the form's result text stays empty, and an empty result
    // counts as mode 1.
    script.expectModal("RipDistForm", [](QDialog *) { return int(QDialog::Rejected); });
    ASSERT_TRUE(riporta());
    // value(0) gives an empty text if no row was written, so the check fails in the ordinary way
    // instead of reading past the end of the list.
    EXPECT_TRUE(righe("RIGHEDDT").value(0).startsWith("1||***AB12           *   ---3"));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The tag asks for mode 2 throughout, so the plain row shows that the article's type and the
// setting are looked at before the customer's mode.
TEST_F(Kit, PlainRowWhenKitsAreOffOrTheArticleIsNoKit)
{
    noteCliente("<TIPO ESPLOSIONE DISTINTA=2>");
    impostazione("CasiEsplDistArt", "1");
    // First reason: the article still has its bill, but its type is no longer that of a kit.
    sql("UPDATE ANAMAG SET TIPOARTICOLO='N' WHERE CODICE='AB12'");
    ASSERT_TRUE(riporta());
    EXPECT_EQ(righe("RIGHEDDT"), QStringList{"1|AB12|Sedia AB12|3|20|60|22||M"});

    sql("DELETE FROM RIGHEDDT");
    sql("DELETE FROM MOVORD");
    sql("DELETE FROM RIGHEORDC");
    sql("DELETE FROM ORDC");
    // The type is put back before the setting is switched off, so the second plain row has one
    // cause and not two.
    sql("UPDATE ANAMAG SET TIPOARTICOLO='K' WHERE CODICE='AB12'");
    impostazione("DisabilitaDistinteOrdini", "0");
    ASSERT_TRUE(riporta());
    EXPECT_EQ(righe("RIGHEDDT"), QStringList{"1|AB12|Sedia AB12|3|20|60|22||M"});
    EXPECT_TRUE(script.clean());
}

TEST_F(Kit, ACodeLongerThanTheHeaderIsRefusedBeforeAnythingIsWritten)
{
    // The code has 18 characters and the heading has room for 15. Mode 2 is one of those that
    // write the code into such a heading.
    kit("KITMOLTOLUNGO-1234", {{"C1", "1", "1"}});
    noteCliente("<TIPO ESPLOSIONE DISTINTA=2>");
    script.expectMessage(ui::Kind::Error, "supera i 15 caratteri");
    EXPECT_FALSE(riporta(false, "KITMOLTOLUNGO-1234"));
    EXPECT_TRUE(righe("RIGHEDDT").isEmpty());
    // The movement must remain open as well: 3 ordered and 0 fulfilled, so the order row can still
    // be carried later.
    EXPECT_EQ(mov(movimento(900, 1)), "3 0 0 -");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Kit, KindARowsTakeTheKitsCustomerPriceOfTheOrderDate)
{
    noteCliente("<TIPO ESPLOSIONE DISTINTA=4>");
    QStringList chiamate;
    // The hook stands in for the customer price lookup; it records what it was asked and answers
    // 17.5, a figure found nowhere else in the data. The price goes back through the article
    // passed by reference.
    bruvo->PrezzoArticoloCliente = [&](const QString &cliente, const QString &data, const QString &q,
                                       const QString &agente, stock::TArticolo &a) {
        chiamate << QStringList{cliente, data, q, agente, a.Codice}.join(' ');
        a.PrezzoVendita = I("17.5");
        return true;
    };
    ASSERT_TRUE(riporta(true));
    // The unit price is the hook's and no longer the list price of 99, but the amount remains the
    // 60 of the order row on both components.
    EXPECT_EQ(righe("RIGHE"), (QStringList{"1|C1|Componente C1|6|17.5|60|||", "2|C2|Componente C2|3|17.5|60||<NOSTAMPAFT>|",
                                           "3||||||||"}));
    // Asked once for each component with that component's quantity, 6 and 3, but for the kit's
    // code AB12. The date is the order's, not the invoice's 14 December. The two blanks surround
    // an agent that is empty.
    EXPECT_EQ(chiamate, (QStringList{"C001 01/12/2026 6  AB12", "C001 01/12/2026 3  AB12"}));
}

TEST_F(Kit, KindARowsArePricedByTheStockModulesProcedureWhenNoneIsPutInItsPlace)
{
    // No price road of the caller's own: the kit's price for the customer
    // through the archive's price procedure (C001 in band 3, the kit priced
    // there), not its list price of 99.
    sql("INSERT INTO PREZZIFASCE (ID, FASCIA, CODICEARTICOLO, PREZZO) VALUES (9001, '3', 'AB12', 12.345)");
    sql("UPDATE CLIENTI SET TIPOPREZZO='3' WHERE CODICE='C001'");
    // Without this setting the bands are not used, and the price of 12.345 written above would
    // have no effect.
    impostazione("DocAbilitaFasce", "1");
    noteCliente("<TIPO ESPLOSIONE DISTINTA=4>");
    // Makes sure the test takes the module's own way: no hook is set here, unlike in the test
    // before.
    ASSERT_FALSE(bruvo->PrezzoArticoloCliente);
    ASSERT_TRUE(riporta(true));
    const QStringList r = righe("RIGHE");
    // Checked first, as the next lines read the first two rows by index.
    ASSERT_GE(r.size(), 2);
    // The band price 12.345 is expected rounded to two decimals, 12.35.
    EXPECT_TRUE(r[0].startsWith("1|C1|Componente C1|6|12.35|")) << r[0].toStdString();
    EXPECT_TRUE(r[1].startsWith("2|C2|Componente C2|3|12.35|")) << r[1].toStdString();
}

TEST_F(Kit, InnerKitComponentsArePricedFromTheBands)
{
    // KIT1 is one KIT2; KIT2's components are priced from band 3.
    kit("KIT2", {{"P1", "2", "10"}, {"P2", "1", "4"}});
    // KIT2 has to exist before this call. Already in the master as a kit, it keeps its type;
    // otherwise it would be added here as a plain piece and have nothing of its own to explode.
    kit("KIT1", {{"KIT2", "1", "24"}});
    // The band for the inner components is taken from this tag in the outer kit's notes, not from
    // the customer.
    sql("UPDATE ANAMAG SET NOTE='<FasciaRiferimento=3>' WHERE CODICE='KIT1'");
    sql("CREATE TABLE PREZZIFASCIA_PROVA (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), PREZZO NUMERIC(18,4))");
    sql("INSERT INTO PREZZIFASCIA_PROVA VALUES ('3', 'P1', 9.125)");
    // The firm's own procedure in place of the archive's simple ones.
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        sql(QStringLiteral("DROP PROCEDURE %1").arg(p));
    // Returns 0 for an article without a band price, which is the sign to fall back on the list
    // price. P1 has a price in band 3 and P2 has none, so both ways are tried in one kit.
    sql("CREATE PROCEDURE TROVAPREZZICONSCONTI (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(3), "
        "QUANTITA NUMERIC(18,4), DATA DATE) RETURNS (PREZZONETTO NUMERIC(18,4)) AS BEGIN "
        "PREZZONETTO = NULL; SELECT PREZZO FROM PREZZIFASCIA_PROVA WHERE FASCIA=:FASCIA AND ARTICOLO=:ARTICOLO "
        "INTO :PREZZONETTO; IF (PREZZONETTO IS NULL) THEN PREZZONETTO = 0; SUSPEND; END");
    noteCliente("<TIPO ESPLOSIONE DISTINTA=8>");
    impostazione("DocAbilitaFasce", "1");
    EXPECT_EQ(bruvo->PrezzoArticoloFascie("3", "P1", "", "2", ""), I("9.13"));
    // Without a band the answer is zero, the same as for a price not found, even though P1 does
    // have one in band 3.
    EXPECT_EQ(bruvo->PrezzoArticoloFascie("", "P1", "", "2", ""), Importo());
    // Two kits at 30 make 60, but the components of the inner kit keep their own prices: 4 x 9.13
    // + 2 x 4 = 44.52, with no difference moved to the last.
    ordine(900, true, "C001", {{"KIT1", "2", "30", "60"}});
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", dallOrdine(movimento(900, 1), "KIT1", "2", "30", "60"), "T")));
    // P1 at its band price 9.13, P2 without one at its list price 4.
    EXPECT_EQ(righe("RIGHEDDT").mid(1, 2),
              (QStringList{"2|P1|Componente P1|4|9.13|36.52|4||", "3|P2|Componente P2|2|4|8|4||"}));

    // Bands off: the bill's prices.
    sql("DELETE FROM RIGHEDDT");
    // The first carrying fulfilled the movement; setting it back to 0 lets the same order row be
    // carried again without writing a new order.
    sql("UPDATE MOVORD SET QUANTITAEVASA=0");
    impostazione("DocAbilitaFasce", "0");
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", dallOrdine(movimento(900, 1), "KIT1", "2", "30", "60"), "T")));
    EXPECT_EQ(righe("RIGHEDDT").mid(1, 2),
              (QStringList{"2|P1|Componente P1|4|10|40|4||", "3|P2|Componente P2|2|4|8|4||"}));
}

// Tests that use the dialog directly, offscreen, on a kit of three components.
class Dialogo : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        kit("AB12", {{"C1", "2", "10"}, {"C2", "1", "5"}, {"C3", "1", "1"}});
        // C3 is removed after kit() has created it, so its bill row remains while its article does
        // not. It stands for a component unknown to the master, which has no supplier to show.
        sql("DELETE FROM ANAMAG WHERE CODICE='C3'");
        sql("UPDATE ANAMAG SET FORNITORE='F001' WHERE CODICE IN ('C1', 'C2')");
    }
};

TEST_F(Dialogo, DefaultModeFromTheNotesInAnyCaseAndTheChecks)
{
    sql("UPDATE CLIENTI SET NOTETECNICHE='consegna <tipo esplosione distinta=3>' WHERE CODICE='C001'");
    // The notes are written before the form is built, because the default mode is already there
    // once the constructor has run.
    documents::TRipDistForm f(nullptr, sessione.get(), "AB12", "0", "C001");
    // The dialog finds the tag in small letters too, while RegoleRipDist::TipoEsplosione gives 0
    // for the same spelling. A customer with such a note is therefore asked, but with the default
    // proposed.
    EXPECT_EQ(f.TipoEsplosioneDefault(), 3);
    // The "&" before the number is Qt's mark for a keyboard shortcut and belongs to the text
    // compared.
    EXPECT_EQ(f.ButtonRiportoDefault->text(), "Riporto default: &3");
    EXPECT_TRUE(f.ButtonRiportoDefault->isEnabled());
    // Position 2 is mode 3, the default, shown in bold and underlined; its neighbour is checked to
    // have stayed normal.
    EXPECT_TRUE(f.PulsantiModo[2]->font().bold() && f.PulsantiModo[2]->font().underline());
    EXPECT_FALSE(f.PulsantiModo[1]->font().bold());
    EXPECT_TRUE(f.windowTitle().startsWith("Informazione Ripartizione Distinta In Fattura - Ditta: "));
    // Components, one supplier listed once, none for an article not in the master.
    ASSERT_EQ(f.Componenti(), 3);
    // C1 and C2 share supplier F001, which is listed once, after a first entry that stands for no
    // supplier. Its index is therefore 1.
    EXPECT_EQ(f.ComboFornitori->count(), 2);
    EXPECT_EQ(f.ComboCodiceFornitori->itemText(1), "F001");
    EXPECT_EQ(f.GridDistint->item(2, 5)->text(), "");
    EXPECT_EQ(f.GridDistint->item(0, 5)->text(), "Legnami del Nord S.p.A.");

    // Quantity 0 is refused and the form stays open; a negative one passes.
    f.EditQuantita->setText("0");
    script.expectMessage("Errore inserimento Quantità!");
    f.PulsantiModo[1]->click();
    EXPECT_TRUE(f.Risultato.isEmpty());
    // The negative quantity has to pass, as otherwise the message would be about the quantity and
    // not about the second discount.
    f.EditQuantita->setText("-1");
    f.EditSconto2->setText("abc");
    script.expectMessage("Errore inserimento Sconto2!");
    f.PulsantiModo[1]->click();
    EXPECT_TRUE(f.Risultato.isEmpty());
    // The wrong discount is removed so that the next click gets through the checks, with the
    // quantity still at -1.
    f.EditSconto2->clear();
    // Enter runs the default button: mode 3 with its notice.
    script.expectMessage(ui::Kind::Warning, "Velisca FB");
    f.ButtonRiportoDefault->click();
    EXPECT_EQ(f.Risultato, "CON PREZZI");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Dialogo, DefaultOutsideTheModesAndButtonsDisabledBySettings)
{
    sql("UPDATE CLIENTI SET NOTETECNICHE='<TIPO ESPLOSIONE DISTINTA=12>' WHERE CODICE='C001'");
    // Turns on the choice of buttons by settings; from then on a button needs its own "1", and
    // here the fifth has it.
    impostazione("AbilitaPersPulsantiRipDist", "1");
    impostazione("AbilitaPulsanteRipDist5", "1");
    documents::TRipDistForm f(nullptr, sessione.get(), "AB12", "0", "C001");
    EXPECT_EQ(f.ButtonRiportoDefault->text(), "Riporto default: &12");
    // A valid quantity is entered so that the empty result below comes from mode 12, which has no
    // button, and not from a refused entry.
    f.EditQuantita->setText("1");
    f.ButtonRiportoDefault->click();
    EXPECT_TRUE(f.Risultato.isEmpty());
    for (int k = 0; k < 8; ++k) {
        EXPECT_FALSE(f.PulsantiModo[size_t(k)]->font().bold()) << k;
        // The fifth button is at position 4 and is the one left enabled.
        EXPECT_EQ(f.PulsantiModo[size_t(k)]->isEnabled(), k == 4) << k;
    }
    impostazione("AbilitaPulsanteRipDist5", "0");
    // A second form is built because the changed setting is to be read by a constructor, not by
    // the form already there.
    documents::TRipDistForm g(nullptr, sessione.get(), "AB12", "0", "C001");
    for (QPushButton *b : g.PulsantiModo)
        EXPECT_FALSE(b->isEnabled());
    g.ButtonChiudi->click();
    // Closing remains possible with all eight mode buttons disabled.
    EXPECT_EQ(g.Risultato, "CANCEL");
}

TEST_F(Dialogo, SelectionAllNoneBySupplierAndDoubleClick)
{
    documents::TRipDistForm f(nullptr, sessione.get(), "AB12", "0", "C001");
    // One character for each component in grid order, so "110" means C1 and C2 selected and C3
    // not.
    auto selezionati = [&] {
        QString s;
        for (int r = 0; r < f.Componenti(); ++r)
            s += f.Selezionato(r) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(selezionati(), "111");
    f.ButtonDeselTutto->click();
    EXPECT_EQ(selezionati(), "000");
    // Entry 1 is F001, and the selection starts from none, so exactly the supplier's two
    // components must come on.
    f.ComboFornitori->setCurrentIndex(1);
    f.ButtonSelForn->click();
    EXPECT_EQ(selezionati(), "110");
    // A text typed by hand that matches no supplier must select nothing, and in particular not
    // fall back on the entry chosen before.
    f.ComboFornitori->setEditText("Nessuno di questi");
    f.ButtonDeselTutto->click();
    f.ButtonSelForn->click();
    EXPECT_EQ(selezionati(), "000");
    // Does what a double click on the row does: the third component, deselected until now, becomes
    // selected.
    f.CommutaSelezione(2);
    EXPECT_EQ(selezionati(), "001");
    EXPECT_EQ(f.GridDistint->item(2, 0)->background().color(), documents::TRipDistForm::ColoreSfondo());
    f.ButtonSelTutto->click();
    EXPECT_EQ(selezionati(), "111");
}

} // namespace
