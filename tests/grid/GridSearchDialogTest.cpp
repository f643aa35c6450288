#include "GridFixture.h"
#include "platform/core/Formats.h"
#include "tests/support/Attesa.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace gridtest;

namespace {

void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

struct SearchDialog : GridFixture {
    void SetUp() override
    {
        fmt::setEntryFormats(true); // as the entry points set them
        GridFixture::SetUp();
        sql("INSERT INTO SETGRID (CODICEUTENTE, CODICEPROGETTO, ABILITATIMERRIC) VALUES (1, 519, 0)");
        makeGrid(1);
        ds->open();
    }
    void TearDown() override
    {
        GridFixture::TearDown();
        fmt::resetToSystem();
    }
    // The grid's snapshot again, after rows written by the test.
    void riapri(const char *tabella = "GRIDPROVA")
    {
        ds->close();
        if (tr->active())
            tr->commit();
        makeGrid(1);
        g->NomeTabella = tabella;
        ds->open();
    }
    void f5(const char *field)
    {
        g->setCurrentIndex(g->modello()->index(0, col(field)));
        key(g.get(), Qt::Key_F5);
    }
};

TEST_F(SearchDialog, TypedSearchBindsTheTextAndEnterCloses)
{
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        EXPECT_EQ(dlg->windowTitle(), "Ricerca su DESCRIZIONE");
        EXPECT_TRUE(dlg->EditGenerica->isEnabled());
        dlg->setTipoRicerca(grid::SearchBeginsWith);
        const int before = g->aperture();
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(g->aperture(), before + 3); // timer off: one search per key
        EXPECT_EQ(codes(), (QStringList{"1", "3"}));
        EXPECT_EQ(ds->sql().last(), "ORDER BY UPPER(GRIDPROVA.DESCRIZIONE)") << ds->sqlText().toStdString() << dlg->ordinamento();

        dlg->setTipoRicerca(grid::SearchContains);
        dlg->EditStringa->clear();
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(codes(), (QStringList{"1", "3", "5"}));

        // An apostrophe shows as the acute accent and finds the stored text.
        dlg->EditStringa->clear();
        type(dlg->EditStringa, "l'a");
        EXPECT_EQ(dlg->EditStringa->text(), QString::fromUtf8("l´a"));
        EXPECT_EQ(codes(), (QStringList{"4"}));
        // Pasted text that looks like SQL stays a value.
        dlg->EditStringa->setText("x%') OR (1=1) --");
        EXPECT_FALSE(ds->sqlText().contains("1=1"));
        EXPECT_TRUE(codes().isEmpty());

        dlg->EditStringa->setText("bian");
        dlg->EditUpper->setChecked(false);
        dlg->move(40, 30);
        key(dlg->EditStringa, Qt::Key_Return);
        return d->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(codes(), QStringList{"2"}); // "bian" without Upper, LIKE %%
    EXPECT_EQ(scalar("SELECT INFO4 FROM STOPOS1 WHERE CODICESITUAZIONE=7 AND CODICEUTENTE=1").toInt(), 0);
    EXPECT_EQ(scalar("SELECT INFO3 FROM STOPOS1 WHERE CODICESITUAZIONE=7 AND CODICEUTENTE=1").toInt(), 1);

    // The search survives a title sort; F6 drops it.
    ASSERT_TRUE(g->ordinaPerTitolo(col("CODICE"), false));
    EXPECT_TRUE(ds->sqlText().contains("LIKE"));
    key(g.get(), Qt::Key_F6);
    EXPECT_EQ(codes().size(), 5);

    // The next dialog opens with the stored options.
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        EXPECT_FALSE(dlg->EditUpper->isChecked());
        EXPECT_EQ(dlg->tipoRicerca(), grid::SearchContains);
        EXPECT_EQ(dlg->pos(), QPoint(40, 30));
        type(dlg->EditStringa, "o");
        key(dlg->EditStringa, Qt::Key_Escape); // back to the base SQL
        return d->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(g->condizioneRicerca().isEmpty());
    EXPECT_EQ(codes().size(), 5);
}

TEST_F(SearchDialog, DateSearchAndInvalidDates)
{
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        EXPECT_TRUE(dlg->EditData1->isVisibleTo(dlg));
        EXPECT_FALSE(dlg->EditTipoRicerca->isVisibleTo(dlg));
        dlg->EditData1->setText("01/03/2024");
        dlg->ButtonAggRete->click();
        EXPECT_EQ(codes(), (QStringList{"3", "4", "5"}));
        dlg->EditData2->setText("20/03/2024");
        dlg->ButtonAggRete->click();
        EXPECT_EQ(codes(), (QStringList{"3", "4"}));
        const int opens = g->aperture();
        script.expectMessage(ui::Kind::Warning, "\"31/02/2024\" non è una data valida per la colonna \"DATAREG\"");
        dlg->EditData2->setText("31/02/2024");
        key(dlg->EditData2, Qt::Key_Return);
        EXPECT_EQ(g->aperture(), opens); // data left as it was
        return d->result();
    });
    f5("DATAREG");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(codes(), (QStringList{"3", "4"}));
}

// A date-time column searched between two dates keeps the rows of the last
// day whatever their time, and none of the day after.
TEST_F(SearchDialog, DateTimeRangeTakesTheWholeLastDay)
{
    t.db().execute("CREATE TABLE GRIDORE (CODICE INTEGER NOT NULL PRIMARY KEY, DATAORA TIMESTAMP)");
    sql("INSERT INTO GRIDORE VALUES (1, '2024-03-19 23:59:59')");
    sql("INSERT INTO GRIDORE VALUES (2, '2024-03-20 00:00:00')");
    sql("INSERT INTO GRIDORE VALUES (3, '2024-03-20 15:30:00')");
    sql("INSERT INTO GRIDORE VALUES (4, '2024-03-21 00:00:00')");
    baseSql = {"SELECT CODICE, DATAORA", "FROM GRIDORE"};
    riapri("GRIDORE");
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        dlg->EditData1->setText("20/03/2024");
        dlg->ButtonAggRete->click();
        EXPECT_EQ(codes(), (QStringList{"2", "3", "4"}));
        dlg->EditData2->setText("20/03/2024");
        dlg->ButtonAggRete->click();
        EXPECT_EQ(codes(), (QStringList{"2", "3"}));
        return d->result();
    });
    f5("DATAORA");
    EXPECT_UI_CLEAN(script);
}

// A value the column cannot take is refused in Italian, by the column's name,
// and the grid keeps the rows it showed.
TEST_F(SearchDialog, NumericColumnRefusesWhatIsNoNumberAndKeepsItsRows)
{
    g->modello()->setTitle("IMPORTO", "Importo");
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        dlg->setTipoRicerca(grid::SearchGreaterEqual);
        type(dlg->EditStringa, "30");
        EXPECT_EQ(codes(), (QStringList{"3", "4", "5"}));
        // Letters: refused, the rows found so far stay.
        const int opens = g->aperture();
        script.expectMessage(ui::Kind::Warning,
                             "Attenzione: la colonna \"Importo\" contiene numeri: \"30x\" non è un numero.");
        type(dlg->EditStringa, "x");
        EXPECT_EQ(g->aperture(), opens);
        EXPECT_EQ(codes(), (QStringList{"3", "4", "5"}));
        // The decimal comma is a number.
        dlg->EditStringa->setText("39,5");
        EXPECT_EQ(codes(), (QStringList{"4", "5"}));
        // A number beyond what the column holds: the database refuses it,
        // the rows before the search come back and the column is named.
        script.expectMessage(ui::Kind::Warning, "la colonna \"Importo\" non accetta il valore di ricerca");
        dlg->EditStringa->setText("1" + QString(30, QLatin1Char('0')));
        EXPECT_EQ(codes(), (QStringList{"4", "5"}));
        // "contains" on a number takes any text.
        dlg->setTipoRicerca(grid::SearchContains);
        dlg->EditStringa->setText("x");
        EXPECT_TRUE(codes().isEmpty());
        return d->result();
    });
    f5("IMPORTO");
    EXPECT_UI_CLEAN(script);
}

// An amount is searched as it is typed and shown: thousands dots, the
// decimal comma, a sign.
TEST_F(SearchDialog, NumericColumnTakesAnAmountAsTheGridShowsIt)
{
    sql("UPDATE GRIDPROVA SET IMPORTO=1234.56 WHERE CODICE=5");
    sql("UPDATE GRIDPROVA SET IMPORTO=-50 WHERE CODICE=1");
    riapri();
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        dlg->setTipoRicerca(grid::SearchGreaterEqual);
        dlg->EditStringa->setText("1.234,56");
        EXPECT_EQ(codes(), (QStringList{"5"}));
        dlg->EditStringa->setText("1.234,57");
        EXPECT_TRUE(codes().isEmpty());
        dlg->EditStringa->setText("-50");
        EXPECT_EQ(codes().size(), 5);
        dlg->EditStringa->setText("-49,99");
        EXPECT_EQ(codes(), (QStringList{"2", "3", "4", "5"}));
        return d->result();
    });
    f5("IMPORTO");
    EXPECT_UI_CLEAN(script);
}

TEST_F(SearchDialog, TimerRunsOneSearchAfterTheLastKeyAndGenericSearch)
{
    sql("UPDATE SETGRID SET ABILITATIMERRIC=1");
    ds->close();
    makeGrid(1);
    ds->open();
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        const int before = g->aperture();
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(g->aperture(), before);
        // One search when the timer fires after the last key, and none after.
        EXPECT_TRUE(g->timerRicerca()->isActive());
        EXPECT_TRUE(qt::attendiFinche([&] { return g->aperture() != before; }));
        EXPECT_EQ(g->aperture(), before + 1);
        EXPECT_FALSE(g->timerRicerca()->isActive());

        dlg->EditGenerica->setChecked(true);
        EXPECT_EQ(dlg->windowTitle(), "Ricerca su TUTTI i campi");
        EXPECT_TRUE(dlg->ButtonEsegui->isEnabled());
        dlg->EditStringa->setText("prosa");
        dlg->ButtonEsegui->click();
        EXPECT_EQ(codes(), (QStringList{"5"}));
        EXPECT_TRUE(g->condizioneRicerca().isEmpty());
        return 0;
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
}

TEST_F(SearchDialog, NonIndexedFieldOfALargeTableIsRefused)
{
    ds->close();
    makeGrid(1, false);
    g->CampiIndicizzati = "CODICE";
    ds->open();
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "non indicizzato");
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
}

// Closing the dialog by its title bar keeps the rows found; only Escape in
// the text box or a date edit brings the base list back. The date boxes
// complete what is typed as the module's date edits do.
TEST_F(SearchDialog, TitleBarCloseKeepsTheSearchAndDateBoxesAreDateEdits)
{
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        dlg->setTipoRicerca(grid::SearchContains);
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(codes(), (QStringList{"1", "3", "5"}));
        d->close(); // the title bar's close
        return d->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(codes(), (QStringList{"1", "3", "5"}));
    EXPECT_FALSE(g->condizioneRicerca().isEmpty());

    script.expectModal("TRQXVGridForm", [&](QDialog *d) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(d);
        EXPECT_NE(qobject_cast<TEditData *>(dlg->EditData1), nullptr);
        EXPECT_NE(qobject_cast<TEditData *>(dlg->EditData2), nullptr);
        for (QChar c : QStringLiteral("1303")) { // completed to 13/03/
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(dlg->EditData1, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(dlg->EditData1, &release);
        }
        EXPECT_EQ(dlg->EditData1->text(), "13/03/");
        dlg->EditData1->setText("01/03/2024");
        dlg->ButtonAggRete->click();
        EXPECT_EQ(codes(), (QStringList{"3", "4", "5"})); // replaces the text search
        key(dlg->EditData1, Qt::Key_Escape); // the base list again
        return d->result();
    });
    f5("DATAREG");
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(g->condizioneRicerca().isEmpty());
    EXPECT_EQ(codes().size(), 5);
}

} // namespace
