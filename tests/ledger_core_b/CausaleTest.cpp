/*
 * Checks how a posting cause becomes journal rows. Each test fills slots of a TCausale, where
 * Conto, Da and TipoImporto share one index, and passes it on with a total and a taxable.
 * GeneraPNotaMovCausale replaces the row list and can add subject and counterpart rows, while
 * AggiungiMovimentiCausale appends to the rows already there. A slot's amount type decides whether
 * it gives a row and which figure the row takes.
 */
#include "tests/ledger_core_b/Fixture.h"
#include "ledger/TQuadratura.h"

namespace {

using Causale = lcb::Archivio;

// Codice must not be empty, or no row is generated. DaCliFor D puts the subject's row on that side
// and its counterpart's on A.
ledger::TCausale causale(const QString &iva = "60")
{
    ledger::TCausale c;
    c.Codice = "1";
    c.Soggetto = 0;
    c.DaCliFor = "D";
    c.IvaAutomazioni = iva;
    return c;
}

// One template row of each amount type, rate 22 and non-deductible 60 %,
// Importo 122 and Imponibile 100: V 22, D 13.2, N 8.8.
TEST_F(Causale, EveryAmountTypeOfAGeneratedRow)
{
    struct Caso {
        int16_t tipo;
        bool riga, rigaIva;
        double importo, imponibile, imposta;
    };
    // The VAT of 22 splits into 13.2 (60 %) and 8.8. Type 10 is 100 + 13.2 = 113.2, and types 7
    // and 8 give half of that, 56.6. Type 5 leaves the total at 0 and fills taxable and tax
    // instead; 0 and 12 give no row.
    const Caso casi[] = {
        {0, false, false, 0, 0, 0},     {1, true, false, 0, 0, 0},      {2, true, true, 0, 0, 0},
        {3, true, false, 100, 0, 0},    {4, true, true, 0, 0, 0},       {5, true, true, 0, 100, 22},
        {6, true, false, 122, 0, 0},    {7, true, false, 56.6, 0, 0},   {8, true, false, 56.6, 0, 0},
        {9, true, false, 8.8, 0, 0},    {10, true, false, 113.2, 0, 0}, {11, true, false, 22, 0, 0},
        {12, false, false, 0, 0, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.tipo);
        ledger::TCausale k = causale();
        // Slots 0 and 1 stay unset and give no row, so slot 2 arrives as m[0], its short code
        // expanded to the full account.
        k.Conto[2] = "40.1.1";
        k.Da[2] = "A";
        k.TipoImporto[2] = c.tipo;
        ledger::TMovimenti m;
        dm->GeneraPNotaMovCausale(k, "", 122, 100, m);
        ASSERT_EQ(m.size(), c.riga ? 1u : 0u);
        if (!c.riga)
            continue;
        EXPECT_EQ(m[0].Conto, "40001000001");
        EXPECT_EQ(m[0].DareAvere, "A");
        EXPECT_NEAR(m[0].ImportoTotale.toDouble(), c.importo, 1e-9);
        EXPECT_NEAR(m[0].Imponibile.toDouble(), c.imponibile, 1e-9);
        EXPECT_NEAR(m[0].Imposta.toDouble(), c.imposta, 1e-9);
        // A VAT row carries the VAT description and leaves the account's empty. Types 7, 9 and 10
        // are not VAT rows, though their amounts need the rate.
        if (c.rigaIva) {
            EXPECT_EQ(m[0].CodiceIva, "60");
            EXPECT_EQ(m[0].DescrizioneIva, "IVA 22% ind.60");
            EXPECT_TRUE(m[0].DescrizioneConto.isEmpty());
        } else {
            EXPECT_TRUE(m[0].CodiceIva.isEmpty());
            EXPECT_EQ(m[0].DescrizioneConto, "Acquisto merci");
        }
    }
}

// A sale from its total: customer for the total, revenue for the taxable,
// VAT for the tax. A taxable worked out from the total leaves the VAT as the
// rest of it, so the rows balance even where rate x taxable misses by a cent;
// a taxable of the user's own keeps the rate's VAT and its difference.
TEST_F(Causale, VatOfATaxableFromTheTotalBalancesTheRows)
{
    struct Caso {
        double importo, imponibile, imposta, differenza;
        bool arrotondata;
    };
    // No argument tells whether the taxable was typed, so the amounts must show it: 12.34 / 1.22
    // rounds to 10.11, and the tax becomes 12.34 - 10.11 = 2.23. With 10.00 the tax stays 2.20 and
    // 0.14 is left over.
    const Caso casi[] = {
        {12.34, 10.11, 2.23, 0, true},   // 10,11 x 22 % = 2,22: one cent short
        {122, 100, 22, 0, false},        // exact: nothing to mark
        {-12.34, -10.11, -2.23, 0, true}, // a credit note the same
        {12.34, 10.00, 2.20, 0.14, false}, // typed: the user's to balance
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.importo);
        SCOPED_TRACE(c.imponibile);
        ledger::TCausale k = causale("22");
        k.Conto[0] = "05001000001";
        k.Da[0] = "D";
        k.TipoImporto[0] = tipoimporto::Totale;
        k.Conto[1] = "30001000001";
        k.Da[1] = "A";
        k.TipoImporto[1] = tipoimporto::Imponibile;
        k.Conto[2] = "12002000001";
        k.Da[2] = "A";
        k.TipoImporto[2] = tipoimporto::IvaImponibile;
        ledger::TMovimenti m;
        dm->GeneraPNotaMovCausale(k, "", platform::Importo::fromDouble(c.importo),
                                  platform::Importo::fromDouble(c.imponibile), m);
        ASSERT_EQ(m.size(), 3u);
        EXPECT_DOUBLE_EQ(m[2].Imposta.toDouble(), c.imposta);
        EXPECT_EQ(m[2].DescrizioneSupplementare, c.arrotondata ? "Arrotondata imposta" : "");
        EXPECT_DOUBLE_EQ(ledger::CalcolaQuadratura(m).Differenza.abs().toDouble(), c.differenza);
    }
}

TEST_F(Causale, VatDependentTypesWithAnUnknownVatCodeStayEmpty)
{
    // The row is still generated, but at 0: even type 10 does not fall back to the taxable of 100
    // alone.
    for (int16_t tipo : {5, 7, 9, 10}) {
        SCOPED_TRACE(tipo);
        ledger::TCausale k = causale("99");
        k.Conto[0] = "40001000001";
        k.Da[0] = "D";
        k.TipoImporto[0] = tipo;
        ledger::TMovimenti m;
        dm->GeneraPNotaMovCausale(k, "", 122, 100, m);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].CodiceIva.isEmpty());
        EXPECT_EQ(m[0].ImportoTotale, 0);
        EXPECT_EQ(m[0].Imposta, 0);
    }
}

TEST_F(Causale, SubjectAndCounterpartTakeTheirPlaces)
{
    struct Caso {
        const char *nome;
        QString soggetto;
        bool principale;
        int16_t cpartita;
        QStringList conti;     // in order
        QList<double> importi;
        QStringList lati;
    };
    // C1 has an account and a counterpart. With cpartita 1 the counterpart takes the taxable, with
    // 2 the total, with 0 it is left out. The subject comes first if principale is set, otherwise
    // after the counterpart, or last when there is none. C2, having no account, goes last even
    // with principale set.
    const Caso casi[] = {
        {"principale, contropartita con imponibile", "C1", true, 1,
         {"05001000001", "30001000001", "12002000001"}, {122, 100, 0}, {"D", "A", "A"}},
        {"contropartita con totale, poi il soggetto", "C1", false, 2,
         {"30001000001", "05001000001", "12002000001"}, {122, 122, 0}, {"A", "D", "A"}},
        {"senza contropartita: il soggetto in fondo", "C1", false, 0,
         {"12002000001", "05001000001"}, {0, 122}, {"A", "D"}},
        {"soggetto sconosciuto: solo le righe del modello", "XX", true, 1, {"12002000001"}, {0}, {"A"}},
        // Longer than the column: no subject found, no database error.
        {"codice più lungo della colonna", QString(40, 'C'), true, 1, {"12002000001"}, {0}, {"A"}},
        {"soggetto senza conto: ultima riga senza conto", "C2", true, 2, {"12002000001", ""}, {0, 122}, {"A", "D"}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        ledger::TCausale k = causale();
        k.CliForMovPrincipale = c.principale;
        k.MovimentaCPartita = c.cpartita;
        k.Conto[0] = "12002000001";
        k.Da[0] = "A";
        k.TipoImporto[0] = 4;
        ledger::TMovimenti m;
        dm->GeneraPNotaMovCausale(k, c.soggetto, 122, 100, m);
        ASSERT_EQ(int(m.size()), c.conti.size());
        for (int i = 0; i < c.conti.size(); ++i) {
            EXPECT_EQ(m[size_t(i)].Conto, c.conti[i]) << i;
            EXPECT_DOUBLE_EQ(m[size_t(i)].ImportoTotale.toDouble(), c.importi[i]) << i;
            EXPECT_EQ(m[size_t(i)].DareAvere, c.lati[i]) << i;
        }
    }
    ledger::TCausale vuota = causale();
    vuota.Codice.clear();
    vuota.TipoImporto[0] = 3;
    // Three rows go in and none come out: the list is emptied even though the empty Codice stops
    // the generation.
    ledger::TMovimenti m(3);
    dm->GeneraPNotaMovCausale(vuota, "C1", 1, 1, m);
    EXPECT_TRUE(m.empty());
}

TEST_F(Causale, PlainRowsAppendedForGeneratedPostings)
{
    ledger::TCausale k = causale();
    // Types 2, 0 and 9 add nothing here, so C1, C3, C4 and C5 follow the row already in the list:
    // five in all.
    const int16_t tipi[] = {1, 2, 3, 1, 6, 0, 9};
    for (int i = 0; i < 7; ++i) {
        k.Conto[size_t(i)] = tipi[i] ? QString("C%1").arg(i + 1) : QString();
        k.Da[size_t(i)] = "D";
        k.TipoImporto[size_t(i)] = tipi[i];
    }
    for (int16_t cp : {0, 1}) {
        SCOPED_TRACE(cp);
        k.MovimentaCPartita = cp;
        ledger::TMovimenti m(1);
        dm->AggiungiMovimentiCausale(m, k, 122, 100, 7);
        ASSERT_EQ(m.size(), 5u);
        EXPECT_EQ(m[1].Conto, "C1");
        // The last argument, 7, goes to the first row of type 1, and only when MovimentaCPartita
        // is 0. C4, also of type 1, stays at 0 either way.
        EXPECT_DOUBLE_EQ(m[1].ImportoTotale.toDouble(), cp == 0 ? 7 : 0);
        EXPECT_EQ(m[2].Conto, "C3");
        EXPECT_DOUBLE_EQ(m[2].ImportoTotale.toDouble(), 100);
        EXPECT_EQ(m[3].Conto, "C4");
        EXPECT_DOUBLE_EQ(m[3].ImportoTotale.toDouble(), 0);
        EXPECT_EQ(m[4].Conto, "C5");
        EXPECT_DOUBLE_EQ(m[4].ImportoTotale.toDouble(), 122);
    }

    QString segno, conto;
    dm->OttieniSegnoContoCParCausale(k, segno, conto);
    EXPECT_EQ(segno, "D");
    EXPECT_EQ(conto, "C2");
    // Side and account come from the slot of type 2. Without one, both strings, still holding D
    // and C2, must be emptied rather than take slot 0's side.
    ledger::TCausale senza = causale();
    senza.TipoImporto[0] = 3;
    senza.Da[0] = "A";
    dm->OttieniSegnoContoCParCausale(senza, segno, conto);
    EXPECT_TRUE(segno.isEmpty());
    EXPECT_TRUE(conto.isEmpty());
}

} // namespace
