// Instalments from payment terms: one table of cases (amounts to the cent,
// due dates, exclusions) and the terms that make a calculation impossible.

#include "schedule/CalcoloScadenze.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using schedule::CalcolaDecorrenza;
using schedule::CalcolaScadenze;
using schedule::ErroreScadenze;

namespace {

// The parse result is dereferenced unchecked, so a text passed here has to be a valid canonical
// amount. Text also keeps the cents exact, since nothing passes through a double.
Importo E(const char *testo) { return *Importo::fromCanonical(QString::fromLatin1(testo)); }
QDate D(int y, int m, int d) { return QDate(y, m, d); }

// One row of the table. Amounts stay as text until the test converts them, and termini changes
// only the terms the case is about, on top of base().
struct Caso {
    const char *nome;
    std::function<void(schedule::TPagamento &)> termini;
    const char *totale;
    const char *iva;
    QDate dataDocumento;
    std::vector<const char *> importi; // empty: amounts not checked
    std::vector<QDate> scadenze;       // empty: dates not checked
};

// The neutral terms a case starts from: start on the document date (Decorrenza 0) and one
// instalment. Code 7 is not arbitrary for the error test below, which expects messages to start
// with "Pagamento 7".
schedule::TPagamento base()
{
    schedule::TPagamento p;
    p.Codice = 7;
    p.Decorrenza = 0;
    p.NumeroRate = 1;
    return p;
}

// The amounts follow one rule: the equal share is rounded to the cent and the first instalment is
// the total less the other shares. With 1000 and VAT 180.33 on the first of three, 819.67 / 3
// gives 273.22 and 1000 - 546.44 leaves 453.56. With the VAT alone on the first, 819.67 / 2 =
// 409.835 rounds to 409.84, which leaves 180.32, one cent under the VAT.
const std::vector<Caso> &casi()
{
    // Built once, on the first call, so the returned reference stays good. Among the rows, a
    // minimum of 100 on 250 allows two instalments, not the four asked for. An offset of 60 days
    // moves two calendar months, 45 is counted in days (15 January to 1 March), and -45 goes back
    // one whole month.
    static const std::vector<Caso> c = {
        {"vat on the first instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; p.IvaSuPrimaRata = true; p.IntervalloMesiTraRate = 1; },
         "1000", "180.33", D(2025, 1, 10), {"453.56", "273.22", "273.22"},
         {D(2025, 1, 10), D(2025, 2, 10), D(2025, 3, 10)}},
        {"first instalment the vat alone, share rounded half away from zero",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; p.PrimaRataSoloIva = true; },
         "1000", "180.33", D(2025, 1, 10), {"180.32", "409.84", "409.84"}, {}},
        {"remainder to the first instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; },
         "100", "0", D(2025, 1, 10), {"33.34", "33.33", "33.33"}, {}},
        {"no count and no minimum: one instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 0; },
         "250", "45", D(2025, 1, 10), {"250"}, {D(2025, 1, 10)}},
        {"minimum amount lowers the count",
         [](schedule::TPagamento &p) { p.NumeroRate = 4; p.ValoreMinimoRata = E("100"); },
         "250", "0", D(2025, 1, 10), {"125", "125"}, {}},
        {"minimum above the total: one instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 2; p.ValoreMinimoRata = E("100"); },
         "50", "0", D(2025, 1, 10), {"50"}, {}},
        {"minimum with no count: one instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 0; p.ValoreMinimoRata = E("100"); },
         "1000", "0", D(2025, 1, 10), {"1000"}, {}},
        {"minimum counts the whole total, vat included",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; p.ValoreMinimoRata = E("100"); p.IvaSuPrimaRata = true; },
         "300", "54", D(2025, 1, 10), {"136", "82", "82"}, {}},
        {"worked dates: month end start, end-of-month rule, exclusion to the 10th of the next month",
         [](schedule::TPagamento &p) {
             // Decorrenza 1 moves 20 January to 31 January. Thirty days count as one month, giving
             // 28 February, and the month end is kept afterwards: 31 March, then 30 April.
             p.Decorrenza = 1; p.NumeroRate = 3; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1;
             // The three arrays are read together by index. Type 1 sends a date in the excluded
             // month to the given day of the month after, so 31 March becomes 10 April while 30
             // April is untouched.
             p.MeseEscluso[0] = 3; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 10;
         },
         "300", "0", D(2025, 1, 20), {"100", "100", "100"},
         {D(2025, 2, 28), D(2025, 4, 10), D(2025, 4, 30)}},
        {"the same in a leap year",
         [](schedule::TPagamento &p) {
             // 5 January 2024 starts from 31 January, and one month on is the 29th of February
             // instead of the 28th. The amounts are left empty, so only the dates are compared.
             p.Decorrenza = 1; p.NumeroRate = 3; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1;
             p.MeseEscluso[0] = 3; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 10;
         },
         "300", "0", D(2024, 1, 5), {}, {D(2024, 2, 29), D(2024, 4, 10), D(2024, 4, 30)}},
        {"60 days are two months",
         [](schedule::TPagamento &p) { p.DiffGgRata1DaDecorr = 60; },
         "10", "0", D(2025, 1, 15), {}, {D(2025, 3, 15)}},
        {"45 days are days",
         [](schedule::TPagamento &p) { p.DiffGgRata1DaDecorr = 45; },
         "10", "0", D(2025, 1, 15), {}, {D(2025, 3, 1)}},
        {"-45 days are one month back",
         [](schedule::TPagamento &p) { p.DiffGgRata1DaDecorr = -45; },
         "10", "0", D(2026, 3, 15), {}, {D(2026, 2, 15)}},
        {"-30 days are one month back",
         [](schedule::TPagamento &p) { p.DiffGgRata1DaDecorr = -30; },
         "10", "0", D(2026, 3, 31), {}, {D(2026, 2, 28)}},
        {"no end-of-month rule with the document date as start",
         [](schedule::TPagamento &p) { p.NumeroRate = 2; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1; },
         "10", "0", D(2025, 1, 31), {"5", "5"}, {D(2025, 2, 28), D(2025, 3, 28)}},
        {"excluded month, one month later, month end kept",
         [](schedule::TPagamento &p) {
             // The start is 31 July, so the plain due dates are 31 August and 30 September.
             p.Decorrenza = 1; p.NumeroRate = 2; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1;
             // Type 0 moves a date one month on and needs no day. 31 August becomes 30 September,
             // the same date as the second instalment: two instalments may fall due together and
             // are not merged.
             p.MeseEscluso[0] = 8; p.TipoEsclusione[0] = 0;
         },
         "10", "0", D(2025, 7, 15), {}, {D(2025, 9, 30), D(2025, 9, 30)}},
        {"exclusions in order: August then September moves twice",
         [](schedule::TPagamento &p) {
             // 15 July plus one month is 15 August, the date the exclusions then work on.
             p.DiffGgRata1DaDecorr = 30;
             p.MeseEscluso[0] = 8; p.TipoEsclusione[0] = 0;
             // The second slot tests the date already moved by the first: 15 August becomes 15
             // September, which matches here and becomes 15 October.
             p.MeseEscluso[1] = 9; p.TipoEsclusione[1] = 0;
         },
         "10", "0", D(2025, 7, 15), {}, {D(2025, 10, 15)}},
        {"exclusions in order: September then August moves once",
         [](schedule::TPagamento &p) {
             p.DiffGgRata1DaDecorr = 30;
             // This slot meets 15 August and does not match. The next one moves the date to 15
             // September, and earlier slots are not tried again, so the order of the slots changes
             // the result.
             p.MeseEscluso[0] = 9; p.TipoEsclusione[0] = 0;
             p.MeseEscluso[1] = 8; p.TipoEsclusione[1] = 0;
         },
         "10", "0", D(2025, 7, 15), {}, {D(2025, 9, 15)}},
        {"exclusion to a day of the same month",
         [](schedule::TPagamento &p) { p.MeseEscluso[2] = 12; p.TipoEsclusione[2] = 2; p.GiornoPosticipo[2] = 20; },
         "10", "0", D(2025, 12, 3), {}, {D(2025, 12, 20)}},
        {"exclusion to a day the month lacks: its last day",
         [](schedule::TPagamento &p) { p.MeseEscluso[0] = 4; p.TipoEsclusione[0] = 2; p.GiornoPosticipo[0] = 31; },
         "10", "0", D(2025, 4, 3), {}, {D(2025, 4, 30)}},
        {"exclusion to the 30th of February: its last day",
         [](schedule::TPagamento &p) { p.MeseEscluso[0] = 1; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 30; },
         "10", "0", D(2025, 1, 3), {}, {D(2025, 2, 28)}},
        {"exclusion day 0: the month's last day",
         [](schedule::TPagamento &p) { p.MeseEscluso[0] = 6; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 0; },
         "10", "0", D(2025, 6, 3), {}, {D(2025, 7, 31)}},
        {"exclusion of an unknown type leaves the date",
         [](schedule::TPagamento &p) { p.MeseEscluso[0] = 6; p.TipoEsclusione[0] = 5; p.GiornoPosticipo[0] = 10; },
         "10", "0", D(2025, 6, 3), {}, {D(2025, 6, 3)}},
        {"shift does not carry to the following instalments",
         [](schedule::TPagamento &p) {
             // Before any exclusion the dates are 5 January, 5 February and 5 March.
             p.NumeroRate = 3; p.IntervalloMesiTraRate = 1;
             // Only 5 February is moved, to 25 March. The third is counted from the unmoved dates
             // and stays on 5 March, so the due dates need not be in ascending order.
             p.MeseEscluso[0] = 2; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 25;
         },
         "30", "0", D(2025, 1, 5), {}, {D(2025, 1, 5), D(2025, 3, 25), D(2025, 3, 5)}},
        {"fixed start day",
         [](schedule::TPagamento &p) { p.Decorrenza = 2; p.GiornoDecorrenza = 15; p.DiffGgRata1DaDecorr = 30; },
         "10", "0", D(2025, 3, 2), {}, {D(2025, 4, 15)}},
        {"credit note: the remainder on the first, negative like the shares",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; },
         "-100", "0", D(2025, 1, 10), {"-33.34", "-33.33", "-33.33"}, {}},
        {"credit note with the vat on the first instalment",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; p.IvaSuPrimaRata = true; },
         "-1000", "-180.33", D(2025, 1, 10), {"-453.56", "-273.22", "-273.22"}, {}},
        {"december excluded: the 10th of january of the next year, the next instalment on its own day",
         [](schedule::TPagamento &p) {
             // 15 November gives 15 December and 15 January as the plain dates.
             p.NumeroRate = 2; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1;
             // The month after December is January of the next year, so the first instalment lands
             // on 10 January 2026, still ahead of the second on the 15th.
             p.MeseEscluso[0] = 12; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 10;
         },
         "10", "0", D(2025, 11, 15), {"5", "5"}, {D(2026, 1, 10), D(2026, 1, 15)}},
        {"december then january excluded: moved on into february",
         [](schedule::TPagamento &p) {
             p.DiffGgRata1DaDecorr = 30;
             p.MeseEscluso[0] = 12; p.TipoEsclusione[0] = 1; p.GiornoPosticipo[0] = 10;
             // The first slot turns 15 December into 10 January 2026. This one then finds January
             // excluded and moves it on to 15 February.
             p.MeseEscluso[1] = 1; p.TipoEsclusione[1] = 1; p.GiornoPosticipo[1] = 15;
         },
         "10", "0", D(2025, 11, 15), {}, {D(2026, 2, 15)}},
        {"twelve month ends from the 29th through a leap february",
         [](schedule::TPagamento &p) {
             // 29 December starts from 31 December. The share is 1000 / 12 = 83.33, and eleven of
             // them make 916.63, so the first instalment is 83.37.
             p.Decorrenza = 1; p.NumeroRate = 12; p.DiffGgRata1DaDecorr = 30; p.IntervalloMesiTraRate = 1;
         },
         "1000", "0", D(2023, 12, 29),
         {"83.37", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33", "83.33"},
         {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30),
          D(2024, 7, 31), D(2024, 8, 31), D(2024, 9, 30), D(2024, 10, 31), D(2024, 11, 30), D(2024, 12, 31)}},
        {"24 instalments: the shares rounded up, the first takes the negative remainder",
         [](schedule::TPagamento &p) { p.NumeroRate = 24; p.IntervalloMesiTraRate = 1; },
         "1000", "0", D(2025, 1, 10),
         {"41.59", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67",
          "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67", "41.67"},
         {}},
        {"zero total: instalments of nothing",
         [](schedule::TPagamento &p) { p.NumeroRate = 3; },
         "0", "0", D(2025, 1, 10), {"0", "0", "0"}, {}},
        {"cash: no days, due on the document date",
         [](schedule::TPagamento &p) { p.DiffGgRata1DaDecorr = 0; },
         "10", "0", D(2025, 2, 28), {"10"}, {D(2025, 2, 28)}},
        {"end of month plus 45 days: the month end reached",
         [](schedule::TPagamento &p) {
             // 31 January plus 45 days is 17 March. With an end-of-month start the date is then
             // carried to the end of the month it reached, 31 March, and the next follows on 30
             // April.
             p.Decorrenza = 1; p.NumeroRate = 2; p.DiffGgRata1DaDecorr = 45; p.IntervalloMesiTraRate = 1;
         },
         "10", "0", D(2025, 1, 10), {}, {D(2025, 3, 31), D(2025, 4, 30)}},
        {"credit note amounts are negative shares",
         [](schedule::TPagamento &p) { p.NumeroRate = 0; },
         "-50", "-9", D(2025, 1, 10), {"-50"}, {}},
    };
    return c;
}

TEST(CalcoloScadenze, TableOfCases)
{
    for (const Caso &c : casi()) {
        // All cases run in one test, so the name attached here is what tells which row failed.
        SCOPED_TRACE(c.nome);
        // Fresh terms for each row, otherwise an exclusion or a minimum set by one case would
        // carry into the next.
        schedule::TPagamento p = base();
        c.termini(p);
        schedule::ArrayOfScadenze r;
        // The start date has to be worked out first, because CalcolaScadenze takes that date and
        // not the document's. A throw here is fatal and ends the whole table, not just this row.
        ASSERT_NO_THROW(CalcolaScadenze(p, 4, E(c.totale), E(c.iva), CalcolaDecorrenza(p, c.dataDocumento), r));
        if (!c.importi.empty()) {
            // Fatal on purpose: the loop below indexes the expected list with positions taken from
            // r.
            ASSERT_EQ(r.size(), c.importi.size());
            Importo somma;
            for (size_t i = 0; i < r.size(); ++i) {
                EXPECT_EQ(r[i].Importo, E(c.importi[i])) << "instalment " << i + 1 << ": "
                                                        << r[i].Importo.toCanonical().toStdString();
                somma += r[i].Importo;
            }
            // Rounding must never change the document's total. With 24 instalments of 1000, 23 x
            // 41.67 = 958.41 and the first is 41.59, which brings the sum back to 1000.
            EXPECT_EQ(somma, E(c.totale));
        }
        if (!c.scadenze.empty()) {
            ASSERT_EQ(r.size(), c.scadenze.size());
            for (size_t i = 0; i < r.size(); ++i)
                EXPECT_EQ(r[i].DataScadenza, c.scadenze[i]) << "instalment " << i + 1 << ": "
                                                            << r[i].DataScadenza.toString("dd/MM/yyyy").toStdString();
        }
        // Checked for every row, whatever else it compares: numbering starts at 1, and a
        // calculated instalment has no internal code, payment, flag or note yet.
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].NumeroRata, int(i + 1));
            // The 4 passed to CalcolaScadenze above, copied unchanged to each instalment.
            EXPECT_EQ(r[i].CodiceNsBanca, 4);
            EXPECT_EQ(r[i].CodiceInterno, 0);
            EXPECT_EQ(r[i].Pagato, 0);
            EXPECT_FALSE(r[i].Contabilizzato);
            EXPECT_TRUE(r[i].Note.isEmpty());
        }
    }
}

TEST(CalcoloScadenze, StartDates)
{
    schedule::TPagamento p = base();
    p.Decorrenza = 0;
    EXPECT_EQ(CalcolaDecorrenza(p, D(2025, 2, 10)), D(2025, 2, 10));
    p.Decorrenza = 1;
    EXPECT_EQ(CalcolaDecorrenza(p, D(2024, 2, 10)), D(2024, 2, 29));
    p.Decorrenza = 2;
    // With a fixed start day, 0 stands for the last day of the month, as it does for the day of an
    // exclusion.
    p.GiornoDecorrenza = 0;
    EXPECT_EQ(CalcolaDecorrenza(p, D(2025, 4, 10)), D(2025, 4, 30));
    p.GiornoDecorrenza = 31; // a day February lacks: its last day
    EXPECT_EQ(CalcolaDecorrenza(p, D(2025, 2, 10)), D(2025, 2, 28));
    // A start mode other than 0, 1 or 2 gives an invalid date, not an exception, so callers have
    // to test the result.
    p.Decorrenza = 3;
    EXPECT_FALSE(CalcolaDecorrenza(p, D(2025, 2, 10)).isValid());
    p.Decorrenza = -1; // terms not read
    EXPECT_FALSE(CalcolaDecorrenza(p, D(2025, 2, 10)).isValid());
}

// Each row must throw ErroreScadenze with a message naming the terms. The VAT alone on the first
// instalment needs at least two, because the rest is divided among the others.
TEST(CalcoloScadenze, ImpossibleTermsGiveAClearErrorAndNoInstalments)
{
    struct Errore {
        const char *nome;
        std::function<void(schedule::TPagamento &)> termini;
        const char *totale;
        // A fragment the message must contain, not the full text.
        const char *testo;
    };
    const std::vector<Errore> errori = {
        {"vat alone on the first of one instalment", [](schedule::TPagamento &p) { p.NumeroRate = 1; p.PrimaRataSoloIva = true; },
         "100", "almeno due rate"},
        {"vat alone with no count", [](schedule::TPagamento &p) { p.NumeroRate = 0; p.PrimaRataSoloIva = true; }, "100",
         "almeno due rate"},
        {"negative count", [](schedule::TPagamento &p) { p.NumeroRate = -2; }, "100", "negativo"},
        {"negative total past the minimum", [](schedule::TPagamento &p) { p.NumeroRate = 3; p.ValoreMinimoRata = E("10"); },
         "-100", "negativo"},
        {"more instalments than a document can store", [](schedule::TPagamento &p) { p.NumeroRate = 40000; }, "100",
         "troppe"},
    };
    for (const Errore &e : errori) {
        SCOPED_TRACE(e.nome);
        schedule::TPagamento p = base();
        e.termini(p);
        // Starts with two entries, so the check for an empty list after the throw proves that old
        // instalments are cleared on failure too.
        schedule::ArrayOfScadenze r(2);
        try {
            CalcolaScadenze(p, 0, E(e.totale), E("0"), D(2025, 1, 10), r);
            // Reached only when nothing was thrown. It is not fatal, so the remaining rows still
            // run.
            ADD_FAILURE() << "no error";
        } catch (const ErroreScadenze &err) {
            EXPECT_TRUE(err.testo().contains(QString::fromLatin1(e.testo))) << err.testo().toStdString();
            EXPECT_TRUE(err.testo().startsWith("Pagamento 7")) << err.testo().toStdString();
        }
        EXPECT_TRUE(r.empty());
    }
    // A small negative total (below the minimum) is one instalment.
    schedule::TPagamento p = base();
    p.NumeroRate = 3;
    p.ValoreMinimoRata = E("10");
    schedule::ArrayOfScadenze r;
    // The size without its sign is what counts: 5 is under the minimum of 10 and gives one
    // instalment, while -100 with the same terms is refused in the table above.
    CalcolaScadenze(p, 0, E("-5"), E("0"), D(2025, 1, 10), r);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Importo, E("-5"));
}

} // namespace
