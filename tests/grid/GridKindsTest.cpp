// The grid over a table and over in-memory records: the order, the title
// sort, the record filter of the search, F6, F8 and the print refused.

#include "framework/grid/QueryTool.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each character travels as a key press with key code 0 and the character as its text, which is
// what a line edit inserts. Events are sent, not posted, so whatever a keystroke sets off has run
// before the next one.
void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The reverse of type(): a key code with no text. It returns after the handler has finished,
// including a modal dialog the key opened, so a test can check results on the next line.
void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Takes the place of the real query tool. Each request is stored first and then durante runs,
// still inside the grid's call, so a test can look at the database at the moment the tool would
// open.
struct StrumentoFinto : grid::QueryTool {
    std::vector<grid::QueryToolRequest> richieste;
    std::function<void()> durante;
    void MostraQuery(const grid::QueryToolRequest &r) override
    {
        richieste.push_back(r);
        if (durante)
            durante();
    }
};

// A window with a grid over a dataset of another kind, set up the way the
// table windows set theirs: a large table (searches and sorts only on
// indexed fields), the timer of the search off.
struct FinestraProva : QWidget {
    // A child of this window, which deletes it; the fixture reaches it through g() and must not
    // keep it past w.
    grid::TQXVGrid *g;
    FinestraProva(grid::QXVDataset &ds, const QString &tabella)
    {
        resize(800, 400);
        auto *l = new QVBoxLayout(this);
        g = new grid::TQXVGrid(this);
        l->addWidget(g);
        // Project 519 and user 1 must match the SETGRID row written in SetUp, and situation 9 is
        // the key under which the title sort test looks for the stored sort in STOASP1.
        g->CodiceProgetto = 519;
        g->Utente = 1;
        g->setSituazione(9);
        g->NomeTabella = tabella;
        // The grid is given the address of a dataset it does not own, so the window has to go
        // before the dataset does.
        g->setSorgenteDati(&ds);
        g->TabellaPiccola = false;
        g->DirectoryBin = "/opt/quadrel";
        g->Ditta = "DITTA01";
        g->collegaFinestra({});
    }
};

// The rows of GRIDPROVA by code: description, amount.
const struct Riga {
    int codice;
    const char *descrizione;
    // The values make the possible orders differ. By character code the descriptions run 3, 1, 2,
    // 4, 5, without regard to case 2, 4, 1, 3, 5. By value the amounts run 2, 1, 4, 5, 3, while as
    // text 9 would come last. The literal of row 4 is split because the "a" of "anno" would
    // otherwise be read as one more hexadecimal digit of the escape.
    int importo;
} kRighe[] = {
    {1, "Rosa", 10}, {2, "bianco", 9}, {3, "ROSMARINO", 100}, {4, "l\xC2\xB4" "anno", 40}, {5, "verde prosa", 50},
};

// SetUp leaves ds and w empty: a test calls tabella() or memoria() to get a closed dataset with
// its window, then opens it. Members are destroyed in reverse order, so the transaction ends
// before the database t goes.
struct Tipi : ::testing::Test {
    qt::TempDb t;
    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<grid::QXVDataset> ds;
    std::unique_ptr<FinestraProva> w;
    StrumentoFinto strumento;
    grid::QueryTool *prima = nullptr;

    void SetUp() override
    {
        // Expected texts such as "10,00" depend on these formats, which outlive the fixture unless
        // TearDown resets them.
        fmt::setEntryFormats(true);
        t.db().execute("CREATE TABLE GRIDPROVA (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), "
                       "IMPORTO NUMERIC(18,2))");
        t.db().execute("CREATE INDEX GRIDPROVA_DESCR ON GRIDPROVA (DESCRIZIONE)");
        db::Transaction scrivi(t.db());
        db::Query ins(t.db(), &scrivi, "INSERT INTO GRIDPROVA VALUES (?, ?, ?)");
        for (const Riga &r : kRighe) {
            ins.bind(0, r.codice);
            ins.bind(1, QString::fromUtf8(r.descrizione));
            ins.bind(2, r.importo);
            ins.exec();
        }
        // The rows are committed before tr is created, so the datasets that read through tr find
        // them.
        scrivi.commit();
        // With the search timer off each keystroke searches at once, and the tests can read the
        // rows straight after type().
        execute("INSERT INTO SETGRID (CODICEUTENTE, CODICEPROGETTO, ABILITATIMERRIC) VALUES (1, 519, 0)");
        tr = std::make_unique<db::Transaction>(t.db(), db::TransactionParams::concurrencyNoWait());
        // The registration is shared by the whole program, so the tool it replaces is kept and put
        // back in TearDown.
        prima = grid::registerQueryTool(&strumento);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture and must not stay behind when
        // the fixture is destroyed. After that the window goes before the dataset its grid points
        // to.
        grid::registerQueryTool(prima);
        w.reset();
        ds.reset();
        fmt::resetToSystem();
    }

    void execute(const QString &sql) { t.db().execute(db::Sql::Composta(sql)); }
    // Reads in a read-committed transaction of its own: it sees what the grid has committed, and a
    // change still pending elsewhere does not show.
    QVariant scalar(const QString &text)
    {
        db::Transaction r(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &r, db::Sql::Composta(text));
        return q.scalar();
    }

    // The old window is dropped first because its grid still points to the dataset that ds.reset()
    // deletes. The reference returned is good until the next call of tabella() or memoria(); a
    // second call stands for a newly opened window on the same database.
    grid::QXVTabella &tabella()
    {
        w.reset();
        auto *d = new grid::QXVTabella(t.db(), tr.get());
        d->setNomeTabella("GRIDPROVA");
        ds.reset(d);
        w = std::make_unique<FinestraProva>(*d, "GRIDPROVA");
        return *d;
    }
    // Same order of replacement as in tabella(). The records are those of kRighe, with the amounts
    // turned into cents: 10 becomes 1000 cents and shows as 10,00.
    grid::QXVMemoria &memoria()
    {
        w.reset();
        auto *d = new grid::QXVMemoria(t.db());
        auto campo = [](const char *nome, db::FieldKind k, int scale = 0) {
            db::FieldInfo f;
            f.name = nome;
            f.kind = k;
            f.scale = scale;
            return f;
        };
        d->definisciCampi({campo("CODICE", db::FieldKind::Integer), campo("DESCRIZIONE", db::FieldKind::Text),
                           campo("IMPORTO", db::FieldKind::Decimal, -2)});
        for (const Riga &r : kRighe)
            d->aggiungiRecord({r.codice, QString::fromUtf8(r.descrizione),
                               QVariant::fromValue(platform::Importo::fromCents(r.importo * 100))});
        ds.reset(d);
        w = std::make_unique<FinestraProva>(*d, "PROVVIGIONI");
        return *d;
    }

    grid::TQXVGrid &g() { return *w->g; }
    int col(const char *field) { return g().colonnaDiCampo(field); }
    QStringList codici()
    {
        QStringList out;
        // The loop stops at the number of rows fetched so far, so everything is fetched first;
        // otherwise a partly read dataset would give a short list. Column 0 is CODICE in both
        // kinds of dataset.
        ds->fetchAll();
        for (int i = 0; i < ds->fetchedCount(); ++i)
            out << ds->row(i)[0].toString();
        return out;
    }
    // F5 searches the column of the current cell, hence the move to row 0 of the field. The dialog
    // runs inside this call, so its script must be registered before it.
    void f5(const char *field)
    {
        g().setCurrentIndex(g().modello()->index(0, col(field)));
        key(&g(), Qt::Key_F5);
    }
};

TEST_F(Tipi, TableOpensInKeyOrderWithTheIndexedFieldsOfItsIndexes)
{
    grid::QXVTabella &d = tabella();
    EXPECT_EQ(g().TipoTabella, 1);
    d.open();
    EXPECT_EQ(codici(), (QStringList{"1", "2", "3", "4", "5"}));
    // No order was asked for: the ORDER BY comes from the primary key.
    EXPECT_EQ(d.sqlLettura(), "SELECT * FROM \"GRIDPROVA\" ORDER BY \"CODICE\"");
    // The list is separated by semicolons. CODICE is there through the primary key and DESCRIZIONE
    // through GRIDPROVA_DESCR; IMPORTO has no index, and its title gets no colour.
    const QStringList indicizzati = g().CampiIndicizzati.split(';');
    EXPECT_TRUE(indicizzati.contains("CODICE") && indicizzati.contains("DESCRIZIONE")) << g().CampiIndicizzati.toStdString();
    EXPECT_FALSE(indicizzati.contains("IMPORTO"));
    EXPECT_EQ(g().modello()->titleColor("DESCRIZIONE"), g().impostazioni().indexed);
    EXPECT_FALSE(g().modello()->titleColor("IMPORTO").isValid());
}

TEST_F(Tipi, TableNameAndOrderFieldsAreCheckedAgainstTheCatalogue)
{
    grid::QXVTabella &d = tabella();
    // Table and field names become quoted identifiers in the SQL text, where no parameter can
    // stand in for them. A quote inside the name would end the identifier: the second name would
    // go on with a DELETE, the third would turn one order field into two. Each must match a
    // catalogue name as a whole.
    const struct {
        const char *tabella;
        std::vector<grid::QXVTabella::CampoIndice> indice;
        const char *messaggio;
    } casi[] = {
        {"NONESISTE", {}, "la tabella \"NONESISTE\" non esiste"},
        {"GRIDPROVA\" ; DELETE FROM \"GRIDPROVA", {}, "non esiste"},
        {"GRIDPROVA", {{"CODICE\" DESC, \"IMPORTO", false}}, "non esiste nella tabella \"GRIDPROVA\""},
    };
    for (const auto &c : casi) {
        d.setNomeTabella(c.tabella);
        g().setSorgenteDati(nullptr); // the order given here, not the grid's
        d.setCampiIndice(c.indice);
        try {
            d.open();
            ADD_FAILURE() << c.tabella;
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.message().contains(c.messaggio)) << e.message().toStdString();
        }
        EXPECT_FALSE(d.isOpen());
    }
    // All five rows are still there, so the DELETE inside the second name did not run.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM GRIDPROVA").toInt(), 5);
}

TEST_F(Tipi, TableTitleSortSetsTheIndexFieldsBothWaysAndIsStored)
{
    grid::QXVTabella &d = tabella();
    d.open();
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "non indicizzato");
    // The grid counts as large and IMPORTO has no index, so the sort is refused with a warning and
    // the rows stay in key order.
    EXPECT_FALSE(g().ordinaPerTitolo(col("IMPORTO"), false));
    EXPECT_EQ(codici(), (QStringList{"1", "2", "3", "4", "5"}));

    // The archive's order of text: capitals first.
    ASSERT_TRUE(g().ordinaPerTitolo(col("DESCRIZIONE"), false));
    EXPECT_EQ(d.IndexFieldNames(), "DESCRIZIONE");
    // ROSMARINO comes before Rosa because the capital O has a lower code than the small o; the
    // lower-case descriptions follow.
    EXPECT_EQ(codici(), (QStringList{"3", "1", "2", "4", "5"}));
    // The same call on the field already sorted turns the direction round.
    ASSERT_TRUE(g().ordinaPerTitolo(col("DESCRIZIONE"), false));
    EXPECT_EQ(codici(), (QStringList{"5", "4", "2", "1", "3"}));
    EXPECT_EQ(g().modello()->titleColor("DESCRIZIONE"), g().impostazioni().sortField);
    EXPECT_UI_CLEAN(script);

    // The stored sort orders the next window's table.
    d.close();
    // 2 stands for descending. The read uses another transaction, so the sort must have been
    // committed by now.
    EXPECT_EQ(scalar("SELECT ORDINAMENTO FROM STOASP1 WHERE CODICESITUAZIONE=9 AND NOMECAMPO='DESCRIZIONE'").toInt(), 2);
    tabella().open();
    EXPECT_EQ(codici(), (QStringList{"5", "4", "2", "1", "3"}));
}

TEST_F(Tipi, TableSearchFiltersTheRecordsInTheOrderOfTheField)
{
    grid::QXVTabella &d = tabella();
    d.open();
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        EXPECT_FALSE(dlg->EditGenerica->isEnabled());
        dlg->setTipoRicerca(grid::SearchBeginsWith);
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(d.IndexFieldNames(), "DESCRIZIONE");
        EXPECT_EQ(codici(), (QStringList{"3", "1"}));
        EXPECT_EQ(g().currentIndex().column(), col("DESCRIZIONE"));
        dlg->setTipoRicerca(grid::SearchGreaterEqual);
        // Replaces the whole text and searches again. With Upper on, "R" is compared with the
        // descriptions in capitals: ROSMARINO, ROSA and VERDE PROSA pass, BIANCO and L´ANNO do
        // not.
        dlg->EditStringa->setText("r");
        EXPECT_EQ(codici(), (QStringList{"3", "1", "5"}));
        dlg->EditUpper->setChecked(false);
        dlg->EditStringa->clear();
        type(dlg->EditStringa, "r");
        EXPECT_EQ(codici(), (QStringList{"5"})); // only lower-case text comes after "r"
        // Upper is put back before Return, since the next dialog in this test counts on it.
        dlg->EditUpper->setChecked(true);
        key(dlg->EditStringa, Qt::Key_Return);
        return dlg->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);

    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        // No search type is chosen here: "ros" works as >= with Upper, as the first dialog left
        // them, which is why verde prosa is found as well.
        type(dlg->EditStringa, "ros");
        key(dlg->EditStringa, Qt::Key_Return);
        return dlg->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);
    // The filter outlives the dialog, also across the table's reopening.
    EXPECT_EQ(codici(), (QStringList{"3", "1", "5"}));
    d.close();
    d.open();
    EXPECT_EQ(codici().size(), 3);
    key(&g(), Qt::Key_F6);
    EXPECT_EQ(codici(), (QStringList{"1", "2", "3", "4", "5"}));
    // F6 drops the order of the search along with the filter, and the rows return to key order.
    EXPECT_EQ(d.IndexFieldNames(), "");

    // A field no index holds may be searched too (the filter reads the
    // records); Escape drops the filter at once.
    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        dlg->setTipoRicerca(grid::SearchBeginsWith);
        type(dlg->EditStringa, "5");
        EXPECT_EQ(codici(), (QStringList{"5"}));
        key(dlg->EditStringa, Qt::Key_Escape);
        return dlg->result();
    });
    f5("IMPORTO");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(codici().size(), 5);
}

TEST_F(Tipi, TableQueryToolAndPrint)
{
    tabella().open();
    g().aggiornaMenu();
    EXPECT_TRUE(g().azione(3)->isEnabled());
    EXPECT_FALSE(g().azione(6)->isVisible());
    key(&g(), Qt::Key_F8);
    ASSERT_EQ(strumento.richieste.size(), 1u);
    EXPECT_EQ(strumento.richieste[0].table, "GRIDPROVA");
    // The request carries user 0 although the grid's Utente is 1. The section is the grid's Ditta
    // and the folder its DirectoryBin.
    EXPECT_EQ(strumento.richieste[0].user, 0);
    EXPECT_EQ(strumento.richieste[0].iniSection, "DITTA01");
    EXPECT_EQ(strumento.richieste[0].programFolder, "/opt/quadrel");

    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "Funzionalità non disponibile per questo tipo di vista");
    g().StampaGriglia();
    EXPECT_UI_CLEAN(script);
}

TEST_F(Tipi, MemorySortsWithoutRegardToCaseAndNumbersByValue)
{
    grid::QXVMemoria &d = memoria();
    EXPECT_EQ(g().TipoTabella, 2);
    d.open();
    EXPECT_EQ(codici(), (QStringList{"1", "2", "3", "4", "5"}));
    // A large grid, yet in-memory records sort on any field.
    ui::ScriptedInteraction script;
    ASSERT_TRUE(g().ordinaPerTitolo(col("DESCRIZIONE"), false));
    EXPECT_EQ(codici(), (QStringList{"2", "4", "1", "3", "5"}));
    ASSERT_TRUE(g().ordinaPerTitolo(col("DESCRIZIONE"), false));
    EXPECT_EQ(codici(), (QStringList{"5", "3", "1", "4", "2"}));
    ASSERT_TRUE(g().ordinaPerTitolo(col("IMPORTO"), false));
    // By value: 9, 10, 40, 50, 100. Sorting on another field starts again from ascending.
    EXPECT_EQ(codici(), (QStringList{"2", "1", "4", "5", "3"}));
    EXPECT_UI_CLEAN(script);

    // The stored sort applies at the next open, to records added since.
    d.close();
    // Added while the dataset is closed. One cent is the smallest amount, so the record must come
    // first if the sort is applied at open rather than carried over from the old order.
    d.aggiungiRecord({6, QStringLiteral("nuovo"), QVariant::fromValue(platform::Importo::fromCents(1))});
    d.open();
    EXPECT_EQ(codici(), (QStringList{"6", "2", "1", "4", "5", "3"}));
}

TEST_F(Tipi, MemorySearchFiltersAndSortsOnTheField)
{
    grid::QXVMemoria &d = memoria();
    d.open();
    ui::ScriptedInteraction script;
    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        dlg->setTipoRicerca(grid::SearchContains);
        dlg->setOrdinamento(grid::OrderDescending);
        type(dlg->EditStringa, "ros");
        EXPECT_EQ(codici(), (QStringList{"5", "3", "1"}));
        dlg->setOrdinamento(grid::OrderAscending);
        // Capitals find the same three records as "ros" did, so neither the case typed nor the
        // case stored matters.
        dlg->EditStringa->setText("ROS");
        EXPECT_EQ(codici(), (QStringList{"1", "3", "5"}));
        dlg->EditStringa->clear();
        EXPECT_EQ(codici().size(), 5); // an empty text: the filter off
        key(dlg->EditStringa, Qt::Key_Escape);
        return dlg->result();
    });
    f5("DESCRIZIONE");
    EXPECT_UI_CLEAN(script);

    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        // Numbers are compared as the grid shows them.
        dlg->setTipoRicerca(grid::SearchBeginsWith);
        // Without an order the records found stay in the order in which they were added.
        dlg->setOrdinamento(grid::OrderNone);
        type(dlg->EditStringa, "10");
        EXPECT_EQ(codici(), (QStringList{"1", "3"})); // 10,00 and 100,00
        key(dlg->EditStringa, Qt::Key_Return);
        return dlg->result();
    });
    f5("IMPORTO");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(codici(), (QStringList{"1", "3"}));
    key(&g(), Qt::Key_F6);
    EXPECT_EQ(codici().size(), 5);
}

TEST_F(Tipi, MemoryQueryCopiesTheShownRecordsIntoTheWorkTable)
{
    // One column more than the records have fields, to show that the extra one is left null. The
    // row with 99 must be gone after the copy.
    execute("CREATE TABLE GRIDAPPOGGIO (C1 INTEGER, C2 VARCHAR(60), C3 VARCHAR(20), C4 INTEGER)");
    execute("INSERT INTO GRIDAPPOGGIO (C1) VALUES (99)");
    grid::QXVMemoria &d = memoria();
    d.open();
    g().aggiornaMenu();
    EXPECT_FALSE(g().azione(3)->isEnabled()); // no work table
    EXPECT_FALSE(g().azione(6)->isVisible());
    g().TabellaAppoggio = "GRIDAPPOGGIO";
    g().aggiornaMenu();
    EXPECT_TRUE(g().azione(3)->isEnabled());

    ui::ScriptedInteraction script;
    // The search is confirmed with Return so that its filter is still on at F8; the copy must then
    // hold the three records shown and not all five.
    script.expectModal("TRQXVGridForm", [&](QDialog *dlg0) {
        auto *dlg = static_cast<grid::TRQXVGridForm *>(dlg0);
        dlg->setTipoRicerca(grid::SearchContains);
        dlg->setOrdinamento(grid::OrderAscending);
        type(dlg->EditStringa, "ros");
        key(dlg->EditStringa, Qt::Key_Return);
        return dlg->result();
    });
    f5("DESCRIZIONE");
    // The tool reads the table on a connection of its own: the copy is
    // committed before it opens (a read-committed read sees it).
    QStringList copiate;
    strumento.durante = [&] {
        db::Transaction r(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &r, "SELECT C1, C2, C3, C4 FROM GRIDAPPOGGIO ORDER BY C1");
        for (q.open(); !q.eof(); q.next())
            copiate << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).isNull() ? "null" : "?"}
                           .join('|');
    };
    key(&g(), Qt::Key_F8);
    ASSERT_EQ(strumento.richieste.size(), 1u);
    EXPECT_EQ(strumento.richieste[0].table, "GRIDAPPOGGIO");
    EXPECT_EQ(strumento.richieste[0].user, 0);
    // The amounts arrive as the grid displays them, 10,00 and not 10, and the old row 99 has been
    // removed.
    EXPECT_EQ(copiate, (QStringList{"1|Rosa|10,00|null", "3|ROSMARINO|100,00|null", "5|verde prosa|50,00|null"}));

    // A work table too narrow for the records: told, and nothing written.
    execute("CREATE TABLE GRIDSTRETTA (C1 INTEGER)");
    execute("INSERT INTO GRIDSTRETTA VALUES (7)");
    g().TabellaAppoggio = "GRIDSTRETTA";
    script.expectMessage(ui::Kind::Error, "ha 1 colonne");
    key(&g(), Qt::Key_F8);
    // The count is still the one from the first F8: the tool was not opened. The single row left
    // in the narrow table shows it was neither emptied nor filled.
    EXPECT_EQ(strumento.richieste.size(), 1u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM GRIDSTRETTA").toInt(), 1);

    script.expectMessage(ui::Kind::Warning, "Funzionalità non disponibile per questo tipo di vista");
    g().StampaGriglia();
    EXPECT_UI_CLEAN(script);
}

} // namespace
