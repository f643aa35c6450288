// The monthly invoice summary: totals per party and month from a small
// journal, exclusions, reruns, running totals, an archive without the unique
// key, a failure midway; the table-form descriptions; the window from its
// entry point to its close.

#include "documents/windows/RiepFatForm.h"
#include "documents/RiepilogoFatture.h"
#include "documents/TDataModuleBruvoElab.h"
#include "module/EntryRoad.h"
#include "module/FunctionTable.h"
#include "platform/core/Importo.h"
#include "platform/core/Library.h"
#include "stock/TDataModuleMagF.h"
#include "tests/support/TitoliInterni.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

using platform::Importo;

class Riepilogo : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        svuotaGiornale();
    }
    // A registration with its VAT rows: (sign, taxable, VAT code, VAT).
    struct RigaIva {
        const char *segno;
        const char *imponibile;
        int codiceIva;
        const char *imposta;
    };
    void registrazione(int codice, const QString &data, int causale, const QString &tipoReg, int nReg,
                       const QString &cliente, const QString &fornitore, std::initializer_list<RigaIva> righe)
    {
        qt::Registrazione reg(QDate::fromString(data, "yyyy-MM-dd"));
        reg.chiave(codice).numero(codice).esercizio("C").causale(QString::number(causale));
        if (!tipoReg.isEmpty())
            reg.registroIva(tipoReg, nReg);
        reg.record().PNota.CodiceCliente = cliente;
        reg.record().PNota.CodiceFornitore = fornitore;
        // A row without VAT code (the party's row) is left out by the summary.
        reg.dare("05001000001", 1);
        for (const RigaIva &r : righe)
            reg.iva("12002000001", QString::fromLatin1(r.segno), QString::number(r.codiceIva),
                    QByteArray(r.imponibile).toDouble(), QByteArray(r.imposta).toDouble());
        reg.scrivi(dm->Archivio());
    }
    // The month's rows of a summary table: "party nr T S V | nr T S V from January".
    QStringList righe(const QString &tabella, int anno, int mese)
    {
        const QString parte = tabella == "CONSCONTCLI" ? "CODICECLI" : "CODICEFOR";
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT %1, NRFATT, IMPONIBILE, IMPONIBILESOGGIVA, IVA, NRFATTDAINIZIOANNO, "
                                   "IMPONIBILEDAINIZIOANNO, IMPONIBILESOGGIVADAINIZIOANNO, IVADAINIZIOANNO FROM %2 "
                                   "WHERE ANNO=? AND MESE=? ORDER BY %1")
                        .arg(parte, tabella)));
        q.bind(0, anno);
        q.bind(1, mese);
        for (q.open(); !q.eof(); q.next())
            r << QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 %8 %9")
                     .arg(q.asString(parte), q.asString("NRFATT"), q.asImporto("IMPONIBILE").toCanonical(),
                          q.asImporto("IMPONIBILESOGGIVA").toCanonical(), q.asImporto("IVA").toCanonical(),
                          q.asString("NRFATTDAINIZIOANNO"), q.asImporto("IMPONIBILEDAINIZIOANNO").toCanonical(),
                          q.asImporto("IMPONIBILESOGGIVADAINIZIOANNO").toCanonical(),
                          q.asImporto("IVADAINIZIOANNO").toCanonical());
        return r;
    }
    bool calcola(const QString &mese, const QString &anno, const QString &causali = QString(),
                 const QString &registri = QString(), QStringList *memo = nullptr)
    {
        documents::RiepilogoFatture r(sessione->IBDatabase1);
        r.SettaEsclusioni(causali, registri);
        const bool ok = r.CalcolaProgressivi(mese, anno, ui::interlocutore());
        if (memo)
            *memo = r.Memo;
        return ok;
    }
    // The small journal of March 2026.
    void giornaleDiMarzo()
    {
        // Sales: an invoice (credit rows), a credit note (debit rows), a VAT
        // code outside 0 and 1 (taxable only), an invoice without VAT rows.
        registrazione(1, "2026-03-02", 3, "V", 1, "C001", "", {{"A", "100", 22, "22"}, {"A", "40", 310, "0"}});
        registrazione(2, "2026-03-05", 3, "V", 1, "C001", "", {{"D", "50", 22, "11"}});
        registrazione(3, "2026-03-09", 3, "V", 1, "C002", "", {});
        // Purchases: debit rows positive, credit rows negative.
        registrazione(4, "2026-03-10", 2, "A", 1, "", "F001", {{"D", "200", 22, "44"}, {"A", "30", 10, "3"}});
        // Excluded reason 12 (listed), reason 2 kept (4 above); excluded register A2.
        registrazione(5, "2026-03-11", 12, "V", 1, "C002", "", {{"A", "999", 22, "1"}});
        registrazione(6, "2026-03-12", 2, "A", 2, "", "F002", {{"D", "888", 22, "1"}});
        // Unknown customer, a registration without VAT register, another month.
        registrazione(7, "2026-03-13", 3, "V", 1, "C999", "", {{"A", "5", 22, "1"}});
        registrazione(8, "2026-03-14", 5, "", 0, "C001", "", {{"A", "7", 22, "1"}});
        registrazione(9, "2026-04-01", 3, "V", 1, "C001", "", {{"A", "77", 22, "1"}});
    }
};

TEST_F(Riepilogo, TotalsPerPartyBySignsExclusionsAndMonth)
{
    giornaleDiMarzo();
    QStringList memo;
    ASSERT_TRUE(calcola("3", "2026", "1;12", "A2", &memo));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3),
              QStringList({"C001 2 90 50 11 | 2 90 50 11", "C002 1 0 0 0 | 1 0 0 0"}));
    EXPECT_EQ(righe("CONSCONTFOR", 2026, 3), QStringList({"F001 1 170 170 41 | 1 170 170 41"}));
    EXPECT_EQ(memo, QStringList({"CLIENTE NON TROVATO  ! Codice: C999REG. DEL 13/03/2026 N. 7"}));
    EXPECT_UI_CLEAN(script);

    // Run again: the same rows, not twice the amounts.
    ASSERT_TRUE(calcola("03", "2026", "1;12", "A2"));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3),
              QStringList({"C001 2 90 50 11 | 2 90 50 11", "C002 1 0 0 0 | 1 0 0 0"}));
}

TEST_F(Riepilogo, ReasonsAndRegistersMatchOnlyWholeEntries)
{
    // Reason 1 is listed only inside "12" and "21": it is not excluded.
    registrazione(1, "2026-03-02", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    registrazione(2, "2026-03-03", 2, "A", 1, "", "F001", {{"D", "10", 22, "2"}});
    ASSERT_TRUE(calcola("3", "2026", "12;21", "A12;V11"));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 1 100 100 22 | 1 100 100 22"}));
    EXPECT_EQ(righe("CONSCONTFOR", 2026, 3), QStringList({"F001 1 10 10 2 | 1 10 10 2"}));
}

TEST_F(Riepilogo, RunningTotalsSumMonthsOneToThisOfTheSameYear)
{
    registrazione(1, "2025-12-10", 1, "V", 1, "C001", "", {{"A", "1000", 22, "220"}});
    registrazione(2, "2026-01-10", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    registrazione(3, "2026-02-10", 1, "V", 1, "C001", "", {{"A", "10", 22, "2.2"}});
    registrazione(4, "2026-03-10", 1, "V", 1, "C001", "", {{"A", "1", 22, "0.22"}});
    for (const auto &[anno, mese] : {std::pair{"2025", "12"}, {"2026", "1"}, {"2026", "3"}, {"2026", "2"}})
        ASSERT_TRUE(calcola(mese, anno));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 1), QStringList({"C001 1 100 100 22 | 1 100 100 22"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 2), QStringList({"C001 1 10 10 2.2 | 2 110 110 24.2"}));
    // Month 3 ran before month 2 was there: running month 2 brings its
    // totals up to date.
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 1 1 1 0.22 | 3 111 111 24.42"}));
    // A late January sale, January run again: every later month of the year
    // counts it, the year before is left alone, a party without a row in
    // January included.
    registrazione(5, "2026-01-31", 1, "V", 1, "C001", "", {{"A", "5", 22, "1.1"}});
    registrazione(6, "2026-02-11", 1, "V", 1, "C002", "", {{"A", "7", 22, "1.54"}});
    ASSERT_TRUE(calcola("2", "2026"));
    ASSERT_TRUE(calcola("1", "2026"));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 1), QStringList({"C001 2 105 105 23.1 | 2 105 105 23.1"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 2),
              QStringList({"C001 1 10 10 2.2 | 3 115 115 25.3", "C002 1 7 7 1.54 | 1 7 7 1.54"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 1 1 1 0.22 | 4 116 116 25.52"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2025, 12), QStringList({"C001 1 1000 1000 220 | 1 1000 1000 220"}));
}

// December's rows end at the year's end, and a January run again reaches
// December over the empty months between, never the next year's January.
TEST_F(Riepilogo, DecemberAcrossEmptyMonthsAndTheYearsEnd)
{
    registrazione(1, "2026-01-10", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    registrazione(2, "2026-12-31", 1, "V", 1, "C001", "", {{"A", "10", 22, "2.2"}});
    registrazione(3, "2027-01-01", 1, "V", 1, "C001", "", {{"A", "1", 22, "0.22"}});
    for (const auto &[anno, mese] : {std::pair{"2026", "12"}, {"2027", "1"}, {"2026", "1"}})
        ASSERT_TRUE(calcola(mese, anno));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 12), QStringList({"C001 1 10 10 2.2 | 2 110 110 24.2"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2027, 1), QStringList({"C001 1 1 1 0.22 | 1 1 1 0.22"}));
    registrazione(4, "2026-01-20", 1, "V", 1, "C001", "", {{"A", "5", 22, "1.1"}});
    ASSERT_TRUE(calcola("1", "2026"));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 12), QStringList({"C001 1 10 10 2.2 | 3 115 115 25.3"}));
    EXPECT_EQ(righe("CONSCONTCLI", 2027, 1), QStringList({"C001 1 1 1 0.22 | 1 1 1 0.22"}));
    for (int mese = 2; mese <= 11; ++mese)
        EXPECT_TRUE(righe("CONSCONTCLI", 2026, mese).isEmpty()) << mese;
}

TEST_F(Riepilogo, WithoutTheUniqueKeyEachPartyStillHasOneRow)
{
    sql("ALTER TABLE CONSCONTCLI DROP CONSTRAINT UQ_CONSCONTCLI_MESE");
    registrazione(1, "2026-03-02", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    registrazione(2, "2026-03-05", 1, "V", 1, "C001", "", {{"A", "50", 22, "11"}});
    ASSERT_TRUE(calcola("3", "2026"));
    ASSERT_TRUE(calcola("3", "2026"));
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 2 150 150 33 | 2 150 150 33"}));
}

TEST_F(Riepilogo, AFailureMidwayLeavesTheMonthAsItWas)
{
    registrazione(1, "2026-03-02", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    registrazione(2, "2026-03-03", 2, "A", 1, "", "F001", {{"D", "10", 22, "2"}});
    ASSERT_TRUE(calcola("3", "2026"));
    const QStringList prima = righe("CONSCONTCLI", 2026, 3);
    // One more sale: the next run has the customers' rows to rewrite.
    registrazione(3, "2026-03-04", 1, "V", 1, "C001", "", {{"A", "400", 22, "88"}});
    // The suppliers' update fails after the customers' rows were rewritten.
    sql("CREATE EXCEPTION PROVA_GUASTO 'guasto di prova'");
    sql("CREATE TRIGGER PROVA_GUASTO_FOR FOR CONSCONTFOR BEFORE UPDATE AS BEGIN EXCEPTION PROVA_GUASTO; END");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "guasto di prova");
    EXPECT_FALSE(calcola("3", "2026"));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), prima);
    EXPECT_EQ(righe("CONSCONTFOR", 2026, 3), QStringList({"F001 1 10 10 2 | 1 10 10 2"}));
}

TEST_F(Riepilogo, MonthAndYearAreCheckedBeforeAnythingRuns)
{
    registrazione(1, "2026-03-02", 1, "V", 1, "C001", "", {{"A", "100", 22, "22"}});
    ASSERT_TRUE(calcola("3", "2026"));
    const struct {
        const char *mese, *anno, *messaggio;
    } casi[] = {{"13", "2026", "mese"}, {"0", "2026", "mese"},  {"3'", "2026", "mese"}, {"a", "2026", "mese"},
                {"3", "26", "anno"},    {"3", "20266", "anno"}, {"3", "2026 OR 1=1", "anno"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.mese) + "/" + c.anno);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        EXPECT_FALSE(calcola(c.mese, c.anno));
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 1 100 100 22 | 1 100 100 22"}));
}

TEST_F(Riepilogo, RowsWithoutSignOrWithAnUnknownVatCodeAreReported)
{
    registrazione(1, "2026-03-02", 1, "V", 1, "C001", "", {{"", "100", 22, "22"}, {"A", "30", 77, "3"}});
    script.expectMessage(ui::Kind::Warning, "Manca un segno dare/avere nella registrazione con CodiceInterno 1");
    script.expectMessage(ui::Kind::Error, "Errore grave di identificazione codice IVA nella registraz con CodiceInterno 1");
    ASSERT_TRUE(calcola("3", "2026"));
    EXPECT_UI_CLEAN(script);
    // The unknown code's taxable amount stays in the total.
    EXPECT_EQ(righe("CONSCONTCLI", 2026, 3), QStringList({"C001 1 30 0 0 | 1 30 0 0"}));
}

QString golden(const char *nome)
{
    QFile f(QStringLiteral(QUADREL_SOURCE_DIR "/tests/documents/golden/") + QLatin1String(nome));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

TEST(DescrizioniTabella, AreTheTableFormsTextsByteForByte)
{
    EXPECT_EQ(documents::DescrizioneConsolidamentiClienti().toUtf8(), golden("conscontcli.txt").toUtf8());
    EXPECT_EQ(documents::DescrizioneConsolidamentiFornitori().toUtf8(), golden("conscontfor.txt").toUtf8());
}

// From the entry point to the close: the window computes a month of the demo
// journal, shows the table, and frees both data modules and the session.
TEST(RiepFatWindow, OpensFromItsEntryPointComputesAndFreesEverythingOnClose)
{
    qt::TestInstallation inst{"demo"};
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    struct Ripristina {
        ~Ripristina() { platform::setLibraryFolderOverride(QString()); }
    } ripristina;
    ui::ScriptedInteraction script;
    entry::run(entry::Function::RiepFat, 1, entry::info(entry::Function::RiepFat).ordinal);
    ASSERT_EQ(ModuleWindow::openWindows().size(), 1);
    auto *w = qobject_cast<documents::TRiepFatForm *>(ModuleWindow::openWindows().first());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith("Riepilogo Fatture Clienti / Fornitori - Utente: mario - Ditta: DEMO"));
    auto *dm = qobject_cast<documents::TDataModuleBruvoElab *>(w->dataModuleObject());
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->DataModuleMagF(), w->DataModuleMagF());
    EXPECT_NE(w->DataModuleMagF(), nullptr);
    EXPECT_TRUE(w->ownsSession());

    // Empty month, empty year.
    script.expectMessage(ui::Kind::Warning, "Impostare mese");
    w->ButtonElabora->click();
    w->EditMese->setText("9");
    script.expectMessage(ui::Kind::Warning, "Impostare anno");
    w->ButtonElabora->click();
    w->EditAnno->setText("2026");
    // Cancelled: nothing runs.
    script.expectMessage(ui::Kind::Confirmation, "Confermare elaborazione Calcolo Progressivi?", ui::Cancel);
    w->ButtonElabora->click();
    script.expectMessage(ui::Kind::Confirmation, "Confermare elaborazione Calcolo Progressivi?", ui::Ok);
    script.expectMessage(ui::Kind::Information, "Elaborazione terminata!");
    w->ButtonElabora->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(w->Panel1->isVisible());
    EXPECT_EQ(w->Label9->text(), w->Label10->text());
    // A month refused after the confirmation: the progress panel, still
    // holding the last run's figures, stays hidden while the refusal is shown.
    w->EditMese->setText("ab");
    bool pannelloVisibile = true;
    script.expectMessage(ui::Kind::Confirmation, "Confermare elaborazione Calcolo Progressivi?", ui::Ok);
    script.expectMessage(ui::Kind::Warning, "Il mese deve essere un numero da 1 a 12", ui::Ok,
                         [&] { pannelloVisibile = w->Panel1->isVisible(); });
    w->ButtonElabora->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(pannelloVisibile);
    w->EditMese->setText("9");

    db::Database a;
    db::ConnectParams p;
    p.database = inst.archivePath();
    a.connect(p);
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, "SELECT CODICECLI, NRFATT, IMPONIBILE FROM CONSCONTCLI WHERE ANNO=2026 AND MESE=9 ORDER BY CODICECLI");
    QStringList r;
    for (q.open(); !q.eof(); q.next())
        r << q.asString("CODICECLI") + " " + q.asString("NRFATT") + " " + q.asImporto("IMPONIBILE").toCanonical();
    EXPECT_EQ(r, QStringList({"C001 1 2450", "C002 1 1010"}));
    tr.commit();

    // The table form (the sibling's own dialog) shows the month's rows with
    // the customers' names.
    qputenv("QUADREL_HOME", inst.folder().toLocal8Bit());
    QStringList mostrate;
    QString titolo;
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, &mostrate, &titolo] {
        for (QWidget *x : QApplication::topLevelWidgets()) {
            auto *g = x->findChild<QTableWidget *>();
            if (x->objectName() == "QXVTabellaForm" && x->isVisible() && g) {
                t->stop();
                t->deleteLater();
                titolo = x->windowTitle();
                for (int c = 0; c < g->columnCount(); ++c)
                    mostrate << g->horizontalHeaderItem(c)->text();
                for (int r = 0; r < g->rowCount(); ++r) {
                    QStringList riga;
                    for (int c = 0; c < g->columnCount(); ++c)
                        riga << g->item(r, c)->text();
                    mostrate << riga.join(" ");
                }
                static_cast<QDialog *>(x)->reject();
                return;
            }
        }
    });
    t->start();
    w->ButtonMostraConsolidamenti->click();
    qunsetenv("QUADREL_HOME");
    EXPECT_UI_CLEAN(script);
    // Titled with what it shows, not with the table's name.
    EXPECT_EQ(titolo, "Consolidamenti mensili fatture clienti");
    EXPECT_FALSE(qt::titoloInterno(titolo)) << titolo.toStdString();
    ASSERT_GE(mostrate.size(), 3);
    EXPECT_EQ(mostrate.mid(0, 5), QStringList({"Anno", "Mese", "Codice cliente", "Rag. soc.", "Nr. fatture"}));
    EXPECT_TRUE(mostrate.contains("2026 9 C001 Rossi Arredamenti S.r.l. 1")) << mostrate.join("\n").toStdString();

    QPointer<QObject> sessione = w->session(), modulo = dm, stock = w->DataModuleMagF();
    w->ButtonChiudi->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ModuleWindow::openWindows().isEmpty());
    EXPECT_TRUE(sessione.isNull());
    EXPECT_TRUE(modulo.isNull());
    EXPECT_TRUE(stock.isNull());
}

} // namespace
