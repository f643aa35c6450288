// The write rules of the customer and supplier records: what each rule binds.

#include "parties/RegoleScrittura.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Regole, ValuesBoundByEachRule)
{
    fmt::setEntryFormats(true);
    using namespace parties;
    EXPECT_EQ(Testo("RAGSOC", "L'Aquila").valore, QVariant(QString::fromUtf8("L´Aquila")));
    EXPECT_TRUE(Testo("RAGSOC", "").valore.isNull());
    EXPECT_EQ(Codice("CODICEBANCAABI", "AB,1").valore, QVariant("AB.1"));
    EXPECT_EQ(Codice("CODICEIBAN", "IT'1").valore, QVariant("IT'1")); // bound: an apostrophe harms nothing
    EXPECT_TRUE(Codice("CIN", "").valore.isNull());
    EXPECT_EQ(Flag("BLOCCO", true).valore, QVariant("1"));
    EXPECT_EQ(Flag("BLOCCO", false).valore, QVariant("0"));
    EXPECT_EQ(FlagNumero("SEDEDIDESTINAZIONEMERCE", true).valore, QVariant(1));
    EXPECT_TRUE(FlagUnoONull("INFO3", false).valore.isNull());

    TAssegnazione a;
    ASSERT_TRUE(Decimale("PLAFOND", "1234,5", a));
    EXPECT_EQ(a.valore.value<platform::Importo>(), platform::Importo::fromDecimal(12345, 1));
    ASSERT_TRUE(Decimale("PLAFOND", "", a));
    EXPECT_TRUE(a.valore.isNull());
    EXPECT_FALSE(Decimale("PLAFOND", "12a", a));
    // Exact: the amount type, never a real; no exponent, no infinity.
    ASSERT_TRUE(Decimale("PERCIMPONIBILE", "50.5", a));
    EXPECT_EQ(a.valore.metaType(), QMetaType::fromType<platform::Importo>());
    EXPECT_EQ(a.valore.value<platform::Importo>(), platform::Importo::fromDecimal(505, 1));
    for (const char *rifiutato : {"1e3", "inf", "nan", "1..2", "0x10"})
        EXPECT_FALSE(Decimale("PERCIMPONIBILE", rifiutato, a)) << rifiutato;
    ASSERT_TRUE(Data("DATALETTESIVA", "05/03/2025", a));
    EXPECT_EQ(a.valore.toDate(), QDate(2025, 3, 5)); // day first as typed, a date when bound
    EXPECT_FALSE(Data("DATALETTESIVA", "31/02/2025", a));

    const Frammento t = TimbroAggiornamento(7, QDate(2025, 3, 5));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].colonna, "DATAULTIMOAGGIORNAMENTO");
    EXPECT_EQ(t[0].valore.toDate(), QDate(2025, 3, 5));
    EXPECT_EQ(t[1].valore.toInt(), 7);
}

} // namespace
