// The company block of the fiscal prints: order, widths, the fiscal regime's
// description, and the demo firm's settings.

#include "fiscal/DatiAzienda.h"
#include "framework/print/StampaQXVDati.h"
#include "platform/db/Database.h"
#include "tests/fiscal/Fixture.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace fiscal;

// A lambda over a hash stands in for the settings, so this test needs no database. A name missing
// from the hash comes back as an empty string.
TEST(CompanyBlock, ConstantsInOrderCutToTheirWidthsAndTheRegimeDescribed)
{
    // Two values are longer than their fields to show the cut: the e-mail's 250 characters must
    // come back as 200, and PUU as PU.
    QHash<QString, QString> imp{{"FTE_EmailCedente", QString(250, QLatin1Char('e'))},
                                {"FTE_ProvinciaCedente", "PUU"},
                                {"FTE_RegimeFiscaleCedente", "RF19"},
                                {"FTE_RagSocCedente", "Ditta"}};
    const auto blocco = BloccoAzienda([&](const QString &n) { return imp.value(n); });
    QStringList nomi;
    for (const auto &c : blocco)
        nomi << c.Nome;
    // The checks below pick fields by position (3 is EMail, 4 RagSoc, 7 RegimeFiscale, 12
    // Provincia), so a field added or moved means new indexes there and in the demo test.
    EXPECT_EQ(nomi, QStringList({"CF", "PI", "Telefono", "EMail", "RagSoc", "Cognome", "Nome", "RegimeFiscale",
                                 "Citta", "Indirizzo", "Civico", "Cap", "Provincia", "Nazione"}));
    EXPECT_EQ(blocco[3].Testo.size(), 200);
    EXPECT_EQ(blocco[3].Larghezza, 200);
    EXPECT_EQ(blocco[12].Testo, QStringLiteral("PU"));
    EXPECT_EQ(blocco[7].Testo, QStringLiteral("RF19 - Forfettario"));
    EXPECT_EQ(blocco[4].Testo, QStringLiteral("Ditta"));
    EXPECT_TRUE(blocco[0].Testo.isEmpty()); // a missing setting

    // The lookup is exact: RF03, lower case and a leading space all give an empty text, while a
    // described code is repeated in front of its description.
    struct Caso {
        const char *codice, *descrizione;
    } casi[] = {{"RF01", "RF01 - Ordinario"},
                {"RF02", "RF02 - Contribuenti minimi"},
                {"RF04", "RF04 - Agricoltura e attività connesse e pesca"},
                {"RF18", "RF18 - Altro"},
                {"RF03", ""},
                {"rf01", ""},
                {" RF01", ""},
                {"", ""}};
    for (const Caso &c : casi)
        EXPECT_EQ(DescrizioneRegimeFiscale(QString::fromLatin1(c.codice)), QString::fromUtf8(c.descrizione)) << c.codice;

    stampa::TStQXVCostanti costanti;
    // The container starts empty, so its count is the block's, and the order is kept: constant 3
    // is still the e-mail. The count is asserted so that Dato(3) is reached only with the full
    // set.
    AggiungiBloccoAzienda(costanti, blocco);
    ASSERT_EQ(costanti.Conta(), 14);
    EXPECT_EQ(costanti.Dato(3)->Definizione().Nome, QStringLiteral("EMail"));
    EXPECT_EQ(costanti.Dato(3)->GetAsString().size(), 200);
}

namespace {
class BloccoDemo : public qt::DataModuleTest {};
} // namespace

TEST_F(BloccoDemo, TheDemoFirmsOwnData)
{
    const auto blocco = BloccoAzienda(*sessione);
    EXPECT_EQ(blocco[4].Testo, QStringLiteral("Bottega Adriatica S.r.l."));
    EXPECT_EQ(blocco[7].Testo, QStringLiteral("RF01 - Ordinario"));
    EXPECT_EQ(blocco[1].Testo, QStringLiteral("02345680413"));
}

// The heading lines the demo's fiscal prints carry over the company block
// name the same firm at the same address: one firm, one address on a page.
TEST_F(BloccoDemo, TheDemoPrintHeadingsAgreeWithTheCompanyData)
{
    const auto blocco = BloccoAzienda(*sessione);
    // Keyed by name, so the checks below don't depend on positions.
    QHash<QString, QString> dato;
    for (const auto &c : blocco)
        dato.insert(c.Nome, c.Testo);
    db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(sessione->IBDatabase1, &tr, u"SELECT TIPOSTAMPA, INTESTAZIONE1, INTESTAZIONE2 FROM INTSTMP");
    int righe = 0;
    for (q.open(); !q.eof(); q.next()) {
        ++righe;
        SCOPED_TRACE(q.asString("TIPOSTAMPA").toStdString());
        // Joined with a space, so a value may stand on either line; each is sought on its own,
        // which leaves order and punctuation free.
        const QString intestazione = q.asString("INTESTAZIONE1") + QLatin1Char(' ') + q.asString("INTESTAZIONE2");
        EXPECT_TRUE(intestazione.contains(dato.value("RagSoc"))) << intestazione.toStdString();
        for (const char *campo : {"Indirizzo", "Civico", "Cap", "Citta", "PI"})
            EXPECT_TRUE(intestazione.contains(dato.value(QString::fromLatin1(campo)))) << campo << ": "
                                                                                      << intestazione.toStdString();
    }
    // With an empty table the loop would check nothing and the test would pass.
    EXPECT_GT(righe, 0);
}
