// Payment reminders: the placeholders of a profile's text, the contacts and
// their list written in one transaction (and nothing when an insert fails),
// the refusals of the window, and the contacts library shown the list.

#include "tests/schedule_outputs/Fixture.h"

#include "platform/core/Formats.h"
#include "framework/grid/QXVDataset.h"
#include "platform/core/Library.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/MailScadCliForm.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace schedule;

namespace {

// The tests here run over one customer, R01, with two open instalments of the same document, a
// reminder profile and a view that selects them. They build the window over the view's SQL, queue
// in `script` the dialogs they expect, start the generation and read the contact tables back. The
// queueing comes first, because the dialogs are answered while the generation runs. The generation
// gives back the new list's ID, or 0 when it was refused or failed, so both the return value and
// the tables are checked.
class MailScadCliTest : public OutputsTest {
protected:
    void SetUp() override
    {
        OutputsTest::SetUp();
        fmt::setEntryFormats(true);
        cliente("R01", "Rossi Mario", "01234567897", "", "", "", "", "");
        // The due date follows from the document date and the instalment's number: number 1 falls
        // due on 02/12/2026 and number 2 on 02/01/2027. The expected texts below depend on it.
        a = rata("SCADCLI", QDate(2026, 11, 2), "71", "NO LINEA", 1, "R01", 150.0);
        b = rata("SCADCLI", QDate(2026, 11, 2), "71", "NO LINEA", 2, "R01", 250.5);
        // The text uses one placeholder twice, one that matches no column and one in lower case,
        // so a single contact shows how each is treated. Title and description differ, to tell
        // which of the two the contact takes.
        sql("INSERT INTO FRASISEGNALAZSCAD (ID, TITOLO, DESCRIZIONE, TESTO) VALUES (7, 'Primo', 'Sollecito', "
            "'Rata <NUMERORATA> scaduta il <DATASCADENZA> (<DATASCADENZA>), euro <IMPORTORATA>, <NIENTE>, "
            "<numerorata>')");
        // These are the values of the view saved as 50 in TheBrowsersRoad, given directly so that
        // the window can be built without the browser.
        v.id = 50;
        v.codiceCliFor = QStringLiteral("R01");
        v.selezione = 4;
        v.selezione1 = 2;
        v.ordinamento = 0;
    }
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        // The generation test points this folder at the built libraries. Left in place, it would
        // let a later test find Vimbrost.dll and miss the warning it expects.
        platform::setLibraryFolderOverride(QString());
        fmt::resetToSystem();
        OutputsTest::TearDown();
    }
    // Fills the two entry fields and calls the button's handler directly, because a click would
    // not give back the list's ID. The dialogs must be queued before the call.
    int32_t genera(schedule::TMailScadCliForm &f, const QString &titolo, const QString &profilo)
    {
        f.EditTitoloOperazione->setText(titolo);
        f.EditIDFraseSegnalazScad->setText(profilo);
        return f.GeneraSegnalazioniClick();
    }
    // The internal codes (CODICEINTERNO) of instalments 1 and 2, for the tests that change one of
    // them or look for its code in a message.
    int a = 0, b = 0;
    VistaScadenze v;
};

} // namespace

// The value's type decides its format: a date becomes dd/MM/yyyy, an Importo of 380640 cents
// becomes 3.806,40, while the plain number 1234.5 gets a decimal comma but neither a thousands
// point nor a second decimal. A null value leaves nothing in its place. Names match by exact case,
// and a placeholder without a column stays in the text as written.
TEST(CompilaSegnalazione, PlaceholdersTakeTheRowsValues)
{
    // No fixture runs for this test, so it sets the entry formats itself and puts the system's
    // back at the end.
    fmt::setEntryFormats(true);
    // The two lists run in parallel: the value at a position belongs to the column name at the
    // same position.
    const QStringList colonne{"DATASCADENZA", "IMPORTORATA", "NOTE", "NUMERORATA", "IMPORTO2"};
    const std::vector<QVariant> valori{QDate(2027, 1, 31), QVariant::fromValue(platform::Importo::fromCents(380640)),
                                       QVariant(), 3, 1234.5};
    struct Caso {
        const char *testo, *atteso;
    } casi[] = {
        {"il <DATASCADENZA> e ancora il <DATASCADENZA>", "il 31/01/2027 e ancora il 31/01/2027"},
        {"euro <IMPORTORATA> / <IMPORTO2>", "euro 3.806,40 / 1234,5"},
        {"note: <NOTE>.", "note: ."},
        {"rata <NUMERORATA>, <numerorata>, <ALTRO>", "rata 3, <numerorata>, <ALTRO>"},
        {"", ""},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(CompilaSegnalazione(QString::fromLatin1(c.testo), colonne, valori), QString::fromLatin1(c.atteso))
            << c.testo;
    fmt::resetToSystem();
}

TEST_F(MailScadCliTest, GenerationWritesTheContactsAndTheirListAndShowsTheList)
{
    schedule::TMailScadCliForm f(nullptr, scad.get(), ComponiSQLInterrogazione({0, false}, v));
    EXPECT_TRUE(f.windowTitle().startsWith("Segnalazioni mail - Utente: "));
    script.expectMessage(ui::Kind::Confirmation, "Generare i contatti di segnalazione per le 2 scadenze visualizzate "
                                                 "in anteprima?", ui::Yes);
    // No library folder has been set yet, so the library is not found. The warning comes after the
    // writing and does not undo it: the list's ID is still returned.
    script.expectMessage(ui::Kind::Warning, "Attenzione: file \"Vimbrost.dll\" mancante");
    const int32_t lista = genera(f, "Solleciti d'autunno", "7");
    ASSERT_GT(lista, 0);
    // The apostrophe typed in the title is stored as an acute accent (U+00B4).
    EXPECT_EQ(scalar("SELECT TITOLO FROM CONTATT_LISTE WHERE ID=?", {lista}).toString(), "Solleciti d\u00B4autunno");
    EXPECT_EQ(scalar("SELECT OPERATORE FROM CONTATT_LISTE WHERE ID=?", {lista}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT_LISTE_DETT WHERE IDLISTA=?", {lista}).toInt(), 2);
    // The lowest detail ID belongs to the contact written first, the one for instalment 1.
    const QString primo =
        scalar("SELECT FIRST 1 CODICECONTATTO FROM CONTATT_LISTE_DETT WHERE IDLISTA=? ORDER BY ID", {lista}).toString();
    // A column name cannot be a bound parameter, so it is put into the statement's text; the
    // contact's code is bound.
    auto campo = [&](const char *c) {
        return scalar(QStringLiteral("SELECT %1 FROM CONTATT WHERE CODICE=?").arg(QLatin1String(c)), {primo});
    };
    EXPECT_EQ(campo("NOTE").toString(),
              "Rata 1 scaduta il 02/12/2026 (02/12/2026), euro 150,00, <NIENTE>, <numerorata>");
    // The contact's title is the profile's DESCRIZIONE, not its TITOLO, which is 'Primo'.
    EXPECT_EQ(campo("TITOLO").toString(), "Sollecito");
    EXPECT_EQ(campo("CODICECLIFOR").toString(), "R01");
    EXPECT_EQ(campo("RAGSOC").toString(), "Rossi Mario");
    EXPECT_EQ(campo("CLIFOR").toString(), "C");
    EXPECT_EQ(campo("LINEA").toInt(), 1);
    EXPECT_EQ(campo("COLORE").toInt(), 255);
    EXPECT_EQ(campo("OPERATORE").toString(), "Amministrazione");
    EXPECT_EQ(campo("DESTINATARIO").toString(), "Amministrazione");
    EXPECT_EQ(campo("OP1").toInt(), 1);
    EXPECT_EQ(campo("CODICEDESTPERRAGG").toString(), "1");
    EXPECT_TRUE(campo("PRATICA").toString().contains(QRegularExpression("^PRAUTO\\d{8}$")));
    EXPECT_TRUE(campo("ORACONTATTO").toString().contains(QRegularExpression("^\\d\\d:\\d\\d$")));
    EXPECT_EQ(campo("DATACONTATTO").toDate(), QDate::currentDate());

    // Again, a new list; the contacts library shows it.
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    auto lib = platform::Library::load("Vimbrost.dll");
    ASSERT_TRUE(lib);
    using Imposta = void (*)(ui::Interaction *);
    // The pointer leads into the library, so `lib` has to stay loaded until the last call through
    // it below.
    auto imposta = reinterpret_cast<Imposta>(lib->resolve("VimbrostImpostaInterazione"));
    ASSERT_TRUE(imposta);
    imposta(&script);
    // The library finds the user's archive through the installation's folder.
    qputenv("QUADREL_HOME", QFile::encodeName(inst.folder()));
    script.expectMessage("Generare i contatti", ui::Yes);
    // The window's class belongs to the library, so the window and its grid are reached by name
    // instead of through a header.
    script.expectModal("ListaContattiForm", [](QDialog *d) {
        auto *g = d->findChild<QTableWidget *>("GrigliaContatti");
        EXPECT_EQ(g->rowCount(), 2);
        EXPECT_EQ(g->item(1, 1)->text(), "R01");
        EXPECT_TRUE(g->item(1, 5)->text().startsWith("Rata 2 scaduta il 02/01/2027"));
        return int(QDialog::Rejected);
    });
    const int32_t seconda = genera(f, "Altri", "7");
    // Takes `script` back from the library before the test ends, so that the library does not keep
    // a pointer to an object that is gone.
    imposta(nullptr);
    qunsetenv("QUADREL_HOME");
    EXPECT_GT(seconda, lista);
    // Two runs over two instalments give four contacts: an earlier reminder does not keep an
    // instalment out of a new list.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT").toInt(), 4);
}

// A debt is claimed once, and only while it is owed: the open head of a
// group (not its members), an open instalment of no group and a bill
// returned unpaid; nothing of a group whose head was collected, nor a paid
// instalment, nor what the firm owes (a credit note, an amount not above 0).
TEST_F(MailScadCliTest, RemindersGoToOpenHeadsAndUngroupedOpenInstalmentsOnly)
{
    // An amount above a thousand, so that the note shows the thousands point: 3.806,40.
    sql("UPDATE SCADCLI SET IMPORTORATA=3806.40 WHERE CODICEINTERNO=?", {a});
    sql("UPDATE SCADCLI SET PAGATO=1, CONTABILIZZATO=1 WHERE CODICEINTERNO=?", {b});
    // Builds a group: a head of 300.00 and `membri` instalments of 100.00. Members carry the
    // head's code in CODICEINTRAGGRUPP and the head carries its own code negated, so with a head
    // of code 40 the members hold 40 and the head -40. The sign is what tells them apart.
    auto gruppo = [&](const char *numero, int membri, int pagato) {
        const int testa = rata("SCADCLI", QDate(2026, 10, 1), QString::fromLatin1(numero), "NO LINEA", 1, "R01", 300.0);
        for (int i = 0; i < membri; ++i) {
            const int m = rata("SCADCLI", QDate(2026, 9, 1 + i), QStringLiteral("M%1").arg(i), "NO LINEA", 1, "R01", 100.0);
            sql("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=? WHERE CODICEINTERNO=?", {testa, m});
        }
        sql("UPDATE SCADCLI SET CODICEINTRAGGRUPP=?, PAGATO=?, CONTABILIZZATO=? WHERE CODICEINTERNO=?",
            {-testa, pagato, pagato ? 1 : 0, testa});
        return testa;
    };
    gruppo("80+", 9, 1);
    gruppo("81+", 3, 0);
    const int insoluta = rata("SCADCLI", QDate(2026, 8, 1), "82", "NO LINEA", 1, "R01", 58.0);
    // PAGATO=2 is the bill returned unpaid, still owed and so expected in the list; the next one,
    // with 3, must stay out.
    sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=?", {insoluta});
    const int pagataDopo = rata("SCADCLI", QDate(2026, 8, 2), "83", "NO LINEA", 1, "R01", 59.0);
    sql("UPDATE SCADCLI SET PAGATO=3 WHERE CODICEINTERNO=?", {pagataDopo});
    // What the firm owes the customer: an open credit note's instalment, a
    // negative one and one of nothing.
    const int nota = rata("SCADCLI", QDate(2026, 9, 1), "84", "NO LINEA", 1, "R01", -80.0);
    sql("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=?", {nota});
    rata("SCADCLI", QDate(2026, 9, 2), "85", "NO LINEA", 1, "R01", -12.0);
    rata("SCADCLI", QDate(2026, 9, 3), "86", "NO LINEA", 1, "R01", 0.0);

    const SqlVista vista = ComponiSQLInterrogazione({0, false}, v);
    schedule::TMailScadCliForm f(nullptr, scad.get(), vista);
    // The three are bill 82, the head of group 81+ and instalment `a`. The count is checked before
    // generating, so a wrong selection shows up apart from a wrong writing.
    EXPECT_EQ(f.QueryAnteprima->fetchedCount(), 3);
    script.expectMessage(ui::Kind::Confirmation, "Generare i contatti di segnalazione per le 3 scadenze visualizzate "
                                                 "in anteprima?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Attenzione: file \"Vimbrost.dll\" mancante");
    const int32_t lista = genera(f, "Solleciti", "7");
    ASSERT_GT(lista, 0);
    QStringList note;
    // Reads one row more than expected, so that a fourth contact would show up in the comparison.
    // A position without a row gives an empty string, which is removed afterwards.
    for (int i = 1; i <= 4; ++i)
        note << scalar("SELECT C.NOTE FROM CONTATT_LISTE_DETT D JOIN CONTATT C ON C.CODICE=D.CODICECONTATTO "
                       "WHERE D.IDLISTA=? ORDER BY D.ID ROWS ? TO ?",
                       {lista, i, i})
                    .toString();
    note.removeAll(QString());
    // The view's order: by due date.
    EXPECT_EQ(note, (QStringList{"Rata 1 scaduta il 01/09/2026 (01/09/2026), euro 58,00, <NIENTE>, <numerorata>",
                                 "Rata 1 scaduta il 01/11/2026 (01/11/2026), euro 300,00, <NIENTE>, <numerorata>",
                                 "Rata 1 scaduta il 02/12/2026 (02/12/2026), euro 3.806,40, <NIENTE>, <numerorata>"}));
    // The whole table is counted too, because a contact written without its line in the list would
    // escape the query above.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT").toInt(), 3);
}

TEST_F(MailScadCliTest, AFailedInsertLeavesNothing)
{
    // The second contact's code is taken already.
    sql("SET GENERATOR CODICECONTATTCOUNTER TO 100");
    sql("INSERT INTO CONTATT (CODICE) VALUES ('102')");
    schedule::TMailScadCliForm f(nullptr, scad.get(), ComponiSQLInterrogazione({0, false}, v));
    script.expectMessage("Generare i contatti", ui::Yes);
    // The message names the instalment being written when the insert failed, `b`. The expected
    // text ends at the line break, before the detail of the error.
    script.expectMessage(ui::Kind::Error,
                         QStringLiteral("Errore interno durante la creazione della segnalazione per la scadenza cod. "
                                        "int. %1:\r")
                             .arg(b));
    EXPECT_EQ(genera(f, "Titolo", "7"), 0);
    // The one contact left is the 102 inserted by hand; 101 was rolled back with its list.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT_LISTE").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT_LISTE_DETT").toInt(), 0);
}

TEST_F(MailScadCliTest, RefusalsAndEmptyProfileTexts)
{
    schedule::TMailScadCliForm f(nullptr, scad.get(), ComponiSQLInterrogazione({0, false}, v));
    // The checks run in this order: title, profile given, profile a number, profile present in the
    // table. Each refusal ends the attempt before the confirmation question, which is therefore
    // not queued until the last case.
    script.expectMessage(ui::Kind::Warning, "E' necessario inserire un titolo operazione");
    genera(f, "", "7");
    script.expectMessage(ui::Kind::Warning, "E' necessario inserire un profilo segnalazione");
    genera(f, "T", "");
    script.expectMessage(ui::Kind::Warning, "E' necessario inserire un profilo segnalazione valido");
    genera(f, "T", "x7");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il profilo segnalazione indicato non è codificato");
    genera(f, "T", "99");
    script.expectMessage("Generare i contatti", ui::No);
    EXPECT_EQ(genera(f, "T", "7"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT_LISTE").toInt(), 0);

    // A profile without text or description; an instalment without customer.
    sql("INSERT INTO FRASISEGNALAZSCAD (ID, TITOLO) VALUES (8, 'Vuoto')");
    sql("UPDATE SCADCLI SET CODICEPERSONA=NULL WHERE CODICEINTERNO=?", {b});
    // Instalment `b` has no customer now, so a view filtered on R01 would lose it. This copy drops
    // that filter and selects by document date instead, which keeps both instalments.
    VistaScadenze tutte = v;
    tutte.codiceCliFor = QVariant();
    tutte.dataDocumentoIniziale = QDate(2026, 11, 2);
    tutte.dataDocumentoFinale = QDate(2026, 11, 2);
    schedule::TMailScadCliForm g(nullptr, scad.get(), ComponiSQLInterrogazione({0, false}, tutte));
    script.expectMessage("Generare i contatti", ui::Yes);
    script.expectMessage("Vimbrost.dll");
    const int32_t lista = genera(g, "T", "8");
    ASSERT_GT(lista, 0);
    // Missing text and description are stored as NULL in both contacts, and the profile's title
    // 'Vuoto' does not stand in for them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT WHERE NOTE IS NULL AND TITOLO IS NULL").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTATT WHERE CODICECLIFOR IS NULL AND RAGSOC IS NULL").toInt(), 1);
}

TEST_F(MailScadCliTest, TheBrowsersRoad)
{
    sql("INSERT INTO INTSCAC (ID, TITOLO, CODICECLIFOR, TIPOREPORT, SELEZIONE, SELEZIONE1, ORDINAMENTO, "
        "NOTECREDITODETR) VALUES (50, 'Solleciti', 'R01', 1, 4, 2, 0, 0)");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectModal("TMailScadCliForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TMailScadCliForm *>(d);
        f->EditIDFraseSegnalazScad->setText("7");
        // Calls the timer's handler directly, so that the description is looked up at once and the
        // test need not wait.
        f->TimerProfiloSegnalazioneTimer();
        EXPECT_EQ(f->StaticDescrizioneFraseSegnalazScad->text(), "Sollecito");
        // Closing with Rejected ends the test at the opened window; no contacts are generated.
        return int(QDialog::Rejected);
    });
    w.FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();

    schedule::TIntScadForm fornitori(nullptr, sessione.get(), 1, false);
    ASSERT_TRUE(fornitori.Posiziona(fornitori.IntScad_Grid, "ID", 11));
    // On the supplier side the same button only warns. No window is queued, so one that opened
    // would be unexpected.
    script.expectMessage(ui::Kind::Warning, "Funzione non disponibile per le scadenze fornitori");
    fornitori.FrameIntScadEdit1_1->ButtonSegnalazioniMail->click();
}
