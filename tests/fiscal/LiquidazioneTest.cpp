// The periodic VAT settlement: the computation as one table of cases, the
// carry-over's decisions, and the history of the periods (IVAMESI) with its
// row lock, over the demo firm's archive.
#include "fiscal/BloccoPeriodo.h"
#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/LiquidazioneIva.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/fiscal/Fixture.h"
#include "tests/support/Porta.h"

#include <gtest/gtest.h>

#include <future>

using namespace fiscal::liq;

namespace {

// The parsed value is dereferenced at once, so t has to be a valid canonical amount with a dot as
// decimal sign, such as "10.015". The Italian form "10,015" belongs to ConvertiImporto.
Importo I(const char *t)
{
    return *Importo::fromCanonical(QString::fromLatin1(t));
}

// The last flag but one is intra and the last before the rows says that the register's VAT is
// owed: true here, false in acquisti. The settlement adds the rows to debit or credit by that
// flag.
RegistroRiassunto vendite(std::vector<RigaRiassunto> righe, bool intra = false)
{
    return {QLatin1Char('V'), 1, QStringLiteral("Registro fatture emesse"), intra, true, std::move(righe)};
}

// The number can be given so that one case may hold two purchase registers, as the intra case does
// with 1 and 2.
RegistroRiassunto acquisti(std::vector<RigaRiassunto> righe, bool intra = false, int numero = 1)
{
    return {QLatin1Char('A'), numero, QStringLiteral("Registro fatture ricevute"), intra, false, std::move(righe)};
}

// The parameters run in order of use in the table, not in the order of RigaRiassunto's fields,
// which put the taxable base before the VAT. A detr of "0" means no consolidated figure, so the
// deductible VAT comes from the percentage. The base matters in the plafond case alone and may
// stay 0 elsewhere.
RigaRiassunto riga(const char *imposta, const char *percIndetr = "0", const char *detr = "0",
                   const char *imponibile = "0", bool plafond = false)
{
    return {QStringLiteral("IVA 22%"), I("22"), I(percIndetr), I(imponibile), I(imposta), I(detr), plafond};
}

// Amounts are kept as text and go through I() at the comparison. The initialisers are positional,
// so a new field in the middle would shift the expectations of every case. Some fields are checked
// against the returned amounts and others against the print data; the loop below shows which.
struct Atteso {
    const char *credito, *proRata, *debito, *daPagareStampa, *daPagare, *daPagareInt;
    const char *saldoDebito, *saldoCredito, *creditoResiduo, *plafUtil, *plafResiduo;
};

// A case that gives no notes asserts that none was issued, since the whole list is compared.
struct Caso {
    const char *nome;
    std::vector<RegistroRiassunto> registri;
    ImpostazioniLiq imp;
    ValoriPeriodo valori;
    Atteso atteso;
    QStringList note = {};
    // The first purchase row's deductible and non-deductible VAT.
    const char *detr = nullptr, *indetr = nullptr;
};

// Periodicity 2 is quarterly. The table uses default settings for the monthly case, where an
// interest percentage has no effect.
ImpostazioniLiq trimestrale()
{
    ImpostazioniLiq i;
    i.periodicita = 2;
    return i;
}

} // namespace

TEST(CalcoloLiquidazione, TableOfCases)
{
    // With no registers, the December advance of 500 alone makes the VAT credit. The residual
    // credit then adds the previous credit and takes off refund and offset: 500 + 100 - 20 - 30 =
    // 550, while the credit balance stays at 500.
    ValoriPeriodo soloTipizzati;
    soloTipizzati.accontoDicembre = 500;
    soloTipizzati.creditoPrecedente = 100;
    soloTipizzati.rimborsoRichiesto = 20;
    soloTipizzati.importoCompensato = 30;
    ValoriPeriodo proRata80;
    // Of a purchase VAT of 1000, 80 gives 800 of credit when read as the deductible share, and 200
    // when tipoPercProRata is 1 and it is read as the non-deductible one. The full 1000 stays in
    // impostaACredito either way.
    proRata80.proRata = 80;
    ValoriPeriodo proRata80Acconto = proRata80;
    // Under a pro-rata the advance joins the reduced credit, 800 + 500 = 1300, and leaves
    // impostaACredito at 1000. Without a pro-rata it goes into impostaACredito itself.
    proRata80Acconto.accontoDicembre = 500;
    ImpostazioniLiq proRataIndetraibile;
    proRataIndetraibile.tipoPercProRata = 1;
    ValoriPeriodo interessi1;
    // On 12.50 owed, 1 % is 0.125, rounded to 0.12. The quarterly case adds it to
    // impostaDaPagareInt alone, 12.62; impostaDaPagare and the debit balance keep 12.50.
    interessi1.percInteressi = 1;
    ValoriPeriodo plafond1000;
    // Only the row marked for plafond counts: its base of 1200 exceeds the initial 1000, so the
    // use stops at 1000 and the remainder is 0, not -200. The unmarked base of 100 is ignored.
    plafond1000.plafondIniziale = 1000;
    ImpostazioniLiq intra;
    // With this setting the printed amount covers the ordinary registers, 100 - 30 = 70, while the
    // amount due still nets all four: 150 - 50 = 100. This is why the table has separate columns
    // for the two.
    intra.evidenziaIntra = true;
    ValoriPeriodo correzioni;
    // Deductions lower the amount due and additions raise it: 100 - 10 + 3 - 7 + 1 = 87. The debit
    // balance and the residual credit are left at 100 and -100.
    correzioni.esigDiffDetrazione = 10;
    correzioni.esigDiffAddizione = 3;
    correzioni.ftFuoriMeseDetrazione = 7;
    correzioni.ftFuoriMeseAddizione = 1;
    ImpostazioniLiq conCorrezioni;
    // Both settings are needed for the 87. The last case passes the same four amounts with default
    // settings and gets the plain 100, so typed corrections count only when their setting is on.
    conCorrezioni.ivaEsigDiff = true;
    conCorrezioni.gestFTFuoriMese = true;

    // In the rounding cases the two parts of a row's VAT must add up to the whole. 40 % of 10.01
    // is 4.004, kept as 4.00, and 6.01 is the rest. At 100 % the VAT stays at 10.015, unrounded.
    // For 0.05 at 50 % the consolidated 0.03 replaces the computed share, with a note of the 0.01
    // difference, and the non-deductible part becomes 0.05 - 0.03 = 0.02.
    const std::vector<Caso> casi = {
        {"no summary: the typed values alone", {}, {}, soloTipizzati,
         {"500", "0", "0", "0", "0", "0", "0", "500", "550", "0", "0"}},
        {"40 % of 10.01: 4.00 and 6.01", {acquisti({riga("10.01", "40")})}, {}, {},
         {"6.01", "0", "0", "0", "0", "0", "0", "6.01", "6.01", "0", "0"}, {}, "6.01", "4.00"},
        {"100 % non-deductible, no rounding", {acquisti({riga("10.015", "100")})}, {}, {},
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, {}, "0", "10.015"},
        {"50 % of 0.05: consolidated 0.03 wins after the note", {acquisti({riga("0.05", "50", "0.03")})}, {}, {},
         {"0.03", "0", "0", "0", "0", "0", "0", "0.03", "0.03", "0", "0"},
         {"Nota: la differenza fra imposta detr. teorica e reale nel registro A 1 tipo imposta IVA 22% è di 0,01 euro"},
         "0.03", "0.02"},
        {"consolidated deductible equal or zero: no note", {acquisti({riga("10", "0", "10"), riga("5", "0", "0")})},
         {}, {}, {"15", "0", "0", "0", "0", "0", "0", "15", "15", "0", "0"}},
        {"pro-rata 80 as the deductible share", {acquisti({riga("1000")})}, {}, proRata80,
         {"1000", "800", "0", "0", "0", "0", "0", "800", "800", "0", "0"}},
        {"pro-rata 80 as the non-deductible share", {acquisti({riga("1000")})}, proRataIndetraibile, proRata80,
         {"1000", "200", "0", "0", "0", "0", "0", "200", "200", "0", "0"}},
        {"December advance with pro-rata", {acquisti({riga("1000")})}, {}, proRata80Acconto,
         {"1000", "1300", "0", "0", "0", "0", "0", "1300", "1300", "0", "0"}},
        {"debit: sales less purchases", {acquisti({riga("300")}), vendite({riga("1000", "0", "0")})}, {}, {},
         {"300", "0", "1000", "700", "700", "700", "700", "0", "-700", "0", "0"}},
        {"quarterly 12.50 at 1 %: interest 0.12 to the even cent", {vendite({riga("12.50")})}, trimestrale(),
         interessi1, {"0", "0", "12.50", "12.50", "12.50", "12.62", "12.50", "0", "-12.50", "0", "0"}},
        {"monthly with an interest percentage: none", {vendite({riga("12.50")})}, {}, interessi1,
         {"0", "0", "12.50", "12.50", "12.50", "12.50", "12.50", "0", "-12.50", "0", "0"}},
        {"plafond used beyond the initial",
         {acquisti({riga("264", "0", "0", "1200", true), riga("22", "0", "0", "100", false)})}, {}, plafond1000,
         {"286", "0", "0", "0", "0", "0", "0", "286", "286", "1000", "0"}},
        {"intra registers left out of the printed amount",
         {acquisti({riga("30")}), acquisti({riga("20")}, true, 2), vendite({riga("100")}),
          {QLatin1Char('V'), 2, QStringLiteral("Intra"), true, true, {riga("50")}}},
         intra, {}, {"50", "0", "150", "70", "100", "100", "100", "0", "-100", "0", "0"}},
        {"deferred VAT and invoices of another period", {vendite({riga("100")})}, conCorrezioni, correzioni,
         {"0", "0", "100", "87", "87", "87", "100", "0", "-100", "0", "0"}},
        {"the same corrections without their settings", {vendite({riga("100")})}, {}, correzioni,
         {"0", "0", "100", "100", "100", "100", "100", "0", "-100", "0", "0"}},
    };

    for (const Caso &c : casi) {
        // The case name appears in the message of any check that fails below, which would
        // otherwise show just the values.
        SCOPED_TRACE(c.nome);
        // Notes and print data are new for each case, so nothing collected by one case can satisfy
        // or break the next.
        QStringList note;
        TDatiStampa d;
        const ImportiLiquidazione r = CalcoloLiquidazione::Calcola(c.registri, c.imp, c.valori, d,
                                                                   [&](const QString &n) { note << n; });
        const Atteso &a = c.atteso;
        EXPECT_EQ(r.impostaACredito, I(a.credito));
        EXPECT_EQ(r.impostaACreditoProRata, I(a.proRata));
        EXPECT_EQ(r.impostaADebito, I(a.debito));
        // DaPagare is the printed amount and is read from d, whereas impostaDaPagare below comes
        // from the returned result. The two differ when intra registers are left out.
        EXPECT_EQ(d.DaPagare, I(a.daPagareStampa));
        EXPECT_EQ(r.impostaDaPagare, I(a.daPagare));
        EXPECT_EQ(r.impostaDaPagareInt, I(a.daPagareInt));
        EXPECT_EQ(d.SaldoDebito, I(a.saldoDebito));
        EXPECT_EQ(d.SaldoCredito, I(a.saldoCredito));
        EXPECT_EQ(d.CreditoResiduo, I(a.creditoResiduo));
        EXPECT_EQ(r.plafondUtilizzato, I(a.plafUtil));
        EXPECT_EQ(d.PlafondResiduo, I(a.plafResiduo));
        EXPECT_EQ(note, c.note);
        // Registers left out of the printed amount are still listed in the print data.
        EXPECT_EQ(d.Registri.size(), c.registri.size());
        // The two texts go together: a case that sets detr must set indetr too and have at least
        // one register with a row, as both are read from index 0.
        if (c.detr) {
            EXPECT_EQ(d.Registri[0].Righe[0].ImpostaDetr, I(c.detr));
            EXPECT_EQ(d.Registri[0].Righe[0].ImpostaIndetr, I(c.indetr));
        }
    }
}

// A register of VAT owed shows 0 deductible on its rows, but its totals
// keep the deductible and non-deductible split.
TEST(CalcoloLiquidazione, SalesRowsShowNoDeductibleButTotalsKeepIt)
{
    TDatiStampa d;
    // Non-deductible VAT is 40 % of 10.01, so 4.00, and nothing on the second row. The totals are
    // therefore 6.01 + 5 = 11.01 deductible and 4 non-deductible, together 15.01.
    CalcoloLiquidazione::Calcola({vendite({riga("10.01", "40"), riga("5")})}, {}, {}, d);
    ASSERT_EQ(d.Registri.size(), 1u);
    // This reference points into d.Registri, so it must not be used once ResetDatiStampa has
    // emptied the vector.
    const TDatiRegIva &r = d.Registri[0];
    EXPECT_TRUE(r.IvaADebito);
    EXPECT_EQ(r.Righe[0].ImpostaDetr, Importo());
    EXPECT_EQ(r.Righe[0].ImpostaIndetr, Importo());
    EXPECT_EQ(r.TotImposta, I("15.01"));
    EXPECT_EQ(r.TotImpostaDetr, I("11.01"));
    EXPECT_EQ(r.TotImpostaIndetr, I("4"));
    // After the reset both the list of registers and the amounts are back to their empty state,
    // ready for another settlement.
    ResetDatiStampa(d);
    EXPECT_TRUE(d.Registri.empty());
    EXPECT_EQ(d.ImpostaADebito, Importo());
}

TEST(CalcoloLiquidazione, TypedAmountsAndInterest)
{
    // Typed amounts follow the Italian form, with the dot for thousands and the comma for
    // decimals.
    EXPECT_EQ(ConvertiImporto("1.234,56"), I("1234.56"));
    EXPECT_EQ(ConvertiImporto(""), Importo());
    // Text that isn't a number converts to zero just as an empty field does, so the converted
    // value can't tell the two apart. ImportoValido judges the form of the text.
    EXPECT_EQ(ConvertiImporto("abc"), Importo());
    EXPECT_EQ(ConvertiImporto("-12,5"), I("-12.5"));
    EXPECT_TRUE(ImportoValido("1.234,56"));
    EXPECT_TRUE(ImportoValido(""));
    // A second comma or an exponent makes the text invalid, while an empty field counts as valid.
    EXPECT_FALSE(ImportoValido("12,3,4"));
    EXPECT_FALSE(ImportoValido("1e3"));
    // The even cent: 0.125 -> 0.12, 0.135 -> 0.14, -0.125 -> -0.12.
    EXPECT_EQ(Interessi(I("12.50"), 1), I("0.12"));
    EXPECT_EQ(Interessi(I("13.50"), 1), I("0.14"));
    EXPECT_EQ(Interessi(I("-12.50"), 1), I("-0.12"));
    // The second argument is the periodicity. By quarters a period is named by its first month: 7
    // opens July to September, while 8 opens no quarter and gives an empty name.
    EXPECT_EQ(NomePeriodo(9, 1), "Settembre");
    EXPECT_EQ(NomePeriodo(7, 2), "3° Trimestre (Lug.-Set.)");
    EXPECT_EQ(NomePeriodo(8, 2), "");
}

TEST(CalcoloLiquidazione, CreditCarriedNeverNegativeAndByProRata)
{
    PeriodoPrecedente p;
    p.creditoPrecedente = 100;
    p.impostaACredito = 300;
    p.impostaACreditoProRata = 240;
    p.esigDiffDetrazione = 5;
    p.esigDiffAddizione = 2;
    p.impostaADebito = 150;
    p.rimborsoRichiesto = 10;
    p.importoCompensato = 20;
    p.plafondIniziale = 1000;
    p.plafondUtilizzato = 400;
    // Without a pro-rata the full VAT credit counts: 100 + 300 + 5 - 2 - 150 - 10 - 20 = 223. The
    // 240 is ignored while proRata is unset.
    EXPECT_EQ(CreditoDaRiportare(p), Importo(223));
    p.proRata = 80;
    // With a pro-rata the reduced 240 takes the place of 300, which lowers the result by 60.
    EXPECT_EQ(CreditoDaRiportare(p), Importo(163));
    p.impostaADebito = 1000;
    // The sum would be 163 - 850 = -687. A debit isn't carried as a negative credit, so the result
    // is zero.
    EXPECT_EQ(CreditoDaRiportare(p), Importo());
    // The plafond to carry is the initial one less what was used, 1000 - 400, whatever the VAT
    // amounts are.
    EXPECT_EQ(PlafondDaRiportare(p), Importo(600));
}

TEST(CalcoloLiquidazione, CarryOverDecisions)
{
    // Answers are queued on the script before the call that asks for them, in the order of the
    // questions.
    ui::ScriptedInteraction script;
    PeriodoPrecedente p;
    // No VAT is set, so these values carry a credit of 100 and a plafond of 1000 - 400 = 600. The
    // call with 100 and 600 as current values therefore finds nothing to change.
    p.creditoPrecedente = 100;
    p.plafondIniziale = 1000;
    p.plafondUtilizzato = 400;

    // No previous period: nothing.
    EXPECT_FALSE(DecidiRiporto(std::nullopt, false, 0, 0, 5, ui::interlocutore()).scrive());
    // Already equal: nothing asked.
    EXPECT_FALSE(DecidiRiporto(p, false, 100, 600, 5, ui::interlocutore()).scrive());
    // Different: asked; Yes carries both.
    script.expectMessage(ui::Kind::Warning, "riporto i dati della liquidazione IVA precedente?", ui::Yes);
    // The arguments after the previous period are the disabled flag, the credit and plafond now
    // stored, and the month. Zeros differ from 100 and 600, which brings up the question.
    Riporto r = DecidiRiporto(p, false, 0, 0, 5, ui::interlocutore());
    EXPECT_EQ(r.credito, Importo(100));
    EXPECT_EQ(r.plafond, Importo(600));
    EXPECT_FALSE(r.disabilita);
    // No carries nothing.
    script.expectMessage(ui::Kind::Warning, "riporto i dati", ui::No);
    EXPECT_FALSE(DecidiRiporto(p, false, 0, 0, 5, ui::interlocutore()).scrive());
    // January: the plafond can stay out.
    script.expectMessage("riporto i dati", ui::Yes).expectMessage("Siamo in gennaio: annullo riporto plafond?", ui::Yes);
    // Month 1 adds a second question, asked the other way round: Yes there cancels the plafond.
    // The credit accepted by the first answer is still carried.
    r = DecidiRiporto(p, false, 0, 0, 1, ui::interlocutore());
    EXPECT_EQ(r.credito, Importo(100));
    EXPECT_FALSE(r.plafond);
    // Disabled: nothing asked, the flag written.
    r = DecidiRiporto(p, true, 0, 0, 5, ui::interlocutore());
    // The current values differ from the previous period's here too, so it is the flag, not
    // equality, that prevents the question.
    EXPECT_TRUE(r.disabilita);
    EXPECT_FALSE(r.credito);
    // The previous credit put into offset: the carry-over turns off.
    p.mettiInCompensazione = true;
    // No answer is given because this message only informs.
    script.expectMessage(ui::Kind::Warning, "messa in compensazione dell'IVA");
    // The disabled flag goes in as false and comes back true: a credit already put into offset
    // would be used twice if it were carried as well. The plafond stays out with it.
    r = DecidiRiporto(p, false, 0, 0, 5, ui::interlocutore());
    EXPECT_TRUE(r.disabilita);
    EXPECT_FALSE(r.credito);
    EXPECT_FALSE(r.plafond);
    EXPECT_UI_CLEAN(script);
}

// --- the history over the archive ---------------------------------------------------

namespace {

class Storico : public fisc::Archivio {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the delete needs the archive it opens.
        fisc::Archivio::SetUp();
        // The tests count on an empty history: UltimoId, the proposals and the previous period
        // would otherwise depend on periods already in the archive.
        sql("DELETE FROM IVAMESI");
    }
    // The two deductible amounts go to separate columns, detr to IMPOSTADETRAIBILE and detrPerc to
    // IMPOSTADETRAIBILEPERC, so that a test can tell which one a method reads. The rate is fixed
    // at 22 whatever the description says, and the taxable base follows from it: a VAT of 44
    // stores 44 * 100 / 22 = 200.
    void riass(const char *anno, const char *mese, const char *tipo, int numero, int codice, const char *descr,
               const char *imposta, const char *detr, const char *detrPerc, const char *perc = "0")
    {
        sql("INSERT INTO RIASSIVA (ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, ALIQUOTA, DESCRIZIONEIVA, "
            "PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC) "
            "VALUES (GEN_ID(IDRIASSIVACOUNTER, 1), ?, ?, ?, ?, ?, 22, ?, ?, ?, ?, ?, ?)",
            {anno, mese, tipo, numero, QString::number(codice), descr, I(perc).toDouble(),
             I(imposta).toDouble() * 100 / 22, I(imposta).toDouble(), I(detr).toDouble(), I(detrPerc).toDouble()});
    }
};

} // namespace

TEST_F(Storico, NewPeriodsProposalsAndTheSummaryByRegister)
{
    StoricoLiquidazioni s(dm->Archivio());
    EXPECT_FALSE(s.UltimoId());
    EXPECT_FALSE(s.ProponiNuovo("", 1).trovato);

    // The result is dereferenced directly because the period is new; for one already stored
    // Inserisci returns no id. The arguments after the month are pro-rata and page number.
    const qint64 set = *s.Inserisci("2026", "09", 0, 1);
    {
        // Changes to a stored period go through its lock and are committed before the scope ends.
        // The page 3 written here is what the next proposal must give back.
        BloccoPeriodo b(dm->Archivio(), set);
        StoricoLiquidazioni::ScriviUltimaPagina(b, 3);
        b.commit();
    }
    EXPECT_TRUE(s.Esiste("2026", "09"));
    EXPECT_FALSE(s.Esiste("2026", "10"));
    // The month after September and the last page come from the stored period of the year asked
    // for; 2025 has none, so nothing is found there.
    StoricoLiquidazioni::Proposta p = s.ProponiNuovo("2026", 1);
    EXPECT_EQ(p.mese, 10);
    EXPECT_EQ(p.ultimaPagina, 3);
    EXPECT_EQ(s.ProponiNuovo("2025", 1).trovato, false);
    // October and November are skipped, so the last period is the latest stored one, not the next
    // in sequence.
    const qint64 dic = *s.Inserisci("2026", "12", I("80"), 4);
    EXPECT_EQ(s.ProponiNuovo("2026", 1).mese, 0); // none after December
    EXPECT_EQ(s.UltimoPeriodo()->id, dic);
    EXPECT_EQ(*s.UltimoId(), dic);
    // This local name hides the helper riga() for the rest of the test.
    const auto riga = s.Leggi(dic);
    ASSERT_TRUE(riga);
    EXPECT_EQ(riga->value("ANNO").toString(), "2026");
    EXPECT_EQ(riga->value("MESE").toString(), "12");
    EXPECT_EQ(db::toImporto(riga->value("PRORATA")), Importo(80));
    // A pro-rata of 0 is stored as NULL, while the 80 of December is stored as it is.
    EXPECT_TRUE(s.Leggi(set)->value("PRORATA").isNull());
    EXPECT_EQ(riga->value("NUMEROPAGINABOLLATO").toInt(), 4);

    // The previous period of December is September (text order is time order).
    s.Inserisci("2025", "12", 0, 1);
    // This period was inserted last yet has no predecessor, so the order follows year and month,
    // not the id.
    EXPECT_FALSE(s.Precedente("2025", "12"));
    ASSERT_TRUE(s.Precedente("2026", "12"));
    // September 2026 finds its predecessor across the year's end, in December 2025.
    ASSERT_TRUE(s.Precedente("2026", "09"));

    // The summary: registers in order, the excluded code left out, the
    // deductible VAT by the firm's method, the plafond codes.
    sql("UPDATE CODIVA SET GESTIONEPLAFOND = 1 WHERE CODICE = ?", {fisc::CodiceMeta});
    // The sales row is stored first but its register must come second, since A sorts before V.
    riass("2026", "09", "V", 1, 22, "IVA 22%", "220", "0", "0");
    riass("2026", "09", "A", 1, fisc::CodiceMeta, "IVA 22% ind.50%", "0.05", "0.03", "0.02", "50");
    riass("2026", "09", "A", 1, fisc::CodiceEscluso, "Fuori campo", "10", "10", "10");
    // A row of the next month, in the same register, must not slip into September's summary.
    riass("2026", "10", "A", 1, 22, "IVA 22%", "99", "99", "99");
    auto registri = s.LeggiRiassunto("2026", "09", 1);
    ASSERT_EQ(registri.size(), 2u);
    EXPECT_EQ(registri[0].tipo, QLatin1Char('A'));
    EXPECT_FALSE(registri[0].ivaADebito);
    ASSERT_EQ(registri[0].righe.size(), 1u);
    // Method 1 reads the 0.03 of IMPOSTADETRAIBILE; further down, method 0 reads the 0.02 of the
    // other column from the same row.
    EXPECT_EQ(registri[0].righe[0].impostaDetr, I("0.03"));
    EXPECT_TRUE(registri[0].righe[0].gestionePlafond);
    EXPECT_EQ(registri[1].tipo, QLatin1Char('V'));
    EXPECT_TRUE(registri[1].ivaADebito);
    EXPECT_EQ(registri[1].descrizione, "Registro fatture emesse");
    EXPECT_EQ(s.LeggiRiassunto("2026", "09", 0)[0].righe[0].impostaDetr, I("0.02"));
    EXPECT_UI_CLEAN(script);
}

namespace {

// A period's summary as text, register by register and row by row.
QString dump(const std::vector<RegistroRiassunto> &registri)
{
    QString t;
    for (const RegistroRiassunto &r : registri) {
        // A null type is shown as a dash, and the flags come out as 0 or 1.
        t += QStringLiteral("[%1 %2 %3 intra=%4 debito=%5]\n")
                 .arg(r.tipo.isNull() ? QStringLiteral("-") : QString(r.tipo))
                 .arg(r.numero)
                 .arg(r.descrizione)
                 .arg(r.intra)
                 .arg(r.ivaADebito);
        // The first arg call fills six places at once and the second finds just %7 left. Canonical
        // text drops trailing zeros, so 7.70 reads 7.7 in the expected text.
        for (const RigaRiassunto &g : r.righe)
            t += QStringLiteral("  %1|%2|%3|%4|%5|%6|%7\n")
                     .arg(g.descrizioneIva, g.aliquota.toCanonical(), g.percIndetraibilita.toCanonical(),
                          g.imponibile.toCanonical(), g.imposta.toCanonical(), g.impostaDetr.toCanonical())
                     .arg(g.gestionePlafond);
    }
    return t;
}

} // namespace

// One read of the year gives every period as its own read gives it, and
// both what the period holds: registers with and without a
// register row, an intra register, excluded and plafond codes, a register
// left with excluded rows only, two rows of one register with the same
// description, both deductible-VAT methods.
TEST_F(Storico, TheYearsSummaryGivesEveryPeriodAsItsOwnRead)
{
    sql("UPDATE CODIVA SET GESTIONEPLAFOND = 1 WHERE CODICE = ?", {fisc::CodiceMeta});
    // The months have gaps between them, so a read that assumed consecutive periods would show.
    // Rows are stored out of order on purpose of the sorting: V before A, register 2 before 1, 22%
    // before 10%.
    for (const char *mese : {"01", "04", "09"}) {
        riass("2026", mese, "V", 1, 22, "IVA 22%", "220", "0", "0");
        riass("2026", mese, "V", 1, 10, "IVA 10%", "15", "0", "0");
        riass("2026", mese, "A", 2, 22, "IVA 22%", "44", "44", "44");
        // This row and the next share register and description, so their order can come only from
        // the order in which they were stored.
        riass("2026", mese, "A", 1, fisc::CodiceMeta, "IVA 22%", "0.05", "0.03", "0.02", "50");
        riass("2026", mese, "A", 1, 22, "IVA 22%", "7.70", "7.70", "7.70");
        // Register 7 has no register row of its own; it must still appear, with an empty
        // description and no intra flag.
        riass("2026", mese, "A", 7, 22, "IVA 22%", "1", "1", "1");
        riass("2026", mese, "C", 1, fisc::CodiceEscluso, "Fuori campo", "10", "10", "10");
    }
    // Here the excluded row sits in a register with other rows: the row goes, the register stays.
    // Register C 1 holds nothing else and disappears.
    riass("2026", "04", "A", 1, fisc::CodiceEscluso, "Fuori campo", "3", "3", "3");
    riass("2026", "09", "V", 1, fisc::CodiceIndetraibile, "Indetraibile", "5", "0", "0", "100");
    // Same month and register but another year, with an amount that would be easy to spot in the
    // sums of 2026.
    riass("2025", "09", "V", 1, 22, "IVA 22%", "999", "0", "0");

    // What each period holds by the rule: the registers in type and number
    // order with their register row's description and intra flag and their
    // type's VAT owed (a register without a row has neither), the rows of the
    // excluded code left out, the rows by description and then as stored,
    // the deductible VAT of the firm's method (1: IMPOSTADETRAIBILE, else
    // IMPOSTADETRAIBILEPERC), the imponibile as stored (imposta / 22%).
    auto atteso = [](const char *mese, int metodo) {
        // October has no rows, so both ways of reading must give an empty summary.
        if (QString(mese) == "10")
            return QString();
        const QString meta = metodo == 1 ? "0.03" : "0.02";
        // The taxable bases are the stored quotients to four decimals: 0.05 * 100 / 22 = 0.2273
        // and 7.70 * 100 / 22 = 35. The row of 0.05 comes first in register A 1 because it was
        // stored first.
        QString t = "[A 1 Registro fatture ricevute intra=0 debito=0]\n"
                    "  IVA 22%|22|50|0.2273|0.05|" + meta + "|1\n"
                    "  IVA 22%|22|0|35|7.7|7.7|0\n"
                    "[A 2 Acquisti intracomunitari intra=1 debito=0]\n"
                    "  IVA 22%|22|0|200|44|44|0\n"
                    "[A 7  intra=0 debito=0]\n"
                    "  IVA 22%|22|0|4.5455|1|1|0\n"
                    "[V 1 Registro fatture emesse intra=0 debito=1]\n"
                    "  IVA 10%|22|0|68.1818|15|0|0\n"
                    "  IVA 22%|22|0|1000|220|0|0\n";
        if (QString(mese) == "09")
            t += "  Indetraibile|22|100|22.7273|5|0|0\n";
        return t;
    };
    StoricoLiquidazioni s(dm->Archivio());
    for (int metodo : {0, 1}) {
        SCOPED_TRACE(metodo);
        const auto anno = s.LeggiRiassuntoAnno("2026", metodo);
        // October has no entry at all in the map, rather than an empty one.
        EXPECT_EQ(anno.size(), 3u);
        for (const char *mese : {"01", "04", "09", "10"}) {
            SCOPED_TRACE(mese);
            // Each read is compared with the written expectation, not with the other read, so an
            // error common to both can't pass.
            EXPECT_EQ(dump(s.LeggiRiassunto("2026", mese, metodo)), atteso(mese, metodo));
            // The lookup uses find because October is missing; its absence counts as an empty
            // text.
            const auto p = anno.find(mese);
            EXPECT_EQ(p == anno.end() ? QString() : dump(p->second), atteso(mese, metodo));
        }
    }
    // The vector is copied here. A reference into the temporary map would be left dangling at the
    // end of the statement.
    const auto settembre = s.LeggiRiassuntoAnno("2026", 1).at("09");
    ASSERT_EQ(settembre.size(), 4u); // A 1, A 2, A 7, V 1: C 1 has only excluded rows
    EXPECT_TRUE(settembre[1].intra);
    EXPECT_TRUE(settembre[2].descrizione.isEmpty());
    EXPECT_EQ(settembre[3].righe.size(), 3u);
    EXPECT_TRUE(s.LeggiRiassuntoAnno("2024", 1).empty());
}

// A period being written by one user is refused to another until the write
// commits; a deleted period says so too; an apostrophe is stored as "´".
TEST_F(Storico, TheRowLockRefusesASecondWriterUntilTheFirstCommits)
{
    StoricoLiquidazioni s(dm->Archivio());
    const qint64 id = *s.Inserisci("2026", "10", 0, 1);
    {
        // The first user holds the row from here to the commit; altro() is the second user with a
        // connection of their own.
        BloccoPeriodo primo(dm->Archivio(), id);
        ImportiLiquidazione i;
        i.impostaADebito = I("1000.5");
        i.impostaDaPagare = I("700.25");
        i.impostaDaPagareInt = I("700.25");
        StoricoLiquidazioni::ScriviCalcolo(primo, i);
        // Both users run on this one thread, so the refusal has to be immediate: a wait would
        // never end, as the commit comes further down.
        EXPECT_THROW(BloccoPeriodo(altro().Archivio(), id), PeriodoInUso);
        // A plain UPDATE is refused too, which shows that the lock is held in the database and not
        // just among BloccoPeriodo objects.
        EXPECT_FALSE(sqlAltro("UPDATE IVAMESI SET CONSOLIDAMENTO = 0 WHERE ID = ?", {id}));
        primo.commit();
    }
    EXPECT_EQ(db::toImporto(scalar("SELECT IMPOSTAADEBITO FROM IVAMESI WHERE ID = ?", {id})), I("1000.5"));
    // Writing the computed amounts also marks the period as consolidated.
    EXPECT_EQ(scalar("SELECT CONSOLIDAMENTO FROM IVAMESI WHERE ID = ?", {id}).toInt(), 1);

    {
        // The same lock that was refused above is granted once the first user has committed.
        BloccoPeriodo secondo(altro().Archivio(), id);
        DatiMemorizzati d;
        d.annCredPrec1 = "l'annotazione";
        d.accontoIvaDicembre = QVariant::fromValue(I("1234.56"));
        d.metodoCalcoloAccontoIva = 2;
        d.numeroPaginaBollato = 5;
        StoricoLiquidazioni::Memorizza(secondo, d);
        secondo.commit();
    }
    EXPECT_EQ(scalar("SELECT ANNCREDPREC1 FROM IVAMESI WHERE ID = ?", {id}).toString(), "l´annotazione");
    EXPECT_EQ(db::toImporto(scalar("SELECT ACCONTOIVADICEMBRE FROM IVAMESI WHERE ID = ?", {id})), I("1234.56"));
    // Storing the typed values takes the mark back from 1 to 0, so the period needs ScriviCalcolo
    // again to count as consolidated.
    EXPECT_EQ(scalar("SELECT CONSOLIDAMENTO FROM IVAMESI WHERE ID = ?", {id}).toInt(), 0);
    EXPECT_TRUE(scalar("SELECT NOTERIMBORSO FROM IVAMESI WHERE ID = ?", {id}).isNull());

    {
        Riporto r;
        r.disabilita = true;
        r.credito = I("42.42");
        BloccoPeriodo b(dm->Archivio(), id);
        StoricoLiquidazioni::ScriviRiporto(b, r);
        // Both writes share one lock and one commit. The second sets the plafond to 900 and leaves
        // the credit of 42.42 and the disabled flag from the first in place.
        StoricoLiquidazioni::ScriviManuale(b, false, I("900"), false);
        b.commit();
    }
    EXPECT_EQ(db::toImporto(scalar("SELECT CREDITOPRECEDENTE FROM IVAMESI WHERE ID = ?", {id})), I("42.42"));
    EXPECT_EQ(db::toImporto(scalar("SELECT PLAFONDDISPONIBINZIALE FROM IVAMESI WHERE ID = ?", {id})), I("900"));
    EXPECT_EQ(scalar("SELECT DISABRIPDATILIQPREC FROM IVAMESI WHERE ID = ?", {id}).toInt(), 1);

    {
        BloccoPeriodo b(dm->Archivio(), id);
        StoricoLiquidazioni::Elimina(b);
        b.commit();
    }
    // The row no longer exists, and the lock reports that with the same exception as a row held by
    // someone else.
    EXPECT_THROW(BloccoPeriodo(dm->Archivio(), id), PeriodoInUso);
    EXPECT_UI_CLEAN(script);
}

// Two users add the same new period at once, each having found it missing:
// one stores it, the other is told it is there; the history holds it once.
TEST_F(Storico, ANewPeriodAddedByTwoUsersAtOnceIsStoredOnce)
{
    // The gate on IVAMESI holds both insertions until it is opened, so they overlap on every run
    // instead of by luck.
    qt::Porta porta(inst.archivePath(), "IVAMESI");
    StoricoLiquidazioni primo(dm->Archivio()), secondo(altro().Archivio());
    // The async policy is required: a deferred task would not start until get(), and the gate
    // would wait for arrivals that never come.
    auto a = std::async(std::launch::async, [&] { return primo.Inserisci("2026", "11", 0, 1); });
    auto b = std::async(std::launch::async, [&] { return secondo.Inserisci("2026", "11", 0, 1); });
    // A failed check must not end the test here, because the tasks still have to be released by
    // apri() before their futures can finish.
    EXPECT_TRUE(porta.attendi(2));
    porta.apri();
    // The results are collected after the gate opens; asking earlier would block on tasks that are
    // still held.
    const std::optional<qint64> ia = a.get(), ib = b.get();
    // Exactly one of the two gets an id. Which one it is depends on timing, so the test doesn't
    // name it.
    EXPECT_NE(bool(ia), bool(ib));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM IVAMESI WHERE ANNO = '2026' AND MESE = '11'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}
