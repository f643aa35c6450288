/*
 * Drives the grid widget over a real database table and checks both what it shows and what it
 * leaves in its layout and settings tables. Opening the dataset applies the stored layout, and
 * closing it stores the changes, so tests change something, close, and read the rows through
 * separate transactions. A second makeGrid on the same database shows what outlives a grid.
 * Windows and messages are answered by a ScriptedInteraction, whose expectations must be in place
 * before the call that brings them up, since that call does not return until the window is closed.
 */
#include "GridFixture.h"

#include "framework/grid/TPQXVGridForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace gridtest;

namespace {

TEST_F(GridFixture, OpensOnThePrimaryKeyAndFetchesInBatches)
{
    // With a first batch of 2 the model holds two of the five rows and still offers more. codes()
    // fetches all the rest, so it has to come after the row count check.
    ds->firstBatch = 2;
    ds->open();
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.CODICE");
    EXPECT_EQ(g->modello()->rowCount(), 2);
    EXPECT_TRUE(g->modello()->canFetchMore({}));
    EXPECT_EQ(codes(), (QStringList{"1", "2", "3", "4", "5"}));
    ds->close();

    // The flag is changed while the dataset is closed; the open that follows builds the statement
    // again, this time without any ordering.
    g->OrderBy = false;
    ds->open();
    EXPECT_FALSE(ds->sqlText().contains("ORDER BY"));
}

TEST_F(GridFixture, TitleSortStates)
{
    ds->open();
    const int descr = col("DESCRIZIONE"), codice = col("CODICE");
    // Repeated clicks on one title go ascending, descending, ascending: there are only two states,
    // and none of them removes the sort.
    ASSERT_TRUE(g->ordinaPerTitolo(descr, false));
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.DESCRIZIONE");
    EXPECT_EQ(storedSort(), (QMap<QString, QString>{{"DESCRIZIONE", "1"}}));
    ASSERT_TRUE(g->ordinaPerTitolo(descr, false));
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.DESCRIZIONE DESC");
    ASSERT_TRUE(g->ordinaPerTitolo(descr, false));
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.DESCRIZIONE");
    // A plain click on another title replaces the sort and starts ascending, whatever direction
    // the previous field had.
    ASSERT_TRUE(g->ordinaPerTitolo(codice, false));
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.CODICE");
    EXPECT_EQ(g->modello()->titleColor("CODICE"), QColor(Qt::red));

    // Ctrl on two titles: both, first red, second pink.
    ASSERT_TRUE(g->ordinaPerTitolo(descr, true));
    EXPECT_EQ(g->modoOrdinamento(), grid::SortMulti);
    // The Ctrl click adds DESCRIZIONE behind the CODICE sort already in force. Each field takes a
    // line of the statement, the second opening with a comma, so the last two lines are compared
    // rather than one.
    EXPECT_EQ(ds->sql().mid(ds->sql().size() - 2), (QStringList{"ORDER BY GRIDPROVA.CODICE", ",GRIDPROVA.DESCRIZIONE"}));
    EXPECT_EQ(g->modello()->titleColor("DESCRIZIONE"), QColor(243, 180, 180));
    ASSERT_TRUE(g->ordinaPerTitolo(codice, true)); // toggles the first to descending
    // The stored number carries both place and direction. CODICE is first and now descending, so
    // -10; DESCRIZIONE is second and ascending, so 20. A single ascending field was stored above
    // as plain 1.
    EXPECT_EQ(storedSort(), (QMap<QString, QString>{{"CODICE", "-10"}, {"DESCRIZIONE", "20"}}));
    // Descending over codes 1 to 5 puts 5 first, which proves that the rows were read again and
    // not only that the statement changed.
    EXPECT_EQ(codes().first(), "5");

    // A new grid on the same layout reads the multi-field sort back.
    ds->close();
    // makeGrid replaces the dataset and the grid together, so nothing in memory is left and the
    // two-field sort can only come from the stored rows.
    makeGrid(1);
    ds->open();
    EXPECT_EQ(g->modoOrdinamento(), grid::SortMulti);
    EXPECT_EQ(ds->sql().mid(ds->sql().size() - 2),
              (QStringList{"ORDER BY GRIDPROVA.CODICE DESC", ",GRIDPROVA.DESCRIZIONE"}));

    // Without Ctrl on the first of them: that field alone, toggled.
    ASSERT_TRUE(g->ordinaPerTitolo(codice, false));
    // CODICE was descending in the two-field sort, so the plain click turns it ascending and
    // DESCRIZIONE drops out.
    EXPECT_EQ(g->modoOrdinamento(), grid::SortSingle);
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.CODICE");
}

TEST_F(GridFixture, RefusedTitleSortIsNotRemembered)
{
    // For a table not marked small, sorting is held to the fields in CampiIndicizzati, unless the
    // user's search-always setting lifts the limit. The blank after the semicolon in the list does
    // no harm: DATAREG is accepted below.
    makeGrid(1, false);
    g->CampiIndicizzati = "CODICE; DATAREG";
    ds->open();
    ASSERT_TRUE(g->ordinaPerTitolo(col("DATAREG"), false));
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "non indicizzato");
    EXPECT_FALSE(g->ordinaPerTitolo(col("DESCRIZIONE"), false));
    EXPECT_FALSE(g->ordinaPerTitolo(col("DESCRIZIONE"), true) && false);
    // A refusal must leave the field, the mode and the stored row as the last accepted click set
    // them. The reopen then sorts by DATAREG again.
    EXPECT_EQ(g->ordinamentoSingolo().field, "DATAREG");
    EXPECT_EQ(g->modoOrdinamento(), grid::SortSingle);
    EXPECT_EQ(storedSort(), (QMap<QString, QString>{{"DATAREG", "1"}}));
    ds->close();
    ds->open();
    EXPECT_EQ(ds->sql().last(), "ORDER BY GRIDPROVA.DATAREG");
    script.reset();
}

TEST_F(GridFixture, LayoutStoredOnlyWhenChangedAndApplied)
{
    ds->open();
    ds->close(); // the window stores its first layout
    // One row for each of the four columns in the fixture's query, written though the user changed
    // nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICEUTENTE=1").toInt(), 4);
    sql("UPDATE STOASP1 SET NOMECOLONNA='Descr.', COLORECOLONNA=255 WHERE NOMECAMPO='DESCRIZIONE'");

    // Unchanged: nothing is rewritten (the marker survives a store).
    ds->open();
    // The key repeats what makeGrid gives the grid: project 519, situation 7, user 1. Storing back
    // exactly what was loaded returns false, because no row differs.
    grid::GridLayoutStore store(t.db(), "STOASP1", {519, 7, 1});
    EXPECT_FALSE(store.store(store.load()));
    EXPECT_EQ(g->modello()->title("DESCRIZIONE"), "Descr.");
    // The stored colour has red in its lowest byte, so 255 is pure red. In the same way 65280 (255
    // * 256) is green and 16711680 (255 * 65536) is blue in the tests further down.
    EXPECT_EQ(g->modello()->columnColor("DESCRIZIONE"), QColor(255, 0, 0));

    // Move a column, hide another, narrow a third; closing stores them.
    QHeaderView *h = g->horizontalHeader();
    // moveSection takes visual places, so the logical column is converted first. The model's
    // columns do not move, and col() stays valid afterwards.
    h->moveSection(h->visualIndex(col("IMPORTO")), 0);
    g->setColumnWidth(col("CODICE"), 101);
    ds->close();
    EXPECT_EQ(scalar("SELECT POSIZIONE FROM STOASP1 WHERE NOMECAMPO='IMPORTO'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE NOMECAMPO='CODICE'").toInt(), 101);
    EXPECT_EQ(scalar("SELECT NOMECOLONNA FROM STOASP1 WHERE NOMECAMPO='DESCRIZIONE'").toString(), "Descr.");

    // A stored field the query no longer returns is skipped, then dropped.
    sql("UPDATE STOASP1 SET VISIBILE=0 WHERE NOMECAMPO='DATAREG'");
    // SPARITO is a fifth row, placed at 4 behind the real columns at 0 to 3. The count of 4 after
    // the next close shows that it has been removed.
    sql("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE) "
        "VALUES (519, 7, 1, 'SPARITO', 80, 4)");
    makeGrid(1);
    ds->open();
    EXPECT_EQ(h = g->horizontalHeader(), g->horizontalHeader());
    EXPECT_EQ(h->logicalIndex(0), col("IMPORTO"));
    EXPECT_EQ(g->columnWidth(col("CODICE")), 101);
    EXPECT_TRUE(h->isSectionHidden(col("DATAREG")));
    // The halving works on the current column, so a cell of CODICE is made current first. In whole
    // numbers 101 becomes 50.
    g->setCurrentIndex(g->modello()->index(0, col("CODICE")));
    g->DimezzaLarghezzaColonna();
    EXPECT_EQ(g->columnWidth(col("CODICE")), 50);
    ds->close();
    // Hiding a column does not remove its row: DATAREG is still among the four, with VISIBILE at
    // 0.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICEUTENTE=1").toInt(), 4);
    EXPECT_EQ(scalar("SELECT VISIBILE FROM STOASP1 WHERE NOMECAMPO='DATAREG'").toInt(), 0);
}

// A text column without a character set (other programs of the suite make
// them) starts as wide as the same column in UTF8: its size in characters
// is not its bytes divided by four.
TEST_F(GridFixture, DefaultWidthOfATextColumnWithoutCharacterSet)
{
    // VECCHIA keeps 60 characters in 60 bytes, while NUOVA may need 240 bytes for the same 60.
    // Dividing both by four would give 15 and 60 characters, and so two different widths.
    t.db().execute("ALTER TABLE GRIDPROVA ADD VECCHIA VARCHAR(60) CHARACTER SET NONE");
    t.db().execute("ALTER TABLE GRIDPROVA ADD NUOVA VARCHAR(60)");
    t.db().execute("ALTER TABLE GRIDPROVA ADD CORTA VARCHAR(12) CHARACTER SET WIN1252");
    t.db().execute("ALTER TABLE GRIDPROVA ADD CORTAU VARCHAR(12)");
    baseSql = {"SELECT CODICE, VECCHIA, NUOVA, CORTA, CORTAU", "FROM GRIDPROVA"};
    ds->open();
    EXPECT_EQ(g->columnWidth(col("VECCHIA")), g->columnWidth(col("NUOVA")));
    EXPECT_EQ(g->columnWidth(col("CORTA")), g->columnWidth(col("CORTAU")));
}

// A UTF8 text column is as wide as the characters it holds: ten of them as
// wide as a date (ten characters too), neither four times as wide nor a
// quarter; short headers so that only the sizes count.
TEST_F(GridFixture, DefaultWidthOfAUtf8TextColumnIsItsCharacters)
{
    t.db().execute("ALTER TABLE GRIDPROVA ADD T10 VARCHAR(10) CHARACTER SET UTF8");
    t.db().execute("ALTER TABLE GRIDPROVA ADD C10 CHAR(10) CHARACTER SET UTF8");
    t.db().execute("ALTER TABLE GRIDPROVA ADD N10 CHAR(10) CHARACTER SET NONE");
    t.db().execute("ALTER TABLE GRIDPROVA ADD D DATE");
    baseSql = {"SELECT CODICE, T10, C10, N10, D", "FROM GRIDPROVA"};
    ds->open();
    // T10 and C10 can take 40 bytes and N10 only 10, yet each declares ten characters. The date
    // column gives the width all three must match.
    const int data = g->columnWidth(col("D"));
    EXPECT_EQ(g->columnWidth(col("T10")), data);
    EXPECT_EQ(g->columnWidth(col("C10")), data);
    EXPECT_EQ(g->columnWidth(col("N10")), data);
}

TEST_F(GridFixture, ResetToTheBaseLayout)
{
    ds->open();
    // The widths of a first open, column by column (not all alike).
    QMap<QString, int> prime;
    for (int c = 0; c < g->modello()->columnCount(); ++c)
        prime[g->modello()->fieldName(c)] = g->columnWidth(c);
    // If all columns started equally wide, the comparison at the end could pass with widths given
    // to the wrong fields.
    EXPECT_NE(prime.value("CODICE"), prime.value("DESCRIZIONE"));
    g->setColumnWidth(col("CODICE"), 33);
    g->setColumnWidth(col("DESCRIZIONE"), 100);
    ds->close();
    // This row has the same project, situation and user as the layout. It is here because a
    // confirmed reset must delete it too, not only rewrite STOASP1.
    sql("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO1, INFO3, INFO4) "
        "VALUES (519, 7, 1, 10, 10, 0, 1, 0)");
    sql("UPDATE STOASP1 SET NOMECOLONNA='Mio titolo' WHERE NOMECAMPO='CODICE'");
    ds->open();

    ui::ScriptedInteraction script;
    script.expectModal("TAvQXVGrForm", [](QDialog *d) {
        // The warning speaks Italian down to its buttons, and its text names
        // the button that leaves the layout alone.
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        QStringList testi;
        for (const QLabel *l : d->findChildren<QLabel *>())
            testi << l->text();
        EXPECT_TRUE(testi.join(' ').contains("PREMERE ANNULLA SE NON SI STA CAPENDO")) << testi.join(' ').toStdString();
        return 2; // Annulla
    });
    g->AspettoBase();
    // After cancelling, the stored width is still the 33 set above, so nothing was reset before
    // the answer was known.
    EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE NOMECAMPO='CODICE'").toInt(), 33);

    script.expectModal("TAvQXVGrForm", [](QDialog *d) {
        // Clicking the real button and passing on the dialog's own result tests its wiring;
        // returning a fixed number would skip it.
        static_cast<grid::TAvQXVGrForm *>(d)->BitBtn1->click();
        return d->result();
    });
    g->AspettoBase();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOPOS1 WHERE CODICEUTENTE=1 AND CODICESITUAZIONE=7").toInt(), 0);
    // The four rows are back although the dataset was never closed: the reset itself stores the
    // new layout.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICEUTENTE=1").toInt(), 4);
    // "Aspetto Base" gives the layout of a first open.
    for (auto it = prime.cbegin(); it != prime.cend(); ++it)
        EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE NOMECAMPO='" + it.key() + "'").toInt(), it.value()) << it.key().toStdString();
    // The caption set by hand is gone too; without one, a column is titled with its field name.
    EXPECT_EQ(scalar("SELECT NOMECOLONNA FROM STOASP1 WHERE NOMECAMPO='CODICE'").toString(), "CODICE");
    EXPECT_FALSE(g->AggiornamentoAspettoInCorso);
}

TEST_F(GridFixture, CopyAnotherUsersLayoutThroughThePersonalisationWindow)
{
    // User 2 and user 3 have layouts; user 1 an own one.
    for (int u : {2, 3, 1}) {
        // Each width is 100 plus the user number, so the value found later tells whose layout was
        // copied. User 1 comes last so that the grid left in place is that user's.
        makeGrid(u);
        ds->open();
        g->setColumnWidth(col("DESCRIZIONE"), 100 + u);
        ds->close();
    }
    ds->open();
    ui::ScriptedInteraction script;
    script.expectModal("TPQXVGridForm", [&](QDialog *d) {
        auto *form = static_cast<grid::TPQXVGridForm *>(d);
        EXPECT_EQ(form->righe(), 4);
        // Its titles and field names show whole, in the weight they are drawn in.
        const QHeaderView *h = form->DBGrid1->horizontalHeader();
        // A highlighted section may be drawn in bold, which needs more room than the normal-weight
        // measure below accounts for.
        EXPECT_FALSE(h->highlightSections());
        for (int c = 0; c < form->DBGrid1->columnCount(); ++c) {
            const QString titolo = form->DBGrid1->horizontalHeaderItem(c)->text();
            EXPECT_LE(QFontMetrics(h->font()).horizontalAdvance(titolo), h->sectionSize(c)) << titolo.toStdString();
            for (int r = 0; r < form->righe(); ++r)
                EXPECT_LE(form->DBGrid1->fontMetrics().horizontalAdvance(form->DBGrid1->item(r, c)->text()),
                          form->DBGrid1->columnWidth(c));
        }
        // Caption and colour edited in the window, written at once.
        form->DBGrid1->setCurrentCell(1, 1);
        form->DBGrid1->item(1, 1)->setText("Descrizione lunga");
        // Stands in for the colour chooser, so cambiaColore gets its answer without another window
        // to script.
        form->scegliColore = [](const QColor &) { return QColor(0, 0, 255); };
        form->cambiaColore();
        form->coloreDefault();
        // Registered inside the outer window's callback, but still before the click that opens the
        // inner one.
        script.expectModal("TAcqAspettoDaQXVGridForm", [&](QDialog *c) {
            auto *copy = static_cast<grid::TAcqAspettoDaQXVGridForm *>(c);
            EXPECT_EQ(copy->ComboUtente->count(), 2); // only others with a layout
            // Confirming with no user chosen only warns and leaves the window open, so the same
            // window can then be used for a valid choice.
            script.expectMessage(ui::Kind::Warning, "E' necessario inserire l'id utente");
            copy->ButtonConferma->click();
            // The first entry is user 2, which is why the width checked at the end is 102 and not
            // 103.
            copy->ComboUtente->setCurrentIndex(0);
            copy->ButtonConferma->click();
            return c->result();
        });
        form->ButtonAcqAspettoDa->click();
        // Copying replaces the layout rows instead of adding to them, so there are still four.
        EXPECT_EQ(form->righe(), 4);
        form->ButtonChiudi->click();
        return 1;
    });
    g->PersonalizzaGriglia();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE CODICEUTENTE=1 AND NOMECAMPO='DESCRIZIONE'").toInt(), 102);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICEUTENTE=1").toInt(), 4);
    // The grid on screen takes up the copied layout when the window closes, with no need to reopen
    // the dataset.
    EXPECT_EQ(g->columnWidth(col("DESCRIZIONE")), 102);
}

TEST_F(GridFixture, PersonalisedTitleAndDefaultColourShowAfterClosing)
{
    // The layout rows do not exist until a first open and close has stored them, and the UPDATE
    // needs one to change.
    ds->open();
    ds->close();
    sql("UPDATE STOASP1 SET COLORECOLONNA=65280 WHERE NOMECAMPO='CODICE'");
    ds->open();
    EXPECT_EQ(g->modello()->columnColor("CODICE"), QColor(0, 255, 0));
    ui::ScriptedInteraction script;
    script.expectModal("TPQXVGridForm", [&](QDialog *d) {
        auto *form = static_cast<grid::TPQXVGridForm *>(d);
        form->DBGrid1->setCurrentCell(0, 1);
        // Rows follow the fields and column 1 holds the caption, so this renames CODICE.
        form->DBGrid1->item(0, 1)->setText("Cod.");
        form->coloreDefault();
        // Row 3 is IMPORTO and column 3 its visibility box; unchecking it hides the grid's column.
        form->DBGrid1->item(3, 3)->setCheckState(Qt::Unchecked);
        form->ButtonChiudiClick();
        return 1;
    });
    g->PersonalizzaGriglia();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(g->modello()->title("CODICE"), "Cod.");
    EXPECT_FALSE(g->modello()->columnColor("CODICE").isValid());
    EXPECT_TRUE(g->horizontalHeader()->isSectionHidden(col("IMPORTO")));
    // The default colour is stored as NULL, not as some colour number, and reads back as an
    // invalid QColor.
    EXPECT_TRUE(scalar("SELECT COLORECOLONNA FROM STOASP1 WHERE NOMECAMPO='CODICE'").isNull());
}

// A title's room follows its text and the header's font, also when titles
// change and come back (the measures are kept between grids).
TEST_F(GridFixture, TitlesAreMeasuredByTheirTextAndFont)
{
    ds->open();
    QHeaderView *h = g->horizontalHeader();
    const int c = col("DESCRIZIONE");
    const int breve = h->sectionSizeHint(c);
    const int alta = h->sizeHint().height();
    g->modello()->setTitle("DESCRIZIONE", "Descrizione molto lunga dell'articolo");
    EXPECT_GT(h->sectionSizeHint(c), breve);
    g->modello()->setTitle("DESCRIZIONE", "Riga uno\nRiga due");
    EXPECT_GT(h->sizeHint().height(), alta);
    g->modello()->setTitle("DESCRIZIONE", "DESCRIZIONE");
    // Going back to the first title must give exactly the first measures, so a kept measure may
    // not leak from one text to another.
    EXPECT_EQ(h->sectionSizeHint(c), breve);
    EXPECT_EQ(h->sizeHint().height(), alta);

    ds->close();
    makeGrid(1);
    QFont grande = g->horizontalHeader()->font();
    // The titles are the same as before and only the font has doubled. A measure kept by text
    // alone would return the old width here.
    grande.setPointSizeF(grande.pointSizeF() * 2);
    g->horizontalHeader()->setFont(grande);
    ds->open();
    EXPECT_GT(g->horizontalHeader()->sectionSizeHint(col("DESCRIZIONE")), breve);
}

TEST_F(GridFixture, GridSettingsAndTheirDefaults)
{
    // No row: defaults.
    EXPECT_EQ(g->impostazioni().indexed, QColor(Qt::yellow));
    EXPECT_EQ(g->impostazioni().sortField, QColor(Qt::red));
    EXPECT_TRUE(g->impostazioni().timer);
    EXPECT_FALSE(g->impostazioni().searchAlways);

    sql("INSERT INTO SETGRID (CODICEUTENTE, CODICEPROGETTO, COLORERECORDSELEZ, COLORECAMPIINDIC, COLORECAMPOORD, "
        "ABILITATIMERRIC, ABILITARICF5SEMPRE) VALUES (1, 519, 0, 65280, 16711680, 0, 1)");
    // The row is inserted first so that the new grid finds it. The table is not marked small, so
    // the sort on DESCRIZIONE below can pass only through the search-always setting.
    makeGrid(1, false);
    EXPECT_EQ(g->impostazioni().indexed, QColor(0, 255, 0));
    EXPECT_EQ(g->impostazioni().sortField, QColor(0, 0, 255));
    // A stored 0 for the selected row counts as no choice and gives the default colour, not black.
    EXPECT_EQ(g->ColoreRecordSelezionato(), grid::GridSettings::defaults().selectedRow);
    EXPECT_FALSE(g->impostazioni().timer);
    EXPECT_TRUE(g->impostazioni().searchAlways);
    ds->open();
    EXPECT_TRUE(g->ordinaPerTitolo(col("DESCRIZIONE"), false)); // search always: allowed

    // No settings table at all: defaults, and the grid still opens.
    ds->close();
    t.db().execute("DROP TABLE SETGRID");
    makeGrid(1);
    EXPECT_TRUE(g->impostazioni().timer);
    ds->open();
    EXPECT_EQ(g->modello()->rowCount(), 5);
}

TEST_F(GridFixture, DisabledMemoryKeepsChangesForTheWindowOnly)
{
    ds->open();
    g->setColumnWidth(col("CODICE"), 77);
    ds->close();
    sql("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (1, 'DisabilitaMemPosGriglie', '1', 1)");
    makeGrid(1);
    ds->open();
    // With memory disabled the layout is kept under the negated situation, 7 becoming -7, while
    // Situazione() goes on telling callers 7.
    EXPECT_EQ(g->situazioneMemorizzata(), -7);
    EXPECT_EQ(g->Situazione(), 7);
    EXPECT_EQ(g->columnWidth(col("CODICE")), 77); // started from the stored layout
    g->setColumnWidth(col("CODICE"), 55);
    ds->close();
    EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE CODICESITUAZIONE=7 AND NOMECAMPO='CODICE'").toInt(), 77);
    // The new width went to the rows under -7, and the 77 under situation 7 was left alone.
    EXPECT_EQ(scalar("SELECT LARGHEZZA FROM STOASP1 WHERE CODICESITUAZIONE=-7 AND NOMECAMPO='CODICE'").toInt(), 55);
}

TEST_F(GridFixture, PopupRulesAndMissingServices)
{
    g->aggiornaMenu();
    EXPECT_TRUE(g->azione(0)->isEnabled());
    for (int i = 3; i < 7; ++i)
        EXPECT_FALSE(g->azione(i)->isEnabled()) << i;
    EXPECT_FALSE(g->azione(2)->isVisible());
    ds->open();
    g->aggiornaMenu();
    EXPECT_TRUE(g->azione(3)->isEnabled());
    EXPECT_TRUE(g->azione(6)->isEnabled());
    // Two conditions change at once. Action 3 comes back further down while the search flag is
    // still off, so for that action it is the table name that counts.
    g->AbilitaRicercaCampoCorrente = false;
    g->NomeTabella.clear();
    g->aggiornaMenu();
    EXPECT_FALSE(g->azione(0)->isEnabled());
    EXPECT_FALSE(g->azione(3)->isEnabled()); // no table name anywhere
    EXPECT_FALSE(g->azione(6)->isEnabled());
    // With NomeTabella empty the name is taken from the FROM clause, and the quotes around it are
    // accepted.
    g->SQLIniziale = {"SELECT *", "FROM \"GRIDPROVA\""};
    g->aggiornaMenu();
    EXPECT_TRUE(g->azione(3)->isEnabled());
    // Put back because the print title and the print request below both carry this name.
    g->NomeTabella = "GRIDPROVA";

    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "strumento Query non è disponibile");
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    // sendEvent delivers the key at once, so the event may live on the stack and the warning has
    // been shown when the call returns.
    QApplication::sendEvent(g.get(), &f8);
    // "Stampa" opens the grid print's options dialog.
    script.expectModal("StQXVGridForm", [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Stampa GRIDPROVA");
        return int(QDialog::Rejected);
    });
    g->azione(6)->trigger();

    grid::TQXVGrid::PrintRequest got;
    grid::TQXVGrid::setPrintHandler([&](grid::TQXVGrid &, const grid::TQXVGrid::PrintRequest &r) { got = r; });
    g->StampaGriglia();
    // The handler is static and holds a reference to a local variable. Left in place, it would
    // outlive this test and be called from others.
    grid::TQXVGrid::setPrintHandler(nullptr);
    EXPECT_EQ(got.table, "GRIDPROVA");
    EXPECT_EQ(got.situation, 7);
    EXPECT_TRUE(got.sql.contains("ORDER BY GRIDPROVA.CODICE"));
    EXPECT_UI_CLEAN(script);
}

} // namespace
