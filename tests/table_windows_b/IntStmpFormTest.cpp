// The print-headings window: reading the two lines of a kind, storing them,
// cancelling, and a refused write.

#include "Fixture.h"

#include "ledger/windows/IntStmpForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QLineEdit>
#include <QPushButton>

using namespace twb;

namespace {

using IntStmpFormTest = FinestreTest;

// The window works on the one INTSTMP row whose TIPOSTAMPA is given to its constructor. These
// tests fill its two boxes, click Ok or Cancel without running the dialog's own loop, and then
// read the row back, because the dialog result alone does not tell what reached the table.
TEST_F(IntStmpFormTest, AKindWithoutRowOpensEmptyAndOkCreatesIt)
{
    // The test stops here if the demo data ever gains this row: the boxes would then not open
    // empty, and Ok would update instead of insert.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM INTSTMP WHERE TIPOSTAMPA = 'PARTITARI'").toInt(), 0);
    ledger::TIntStmpForm f(nullptr, dm.get(), ledger::tipostampa::Partitari);
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    EXPECT_EQ(f.windowTitle(), "Intestazioni stampa (PARTITARI) - Utente: mario - Ditta: DEMO");
    EXPECT_TRUE(f.EditRiga1->text().isEmpty());
    EXPECT_TRUE(f.EditRiga2->text().isEmpty());
    EXPECT_TRUE(f.ButtonOk->isDefault());

    digita(f.EditRiga1, QString(130, 'x'));
    EXPECT_EQ(f.EditRiga1->text().size(), 120); // longer lines cannot be typed
    // The straight apostrophe is deliberate: the store turns it into an acute accent, which the
    // read below expects.
    f.EditRiga1->setText("Bottega dell'Adriatico");
    f.EditRiga2->setText("Ancona");
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("SELECT INTESTAZIONE1 FROM INTSTMP WHERE TIPOSTAMPA = 'PARTITARI'").toString(),
              "Bottega dell´Adriatico");
    EXPECT_EQ(scalar("SELECT INTESTAZIONE2 FROM INTSTMP WHERE TIPOSTAMPA = 'PARTITARI'").toString(), "Ancona");
    EXPECT_UI_CLEAN(script);
}

TEST_F(IntStmpFormTest, StoredLinesOpenAndCancelLeavesThem)
{
    ledger::TIntStmpForm f(nullptr, dm.get(), ledger::tipostampa::RegistriIva);
    EXPECT_EQ(f.EditRiga1->text(), "Bottega Adriatica S.r.l.");
    EXPECT_TRUE(f.EditRiga2->text().startsWith("Viale della Repubblica 12 - 61121 Pesaro"));
    f.EditRiga1->setText("Altro");
    f.ButtonCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(scalar("SELECT INTESTAZIONE1 FROM INTSTMP WHERE TIPOSTAMPA = 'REGISTRI IVA'").toString(),
              "Bottega Adriatica S.r.l.");
    EXPECT_UI_CLEAN(script);
}

// Ok stores the line its user changed: the other line, changed by another
// user while the window was open or longer than the box, keeps its text.
TEST_F(IntStmpFormTest, OkKeepsTheLineAnotherUserChangedMeanwhile)
{
    // The number goes into the column name through arg(), since a column name cannot be a bound
    // parameter. Each call queries again, so it sees the latest stored text.
    const auto riga = [this](int n) {
        return scalar(QStringLiteral("SELECT INTESTAZIONE%1 FROM INTSTMP WHERE TIPOSTAMPA = 'REGISTRI IVA'").arg(n))
            .toString();
    };
    ledger::TIntStmpForm f(nullptr, dm.get(), ledger::tipostampa::RegistriIva);
    ASSERT_EQ(f.EditRiga1->text(), "Bottega Adriatica S.r.l.");
    // This must come after the window has opened, so that its second box still holds the old text.
    // An Ok that wrote both boxes would put that old text back.
    sql("UPDATE INTSTMP SET INTESTAZIONE2 = 'Via Nuova 1 - Pesaro' WHERE TIPOSTAMPA = 'REGISTRI IVA'");
    f.EditRiga1->setText("Bottega dell'Adriatico S.r.l.");
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(riga(1), "Bottega dell´Adriatico S.r.l.");
    EXPECT_EQ(riga(2), "Via Nuova 1 - Pesaro");

    // A stored line longer than the box holds stays whole when only the
    // other line is changed.
    const QString lunga = QString(150, QLatin1Char('l'));
    sql("UPDATE INTSTMP SET INTESTAZIONE1 = ? WHERE TIPOSTAMPA = 'REGISTRI IVA'", {lunga});
    ledger::TIntStmpForm g(nullptr, dm.get(), ledger::tipostampa::RegistriIva);
    // Only the second box is touched. Writing the first one too would cut the 150 stored
    // characters to the 120 the box takes.
    g.EditRiga2->setText("Via Vecchia 2 - Pesaro");
    g.ButtonOk->click();
    EXPECT_EQ(riga(1), lunga);
    EXPECT_EQ(riga(2), "Via Vecchia 2 - Pesaro");
    EXPECT_UI_CLEAN(script);
}

TEST_F(IntStmpFormTest, ARefusedWriteSaysSoAndKeepsTheTypedLines)
{
    // The exception comes first because the trigger names it. The trigger covers insert and
    // update, so the store is refused whichever way it writes.
    dm->Archivio().execute("CREATE EXCEPTION E_INTSTMP_RIFIUTO 'intestazione rifiutata'");
    dm->Archivio().execute("CREATE TRIGGER INTSTMP_RIFIUTO FOR INTSTMP BEFORE INSERT OR UPDATE AS BEGIN "
                           "EXCEPTION E_INTSTMP_RIFIUTO; END");
    ledger::TIntStmpForm f(nullptr, dm.get(), ledger::tipostampa::LibroGiornale);
    // Shown here so that the visibility check after the refused Ok means something: a dialog that
    // was never shown is not visible in any case.
    f.show();
    f.EditRiga1->setText("Nuova riga");
    // The expected text ends at the line break and leaves out the database's own wording.
    script.expectMessage(ui::Kind::Error, "Errore durante il salvataggio dei dati:\n");
    f.ButtonOk->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.EditRiga1->text(), "Nuova riga");
    EXPECT_EQ(scalar("SELECT INTESTAZIONE1 FROM INTSTMP WHERE TIPOSTAMPA = 'LIBRO GIORNALE'").toString(),
              "Bottega Adriatica S.r.l.");
    EXPECT_UI_CLEAN(script);
}

} // namespace
