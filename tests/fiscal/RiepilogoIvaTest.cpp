// The VAT summary: the computation per registration (signs, split payment,
// the adjustment of the deductible VAT by method 1, credit notes, the even
// cent of method 0), its selection from the journal, and its consolidation
// into RIASSIVA with the lock, the question and the failure paths.

#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/CheckRiassIva.h"
#include "fiscal/ComponiDatiStampa.h"
#include "fiscal/ComposizioneRiepilogo.h"
#include "fiscal/RiepilogoIva.h"
#include "fiscal/StampaRegistroIva.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "framework/print/StampaQXVStampa2.h"
#include "tests/fiscal/Fixture.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/Porta.h"
#include "tests/support/Registrazioni.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>

#include <gtest/gtest.h>

#include <future>
#include <set>

using fiscal::Importo;
using namespace fiscal;

namespace {

Importo I(const char *s) { return *Importo::fromCanonical(QString::fromLatin1(s)); }

CodiceIva codice(const char *c, const char *perc, bool split = false, bool escluso = false)
{
    CodiceIva x;
    x.Codice = QString::fromLatin1(c);
    x.DescrizioneRidotta = QStringLiteral("IVA ") + x.Codice;
    x.Aliquota = 22;
    x.PercIndetraibilita = I(perc);
    x.SplitPayment = split;
    x.EsclComunicazIva = escluso;
    return x;
}

RigaGiornale riga(const char *conto, const char *da, const char *imponibile, const char *codice, const char *imposta,
                  const char *totale = "0")
{
    RigaGiornale r;
    r.Conto = QString::fromLatin1(conto);
    r.DareAvere = QString::fromLatin1(da);
    r.Imponibile = I(imponibile);
    r.Imposta = I(imposta);
    r.ImportoTotale = I(totale);
    r.CodiceIva = QString::fromLatin1(codice);
    return r;
}

const TDatiRiepilogoIVA &voce(const TDatiStampa &d, const char *c)
{
    for (const auto &e : d.Riepilogo)
        if (e.CodiceIva == QLatin1String(c))
            return e;
    static TDatiRiepilogoIVA nessuna;
    ADD_FAILURE() << "no entry " << c;
    return nessuna;
}

const char *const kErario = "05002000001";

} // namespace

TEST(RegisterKey, CodeAndNumberTravelTogetherAlsoFromOneHundredOn)
{
    for (int n : {1, 12, 99, 100, 250, 32767}) {
        const int k = CodiceNumeroToRegIva(QLatin1Char('V'), n);
        EXPECT_EQ(CodiceRegIva(k), QLatin1Char('V'));
        EXPECT_EQ(NumeroRegIva(k), n);
        EXPECT_TRUE(ChiaveRegIvaValida(k));
    }
    EXPECT_FALSE(ChiaveRegIvaValida(0));
    EXPECT_FALSE(ChiaveRegIvaValida(CodiceNumeroToRegIva(QLatin1Char('V'), 0)));
}

TEST(VatSummaryRounding, NonDeductibleByPercentageGoesToTheEvenCentAndIsExactAtOneHundred)
{
    struct Caso {
        const char *iva, *perc, *atteso;
    } casi[] = {
        {"0.05", "50", "0.02"}, {"0.15", "50", "0.08"}, {"-0.05", "50", "-0.02"}, {"0.25", "50", "0.12"},
        {"100", "40", "40"},    {"0.0333", "100", "0.0333"}, {"12.34", "0", "0"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(IndetraibilePercentuale(I(c.iva), I(c.perc)), I(c.atteso)) << c.iva << " at " << c.perc;
}

TEST(VatSummaryComposition, SignsFollowTheRegisterType)
{
    struct Caso {
        char tipo;
        const char *da;
        int segno;
    } casi[] = {{'D', "A", 1}, {'D', "D", -1}, {'C', "D", 1}, {'C', "A", -1}, {'X', "A", -1}, {'X', "D", -1},
                {0, "A", -1}};
    for (const Caso &c : casi) {
        EXPECT_EQ(SegnoRiga(QChar(c.tipo), QString::fromLatin1(c.da)), c.segno) << c.tipo << c.da;
        ComposizioneRiepilogo calc(QChar(c.tipo), QString::fromLatin1(kErario));
        TDatiStampa d;
        calc.ImpostaCodici({codice("22", "0")}, d);
        TDatiRegistrazione r;
        r.ImportoRegistrazione = 122;
        calc.AggiungiRegistrazione(d, r, {riga("30001000001", c.da, "100", "22", "22")});
        calc.Concludi(d);
        EXPECT_EQ(voce(d, "22").Imponibile, Importo(100 * c.segno));
        EXPECT_EQ(voce(d, "22").Imposta, Importo(22 * c.segno));
        ASSERT_EQ(d.Registrazioni.size(), 1u);
        EXPECT_EQ(d.Registrazioni[0].Movimenti.at(0).Imposta, Importo(22 * c.segno));
        // A line that sums below zero is a credit note: the amount turns.
        EXPECT_EQ(d.Registrazioni[0].ImportoRegistrazione, Importo(122 * c.segno));
        if (c.tipo != 'C') {
            EXPECT_TRUE(voce(d, "22").DetraibileMetodo1.isZero());
            EXPECT_TRUE(voce(d, "22").DetraibileMetodo0.isZero());
            EXPECT_TRUE(voce(d, "22").IndetraibileMetodo0.isZero());
        }
    }
}

TEST(VatSummaryComposition, ACreditNoteStoredWithANegativeAmountTurnsPositive)
{
    // Lines that sum below zero turn the amount, whatever its stored sign.
    for (int segno : {1, -1}) {
        ComposizioneRiepilogo calc(QLatin1Char('D'), QString());
        TDatiStampa d;
        calc.ImpostaCodici({codice("22", "0")}, d);
        TDatiRegistrazione r;
        r.ImportoRegistrazione = 122 * segno;
        calc.AggiungiRegistrazione(d, r, {riga("12002000001", "D", "100", "22", "22")});
        EXPECT_EQ(d.Registrazioni[0].ImportoRegistrazione, Importo(-122 * segno));
        // Lines that sum above zero leave it as stored.
        calc.AggiungiRegistrazione(d, r, {riga("12002000001", "A", "100", "22", "22")});
        EXPECT_EQ(d.Registrazioni[1].ImportoRegistrazione, Importo(122 * segno));
    }
}

TEST(VatSummaryComposition, DeductibleByMethodOneMatchesThePostedVatThroughTheCandidates)
{
    // Codes at 0 %, 100 % and 40 %; the posted VAT differs from the computed
    // one: the whole difference goes to the 40 % code (iii), else the 100 %
    // code (ii), else the first code (i).
    struct Caso {
        const char *nome;
        std::vector<RigaGiornale> righe;
        const char *codiceRettificato;
        const char *detraibile1;
    };
    const std::vector<Caso> casi = {
        {"three candidates",
         {riga(kErario, "D", "100", "22", "22"), riga("20001000002", "D", "100", "700", "22"),
          riga(kErario, "D", "100", "122", "22")},
         "122", "22"}, // computed 22 + 0 + 13.2, posted 44: 13.2 + 8.8
        {"no partial code",
         {riga(kErario, "D", "100", "22", "22"), riga("20001000002", "D", "100", "700", "22")},
         "700", "-11"}, // computed 22, posted 11 (a row without code on the account)
        {"only the first code",
         {riga("20001000002", "D", "100", "22", "22"), riga("20001000002", "D", "50", "4", "2")},
         "22", "-2"}, // nothing posted: the whole computed VAT (24) comes off code 22
    };
    for (const Caso &c : casi) {
        ComposizioneRiepilogo calc(QLatin1Char('C'), QString::fromLatin1(kErario));
        TDatiStampa d;
        calc.ImpostaCodici({codice("22", "0"), codice("700", "100"), codice("122", "40"), codice("4", "0")}, d);
        std::vector<RigaGiornale> righe = c.righe;
        if (QLatin1String(c.nome) == QLatin1String("no partial code")) {
            righe[0].Conto = QStringLiteral("20001000002");
            righe.push_back(riga(kErario, "D", "0", "", "0", "11"));
        }
        calc.AggiungiRegistrazione(d, TDatiRegistrazione(), righe);
        calc.Concludi(d);
        EXPECT_EQ(voce(d, c.codiceRettificato).DetraibileMetodo1, I(c.detraibile1)) << c.nome;
        Importo totale1, posted;
        for (const auto &e : d.Riepilogo)
            totale1 += e.DetraibileMetodo1;
        for (const auto &r : righe)
            if (r.Conto == QLatin1String(kErario))
                posted += r.CodiceIva.isEmpty() ? r.ImportoTotale : r.Imposta;
        EXPECT_EQ(totale1, posted) << c.nome << ": method 1 equals the VAT posted on the account";
        for (const auto &e : d.Riepilogo)
            EXPECT_EQ(e.IndetraibileMetodo1, e.Imposta - e.DetraibileMetodo1) << c.nome;
    }
}

// A purchase posted with its whole VAT on the account, on a code at 40 %
// (VAT 22) and one at 50 % (VAT 0,03, whose deductible half is a cent and a
// half). The deductible VAT by method 1 of each entry is in cents, so the
// register's summary prints the VAT posted (22,03) and the settlement, which
// takes the consolidated entries, credits the same; unrounded, the print
// showed 22,02 + 0,02 while the settlement credited 22,03.
TEST(VatSummaryComposition, MethodOneDeductibleIsInCentsSoThePrintAndTheSettlementAgree)
{
    ComposizioneRiepilogo calc(QLatin1Char('C'), QString::fromLatin1(kErario));
    TDatiStampa d;
    calc.ImpostaCodici({codice("122", "40"), codice("150", "50")}, d);
    calc.AggiungiRegistrazione(d, TDatiRegistrazione(),
                               {riga(kErario, "D", "100", "122", "22"), riga(kErario, "D", "0.14", "150", "0.03")});
    calc.Concludi(d);

    qt::FakeEngine fake;
    stampa::TStQXVStampa2 job(nullptr, &fake);
    DefinisciCampiRegistroIva(job);
    ImpaginaRegistroIva(job, d, 1, 53, 1);
    const int detraibile = job.Righe.IndiceCampo(QStringLiteral("ImpostaDetraibileRiass"));
    const int indetraibile = job.Righe.IndiceCampo(QStringLiteral("ImpostaIndetraibileRiass"));
    const int imposta = job.Righe.IndiceCampo(QStringLiteral("ImpostaRiass"));
    Importo stampata, stampataImposta, stampataIndetraibile;
    for (job.Righe.First(); !job.Righe.Eof(); job.Righe.Next())
        if (!job.Righe.Valore(detraibile).isNull()) {
            stampata += job.Righe.Valore(detraibile).value<Importo>();
            stampataIndetraibile += job.Righe.Valore(indetraibile).value<Importo>();
            stampataImposta += job.Righe.Valore(imposta).value<Importo>();
        }
    EXPECT_EQ(stampata, I("22.03"));
    EXPECT_EQ(stampata + stampataIndetraibile, stampataImposta);

    liq::RegistroRiassunto registro;
    registro.tipo = QLatin1Char('A');
    registro.numero = 1;
    for (const TDatiRiepilogoIVA &e : d.Riepilogo) {
        liq::RigaRiassunto g;
        g.descrizioneIva = e.Descrizione;
        g.percIndetraibilita = e.PercIndetraibilita;
        g.imponibile = e.Imponibile;
        g.imposta = e.Imposta;
        g.impostaDetr = e.DetraibileMetodo1;
        registro.righe.push_back(g);
    }
    liq::ImpostazioniLiq imp;
    imp.metodoCalcoloIVADetr = 1;
    liq::TDatiStampa liquidazione;
    liq::CalcoloLiquidazione::Calcola({registro}, imp, liq::ValoriPeriodo(), liquidazione);
    EXPECT_EQ(liquidazione.ImpostaACredito, stampata);
}

TEST(VatSummaryComposition, MethodZeroAndTheWarningLinesOfAPurchaseRegister)
{
    ComposizioneRiepilogo calc(QLatin1Char('C'), QString::fromLatin1(kErario));
    TDatiStampa d;
    calc.ImpostaCodici({codice("122", "40"), codice("700", "100"), codice("22", "0")}, d);
    calc.AggiungiRegistrazione(d, TDatiRegistrazione(),
                               {riga(kErario, "D", "100", "122", "22"), riga("20001000002", "D", "10", "700", "2.2"),
                                riga(kErario, "D", "10", "22", "2.2")});
    calc.Concludi(d);
    // Entries in code order, numeric codes by value.
    ASSERT_EQ(d.Riepilogo.size(), 3u);
    EXPECT_EQ(d.Riepilogo[0].CodiceIva, QStringLiteral("22"));
    EXPECT_EQ(d.Riepilogo[2].CodiceIva, QStringLiteral("700"));
    EXPECT_EQ(voce(d, "122").IndetraibileMetodo0, I("8.8"));
    EXPECT_EQ(voce(d, "122").DetraibileMetodo0, I("13.2"));
    EXPECT_EQ(voce(d, "700").IndetraibileMetodo0, I("2.2"));
    EXPECT_EQ(voce(d, "700").DetraibileMetodo0, Importo(0));
    // Computed 13.2 + 0 + 2.2, posted 24.2: code 122 takes 8.8 more.
    EXPECT_EQ(voce(d, "122").DetraibileMetodo1, I("22"));
    const QStringList righe = ComposizioneRiepilogo::Differenze(d);
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0], QStringLiteral("- Differenza di -8,80 su IVA \"IVA 122\""));
}

TEST(VatSummaryComposition, SplitPaymentVatIsCountedOnlyAsSplitPayment)
{
    for (char tipo : {'C', 'D'}) {
        ComposizioneRiepilogo calc(QChar(tipo), QString::fromLatin1(kErario));
        TDatiStampa d;
        calc.ImpostaCodici({codice("800", "0", true), codice("900", "0", false, true)}, d);
        const char *da = tipo == 'C' ? "D" : "A";
        calc.AggiungiRegistrazione(d, TDatiRegistrazione(),
                                   {riga(kErario, da, "100", "800", "22"), riga("x", da, "50", "900", "0")});
        calc.Concludi(d);
        const auto &s = voce(d, "800");
        EXPECT_EQ(s.Imponibile, Importo(100));
        EXPECT_TRUE(s.Imposta.isZero());
        EXPECT_EQ(s.IvaSplitPayment, Importo(22));
        EXPECT_TRUE(s.DetraibileMetodo1.isZero() && s.DetraibileMetodo0.isZero() && s.IndetraibileMetodo0.isZero() &&
                    s.IndetraibileMetodo1.isZero());
        EXPECT_TRUE(d.CodiceEsclusoPresente);
        EXPECT_EQ(voce(d, "900").Descrizione, QStringLiteral("IVA 900*"));
        EXPECT_EQ(d.Registrazioni[0].Movimenti.at(1).DescrizioneIva, QStringLiteral("IVA 900*"));
    }
}

TEST(VatSummaryComposition, ResetEmptiesEverything)
{
    TDatiStampa d;
    d.Registrazioni.resize(2);
    d.Registrazioni[0].Movimenti.resize(3);
    d.Riepilogo.resize(1);
    d.CodiceEsclusoPresente = true;
    ResetDatiStampa(d);
    EXPECT_TRUE(d.Registrazioni.empty());
    EXPECT_TRUE(d.Riepilogo.empty());
    EXPECT_FALSE(d.CodiceEsclusoPresente);
}

// --- from the journal -------------------------------------------------------------

namespace {

class Riepilogo : public fisc::Archivio {
protected:
    const int V1 = CodiceNumeroToRegIva(QLatin1Char('V'), 1);
    const int A1 = CodiceNumeroToRegIva(QLatin1Char('A'), 1);

    TDatiStampa componi(int chiave, int mese, int periodicita = PeriodicitaMensile, bool competenza = true,
                        int metodo = 0)
    {
        ComponiDatiStampa c(dm->Archivio(), metodo, QString::fromLatin1(kErario), competenza);
        TDatiStampa d;
        std::vector<int> passi;
        const QString avviso = c.Esegui(chiave, 2026, d, [&](int p) { passi.push_back(p); }, periodicita, mese);
        if (!avviso.isEmpty())
            ui::warning(avviso); // as the register's print window shows it
        EXPECT_FALSE(passi.empty());
        if (!passi.empty()) {
            EXPECT_EQ(passi.front(), 0);
            EXPECT_TRUE(d.Registrazioni.empty() || passi.back() == 100);
        }
        return d;
    }
    void vendita(int codice, const QDate &data, int protocollo, const QVariant &cliente, double imponibile,
                 QVariant annoComp = {}, QVariant meseComp = {}, int codiceIva = 22)
    {
        fisc::Reg r;
        r.codice = codice;
        r.data = data;
        r.protocollo = protocollo;
        r.cliente = cliente;
        r.importo = imponibile * 1.22;
        r.annoComp = annoComp;
        r.meseComp = meseComp;
        r.causale = 1;
        registrazione(r, {{"05001000001", "D", 0, {}, 0, imponibile * 1.22},
                          {"30001000001", "A", 0, {}, 0, imponibile},
                          {"12002000001", "A", imponibile, codiceIva, imponibile * 0.22, 0}});
    }
};

} // namespace

TEST_F(Riepilogo, SelectsTheRegisterAndPeriodByCompetenceOrByDate)
{
    vendita(1, QDate(2026, 9, 10), 2, "C001", 100);
    // Registered in October, competence September.
    vendita(2, QDate(2026, 10, 1), 1, "C002", 200, "2026", "09");
    // Its only VAT code is not in CODIVA: not selected.
    vendita(3, QDate(2026, 9, 11), 3, "C001", 50, {}, {}, 4242);
    // A customer that does not exist.
    vendita(4, QDate(2026, 9, 12), 4, "NESSUNO", 10);
    // Another register.
    fisc::Reg a;
    a.codice = 5;
    a.data = QDate(2026, 9, 5);
    a.registro = "A";
    a.protocollo = 1;
    a.fornitore = "F001";
    registrazione(a, {{"20001000002", "D", 0, {}, 0, 100}, {kErario, "D", 100, 22, 22, 0}});

    TDatiStampa d = componi(V1, 9);
    ASSERT_EQ(d.Registrazioni.size(), 3u);
    EXPECT_EQ(d.Registrazioni[0].NProtocollo, 1);
    EXPECT_EQ(d.Registrazioni[1].NProtocollo, 2);
    EXPECT_EQ(d.Registrazioni[0].RagSoc, QStringLiteral("Bar Centrale di Verdi Luca"));
    EXPECT_EQ(d.Registrazioni[1].RagSoc, QStringLiteral("Rossi Arredamenti S.r.l."));
    EXPECT_EQ(d.Registrazioni[1].CodicePersona, QStringLiteral("C001"));
    EXPECT_EQ(d.Registrazioni[2].RagSoc, QStringLiteral("Cliente non trovato"));
    ASSERT_EQ(d.Riepilogo.size(), 1u);
    EXPECT_EQ(d.Riepilogo[0].Imponibile, Importo(310));
    EXPECT_EQ(d.Riepilogo[0].Imposta, I("68.2"));

    // By registration date: the October registration leaves September.
    d = componi(V1, 9, PeriodicitaMensile, false);
    EXPECT_EQ(d.Registrazioni.size(), 2u);
    d = componi(V1, 10, PeriodicitaMensile, false);
    EXPECT_EQ(d.Registrazioni.size(), 1u);
    // The third quarter holds both months of competence.
    d = componi(V1, 7, PeriodicitaTrimestrale);
    EXPECT_EQ(d.Registrazioni.size(), 3u);
    // An empty period.
    d = componi(V1, 11);
    EXPECT_TRUE(d.Registrazioni.empty());
    EXPECT_TRUE(d.Riepilogo.empty());
    // The purchase register: supplier's name and VAT number.
    d = componi(A1, 9);
    ASSERT_EQ(d.Registrazioni.size(), 1u);
    EXPECT_EQ(d.Registrazioni[0].RagSoc, QStringLiteral("Legnami del Nord S.p.A."));
    EXPECT_EQ(d.Registrazioni[0].PartitaIva, QStringLiteral("02345670265"));
    EXPECT_UI_CLEAN(script);
}

// By period, a registration belongs to the period it stores, or to its
// date's when it stores none (blanks count as none); another register or
// year never comes in.
TEST_F(Riepilogo, ThePeriodStoredOrTheDatesDecidesAlone)
{
    struct Caso {
        QDate data;
        QVariant anno, mese;
        QString registro;
        int numero;
        bool settembre; // in the September print of V 1
    };
    const Caso casi[] = {
        {QDate(2026, 9, 1), {}, {}, "V", 1, true},
        {QDate(2026, 9, 30), QString(""), QString(" "), "V", 1, true},
        {QDate(2026, 9, 15), "2026", "10", "V", 1, false}, // dated September, of October
        {QDate(2026, 10, 2), "2026", "09", "V", 1, true},
        {QDate(2026, 10, 2), {}, "09", "V", 1, true},        // the year is the date's
        {QDate(2026, 9, 3), "2025", {}, "V", 1, false},       // the month is the date's, of 2025
        {QDate(2026, 10, 3), "2026", "9", "V", 1, true},      // a month of one digit
        {QDate(2026, 8, 31), {}, {}, "V", 1, false},
        {QDate(2026, 10, 1), {}, {}, "V", 1, false},
        {QDate(2025, 9, 10), {}, {}, "V", 1, false},
        {QDate(2026, 9, 10), {}, {}, "V", 11, false},
        {QDate(2026, 9, 10), "2026", "09", "V", 11, false},
        {QDate(2026, 9, 10), {}, {}, "A", 1, false},
    };
    int attesi = 0;
    for (int i = 0; i < int(std::size(casi)); ++i) {
        const Caso &c = casi[i];
        fisc::Reg r;
        r.codice = 100 + i;
        r.data = c.data;
        r.registro = c.registro;
        r.numero = c.numero;
        r.protocollo = 100 + i;
        r.cliente = QStringLiteral("C001");
        r.fornitore = c.registro == QLatin1String("A") ? QVariant(QStringLiteral("F001")) : QVariant();
        r.importo = 122;
        r.annoComp = c.anno;
        r.meseComp = c.mese;
        r.causale = 1;
        registrazione(r, {{"05001000001", "D", 0, {}, 0, 122}, {"12002000001", "A", 100, 22, 22, 0}});
        attesi += c.settembre ? 1 : 0;
    }
    const TDatiStampa d = componi(V1, 9);
    std::set<int> trovati;
    for (const auto &r : d.Registrazioni)
        trovati.insert(r.NProtocollo);
    for (int i = 0; i < int(std::size(casi)); ++i)
        EXPECT_EQ(trovati.count(100 + i), casi[i].settembre ? 1u : 0u) << "case " << i;
    EXPECT_EQ(int(d.Registrazioni.size()), attesi);
    // The third quarter holds the same and the ones of July and August.
    EXPECT_EQ(int(componi(V1, 7, PeriodicitaTrimestrale).Registrazioni.size()), attesi + 1);
    EXPECT_UI_CLEAN(script);
}

// The taxable in currency of a registration, as its print row shows it:
// IMPONIBILE / CAMBIO to the cent, a quotient just above or below a half
// cent going to the nearer cent; no rate, or a rate of 0, shows 0.
TEST_F(Riepilogo, TheTaxableInCurrencyIsPrintedToTheNearerCent)
{
    struct Caso {
        QVariant cambio;
        const char *stampato;
    };
    const Caso casi[] = {
        {"8.100415", "12.35"}, // 12.345046...
        {"8.100446", "12.34"}, // 12.344999...
        {"1.25", "80"},
        {"0", "0"},
        {{}, "0"},
    };
    int codice = 0;
    for (const Caso &c : casi) {
        ++codice;
        // A sale typed by hand: the rate stored as typed, or left empty.
        qt::Registrazione r(QDate(2026, 9, codice));
        r.chiave(codice).numero(codice).causale("1").registroIva("V", 1, codice).importo(122, 100).digitata();
        r.record().PNota.CodiceCliente = QStringLiteral("C001");
        if (!c.cambio.isNull())
            r.divisa(0, c.cambio.toDouble());
        r.dare("05001000001", 122).avere("30001000001", 100).iva("12002000001", "A", "22", 100, 22);
        r.scrivi(dm->Archivio());
    }
    const TDatiStampa d = componi(V1, 9);
    ASSERT_EQ(d.Registrazioni.size(), std::size(casi));

    qt::FakeEngine fake;
    stampa::TStQXVStampa2 job(nullptr, &fake);
    DefinisciCampiRegistroIva(job);
    ImpaginaRegistroIva(job, d, 1, 53, 0);
    const int tipo = job.Righe.IndiceCampo(QStringLiteral("TipoRiga"));
    const int valuta = job.Righe.IndiceCampo(QStringLiteral("ImportoInValuta"));
    size_t n = 0;
    for (job.Righe.First(); !job.Righe.Eof(); job.Righe.Next())
        if (job.Righe.Valore(tipo).toInt() == 3) { // the party's row
            ASSERT_LT(n, std::size(casi));
            const Importo v = job.Righe.Valore(valuta).value<Importo>();
            EXPECT_EQ(v, I(casi[n].stampato)) << "case " << n << ": " << v.toCanonical().toStdString();
            ++n;
        }
    EXPECT_EQ(n, std::size(casi));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Riepilogo, MethodOneWarnsOfTheDifferencesBetweenTheMethods)
{
    fisc::Reg a;
    a.codice = 1;
    a.data = QDate(2026, 9, 5);
    a.registro = "A";
    a.protocollo = 1;
    a.fornitore = "F001";
    // 40 % non-deductible, posted whole on the purchase VAT account.
    registrazione(a, {{"20001000002", "D", 0, {}, 0, 100}, {kErario, "D", 100, 122, 22, 0}});
    script.expectMessage(ui::Kind::Warning, "(in uso: 1).\n\nRiepilogo:\n- Differenza di -8,80 su IVA \"IVA 22% ind.40%\"");
    TDatiStampa d = componi(A1, 9, PeriodicitaMensile, true, 1);
    EXPECT_EQ(d.Riepilogo.at(0).DetraibileMetodo1, Importo(22));
    EXPECT_UI_CLEAN(script);
}

// The purchase VAT account setting is stored as typed: the register window
// compares the rows with the account it names, so method 1 finds the VAT
// posted on it and gives no difference.
TEST_F(Riepilogo, ThePurchaseVatAccountTypedWithSeparatorsIsTheAccountItNames)
{
    fisc::Reg a;
    a.codice = 1;
    a.data = QDate(2026, 9, 5);
    a.registro = "A";
    a.protocollo = 1;
    a.fornitore = "F001";
    registrazione(a, {{"20001000002", "D", 0, {}, 0, 100}, {kErario, "D", 100, 22, 22, 0}});
    impostazione("MetodoCalcoloIVADetr", "1");
    for (const char *digitato : {"05.2.1", "05 002 000001"}) {
        SCOPED_TRACE(digitato);
        impostazione("ContoErarioIVAAcq", digitato);
        fiscal::TSRegIvaFBForm f(nullptr, dm.get());
        qt::FakeEngine fake;
        f.Motore = &fake;
        f.SelezionaRegIva(A1);
        f.GruppoTipoStampa->button(0)->setChecked(true);
        f.ListBoxPeriodo->setCurrentRow(8);
        script.expectMessage("Avviare la stampa?", ui::Yes);
        script.expectModal("StampaQXVDialogForm", [](QDialog *) { return 0; });
        f.ButtonStRegIvaClick();
        f.close();
        EXPECT_UI_CLEAN(script);
    }
}

// --- consolidation ------------------------------------------------------------------

namespace {

class Consolidamento : public Riepilogo {
protected:
    void SetUp() override
    {
        Riepilogo::SetUp();
        vendita(1, QDate(2026, 9, 10), 1, "C001", 100);
        vendita(2, QDate(2026, 9, 11), 2, "C001", 50, {}, {}, 10);
    }
    CheckRiassIva::Esito consolida(int mese = 9)
    {
        TDatiStampa d = componi(V1, mese);
        return CheckRiassIva(dm->Archivio()).Esegui(V1, 2026, mese, d.Riepilogo, ui::interlocutore());
    }
    std::vector<RigaRiassIva> memorizzate(int mese = 9) { return LeggiRiassIva(dm->Archivio(), V1, 2026, mese); }
    QVariant ids() { return scalar("SELECT LIST(ID) FROM (SELECT ID FROM RIASSIVA ORDER BY ID)"); }
};

} // namespace

TEST_F(Consolidamento, FirstWriteThenAnUnchangedSummaryIsRewrittenKeepingItsMarks)
{
    ASSERT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    auto righe = memorizzate();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].CodiceIva, QStringLiteral("10"));
    EXPECT_EQ(righe[1].CodiceIva, QStringLiteral("22"));
    EXPECT_EQ(righe[1].Imponibile, Importo(100));
    EXPECT_EQ(righe[1].Imposta, Importo(22));
    EXPECT_TRUE(righe[1].ImpostaDetraibile.isZero());
    EXPECT_TRUE(righe[1].ImpostaDetraibilePerc.isZero());
    EXPECT_EQ(scalar("SELECT MIN(ANNO)||MIN(MESE)||MIN(TIPOREGISTRO)||MIN(NUMEROREGISTRO) FROM RIASSIVA").toString(),
              QStringLiteral("202609V1"));

    // Locked and settled by another writer; unchanged: rewritten without a
    // question, the marks kept.
    sql("UPDATE RIASSIVA SET BLOCCO=1, LIQUIDAZIONEEFFETTUATA=1 WHERE CODICEIVA='22'");
    const QVariant prima = ids();
    ASSERT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    EXPECT_NE(ids(), prima);
    righe = memorizzate();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].Blocco, 1);
    EXPECT_EQ(righe[1].LiquidazioneEffettuata, 1);
    EXPECT_EQ(righe[0].Blocco, 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(Consolidamento, AChangedSummaryIsRefusedWhenLockedAndAskedOtherwise)
{
    ASSERT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    vendita(3, QDate(2026, 9, 20), 3, "C001", 1000);

    // Locked: a warning, nothing written.
    sql("UPDATE RIASSIVA SET BLOCCO=1 WHERE CODICEIVA='10'");
    const QVariant prima = ids();
    script.expectMessage(ui::Kind::Warning, "Il riassunto IVA è variato rispetto alla versione definitiva. Non verrà però modificato");
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::VariatoBloccato);
    EXPECT_EQ(ids(), prima);

    // Not locked: No keeps the rows, Yes replaces them (marks reset).
    sql("UPDATE RIASSIVA SET BLOCCO=0, LIQUIDAZIONEEFFETTUATA=1");
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::NonConfermato);
    EXPECT_EQ(ids(), prima);
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    auto righe = memorizzate();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].Imponibile, Importo(1100));
    EXPECT_EQ(righe[1].LiquidazioneEffettuata, 0);

    // A period that lost all its registrations: asked, Yes deletes.
    sql("DELETE FROM PNOTAMOV");
    sql("DELETE FROM PNOTA");
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    EXPECT_TRUE(memorizzate().empty());
    EXPECT_UI_CLEAN(script);
}

// The question is on screen while another user locks the summary as
// definitive: the Yes given to the unlocked summary does not rewrite the
// locked one, nor drop its lock.
TEST_F(Consolidamento, ASummaryLockedWhileTheQuestionIsOnScreenIsNotRewritten)
{
    ASSERT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    vendita(3, QDate(2026, 9, 20), 3, "C001", 1000);
    const QVariant prima = ids();
    script.expectMessage(ui::Kind::Confirmation, "procedere con l'aggiornamento?", ui::Yes,
                         [this] { ASSERT_TRUE(sqlAltro("UPDATE RIASSIVA SET BLOCCO=1 WHERE CODICEIVA='22'")); });
    script.expectMessage(ui::Kind::Warning, "Il riassunto IVA è variato rispetto alla versione definitiva. Non verrà però modificato");
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::VariatoBloccato);
    EXPECT_EQ(ids(), prima);
    const auto righe = memorizzate();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].Blocco, 1);
    EXPECT_EQ(righe[1].Imponibile, Importo(100));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Consolidamento, AFailedRewriteLeavesTheStoredRowsAsTheyWere)
{
    ASSERT_EQ(consolida(), CheckRiassIva::Esito::Scritto);
    const QVariant prima = ids();
    vendita(3, QDate(2026, 9, 20), 3, "C001", 1000, {}, {}, 4);
    dm->Archivio().execute("ALTER TABLE RIASSIVA ADD CONSTRAINT CK_RIASSIVA_PROVA CHECK (CODICEIVA<>'4')");
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Errore interno durante il consolidamento del riassunto IVA:\n");
    EXPECT_EQ(consolida(), CheckRiassIva::Esito::Errore);
    EXPECT_EQ(ids(), prima);
    EXPECT_EQ(memorizzate().size(), 2u);
    EXPECT_UI_CLEAN(script);
}

// Two users consolidate a period that has no stored summary yet at the same
// moment, each having found none: the summary is stored once, each code one
// row, and both are told it is written.
TEST_F(Consolidamento, AFirstConsolidationByTwoUsersAtOnceStoresTheSummaryOnce)
{
    const TDatiStampa d = componi(V1, 9);
    qt::Porta porta(inst.archivePath(), "RIASSIVA");
    CheckRiassIva primo(dm->Archivio()), secondo(altro().Archivio());
    auto a = std::async(std::launch::async, [&] { return primo.Esegui(V1, 2026, 9, d.Riepilogo, ui::interlocutore()); });
    auto b = std::async(std::launch::async, [&] { return secondo.Esegui(V1, 2026, 9, d.Riepilogo, ui::interlocutore()); });
    EXPECT_TRUE(porta.attendi(2));
    porta.apri();
    EXPECT_EQ(a.get(), CheckRiassIva::Esito::Scritto);
    EXPECT_EQ(b.get(), CheckRiassIva::Esito::Scritto);
    EXPECT_EQ(scalar("SELECT LIST(CODICEIVA) FROM (SELECT CODICEIVA FROM RIASSIVA ORDER BY CODICEIVA)").toString(),
              QStringLiteral("10,22"));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Consolidamento, APurchaseSummaryStoresBothDeductibleColumns)
{
    fisc::Reg a;
    a.codice = 10;
    a.data = QDate(2026, 9, 5);
    a.registro = "A";
    a.protocollo = 1;
    a.fornitore = "F001";
    registrazione(a, {{"20001000002", "D", 0, {}, 0, 100}, {kErario, "D", 100, fisc::CodiceMeta, 0.05, 0}});
    TDatiStampa d = componi(A1, 9);
    ASSERT_EQ(CheckRiassIva(dm->Archivio()).Esegui(A1, 2026, 9, d.Riepilogo, ui::interlocutore()), CheckRiassIva::Esito::Scritto);
    const auto righe = LeggiRiassIva(dm->Archivio(), A1, 2026, 9);
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].Imposta, I("0.05"));
    EXPECT_EQ(righe[0].ImpostaDetraibilePerc, I("0.03")); // non-deductible 0.025 -> 0.02
    EXPECT_EQ(righe[0].ImpostaDetraibile, I("0.05"));     // as posted on the account
    EXPECT_EQ(righe[0].PercIndetraibilita, Importo(50));
    // Reading them back compares equal: a second run asks nothing.
    EXPECT_FALSE(RiassIvaVariato(righe, d.Riepilogo));
    EXPECT_UI_CLEAN(script);
}

// The names a print shows are read once per party, reason and register:
// matched as the engine matches codes (a trailing blank does not count),
// over more parties than one look-up asks for, and the names for a party
// that is not there.
TEST_F(Riepilogo, NamesOfPartiesReasonsAndRegisters)
{
    sql("UPDATE OR INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 2, 'CORRISPETTIVI') MATCHING "
        "(CODICE, NUMERO)");
    sql("UPDATE OR INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 3, 'VENDITE BIS') MATCHING "
        "(CODICE, NUMERO)");
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (4242, 'Causale senza sintesi')");
    constexpr int kClienti = 70;
    for (int i = 1; i <= kClienti; ++i)
        sql("INSERT INTO CLIENTI (CODICE, RAGSOC, PI) VALUES (?, ?, ?)",
            {QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Cliente %1").arg(i),
             QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'))});
    for (int i = 1; i <= kClienti; ++i)
        vendita(i, QDate(2026, 3, 1), i, QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), 10);
    // A code stored with a trailing blank, and a reason without a short text.
    fisc::Reg blank;
    blank.codice = 100;
    blank.data = QDate(2026, 3, 2);
    blank.protocollo = 100;
    blank.cliente = "C001 ";
    blank.causale = 4242;
    registrazione(blank, {{"12002000001", "A", 10, 22, 2.2, 0}});
    TDatiStampa d = componi(V1, 3);
    ASSERT_EQ(d.Registrazioni.size(), size_t(kClienti + 1));
    const QString causale = scalar("SELECT COALESCE(DESCRIZIONESINTETICA, DESCRIZIONE) FROM CAUSALI WHERE CODICE=1").toString();
    for (int i = 0; i < kClienti; ++i) {
        EXPECT_EQ(d.Registrazioni[size_t(i)].RagSoc, QStringLiteral("Cliente %1").arg(i + 1));
        EXPECT_EQ(d.Registrazioni[size_t(i)].PartitaIva, QStringLiteral("%1").arg(i + 1, 11, 10, QLatin1Char('0')));
        EXPECT_EQ(d.Registrazioni[size_t(i)].Causale, causale);
    }
    const TDatiRegistrazione &b = d.Registrazioni.back();
    EXPECT_EQ(b.RagSoc, QStringLiteral("Rossi Arredamenti S.r.l."));
    EXPECT_EQ(b.PartitaIva, scalar("SELECT PI FROM CLIENTI WHERE CODICE='C001'").toString());
    EXPECT_EQ(b.Causale, QStringLiteral("Causale senza sintesi"));

    // Neither customer nor supplier: a receipts register's generic customer,
    // any other register's missing supplier; a supplier that is not there.
    struct Caso {
        int numero;
        QVariant fornitore;
        const char *nome;
    };
    const Caso casi[] = {{2, {}, "Cliente generico"}, {3, {}, "Fornitore non trovato"},
                         {3, "NESSUNO", "Fornitore non trovato"}};
    int codice = 200;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        fisc::Reg r;
        r.codice = ++codice;
        r.data = QDate(2026, 4, 1);
        r.numero = c.numero;
        r.protocollo = 1;
        r.fornitore = c.fornitore;
        registrazione(r, {{"12002000001", "A", 10, 22, 2.2, 0}});
        d = componi(CodiceNumeroToRegIva(QLatin1Char('V'), c.numero), 4);
        ASSERT_EQ(d.Registrazioni.size(), 1u);
        EXPECT_EQ(d.Registrazioni[0].RagSoc, QLatin1String(c.nome));
        EXPECT_TRUE(d.Registrazioni[0].PartitaIva.isEmpty());
        EXPECT_TRUE(d.Registrazioni[0].Causale.isEmpty());
        sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {r.codice});
        sql("DELETE FROM PNOTA WHERE CODICEINTERNO=?", {r.codice});
    }
    EXPECT_UI_CLEAN(script);
}
