// The schedule prints: the request of each layout as the print service
// reads it (pages, rows, totals, constants), run on the recording engine and
// rendered from the shipped templates; the settings of the pages; the
// wrapping of names; the road's checks and its temporary session.

#include "tests/schedule_outputs/Fixture.h"

#include "framework/print/StampaQXVXml.h"
#include "platform/core/Formats.h"
#include "platform/report/QtEngine.h"
#include "platform/report/XmlRequest.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/SegnalazioniScadForm.h"
#include "schedule/StampeScadenze.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace schedule;

namespace {

// The tests save a view under ID 50, press the browser's print button on it and examine what would
// have gone to the print service. The fixture replaces the function that runs the print: the
// request is written to XML, read back into `richiesta` and counted in `stampe`, so the checks see
// what the service would read. A refused print leaves `richiesta` as it was, and only the count
// shows that nothing ran. Some tests go on to render the request into a PDF or replay it on a
// recording engine.
class StampeScadenzeTest : public OutputsTest {
protected:
    void SetUp() override
    {
        OutputsTest::SetUp();
        fmt::setEntryFormats(true);
        ASSERT_TRUE(dir.isValid());
        sessione->SetV("BinDir", dir.path());
        cliente("R01", "Rossi Mario", "01234567897", "", "", "", "", "");
        // Saving and reading back puts the XML writer and reader under test as well. The lambda
        // holds `this`, so it must not outlive the fixture.
        EsecutoreStampaScadenze() = [this](stampa::TStQXVStampa &r) {
            ++stampe;
            const QString file = dir.filePath("richiesta.xml");
            r.SalvaXML(file);
            richiesta = report::readXmlRequest(file);
        };
    }
    void TearDown() override
    {
        // Goes first, so that nothing that follows can reach the lambda of a fixture on its way
        // out.
        EsecutoreStampaScadenze() = nullptr;
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        fmt::resetToSystem();
        OutputsTest::TearDown();
    }
    // Saves view 50 for layout `tipoReport`, with credit notes deducted when `noteCreditoDetr` is
    // 1. The table chooses the side, INTSCAC for customers and INTSCAF for suppliers, and is put
    // into the text because a table name cannot be bound. The ID is fixed, so a test that needs a
    // second view must delete the first.
    void vista(int tipoReport, int noteCreditoDetr = 0, const char *persona = "R01", const char *tabella = "INTSCAC")
    {
        sql(QStringLiteral("INSERT INTO %1 (ID, TITOLO, DATASTAMPA, CODICECLIFOR, TIPOREPORT, SELEZIONE, SELEZIONE1, "
                           "ORDINAMENTO, NOTECREDITODETR) VALUES (50, 'Stampa di prova', '2026-12-01', ?, ?, 4, 2, 0, ?)")
                .arg(QLatin1String(tabella)),
            {QString::fromLatin1(persona), tipoReport, noteCreditoDetr});
    }
    // Runs the print button of the browser over view 50.
    void stampa(uint8_t tipo = 0)
    {
        schedule::TIntScadForm w(nullptr, sessione.get(), tipo, false);
        // A failed assertion here leaves only this helper and the test carries on, which is why
        // callers check `stampe` before they read the request.
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
        w.FrameIntScadEdit1_1->ButtonStampa->click();
    }
    // Gives the first value under that name. The marker for an absent name keeps it distinct from
    // a value that is present but empty.
    static QString valore(const std::vector<std::pair<QString, QString>> &v, const QString &nome)
    {
        for (const auto &kv : v)
            if (kv.first == nome)
                return kv.second;
        return QStringLiteral("<missing>");
    }
    QString costante(const QString &nome) const
    {
        for (const auto &c : richiesta.constants)
            if (c.first.name == nome)
                return c.second;
        return QStringLiteral("<missing>");
    }
    // The request rendered from the shipped template into a PDF.
    void renderizza()
    {
        // Works on a copy, so the action and file name set here do not alter the request that
        // later checks read.
        report::XmlRequest q = richiesta;
        q.action = QStringLiteral("Export");
        q.fileType = QStringLiteral("PDF");
        q.fileName = dir.filePath("stampa.pdf");
        report::QtEngine motore;
        ASSERT_NO_THROW(report::runXmlRequest(q, motore)) << q.report.toStdString();
        // A size above 1000 bytes tells a rendered page from an empty or broken file; the content
        // is not compared.
        EXPECT_GT(QFileInfo(q.fileName).size(), 1000);
    }
    QTemporaryDir dir;
    report::XmlRequest richiesta;
    // Counts the prints that reached the service. A replacement set by a test has to raise it
    // itself.
    int stampe = 0;
};

} // namespace

TEST(StampeScadenze, RowsPerPageAndNameWrapping)
{
    ImpostazioniStampaScadenze i;
    // Layouts 1 and 3 take the full number of rows, 15 by default; 2 and 4 take four fewer, 11.
    EXPECT_EQ(i.RighePerPagina(1), 15);
    EXPECT_EQ(i.RighePerPagina(2), 11);
    EXPECT_EQ(i.RighePerPagina(4), 11);
    EXPECT_EQ(i.RighePerPagina(3), 15);
    i.righePerPagina = 3;
    // With 3 rows set, taking four away would give -1; the result is held at 1, so a page has at
    // least one row.
    EXPECT_EQ(i.RighePerPagina(2), 1);
    EXPECT_EQ(i.RighePerPagina(1), 3);

    // A line holds 32 characters and breaks after the last space or hyphen that fits, which stays
    // at its end: "Officine Meccaniche Rossi-" has 26, and "Bianchi" would make 33. Without such a
    // place the name is cut at 32. The second line follows the same limit, and what is still left
    // over, "dodici tredici" in the last case, is dropped.
    struct Caso {
        const char *nome, *riga1, *riga2;
    } casi[] = {
        {"Rossi Mario", "Rossi Mario", ""},
        {"", "", ""},
        {"Costruzioni Meccaniche Adriatiche S.p.A.", "Costruzioni Meccaniche ", "Adriatiche S.p.A."},
        {"Impresa Edile Bianchi-Verdi e Figli", "Impresa Edile Bianchi-Verdi e ", "Figli"},
        {"Officine Meccaniche Rossi-Bianchi Srl", "Officine Meccaniche Rossi-", "Bianchi Srl"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "6789"},
        {"Uno due tre quattro cinque sei sette otto nove dieci undici dodici tredici",
         "Uno due tre quattro cinque sei ", "sette otto nove dieci undici "},
    };
    for (const Caso &c : casi) {
        QString r1, r2;
        DividiRagioneSociale(QString::fromLatin1(c.nome), r1, r2);
        EXPECT_EQ(r1, QString::fromLatin1(c.riga1)) << c.nome;
        EXPECT_EQ(r2, QString::fromLatin1(c.riga2)) << c.nome;
    }
}

TEST_F(StampeScadenzeTest, ListPrintPagesRowsAndTotals)
{
    // Each amount equals the instalment's number, so the totals can be worked out by hand and a
    // row on the wrong page changes two of them.
    for (int n = 1; n <= 31; ++n)
        rata("SCADCLI", QDate(2026, 10, 1), "90", "NO LINEA", n, "R01", double(n));
    vista(1);
    stampa();
    ASSERT_EQ(stampe, 1);
    EXPECT_TRUE(richiesta.report.endsWith("/Report/Scadenze.LST"));
    EXPECT_EQ(richiesta.title, "Stampa interrogazione scadenze");
    ASSERT_EQ(richiesta.headers.size(), 3u);
    // At 15 rows a page, 31 instalments fill two pages and leave one row for a third.
    EXPECT_EQ(richiesta.headers[0].rows.size(), 15u);
    EXPECT_EQ(richiesta.headers[1].rows.size(), 15u);
    EXPECT_EQ(richiesta.headers[2].rows.size(), 1u);
    // Amounts 1..15, 16..30, 31; numbers 1..31 over the whole print.
    EXPECT_EQ(valore(richiesta.headers[0].vars, "IMPORTOPAGINA"), "120");
    EXPECT_EQ(valore(richiesta.headers[1].vars, "IMPORTOPAGINA"), "345");
    EXPECT_EQ(valore(richiesta.headers[2].vars, "IMPORTOPAGINA"), "31");
    // The constant covers the whole print: 120 + 345 + 31 = 496.
    EXPECT_EQ(costante("IMPORTOTOTALE"), "496");
    int n = 0;
    for (const auto &h : richiesta.headers)
        for (const auto &r : h.rows)
            EXPECT_EQ(valore(r, "NRIGA"), QString::number(++n));
    const auto &primo = richiesta.headers[0].rows[0];
    EXPECT_EQ(valore(primo, "RAGSOC"), "Rossi Mario");
    // The name fits on one line, so the first wrapped part equals the whole.
    EXPECT_EQ(valore(primo, "RAGSOC1"), "Rossi Mario");
    EXPECT_EQ(valore(primo, "TIPODOC"), "FT");
    EXPECT_EQ(valore(primo, "PI"), "01234567897");
    EXPECT_EQ(costante("TITOLO"), "Stampa di prova");
    EXPECT_EQ(costante("RIPORTATOTALE"), "0");
    // The view's print date (not "Odierna").
    EXPECT_EQ(costante("DATASTAMPA"), "01/12/2026");

    // On the recording engine: one page start per header, one row each.
    qt::FakeEngine motore;
    ASSERT_TRUE(report::runXmlRequest(richiesta, motore));
    EXPECT_EQ(motore.calls.count("Print"), 3);
    EXPECT_EQ(motore.calls.count("PrintFields"), 31);
    EXPECT_EQ(motore.only({"Var IMPORTOPAGINA"}),
              QStringList({"Var IMPORTOPAGINA=120 8000000", "Var IMPORTOPAGINA=345 8000000",
                           "Var IMPORTOPAGINA=31 8000000"}));
    renderizza();
    // The temporary session went.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
}

TEST_F(StampeScadenzeTest, TheTemporarySessionPutsTheSessionGridsSortBackOnTheRowNumber)
{
    rata("SCADCLI", QDate(2026, 10, 1), "90", "NO LINEA", 1, "R01", 10.0);
    vista(1);
    // The user's session grid (customers, live: situation 33) sorted by due date.
    const int utente = sessione->NumeroUtente = 7;
    sql("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, POSIZIONE, ORDINAMENTO) "
        "VALUES (520, 33, ?, 'NRIGA', 0, NULL)",
        {utente});
    sql("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, POSIZIONE, ORDINAMENTO) "
        "VALUES (520, 33, ?, 'DATASCADENZA', 1, 10)",
        {utente});
    // Read while the print runs (the browser's grids store their own
    // layout again when it closes).
    QVariant nriga, scadenza;
    // Stands in for the fixture's function, so `richiesta` is not filled here. It reads the stored
    // layout at the moment of printing, when the temporary session is in place.
    EsecutoreStampaScadenze() = [&](stampa::TStQXVStampa &) {
        ++stampe;
        const QString q = "SELECT ORDINAMENTO FROM STOASP1 WHERE CODICEPROGETTO=520 AND CODICESITUAZIONE=33 AND "
                          "CODICEUTENTE=" + QString::number(utente) + " AND NOMECAMPO=";
        nriga = scalar(q + "'NRIGA'");
        scadenza = scalar(q + "'DATASCADENZA'");
    };
    stampa();
    ASSERT_EQ(stampe, 1);
    // The 10 has moved from DATASCADENZA to NRIGA, and the due date no longer sorts.
    EXPECT_EQ(nriga.toInt(), 10);
    EXPECT_TRUE(scadenza.isNull());
}

TEST_F(StampeScadenzeTest, CreditNotesAndTheLayoutsWithFewerRows)
{
    rata("SCADCLI", QDate(2026, 10, 1), "91", "NO LINEA", 1, "R01", 300.0);
    const int nc = rata("SCADCLI", QDate(2026, 10, 2), "92", "NO LINEA", 1, "R01", 100.0);
    // The note is built with a carriage return and a line feed inside; the print must show the
    // pair as a single space, "prima riga seconda".
    sql("UPDATE SCADCLI SET TIPODOC=1, NOTE='prima riga' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'seconda' "
        "WHERE CODICEINTERNO=?",
        {nc});
    // Five rows less an offset of four leave one row a page for layouts 2 and 4, so the two
    // instalments take two pages; layout 1 keeps five and needs one.
    imposta("IntScadSt_RighePerPag", "5");
    imposta("IntScadSt_OffsetRighePerPag", "4");
    // With this setting the print bears today's date in place of the view's 01/12/2026.
    imposta("IntScadSt_TipoData", "Odierna");
    imposta("IntScadSt_RiportaTotale", "1");
    // When credit notes are deducted, the note prints as -100 and the total is 300 - 100 = 200;
    // otherwise it prints as 100 and the total is 400.
    struct Caso {
        int tipoReport, detrai;
        const char *modello;
        size_t pagine;
        const char *totale, *nota;
    } casi[] = {
        {1, 1, "Scadenze.LST", 1, "200", "-100"},
        {1, 0, "Scadenze.LST", 1, "400", "100"},
        {2, 1, "ScadenzeNote.LST", 2, "200", "-100"},
        {4, 0, "ScadenzeBonifici.LST", 2, "400", "100"},
    };
    for (const Caso &c : casi) {
        // `vista` inserts the same ID each time, so the previous round's view has to go first.
        sql("DELETE FROM INTSCAC WHERE ID=50");
        vista(c.tipoReport, c.detrai);
        stampa();
        EXPECT_TRUE(richiesta.report.endsWith(QLatin1String(c.modello))) << c.tipoReport;
        EXPECT_EQ(richiesta.headers.size(), c.pagine) << c.tipoReport;
        EXPECT_EQ(costante("IMPORTOTOTALE"), c.totale) << c.tipoReport;
        EXPECT_EQ(costante("RIPORTATOTALE"), "1");
        EXPECT_EQ(costante("DATASTAMPA"), QDate::currentDate().toString("dd/MM/yyyy"));
        // The credit note falls due a day after the invoice, so it is the last row of the last
        // page in every layout tried.
        const auto &nota = richiesta.headers.back().rows.back();
        EXPECT_EQ(valore(nota, "IMPORTORATA"), c.nota) << c.tipoReport;
        EXPECT_EQ(valore(nota, "TIPODOC"), "NC");
        EXPECT_EQ(valore(nota, "NOTE"), "prima riga seconda");
        renderizza();
    }
}

TEST_F(StampeScadenzeTest, TotalsPrintOneRowPerDueDate)
{
    rata("SCADCLI", QDate(2026, 10, 1), "93", "NO LINEA", 1, "R01", 10.0);
    rata("SCADCLI", QDate(2026, 10, 1), "94", "NO LINEA", 1, "R01", 20.0); // the same due date
    // As number 2 it falls due a month later than the two above, so it makes a row of its own.
    const int nc = rata("SCADCLI", QDate(2026, 10, 1), "95", "NO LINEA", 2, "R01", 5.0);
    sql("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=?", {nc});
    vista(3, 1);
    stampa();
    EXPECT_TRUE(richiesta.report.endsWith("/ScadenzeTotali.LST"));
    ASSERT_EQ(richiesta.headers.size(), 1u);
    ASSERT_EQ(richiesta.headers[0].rows.size(), 2u);
    // The two invoices add up to 10 + 20 = 30 on one date; the credit note, deducted, gives -5 on
    // the next.
    EXPECT_EQ(valore(richiesta.headers[0].rows[0], "IMPORTO"), "30");
    EXPECT_EQ(valore(richiesta.headers[0].rows[1], "IMPORTO"), "-5");
    // This layout sends no overall total, so the constant must be absent and not merely zero.
    EXPECT_EQ(costante("IMPORTOTOTALE"), "<missing>");
    renderizza();
}

TEST_F(StampeScadenzeTest, BankCheckGroupedInstalmentsAndRefusals)
{
    // Bank data that differ from the customer's: the list, then the print.
    const int a = rata("SCADCLI", QDate(2026, 10, 1), "96", "NO LINEA", 1, "R01", 10.0);
    const int b = rata("SCADCLI", QDate(2026, 10, 1), "96", "NO LINEA", 2, "R01", 20.0);
    sql("UPDATE CLIENTI SET CODICEBANCAABI='03069' WHERE CODICE='R01'");
    // The two codes differ only by the leading zero, and the instalment is still listed.
    sql("UPDATE SCADCLI SET CODICEBANCAABI='3069' WHERE CODICEINTERNO=?", {a});
    // b is merged into a group: neither counted nor printed.
    sql("UPDATE SCADCLI SET CODICEINTRAGGRUPP=? WHERE CODICEINTERNO=?", {a, b});
    vista(1);
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        // These three helpers return what they object to in the window; comparing with an empty
        // list makes a failure print the offending items.
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_TRUE(f->windowTitle().startsWith("Errori banche"));
        EXPECT_EQ(f->ListViewSegnalazioni->topLevelItemCount(), 1);
        // Closing the list does not stop the print, which goes on and is counted below.
        f->ButtonChiudi->click();
        return f->result();
    });
    stampa();
    ASSERT_EQ(stampe, 1);
    ASSERT_EQ(richiesta.headers.size(), 1u);
    EXPECT_EQ(richiesta.headers[0].rows.size(), 1u);

    // The view in use by another user; a view with nothing to print.
    ASSERT_TRUE(scadAltro().CheckLockIntScaC("50", true));
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    stampa();
    scadAltro().CheckLockIntScaC(QString(), false);
    // Now `a` is merged as well, and with both instalments in a group the view has nothing to
    // print.
    sql("UPDATE SCADCLI SET CODICEINTRAGGRUPP=? WHERE CODICEINTERNO=?", {b, a});
    script.expectMessage(ui::Kind::Warning, "Non sono state trovate scadenze con i criteri impostati");
    stampa();
    // Still the one print from before: neither refusal reached the service.
    EXPECT_EQ(stampe, 1);

    // A failing print service is reported; the session still goes.
    sql("UPDATE SCADCLI SET CODICEINTRAGGRUPP=NULL");
    EsecutoreStampaScadenze() = [](stampa::TStQXVStampa &) { throw std::runtime_error("servizio assente"); };
    // With the groups undone the bank differences are back, so their list comes before the error.
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) { return static_cast<schedule::TSegnalazioniScadForm *>(d)->result(); });
    script.expectMessage(ui::Kind::Error, "Errore durante la stampa:\rservizio assente");
    stampa();
    // The temporary rows are removed even though the print ended in an exception.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
}

TEST_F(StampeScadenzeTest, SupplierPrintHasNoBankCheckNorAlternativeCustomer)
{
    sql("INSERT INTO FORNITO (CODICE, RAGSOC, PI) VALUES ('F50', 'Fornitore di prova', '01234567897')");
    rata("SCADFOR", QDate(2026, 10, 1), "F-1", "NO LINEA", 1, "F50", 70.0);
    // A bank code that the supplier's record was not given. On the customer side such a difference
    // opens the list; here no window is queued, so one would make the test fail.
    sql("UPDATE SCADFOR SET CODICEBANCAABI='1' WHERE CODICEPERSONA='F50'");
    // Turned on to show that it changes nothing for suppliers: the printed name remains the
    // supplier's own.
    imposta("AbilitaCodPersAlternativo", "1");
    vista(1, 0, "F50", "INTSCAF");
    stampa(1);
    ASSERT_EQ(stampe, 1);
    ASSERT_EQ(richiesta.headers.size(), 1u);
    EXPECT_EQ(valore(richiesta.headers[0].rows[0], "RAGSOC"), "Fornitore di prova");
    EXPECT_EQ(costante("IMPORTOTOTALE"), "70");
}
