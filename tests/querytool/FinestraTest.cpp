// The query window headless: keys of the definition and result views, the
// run off the screen's thread with "Annulla", results read in batches, F8
// from a grid of the demo firm, and the settings file.

#include "tests/querytool/QueryFixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/Impostazioni.h"
#include "querytool/windows/TIBFQuerForm.h"
#include "querytool/windows/TIBLQueryForm.h"
#include "querytool/windows/TQRaggruppamentiForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Paths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace querytool;

namespace {

// Builds, for each test, a scratch database with the test tables, a script of expected dialogs and
// a query window on QPROVA, then drives the window through its public methods instead of real key
// events. The definition lives in TabIntTmp, one row per field, which the tests read and also
// write directly; a run turns those rows into SQL and fills risultato(). Since a modal dialog
// blocks the call that opens it, its answer or message has to be queued in the script before that
// call. The tests close with EXPECT_UI_CLEAN on the script.
struct FinestraTest : ::testing::Test {
    qt::TempDb t;
    ui::ScriptedInteraction s;
    // Declared last so that it is destroyed first: the window goes away while the database and the
    // script still exist.
    std::unique_ptr<TIBLQueryForm> w;
    void SetUp() override
    {
        RitardoAvvisoAttesa = 20;
        // The tables come before the window, because its constructor already fills the definition
        // rows from QPROVA.
        qtest::creaTabelle(t.db());
        w = std::make_unique<TIBLQueryForm>(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "",
                                            "DEMO", 0, nullptr);
        w->resize(1000, 600);
    }
    // Gives the index of the first row with that name, or -1. Callers cast the result to size_t to
    // index the vector, so they must pass the name of an existing row.
    int riga(const QString &nome)
    {
        for (size_t i = 0; i < w->TabIntTmp.size(); ++i)
            if (w->TabIntTmp[i].Nome == nome)
                return int(i);
        return -1;
    }
    QString cond(const QString &nome) { return w->TabIntTmp[size_t(riga(nome))].Condizione; }
    // TastoRighe takes only the key and works on the current row, so the row is chosen first.
    void tasto(const QString &nome, int k)
    {
        w->setRigaCorrente(riga(nome));
        w->TastoRighe(k);
    }
    // Types a value through F10. The box opens inside tasto(), so both the answer and the optional
    // refusal message are queued before the key. With a message given, the test expects the value
    // to be refused and the condition to stay as it was.
    void valore(const QString &nome, const QString &testo, const QString &messaggio = QString())
    {
        s.expectModal("TYzoIn1Form", [testo](QDialog *d) {
            static_cast<TYzoIn1Form *>(d)->Edit1->setText(testo);
            return int(QDialog::Accepted);
        });
        if (!messaggio.isEmpty())
            s.expectMessage(messaggio);
        tasto(nome, Qt::Key_F10);
    }
};

TEST_F(FinestraTest, TastiDellaDefinizione)
{
    EXPECT_EQ(w->windowTitle(), "Query - Ditta: DEMO");
    // An ASSERT, because the rows appended further down are addressed as indexes 9 and 10, which
    // holds only with exactly nine field rows.
    ASSERT_EQ(w->TabIntTmp.size(), 9u);
    tasto("NOME", Qt::Key_F3);
    EXPECT_EQ(w->TabIntTmp[size_t(riga("NOME"))].Mostra, 0);
    tasto("NOME", Qt::Key_F3);
    EXPECT_EQ(w->TabIntTmp[size_t(riga("NOME"))].Mostra, 1);
    // Each F4 adds the next parenthesis: the first press opens it, the second closes it.
    tasto("NOME", Qt::Key_F4);
    EXPECT_EQ(cond("NOME"), "(");
    tasto("NOME", Qt::Key_F4);
    EXPECT_EQ(cond("NOME"), "()");
    tasto("DATA", Qt::Key_F5);
    EXPECT_EQ(cond("DATA"), "DATA");

    // F10: numbers typed the Italian way, texts quoted with apostrophes doubled.
    valore("IMPORTO", "1.234,50");
    EXPECT_EQ(cond("IMPORTO"), "(IMPORTO=1234.50)");
    valore("IMPORTO", "10.50"); // the keypad's point stands for the comma
    EXPECT_EQ(cond("IMPORTO"), "(IMPORTO=10.50)");
    valore("PREZZO", "1,25");
    EXPECT_EQ(cond("PREZZO"), "(PREZZO=1.25)");
    // Only one digit stands between the point and the comma, so the point cannot be grouping
    // thousands. The text is refused and the condition of the earlier step, 10.50, survives.
    valore("IMPORTO", "1.0,5", "Valore numerico non valido");
    EXPECT_EQ(cond("IMPORTO"), "(IMPORTO=10.50)");
    valore("NOME", "D'ANGELO");
    EXPECT_EQ(cond("NOME"), "(NOME='D''ANGELO')");
    // CODICE is an integer column, so a decimal part is refused; no earlier step gave it a
    // condition, hence the empty text afterwards.
    valore("CODICE", "1,5", "Valore numerico non valido");
    EXPECT_EQ(cond("CODICE"), "");
    valore("CODICE", "1.000"); // a whole number: the point groups thousands
    EXPECT_EQ(cond("CODICE"), "(CODICE=1000)");
    // A date field opens its own box with a date editor, so valore(), which expects the plain text
    // box, cannot serve here.
    s.expectModal("TYzoDataForm", [](QDialog *d) {
        static_cast<TYzoDataForm *>(d)->EditData1->setText("01/02/2024");
        return int(QDialog::Accepted);
    });
    tasto("DATA", Qt::Key_F10);
    EXPECT_EQ(cond("DATA"), "(DATA='01/02/2024')");

    // COUNT on a field row; on a table row nothing happens.
    s.expectModal("TQRaggruppamentiForm", [](QDialog *d) {
        auto *f = static_cast<TQRaggruppamentiForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_EQ(f->EditCampo->text(), "CLIENTE");
        EXPECT_EQ(f->EditNomeColonna->text(), "TOT");
        EXPECT_EQ(d->windowTitle(), "Conteggio per gruppi");
        return int(QDialog::Accepted);
    });
    w->setRigaCorrente(riga("CLIENTE"));
    // The argument chooses the operation: false counts, true sums. Accepting the box with the
    // proposed name TOT writes the CALC condition on the current row.
    w->ConteggioSomma(false);
    EXPECT_EQ(cond("CLIENTE"), "(CALC (COUNT(CLIENTE)) AS TOT)");
    // The sum's box says it is a sum, in its title and its words.
    s.expectModal("TQRaggruppamentiForm", [](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Somma per gruppi");
        QStringList testi;
        for (const QLabel *l : d->findChildren<QLabel *>())
            testi << l->text();
        EXPECT_TRUE(testi.join("|").startsWith("Somma i valori sul campo")) << testi.join("|").toStdString();
        // The first letter is left out so that the check catches both "Conteggi" and "conteggi".
        EXPECT_FALSE(testi.join("|").contains("onteggi")) << testi.join("|").toStdString();
        EXPECT_EQ(static_cast<TQRaggruppamentiForm *>(d)->EditNomeColonna->text(), "VALORE");
        return int(QDialog::Rejected);
    });
    // CLIENTE is still the current row. The box is rejected this time, so the COUNT condition
    // written before must remain.
    w->ConteggioSomma(true);
    EXPECT_EQ(cond("CLIENTE"), "(CALC (COUNT(CLIENTE)) AS TOT)");
    // The two rows land at indexes 9 and 10. Their Mostra values, 9 and 6, are kinds of row and
    // not the shown or hidden state that 1 and 0 give a field.
    w->TabIntTmp.push_back({10, "QCLI = A", 9, ""});
    w->TabIntTmp.push_back({11, "A.RAGSOC", 6, ""});
    w->setRigaCorrente(9);
    // No box is queued: on a table row the command must return without opening one.
    w->ConteggioSomma(true);
    EXPECT_EQ(w->TabIntTmp[9].Condizione, "");

    // Select and deselect all leave frozen and table rows alone.
    w->SelezionaTutto(false);
    EXPECT_EQ(w->TabIntTmp[0].Mostra, 0);
    EXPECT_EQ(w->TabIntTmp[9].Mostra, 9);
    EXPECT_EQ(w->TabIntTmp[10].Mostra, 6);
    w->SelezionaTutto(true);
    EXPECT_EQ(w->TabIntTmp[0].Mostra, 1);

    // Commands whose dialogs this installation lacks say so.
    w->Bloccata = true;
    tasto("NOME", Qt::Key_F9); // silently ignored on a locked query
    s.expectMessage("la Query è bloccata");
    w->SelezionaTutto(true);
    EXPECT_UI_CLEAN(s);
}

TEST_F(FinestraTest, EsecuzioneVistaRisultatoEVistaRecord)
{
    // Qt reports a child widget as visible only when its window is shown too, so the isVisible()
    // checks below need this call.
    w->show();
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    w->TabIntTmp[size_t(riga("NOTE"))].Mostra = 0;
    // A bare text, with no field name or operator, becomes a "contains" search on its field.
    w->TabIntTmp[size_t(riga("NOME"))].Condizione = "ross";
    ASSERT_TRUE(w->EseguiQuery());
    EXPECT_TRUE(w->vistaRisultato());
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    EXPECT_FALSE(w->DBGrid1->isVisible());
    ASSERT_EQ(w->risultato().righeLette(), 2);
    auto *m = static_cast<ModelloRisultato *>(w->DBGrid2->model());
    // Every column shows its whole title and the values of its rows (a very
    // long text stops at the column's greatest width).
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString titolo = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_LE(QFontMetrics(w->DBGrid2->horizontalHeader()->font()).horizontalAdvance(titolo),
                  w->DBGrid2->columnWidth(c)) << titolo.toStdString();
        for (int r = 0; r < 2; ++r) {
            if (m->testo(r, c).size() <= 40) {
                EXPECT_LE(w->DBGrid2->fontMetrics().horizontalAdvance(m->testo(r, c)), w->DBGrid2->columnWidth(c))
                    << m->testo(r, c).toStdString();
            }
        }
    }
    const int importo = 4; // CODICE NOME DATA DATAREG IMPORTO
    // F5 cycles the grouping style: two decimals, none, back.
    w->setColonnaCorrente(importo);
    w->TastoRisultato(Qt::Key_F5);
    EXPECT_EQ(m->testo(0, importo), "20,00");
    // The alignment role is a set of flags that may also hold a vertical part, so only the
    // right-hand bit is compared.
    EXPECT_EQ(m->data(m->index(0, importo), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    w->TastoRisultato(Qt::Key_F5);
    EXPECT_EQ(m->testo(1, importo), "-4");
    w->TastoRisultato(Qt::Key_F5);
    EXPECT_EQ(w->helper().TipoRaggruppamento(importo), 0);

    // N.Rec. counts in the engine.
    s.expectMessage("Numero record presenti: 2");
    w->ContaRecord();

    // Record view: one row per visible column.
    w->setColonnaCorrente(1);
    // F3 hides the current column, NOME. Of the nine fields NOTE was already hidden, which leaves
    // the seven rows expected in the record view.
    w->TastoRisultato(Qt::Key_F3);
    w->VistaRecord();
    EXPECT_TRUE(w->vistaRecordAttiva());
    EXPECT_EQ(w->TabRecTmp->rowCount(), 7);
    EXPECT_EQ(w->TabRecTmp->item(0, 0)->text(), "CODICE");
    EXPECT_TRUE(w->ButtonChiudiRecord->isVisible());
    w->TastoRisultato(Qt::Key_F7);
    EXPECT_FALSE(w->vistaRecordAttiva());

    // The codes' sort runs again with every key descending.
    w->helper().setCodice(0, 10100);
    w->ApplicaOrdinamento();
    // Sort key 1 is the first column, CODICE; descending, the higher code of the two matching
    // rows, 4, comes first.
    EXPECT_EQ(w->risultato().riga(0)[0].toInt(), 4);
    EXPECT_TRUE(w->risultato().sql().endsWith("ORDER BY\n1 DESC"));
    // Going back to the definition first gives the vistaRisultato() check after the failed run its
    // meaning: the failure must not switch views.
    w->RitornaAQuery();
    EXPECT_TRUE(w->DBGrid1->isVisible());

    // A failed run says so in the program's words (not the engine's English
    // text about a statement the user never sees), stays on the rows and the
    // next run works.
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione = "(CODICE=)";
    s.expectMessage("Si prega di verificare la sintassi delle condizioni o dei collegamenti");
    EXPECT_FALSE(w->EseguiQuery());
    EXPECT_EQ(s.log().last(), "warning: Si prega di verificare la sintassi delle condizioni o dei collegamenti");
    EXPECT_FALSE(w->vistaRisultato());
    // The "ross" condition on NOME is still in force, so the single row found satisfies both
    // conditions.
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione = "(CODICE=4)";
    EXPECT_TRUE(w->EseguiQuery());
    EXPECT_EQ(w->risultato().righeLette(), 1);
    EXPECT_UI_CLEAN(s);
}

// A sum per group shown with two decimals is rounded to the cent from its
// exact value, as "So&mma" and the printed total round it.
TEST_F(FinestraTest, SommaPerGruppoArrotondataDalValoreEsatto)
{
    t.db().execute("INSERT INTO QPROVA (CODICE, NOME, IMPORTO) VALUES (20, 'grande', 1234567)");
    // The total is 1234567.005, halfway between two cents, and must show as ,01. A binary
    // floating-point number cannot hold that value exactly, so rounding one could fall on the
    // wrong side.
    t.db().execute("INSERT INTO QPROVA (CODICE, NOME, IMPORTO) VALUES (21, 'grande', 0.005)");
    // This replaces the whole definition. IMPORTO itself is not shown, but its CALC condition adds
    // the column TOT, which is therefore column 1 after NOME.
    w->TabIntTmp = qtest::righe({{"NOME", 1, "(NOME='grande')"}, {"IMPORTO", 0, "(CALC (SUM(IMPORTO)) AS TOT)"}});
    ASSERT_TRUE(w->EseguiQuery());
    ASSERT_EQ(w->risultato().righeLette(), 1);
    auto *m = static_cast<ModelloRisultato *>(w->DBGrid2->model());
    w->setColonnaCorrente(1);
    w->TastoRisultato(Qt::Key_F5);
    EXPECT_EQ(m->testo(0, 1), "1.234.567,01");
    w->TastoRisultato(Qt::Key_F5);
    EXPECT_EQ(m->testo(0, 1), "1.234.567");
    EXPECT_UI_CLEAN(s);
}

// The rows grid's popup: "Precedente" (F11) leaves the query and
// "Successiva" (F12) runs it, before the clipboard and sum commands.
TEST_F(FinestraTest, PopupDelleRighe)
{
    QStringList voci;
    for (QAction *a : w->PopupMenu1->actions())
        voci << a->text() + "|" + a->shortcut().toString();
    // The order matters beyond looks: the actions are triggered by position below, 1 for
    // "Successiva" and 0 for "Precedente".
    EXPECT_EQ(voci, QStringList({"Precedente|F11", "Successiva|F12", "Copia Sql nel clipboard|",
                                 "Inserisci somma con raggruppamento corrente|"}));
    w->show();
    w->setRigaCorrente(riga("NOME"));
    w->PopupMenu1->actions().at(1)->trigger();
    EXPECT_TRUE(w->vistaRisultato());
    // "Precedente" is tried from the definition view, so the result opened by "Successiva" is left
    // first.
    w->RitornaAQuery();
    w->PopupMenu1->actions().at(0)->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_UI_CLEAN(s);
}

TEST_F(FinestraTest, CopiaSqlNelClipboard)
{
    w->TabIntTmp[size_t(riga("NOME"))].Condizione = "D'ANGELO";
    // Clicking the real button lets the dialog set its own result, which is then handed back,
    // instead of the script deciding it.
    s.expectModal("TIBFQuerForm", [](QDialog *d) {
        static_cast<TIBFQuerForm *>(d)->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Script SQL copiato!");
    w->CopiaSqlNelClipboard();
    // The apostrophes are doubled twice. The search becomes the literal '%D''ANGELO%', then the
    // SQL is itself placed inside a quoted string, where each apostrophe doubles again: two at
    // either end and four in the middle.
    EXPECT_TRUE(QApplication::clipboard()->text().contains("''%D''''ANGELO%''"));
    EXPECT_UI_CLEAN(s);
}

TEST_F(FinestraTest, MolteRigheUnSoloBloccoAllApertura)
{
    t.db().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 5010) DO BEGIN "
                   "INSERT INTO QPROVA (CODICE, NOME, IMPORTO) VALUES (:I, 'riga', :I); I = I + 1; END END");
    w->show();
    ASSERT_TRUE(w->EseguiQuery());
    EXPECT_EQ(w->risultato().righeLette(), 200);
    EXPECT_FALSE(w->risultato().tuttiLetti());
    auto *m = static_cast<ModelloRisultato *>(w->DBGrid2->model());
    EXPECT_LE(m->rowCount(), 200);
    w->DBGrid2->scrollToBottom();
    // Scrolling may already have fetched rows, and this call asks for more in any case. The checks
    // are therefore bounds: past the first block of 200, yet short of the whole table.
    m->fetchMore({});
    EXPECT_GT(w->risultato().righeLette(), 200);
    EXPECT_LT(w->risultato().righeLette(), 5004);
    // The count covers the whole result although only part of it has been read, since it does not
    // rely on the rows held by the window.
    s.expectMessage("Numero record presenti: 5.004");
    w->ContaRecord();
    EXPECT_UI_CLEAN(s);
}

TEST_F(FinestraTest, AnnullaFermaSubitoELaProssimaEsecuzioneFunziona)
{
    w->show();
    // Counting the fourfold cross product of a system table takes far longer than the test allows,
    // so the run can end in time only by being cancelled.
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione =
        "(CODICE < (SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D))";
    bool premuto = false;
    QTimer premi;
    // EseguiQuery() does not return until the run ends, so the button must be pressed from a timer
    // that fires while it waits. The timer looks for the wait window among the top-level widgets,
    // and premuto limits it to one click.
    QObject::connect(&premi, &QTimer::timeout, [&] {
        for (QWidget *x : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<TAttesaQueryForm *>(x); a && a->isVisible() && !premuto) {
                premuto = true;
                a->ButtonAnnulla->click();
            }
    });
    premi.start(50);
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_FALSE(w->EseguiQuery());
    EXPECT_TRUE(premuto);
    EXPECT_LT(tempo.elapsed(), 5000);
    EXPECT_FALSE(w->vistaRisultato());
    // The window must accept input again after a cancelled run.
    EXPECT_TRUE(w->isEnabled());
    premi.stop();
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione = "(CODICE=1)";
    ASSERT_TRUE(w->EseguiQuery());
    EXPECT_EQ(w->risultato().righeLette(), 1);
    EXPECT_UI_CLEAN(s);
}

TEST(QueryDaGriglia, F8SulleRigheDiPrimaNotaDellaDittaDemo)
{
    RitardoAvvisoAttesa = 20;
    fmt::setEntryFormats(true);
    qt::TempDb t("demo");
    // The grid's transaction stays open while the tool works, and the expected sums are read
    // through it too.
    db::Transaction tr(t.db(), db::TransactionParams::concurrencyNoWait());
    grid::QXVDataset ds(t.db(), &tr);
    grid::TQXVGrid g;
    g.NomeTabella = "PNOTAMOV";
    g.Ditta = "DEMO";
    g.setSorgenteDati(&ds);
    g.collegaFinestra([] { return db::Sql(u"SELECT * FROM PNOTAMOV"); });
    // The registration is global and returns the tool that was there before, which is put back
    // once the window has closed.
    grid::QueryTool *prima = grid::registerQueryTool(&strumentoQuery());

    // The sum per account of the rows of September.
    QMap<QString, QString> attesi;
    {
        db::Query q(t.db(), &tr,
                    "SELECT M.CONTO, SUM(M.IMPORTOTOTALE) FROM PNOTAMOV M JOIN PNOTA P ON P.CODICEINTERNO = "
                    "M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE BETWEEN '2026-09-01' AND '2026-09-30' "
                    "GROUP BY M.CONTO");
        // Both sides turn their sums into text through the same amount type, so the two maps
        // compare equal whatever scale the engine returns.
        for (q.open(); !q.eof(); q.next())
            attesi[q.value(0).toString()] = q.asImporto(1).toString();
    }
    ui::ScriptedInteraction s;
    s.expectModal("TIBLQueryForm", [&](QDialog *d) {
        auto *w = static_cast<TIBLQueryForm *>(d);
        EXPECT_EQ(w->windowTitle(), "Query - Ditta: DEMO");
        // The tool reads through the login the engine holds to reading,
        // given reading as it opened (the grid's transaction open).
        EXPECT_TRUE(LoginLetturaInUso(w->risultato().connessione()));
        // Everything is hidden first, so that only CONTO and the sum remain: column 0 is the
        // account and column 1 its total, the order in which the rows are read below.
        w->SelezionaTutto(false);
        for (auto &r : w->TabIntTmp) {
            if (r.Nome == "CONTO")
                r.Mostra = 1;
            if (r.Nome == "IMPORTOTOTALE")
                r.Condizione = "(CALC (SUM(IMPORTOTOTALE)) AS TOTALE)";
        }
        int n = NuovoNumero(w->TabIntTmp);
        // The rows are added after the loop, since push_back may move the vector and invalidate
        // its references. This one brings in PNOTA under the alias A, the next ties
        // A.CODICEINTERNO to CODICEREGISTRAZIONE, and the last filters the date without showing
        // it, so the grouping stays by account alone.
        w->TabIntTmp.push_back({n++, "PNOTA = A", 9, ""});
        w->TabIntTmp.push_back({n++, "A.CODICEINTERNO", 8, "CODICEREGISTRAZIONE"});
        // Both ends are included, matching the BETWEEN of the direct query; dates here are written
        // day first.
        w->TabIntTmp.push_back({n++, "A.DATAREGISTRAZIONE", 0, "(A.DATAREGISTRAZIONE>='01/09/2026')AND(A.DATAREGISTRAZIONE<='30/09/2026')"});
        EXPECT_TRUE(w->EseguiQuery());
        QMap<QString, QString> letti;
        // A run reads only a first block of rows, so the rest is read before comparing, or later
        // accounts could be missing.
        w->risultato().leggiTutti();
        for (int i = 0; i < w->risultato().righeLette(); ++i)
            letti[w->risultato().riga(i)[0].toString()] = db::toImporto(w->risultato().riga(i)[1]).toString();
        EXPECT_EQ(letti, attesi);
        // Without this, two empty maps would pass the comparison.
        EXPECT_FALSE(letti.isEmpty());
        return int(QDialog::Accepted);
    });
    // Opens the query window modally; the checks queued above run inside this call.
    g.ApriQuery();
    grid::registerQueryTool(prima);
    EXPECT_UI_CLEAN(s);
}

TEST(QueryImpostazioni, FileDelleImpostazioni)
{
    QTemporaryDir dir;
    const QString base = platform::withSlash(dir.path());
    EXPECT_EQ(PercorsoFileImpostazioni(base), base + "quorven.ini");
    // The same call now gives another path: once the subfolder exists, the settings file is looked
    // for inside it.
    QDir(base).mkdir("ini_log_err");
    EXPECT_EQ(PercorsoFileImpostazioni(base), base + "ini_log_err/quorven.ini");
    platform::setHostFolderOverride(base);
    // A Windows path or an empty one leads to the host folder's settings file, while an absolute
    // path of the host system is kept as given.
    EXPECT_EQ(FileImpostazioniQuery("c:\\windows\\quorven.ini"), base + "ini_log_err/quorven.ini");
    EXPECT_EQ(FileImpostazioniQuery(""), base + "ini_log_err/quorven.ini");
    EXPECT_EQ(FileImpostazioniQuery("/altro/mio.ini"), "/altro/mio.ini");
    EXPECT_EQ(CartellaImpostazioni("C:\\WINDOWS"), platform::hostFolder());
    EXPECT_EQ(CartellaImpostazioni(""), platform::hostFolder());
    EXPECT_EQ(CartellaImpostazioni("/dati/query"), "/dati/query/");
    // The override is global, so it is cleared for the tests that follow.
    platform::setHostFolderOverride(QString());
}

} // namespace

namespace {
// The definition's field names show whole, however long and upper-case.
TEST(FinestraNomi, TheFieldNamesOfTheDefinitionShowWhole)
{
    qt::TempDb t;
    ui::ScriptedInteraction s;
    // The table must exist before the window is built on it. W is among the widest letters in a
    // proportional font, so the last name strains the column width more than its length alone
    // would.
    t.db().execute("CREATE TABLE QLUNGA (NUMEROPROTOCOLLOINTERNO INTEGER, DATAREGISTRAZIONEDOCUMENTO DATE, "
                   "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW INTEGER)");
    querytool::TIBLQueryForm w(nullptr, t.db(), db::TransactionParams::readCommitted(), "QLUNGA", "", "", "DEMO", 0,
                               nullptr);
    w.resize(1000, 600);
    w.show();
    // Pending events are handled first, so that the widths measured are those of the window after
    // its layout.
    QApplication::processEvents();
    const QFontMetrics fm(w.DBGrid1->font());
    // Counts the named rows, so that the test cannot pass on an empty grid; the table has three
    // fields.
    int nomi = 0;
    for (int r = 0; r < w.DBGrid1->model()->rowCount(); ++r) {
        const QString nome = w.DBGrid1->model()->index(r, 0).data().toString();
        if (nome.isEmpty())
            continue;
        ++nomi;
        // The column must leave 8 pixels beyond the text's own width, so that a name does not just
        // fit its bare glyphs.
        EXPECT_LE(fm.horizontalAdvance(nome) + 8, w.DBGrid1->columnWidth(0)) << nome.toStdString();
    }
    EXPECT_GE(nomi, 3);
}
} // namespace
