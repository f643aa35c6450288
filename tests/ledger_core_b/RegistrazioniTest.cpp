/*
 * Checks three things done through the fixture's dm: balancing a list of entry rows, resetting a
 * header and a reason, and loading stored rows with their descriptions. The balance cases are
 * built in memory by two row builders, while the load case stores its rows first and reads them
 * back by key. Targets hold stale values before the calls, so a field left untouched fails the
 * test.
 */
#include "tests/ledger_core_b/Fixture.h"
#include "ledger/TRegistrazione.h"

namespace {

using lcb::Archivio;

ledger::TPNotaMov piana(const QString &conto, const QString &lato, double importo)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = lato;
    m.ImportoTotale = platform::Importo::fromDouble(importo);
    return m;
}

// A VAT row carries its amounts in Imponibile and Imposta and leaves ImportoTotale unset; the
// non-empty CodiceIva sets it apart from a plain row.
ledger::TPNotaMov iva(const QString &conto, const QString &lato, double imponibile, double imposta)
{
    ledger::TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = lato;
    m.CodiceIva = "22";
    m.Imponibile = platform::Importo::fromDouble(imponibile);
    m.Imposta = platform::Importo::fromDouble(imposta);
    return m;
}

using Registrazioni = Archivio;

TEST_F(Registrazioni, BalanceOfRowLists)
{
    struct Caso {
        const char *nome;
        ledger::TMovimenti righe;
        // Signed sums, Dare positive and Avere negative. In "acquisto" the plain rows give 100 -
        // 122 = -22, the tax adds 22, and the difference is 0.
        double movimenti, totaleIva, differenza;
        // The side still needed to balance: "A" for a positive difference, "D" for a negative one,
        // empty at zero.
        const char *sezione;
        // Taxable amount plus tax, signed by side. A VAT row without an account still counts here
        // (-50 - 11 = -61) but stays out of totaleIva and the difference.
        double sezioneIva;
    };
    const Caso casi[] = {
        {"pareggio", {piana("A", "D", 100), piana("B", "A", 100)}, 0, 0, 0, "", 0},
        {"acquisto",
         {piana("40001000001", "D", 100), iva("05002000001", "D", 100, 22), piana("12001000001", "A", 122)},
         -22, 22, 0, "", 122},
        {"acquisto senza costo: l'imponibile non entra nella differenza",
         {iva("05002000001", "D", 100, 22), piana("12001000001", "A", 122)}, -122, 22, -100, "D", 122},
        {"riga IVA senza conto", {piana("A", "D", 10), iva("", "A", 50, 11)}, 10, 0, 10, "A", -61},
        {"lato vuoto conta in Avere", {piana("A", "D", 100), piana("B", "", 30)}, 70, 0, 70, "A", 0},
        {"nessuna riga", {}, 0, 0, 0, "", 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        ledger::TQuadratura q;
        // Stale values: even the empty row list must overwrite them with "" and 0.
        q.Sezione = "X";
        q.TotaleIva = 99;
        dm->CalcolaQuadratura(c.righe, q);
        EXPECT_DOUBLE_EQ(q.TotaleMovimenti.toDouble(), c.movimenti);
        EXPECT_DOUBLE_EQ(q.TotaleIva.toDouble(), c.totaleIva);
        EXPECT_DOUBLE_EQ(q.Differenza.toDouble(), c.differenza);
        EXPECT_EQ(q.Sezione, c.sezione);
        EXPECT_DOUBLE_EQ(q.TotaleSezioneIva.toDouble(), c.sezioneIva);
    }
}

TEST_F(Registrazioni, ResetsClearHeaderAndReasonButKeepRows)
{
    ledger::TRegistrazione r;
    r.PNota.Causale = "7";
    r.PNota.FlagCliFor = 0;
    r.PNota.Importo = 5;
    r.PNota.DataRegistrazione = QDate(2024, 1, 1);
    dm->AggiungiMovimento(r.Movimenti);
    r.Movimenti.back().Conto = "X";
    dm->AggiungiMovimento(r.Movimenti);
    dm->ResetPNota(r.PNota);
    EXPECT_TRUE(r.PNota.Causale.isEmpty());
    // The cleared value is 2, not 0, so a reset that merely zeroes the header would fail here.
    EXPECT_EQ(r.PNota.FlagCliFor, 2);
    EXPECT_EQ(r.PNota.Importo, 0);
    EXPECT_FALSE(r.PNota.DataRegistrazione.isValid());
    ASSERT_EQ(r.Movimenti.size(), 2u);
    EXPECT_EQ(r.Movimenti[0].Conto, "X");
    EXPECT_TRUE(r.Movimenti[1].Conto.isEmpty());
    EXPECT_EQ(r.Movimenti[1].ImportoTotale, 0);

    ledger::TCausale c;
    c.Codice = "1";
    c.Soggetto = 0;
    c.Conto[6] = "x";
    c.TipoImporto[6] = 5;
    c.CliForMovPrincipale = true;
    dm->ResetCausale(c);
    EXPECT_TRUE(c.Codice.isEmpty());
    EXPECT_EQ(c.Soggetto, 2);
    EXPECT_TRUE(c.Conto[6].isEmpty());
    EXPECT_EQ(c.TipoImporto[6], 0);
    EXPECT_FALSE(c.CliForMovPrincipale);
}

TEST_F(Registrazioni, StoredRowsLoadWithDescriptionsOrTheirMarks)
{
    registrazione(10, QDate(2024, 3, 1),
                  {{"40001000001", "D", 100, {}, 0},
                   {"05002000001", "D", 0, 22, 22},
                   {"99999999999", "A", 12.5, {}, 0},
                   {"05002000001", "D", 0, 77, 3},
                   {"12001000001", "A", 137.5, 0, 0}});
    ledger::TMovimenti m;
    // The row already in the list must be replaced: five rows are expected, not six.
    dm->AggiungiMovimento(m);
    dm->OttieniMovimentiPNota("10", m);
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].DescrizioneConto, "Acquisto merci");
    EXPECT_DOUBLE_EQ(m[0].ImportoTotale.toDouble(), 100);
    EXPECT_TRUE(m[0].CodiceIva.isEmpty());
    EXPECT_EQ(m[1].CodiceIva, "22");
    EXPECT_EQ(m[1].DescrizioneIva, "IVA 22%");
    EXPECT_DOUBLE_EQ(m[1].AliquotaIva.toDouble(), 22);
    EXPECT_DOUBLE_EQ(m[1].Imposta.toDouble(), 22);
    // A VAT row is described by its code, so its account description stays empty.
    EXPECT_TRUE(m[1].DescrizioneConto.isEmpty());
    EXPECT_EQ(m[2].DescrizioneConto, "CONTO NON RICONOSCIUTO");
    EXPECT_EQ(m[3].DescrizioneIva, "SCONOSCIUTA");
    EXPECT_EQ(m[3].AliquotaIva, 0);
    // A VAT code 0 is a plain row.
    EXPECT_TRUE(m[4].CodiceIva.isEmpty());
    EXPECT_EQ(m[4].DescrizioneConto, "Carta e Co.");

    // The list still holds five rows here, so an empty key has to clear it.
    dm->OttieniMovimentiPNota("", m);
    EXPECT_TRUE(m.empty());
    dm->OttieniMovimentiPNota("1 OR 1=1", m);
    EXPECT_TRUE(m.empty());
}

} // namespace
