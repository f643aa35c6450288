// The ledger card's account picker, driven offscreen as a user would.

#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "journal/windows/PartitarioGenForm.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using Picker = jp::Archivio;

// sendEvent() delivers the key before it returns, so a caller can check what Enter did on the very
// next line, with no event loop run in between.
void invio(QLineEdit *e)
{
    QKeyEvent p(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e, &p);
}

// Types into an edit and lets the 200 ms timer run the filter.
void digita(journal::TPartitarioGenForm &f, QLineEdit *e, const QString &testo)
{
    // setText() alone does not emit textEdited, the signal of a user's typing, so it is emitted by
    // hand; without it the timer would not start.
    e->setText(testo);
    emit e->textEdited(testo);
    EXPECT_TRUE(f.Timer->isActive());
    // The edit leaves the query closed until the timer has run. An open query after the wait
    // therefore means that the filter was applied, not that the earlier rows are still there.
    EXPECT_FALSE(f.QueryPConti->isOpen());
    QElapsedTimer attesa;
    attesa.start();
    // The wait is bounded: a timer that never stops fails the check below after 5 seconds instead
    // of hanging the run.
    while (f.Timer->isActive() && attesa.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(f.QueryPConti->isOpen());
}

QStringList codici(journal::TPartitarioGenForm &f)
{
    QStringList out;
    // The loop goes up to fetchedCount(), so all the rows are fetched first.
    f.QueryPConti->fetchAll();
    const int c = f.QueryPConti->fieldIndex("CODICE");
    for (int i = 0; i < f.QueryPConti->fetchedCount(); ++i)
        out << f.QueryPConti->row(i)[size_t(c)].toString();
    return out;
}

TEST_F(Picker, OpensOnTheWholeChartWithTheDefaultStartDate)
{
    // Stored before the form is built, because the form fills its start date while it is
    // constructed.
    sessione->SettaValoreTabX("DataInizioPartitarioDefault", "01/01/2024", false);
    journal::TPartitarioGenForm f(nullptr, *dm);
    EXPECT_EQ(f.windowTitle(), "Partitario - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(codici(f).size(), scalar("SELECT COUNT(*) FROM PCONTI").toInt());
    EXPECT_EQ(f.EditDataInizio->text(), "01/01/2024");
    EXPECT_EQ(f.EditDataFine->text(), "");
    EXPECT_FALSE(f.CheckRiportaTotali->isChecked());
    EXPECT_LE(f.width(), 1366);
    EXPECT_LE(f.height(), 720);
    // Captions as a user reads them: the grid's columns named, not the
    // table's column names.
    EXPECT_EQ(f.ButtonDataFine->text(), "Data fine");
    EXPECT_EQ(f.ButtonCancel->text(), "Annulla");
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    // (in the order shown: the layout moves the columns on screen)
    auto *m = f.GridPConti->model();
    // logicalIndex() turns a position on screen into the model's column. Asking the model for
    // columns 0 and 1 directly would ignore the order the layout gives them.
    auto *h = f.GridPConti->horizontalHeader();
    EXPECT_EQ(m->headerData(h->logicalIndex(0), Qt::Horizontal).toString(), "Codice");
    EXPECT_EQ(m->headerData(h->logicalIndex(1), Qt::Horizontal).toString(), "Descrizione");
}

TEST_F(Picker, DescriptionFilterFindsBothApostrophes)
{
    // The two rows differ in the apostrophe, a straight one here (doubled for SQL) and an acute
    // accent in the next; the straight one typed below must find both.
    sql("INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, TIPO) "
        "VALUES ('05002000009', '05', '002', '000009', 'Crediti d''imposta', 3)");
    sql("INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, TIPO) "
        "VALUES ('05002000010', '05', '002', '000010', 'Altri crediti d´imposta', 3)");
    journal::TPartitarioGenForm f(nullptr, *dm);
    digita(f, f.EditDescrizione, "d'imp");
    EXPECT_EQ(codici(f), QStringList({"05002000009", "05002000010"}));
    // A code filter is exact.
    digita(f, f.EditDescrizione, "");
    digita(f, f.EditCodice, "06001000001");
    EXPECT_EQ(codici(f), QStringList({"06001000001"}));
}

TEST_F(Picker, ShortCodeIsNormalisedThenASecondEnterConfirms)
{
    journal::TPartitarioGenForm f(nullptr, *dm);
    // Set without textEdited, so no timer is involved and Enter does the whole work. Each part is
    // padded with zeros to its width of 2, 3 and 6 digits: 6.1.2 becomes 06 001 000002.
    f.EditCodice->setText("6.1.2");
    invio(f.EditCodice);
    EXPECT_EQ(f.EditCodice->text(), "06001000002");
    EXPECT_EQ(f.EditDescrizione->text(), "Banca Lombarda c/c");
    EXPECT_EQ(codici(f), QStringList({"06001000002"}));
    // The first Enter only completes the code and finds its row. The second finds the code already
    // in full and accepts the window.
    EXPECT_NE(f.result(), QDialog::Accepted);
    f.EditDataFine->setText("31/12/2024");
    f.CheckRiportaTotali->setChecked(true);
    invio(f.EditCodice);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ContoScelto, "06001000002");
    EXPECT_UI_CLEAN(script);
}

TEST_F(Picker, OkOnAnEmptyGridWarnsAndStays)
{
    journal::TPartitarioGenForm f(nullptr, *dm);
    digita(f, f.EditDescrizione, "nessun conto ha questa descrizione");
    // Announced before the click, since the message comes up and is answered while click() is
    // still running.
    script.expectMessage("Nessun conto selezioanto");
    f.ButtonOk->click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ContoScelto, "");
    EXPECT_UI_CLEAN(script);
    // The current row is the answer.
    digita(f, f.EditDescrizione, "Cassa");
    // The row found is 06002, a conto and not a sub-account: the picker accepts it as it is.
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ContoScelto, "06002");
}

} // namespace
