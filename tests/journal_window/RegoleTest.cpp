// The rules of the journal-entry window that need no screen: the three
// guards, the side proposal, the VAT of a row, the proposed taxable amount
// and the search criteria.

#include "journal/windows/PaginaPartitario.h"
#include "journal/Regole.h"
#include "platform/core/Formats.h"

#include <gtest/gtest.h>

using namespace journal;

namespace {
QDate d(int y, int m, int g) { return QDate(y, m, g); }
}

// Both guards answer with text: empty lets the registration through, anything else is the refusal
// to show. A null limit date switches the check off, and the limit day counts as refused, so the
// first accepted day after 31/03/2024 is 01/04/2024.
TEST(GuardieTest, BlockDateAndClosingRefuseTheDayItselfAndBefore)
{
    struct Caso {
        QDate limite, registrazione;
        bool rifiutata;
    } casi[] = {
        {QDate(), d(2024, 1, 1), false},
        {d(2024, 3, 31), d(2024, 3, 30), true},
        {d(2024, 3, 31), d(2024, 3, 31), true},
        {d(2024, 3, 31), d(2024, 4, 1), false},
    };
    for (const Caso &c : casi) {
        EXPECT_EQ(!GuardiaDataBlocco(c.limite, c.registrazione).isEmpty(), c.rifiutata) << c.registrazione.toString().toStdString();
        EXPECT_EQ(!GuardiaChiusura(c.limite, c.registrazione).isEmpty(), c.rifiutata);
    }
    // The date in the message is the limit, written day first, not the date of the refused
    // registration.
    EXPECT_EQ(GuardiaDataBlocco(d(2024, 3, 31), d(2024, 3, 1)),
              "Attenzione: la registrazione presenta una data precedente alla data blocco 31/03/2024");
    EXPECT_EQ(GuardiaChiusura(d(2023, 12, 31), d(2023, 6, 1)),
              "Attenzione: la registrazione rientra nella chiusura effettuata il 31/12/2023");
}

// The rows fit a number split at one million. Mode 1 looks at what is left over: 1000000 leaves 0
// and is open, 1000001 leaves 1 and is locked. Mode 2 looks at the whole millions: 5 has none and
// is open. Mode 3 locks on either part, and modes 0 and 7 lock on neither.
TEST(GuardieTest, JournalPrintLockByMode)
{
    struct Caso {
        int modo;
        qint64 n;
        bool stampata;
    } casi[] = {
        {0, 5, false},        {1, 0, false},       {1, 5, true},         {1, 1000000, false},
        {1, 1000001, true},   {2, 5, false},       {2, 1000000, true},   {2, 2000000, true},
        {3, 1, true},         {3, 1000000, true},  {3, 0, false},        {7, 5, false},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(StampataInDefinitiva(c.modo, c.n), c.stampata) << c.modo << " " << c.n;
    EXPECT_EQ(GuardiaStampaGiornale(3, 4), "Attenzione: la registrazione risulta già stampata in definitava nel giornale");
}

TEST(RigheTest, SideProposalFollowsTheFirstRow)
{
    // SegnoProposto takes this string by reference. While it is empty the call writes "D" into it,
    // and that remembered side decides the later proposals.
    QString primo;
    EXPECT_EQ(SegnoProposto(primo), "D"); // first row
    EXPECT_EQ(primo, "D");
    // After the first row the proposal is the opposite of the remembered side, not of the last one
    // proposed. That is why two calls in a row both give "A" instead of alternating.
    EXPECT_EQ(SegnoProposto(primo), "A");
    EXPECT_EQ(SegnoProposto(primo), "A");
    primo = "A";
    EXPECT_EQ(SegnoProposto(primo), "D");
    EXPECT_EQ(primo, "A");
}

TEST(RigheTest, VatOfARowAndTheProposedTaxableAmount)
{
    // Whole numbers convert to Importo by themselves, as 122 and 22 do below; amounts with
    // decimals go through fromDouble.
    const auto I = [](double v) { return platform::Importo::fromDouble(v); };
    // The tax is taxable amount times rate over 100, rounded to the cent with halves going away
    // from zero: 0.25 at 10 % is 0.025 and becomes 0.03, -0.25 becomes -0.03, and 33.33 at 4 % is
    // 1.3332 and becomes 1.33.
    struct Iva {
        double imponibile, aliquota, imposta;
    } iva[] = {{1000, 22, 220}, {0.05, 10, 0.01}, {0.25, 10, 0.03}, {-0.25, 10, -0.03}, {33.33, 4, 1.33}, {100, 0, 0}};
    for (const Iva &c : iva)
        EXPECT_DOUBLE_EQ(ImpostaDiRiga(I(c.imponibile), I(c.aliquota)).toDouble(), c.imposta) << c.imponibile;

    platform::Importo imponibile = -1;
    // The taxable amount is worked back from a total that includes VAT: 122 / 1.22 is 100, and 100
    // / 1.22 is 81.967, rounded to 81.97.
    EXPECT_TRUE(ImponibileDaTotale(122, 22, imponibile));
    EXPECT_DOUBLE_EQ(imponibile.toDouble(), 100);
    EXPECT_TRUE(ImponibileDaTotale(100, 22, imponibile));
    EXPECT_DOUBLE_EQ(imponibile.toDouble(), 81.97);
    // Put back to a value no proposal here gives, so that the last check can tell an untouched
    // output from one set to zero. A rate of 0 or 0.009 must return false and leave the caller's
    // amount as it was.
    imponibile = -1;
    EXPECT_FALSE(ImponibileDaTotale(122, 0, imponibile));
    EXPECT_FALSE(ImponibileDaTotale(122, I(0.009), imponibile));
    EXPECT_DOUBLE_EQ(imponibile.toDouble(), -1);
}

TEST(RigheTest, AmountsTypedWithTheDecimalComma)
{
    fmt::setEntryFormats(false);
    const auto I = [](double v) { return platform::Importo::fromDouble(v); };
    platform::Importo v;
    EXPECT_TRUE(LeggiImporto("122,5", v));
    EXPECT_DOUBLE_EQ(v.toDouble(), 122.5);
    EXPECT_TRUE(LeggiImporto("122.5", v)); // "." taken as ","
    EXPECT_DOUBLE_EQ(v.toDouble(), 122.5);
    // Empty text reads as zero unless the third argument is false, in which case it is refused
    // like "12a".
    EXPECT_TRUE(LeggiImporto("", v));
    EXPECT_DOUBLE_EQ(v.toDouble(), 0);
    EXPECT_FALSE(LeggiImporto("", v, false));
    EXPECT_FALSE(LeggiImporto("12a", v));
    // ImportoInTesto writes a decimal comma, drops trailing zeros and rounds to the cent.
    EXPECT_EQ(ImportoInTesto(800), "800");
    EXPECT_EQ(ImportoInTesto(I(800.5)), "800,5");
    EXPECT_EQ(ImportoInTesto(I(81.97)), "81,97");
    // A stored amount keeps its own decimals, and only those.
    EXPECT_EQ(ImportoInTesto(platform::Importo::fromScaled(10150)), "1,02");
    // The scaled integer counts ten-thousandths, so 8005000 is 800.5 and -1 is -0.0001. Up to four
    // decimals are written, without trailing zeros.
    for (const auto &[scalato, testo] : std::vector<std::pair<std::int64_t, QString>>{
             {8000000, "800"}, {8005000, "800,5"}, {819700, "81,97"}, {10150, "1,015"}, {-1, "-0,0001"}, {0, "0"}})
        EXPECT_EQ(ImportoMemorizzatoInTesto(platform::Importo::fromScaled(scalato)), testo) << testo.toStdString();
    // As the edit shows it: grouped, to the cent, its further decimals kept,
    // and read back as it was.
    for (const auto &[scalato, testo] : std::vector<std::pair<std::int64_t, QString>>{
             {38064000, "3.806,40"}, {8000000, "800,00"}, {10150, "1,015"}, {-1, "-0,0001"}, {0, "0,00"},
             {12345678912345, "1.234.567.891,2345"}}) {
        EXPECT_EQ(ImportoMemorizzatoMostrato(platform::Importo::fromScaled(scalato)), testo) << testo.toStdString();
        platform::Importo letto;
        // The dot has two readings here: in "3.806,40" it groups thousands beside a decimal comma,
        // while in "122.5" above it stood for the comma itself. A change to either reading must
        // keep this round trip.
        EXPECT_TRUE(LeggiImporto(testo, letto)) << testo.toStdString();
        EXPECT_EQ(letto, platform::Importo::fromScaled(scalato)) << testo.toStdString();
    }

    // Exact: what a double cannot hold is read as typed.
    platform::Importo a, b, c;
    // With doubles 0.1 + 0.2 differs from 0.3, so the equality below holds only if the text goes
    // into the scaled integer without passing through a double.
    ASSERT_TRUE(LeggiImporto("0,1", a));
    ASSERT_TRUE(LeggiImporto("0,2", b));
    ASSERT_TRUE(LeggiImporto("0,3", c));
    EXPECT_EQ(a + b, c);
    // The double nearest to 1.015 lies just below it and would round to 1.01. Read exactly, its
    // tax at 100 % is a true half cent and gives 1.02.
    ASSERT_TRUE(LeggiImporto("1,015", a));
    EXPECT_EQ(a, platform::Importo::fromScaled(10150));
    EXPECT_EQ(ImpostaDiRiga(a, 100), platform::Importo::fromCents(102)); // halves away from zero
}

// The withholding check of a supplier payment: invoice total 1000, its
// withholding 200, so 800 to pay.
TEST(RigheTest, WithholdingAmountAgainstTheInvoicesAmountToPay)
{
    fmt::setEntryFormats(false);
    const QString rif = "P/1 del 30/04/2024";
    const platform::Importo daPagare = 800;
    // There are three outcomes. An amount of 0 gets the amount to pay as a proposal; one that
    // matches it is confirmed, and 800.0004 still counts as 800; another amount, such as 750, is
    // reported with the expected figure but nothing is proposed, so what the user typed is not
    // replaced.
    struct Caso {
        const char *importo;
        QString avviso;
        std::optional<platform::Importo> proposto;
    } casi[] = {
        {"0", "Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo da pagare per la fattura: " +
                  rif + " è di 800,00 euro",
         daPagare},
        {"800", "Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo pagato per la fattura: " + rif +
                    " è corretto", std::nullopt},
        {"800.0004", "Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo pagato per la fattura: " +
                         rif + " è corretto", std::nullopt},
        {"750", "Attenzione: il fornitore selezionato ha la ritenuta d'acconto, l'importo pagato per la fattura: " + rif +
                    " NON è corretto; dallo scadenzario risulta essere di 800,00 euro", std::nullopt},
    };
    for (const Caso &c : casi) {
        // fromCanonical reads the dot as decimal separator, unlike the typed amounts elsewhere.
        // Its result is dereferenced unchecked, so an entry added to the table must be a valid
        // number.
        const ControlloRitenuta r = ControllaImportoRitenuta(rif, *platform::Importo::fromCanonical(c.importo), daPagare);
        EXPECT_EQ(r.avviso, c.avviso) << c.importo;
        EXPECT_EQ(r.importoProposto, c.proposto) << c.importo;
    }
}

TEST(RicercaTest, CriteriaBecomeBoundConditionsInTheirOrder)
{
    fmt::setEntryFormats(false);
    CriteriRicerca c;
    c.dataRegistrazione = "13/12/2020";
    c.nRegistrazione = "3";
    c.nDocumento = "A'1";
    c.tipoRegIva = "V";
    c.nRegIva = "1";
    c.causale = "x"; // not an integer: nothing
    c.codiceInterno = "42";
    // Each criterion is appended as an "AND" line followed by its condition, so the caller must
    // already have a WHERE with a first condition in the list.
    QStringList righe{"WHERE", "  CODICEINTERNO IS NOT NULL"};
    // The typed values travel in this map under "CR_" plus the column name; the SQL lines hold
    // only the placeholders.
    QVariantMap p;
    const QString descr = c.AggiungiSql(righe, p);
    EXPECT_EQ(righe, QStringList({"WHERE", "  CODICEINTERNO IS NOT NULL", "  AND",
                                  "  DATAREGISTRAZIONE=:CR_DATAREGISTRAZIONE", "  AND",
                                  "  NREGISTRAZIONE=:CR_NREGISTRAZIONE", "  AND", "  NDOCUMENTO CONTAINING :CR_NDOCUMENTO",
                                  "  AND", "  TIPOREGISTROIVA=:CR_TIPOREGISTROIVA", "  AND",
                                  "  NREGISTROIVA=:CR_NREGISTROIVA", "  AND", "  CODICEINTERNO=:CR_CODICEINTERNO"}));
    EXPECT_EQ(p.value("CR_DATAREGISTRAZIONE").toDate(), QDate(2020, 12, 13));
    // The bound value has the apostrophe turned into an acute accent, while the description
    // returned for display keeps it as typed.
    EXPECT_EQ(p.value("CR_NDOCUMENTO").toString(), QString::fromUtf8("A´1"));
    EXPECT_EQ(p.value("CR_CODICEINTERNO").toLongLong(), 42);
    EXPECT_EQ(descr, QString::fromUtf8("DATAREGISTRAZIONE=13/12/2020;NREGISTRAZIONE=3;NDOCUMENTO CONTAINING A'1;"
                                       "TIPOREGISTROIVA=V;NREGISTROIVA=1;CODICEINTERNO=42;"));

    // A number the column cannot hold keeps its condition, compared with
    // NULL: no entry has it.
    CriteriRicerca oltre;
    // SMALLINT ends at 32767 and INTEGER at 2147483647. These texts are still integers, even the
    // one too long for 64 bits, so they keep their condition where "x" above lost it: dropping it
    // would widen the search to entries the user did not ask for.
    oltre.nRegIva = "40000";             // SMALLINT
    oltre.codiceInterno = " 3000000000"; // INTEGER
    oltre.causale = "-99999999999999999999";
    QStringList r3;
    QVariantMap p3;
    oltre.AggiungiSql(r3, p3);
    // CAUSALE comes before CODICEINTERNO although it was assigned after it: the order belongs to
    // AggiungiSql, not to the caller.
    EXPECT_EQ(r3, QStringList({"  AND", "  NREGISTROIVA=:CR_NREGISTROIVA", "  AND", "  CAUSALE=:CR_CAUSALE", "  AND",
                               "  CODICEINTERNO=:CR_CODICEINTERNO"}));
    for (const char *n : {"CR_NREGISTROIVA", "CR_CAUSALE", "CR_CODICEINTERNO"}) {
        // Both checks are needed, since QVariantMap::value also gives a null QVariant for a name
        // that was not bound at all.
        EXPECT_TRUE(p3.contains(n)) << n;
        EXPECT_TRUE(p3.value(n).isNull()) << n;
    }

    CriteriRicerca sbagliata;
    sbagliata.dataRegistrazione = "12/13/2020"; // month 13: ignored
    QStringList r2;
    QVariantMap p2;
    // An unreadable date adds neither a condition nor a piece of description, so the search runs
    // as if the field were empty.
    EXPECT_TRUE(sbagliata.AggiungiSql(r2, p2).isEmpty());
    EXPECT_TRUE(r2.isEmpty());
}

TEST(PartitarioTest, BalanceColumnByTheSetting)
{
    // The flag chooses the column of the difference. With 100 against 250 the balance of 150 goes
    // under Dare, the smaller side, when it is false, and under Avere, the larger side, when it is
    // true. Equal totals leave both columns empty. The text is padded on the left to 14
    // characters.
    struct Caso {
        double dare, avere;
        bool maggiore;
        QString saldoDare, saldoAvere;
    } casi[] = {
        {100, 250, false, "        150,00", ""},
        {100, 250, true, "", "        150,00"},
        {300, 100, false, "", "        200,00"},
        {300, 100, true, "        200,00", ""},
        {100, 100, false, "", ""},
        {100, 100, true, "", ""},
    };
    fmt::setEntryFormats(false);
    for (const Caso &c : casi) {
        QString sd, sa;
        journal::SaldoPartitario(platform::Importo::fromDouble(c.dare), platform::Importo::fromDouble(c.avere), c.maggiore, sd, sa);
        EXPECT_EQ(sd, c.saldoDare);
        EXPECT_EQ(sa, c.saldoAvere);
    }
    // A billion or more is shown whole.
    EXPECT_EQ(journal::Importo14(platform::Importo::fromDouble(1234567890.5)), "1.234.567.890,50");
    // This takes 19 characters, so the width of 14 is a minimum for padding and must not cut
    // digits.
    EXPECT_EQ(journal::Importo14(platform::Importo::fromDouble(-999999999999.99)), "-999.999.999.999,99");
}

namespace {

ledger::TPNotaMov rigaIva(const char *codice, const char *segno, double imposta)
{
    ledger::TPNotaMov m;
    m.CodiceIva = QString::fromLatin1(codice);
    m.DareAvere = QString::fromLatin1(segno);
    // Four decimals are kept so that rows such as 220.004 and 0.005 reach the totals with their
    // fraction of a cent.
    m.Imposta = platform::Importo::fromDouble(imposta, 4);
    return m;
}

// No VAT code is set, which is what makes the row a plain one for the rules below.
ledger::TPNotaMov rigaSemplice(const char *segno)
{
    ledger::TPNotaMov m;
    m.DareAvere = QString::fromLatin1(segno);
    return m;
}

TEST(RegoleScadenze, DocumentKindFromTheFirstVatRow)
{
    // The side of the first row with a VAT code decides. For a customer Avere means invoice and
    // Dare credit note; for a supplier it is the reverse. In the second case the plain "A" row is
    // skipped, the "D" row gives "NC", and the later VAT row on "A" has no say. Without a VAT row
    // the answer is "FT".
    struct Caso {
        bool fornitore;
        ledger::TMovimenti righe;
        const char *atteso;
    };
    const Caso casi[] = {
        {false, {rigaSemplice("D"), rigaIva("22", "A", 22)}, "FT"},
        {false, {rigaSemplice("A"), rigaIva("22", "D", 22), rigaIva("10", "A", 1)}, "NC"},
        {true, {rigaSemplice("A"), rigaIva("22", "D", 22)}, "FT"},
        {true, {rigaIva("0", "A", 0), rigaIva("22", "A", 22)}, "NC"}, // code 0 is no VAT row
        {true, {rigaSemplice("A")}, "FT"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(journal::TipoDocumentoScadenze(c.fornitore, c.righe), c.atteso);
}

TEST(RegoleScadenze, TotalsLeaveOutReverseChargeVat)
{
    using platform::Importo;
    // The two taxes add up to 260.5, the difference between the total of 1260.5 and the taxable
    // 1000 passed below.
    const ledger::TMovimenti righe{rigaSemplice("A"), rigaIva("22", "D", 220), rigaIva("10", "D", 40.5)};
    // The setting lists the VAT codes whose tax is taken off both results: with "22", 1260.5 - 220
    // is 1040.5 and 260.5 - 220 is 40.5. Commas and semicolons both separate, spaces are ignored
    // and codes compare as numbers, so "022" is 22. Codes that no row carries change nothing.
    struct Caso {
        const char *impostazione;
        double documento, imposta;
    };
    const Caso casi[] = {
        {"", 1260.5, 260.5},
        {"4", 1260.5, 260.5},
        {"22", 1040.5, 40.5},
        {"122", 1260.5, 260.5}, // whole codes only
        {"2,4", 1260.5, 260.5},
        {"10,22", 1000, 0},
        {" 10 ; 22 ", 1000, 0},
        {"022", 1040.5, 40.5},
    };
    for (const Caso &c : casi) {
        Importo documento, imposta;
        journal::TotaliScadenze(Importo::fromDouble(1260.5, 2), Importo::fromInt(1000), righe,
                                QString::fromLatin1(c.impostazione), documento, imposta);
        EXPECT_EQ(documento, Importo::fromDouble(c.documento, 2)) << c.impostazione;
        EXPECT_EQ(imposta, Importo::fromDouble(c.imposta, 2)) << c.impostazione;
    }
    // "22,4" takes codes 22 and 4, never 2.
    const ledger::TMovimenti altre{rigaSemplice("A"), rigaIva("2", "D", 7), rigaIva("4", "D", 3), rigaIva("22", "D", 220)};
    Importo documento, imposta;
    // Taking off 3 and 220 leaves 1230 - 223 = 1007 and 230 - 223 = 7, the tax of code 2 alone.
    journal::TotaliScadenze(Importo::fromInt(1230), Importo::fromInt(1000), altre, "22,4", documento, imposta);
    EXPECT_EQ(documento, Importo::fromInt(1007));
    EXPECT_EQ(imposta, Importo::fromInt(7));
    // A header and a VAT row an earlier version stored past the cent give
    // totals in cents: 1220,335 and 1000,335 are 1220,34 and 1000,34.
    const ledger::TMovimenti oltre{rigaSemplice("A"), rigaIva("22", "D", 220.004), rigaIva("10", "D", 0.005)};
    journal::TotaliScadenze(Importo::fromDouble(1220.335, 3), Importo::fromDouble(1000.335, 3), oltre, "", documento,
                            imposta);
    EXPECT_EQ(documento, Importo::fromDouble(1220.34, 2));
    // The tax is the difference of the two rounded header amounts, 1220.34 - 1000.34. Adding up
    // the rows instead would give 220.009, hence 220.01.
    EXPECT_EQ(imposta, Importo::fromInt(220));
    journal::TotaliScadenze(Importo::fromDouble(1220.335, 3), Importo::fromDouble(1000.335, 3), oltre, "10", documento,
                            imposta);
    // The excluded row is rounded before it is subtracted: 0.005 becomes 0.01, giving 1220.33 and
    // 219.99. Taken off unrounded, the tax would be 219.995 and round back to 220.
    EXPECT_EQ(documento, Importo::fromDouble(1220.33, 2));
    EXPECT_EQ(imposta, Importo::fromDouble(219.99, 2));
}

} // namespace
