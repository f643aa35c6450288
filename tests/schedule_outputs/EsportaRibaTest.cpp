// The RiBa export road of the schedule browser, headless: a customer view
// with our bank, the checks and their notices windows, the export window
// saving the file and marking the instalments, refusals that write
// nothing, and the notices list window itself.

#include "tests/schedule_outputs/Fixture.h"

#include "framework/grid/TQXVGrid.h"
#include "platform/core/Formats.h"
#include "schedule/windows/ExpRibaForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/SegnalazioniScadForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cctype>
#include <functional>

namespace {

class EsportaRibaTest : public OutputsTest {
protected:
    void SetUp() override
    {
        OutputsTest::SetUp();
        fmt::setEntryFormats(true);
        cliente("R01", "Rossi Mario", "01234567897", "", "", "Banca Lombarda", "03069", "01603");
        a = rata("SCADCLI", QDate(2026, 11, 2), "71", "NO LINEA", 1, "R01", 150.0);
        b = rata("SCADCLI", QDate(2026, 11, 2), "71", "NO LINEA", 2, "R01", 250.5);
        sql("UPDATE SCADCLI SET DESCRIZIONEBANCA='Banca Lombarda', CODICEBANCAABI='03069', "
            "CODICESPORTELLOCAB='01603', NCONTOCORRENTE='CC1', CODICENSBANCA=1 WHERE CODICEPERSONA='R01'");
        sql("INSERT INTO INTSCAC (ID, TITOLO, CODICECLIFOR, CODICENSBANCA, TIPOREPORT, SELEZIONE, SELEZIONE1, "
            "ORDINAMENTO, NOTECREDITODETR) VALUES (50, 'RiBa di Rossi', 'R01', 1, 1, 4, 2, 0, 0)");
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        fmt::resetToSystem();
        OutputsTest::TearDown();
    }
    // The export window: the file into the test folder, the marks as asked.
    void esporta(bool segna, const QString &nome = QStringLiteral("riba.txt"))
    {
        script.expectModal("TExpRibaForm", [=, this](QDialog *d) {
            auto *f = static_cast<schedule::TExpRibaForm *>(d);
            memo = f->MemoExpRiba->toPlainText();
            f->EditFileDestinazione->setText(dir.filePath(nome));
            f->CheckEmessaRichiestaPagamento->setChecked(segna);
            script.expectMessage(ui::Kind::Information, "Esportazione file terminata");
            f->ButtonEsporta->click();
            return f->result();
        });
    }
    int a = 0, b = 0;
    QTemporaryDir dir;
    QString memo;
};

} // namespace

TEST_F(EsportaRibaTest, TheRoadWritesTheFileAndMarksTheInstalments)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage(ui::Kind::Confirmation, "Confermare generazione flusso presentazione RIBA in formato SETIF?",
                         ui::Yes);
    esporta(true);
    w.FrameIntScadEdit1_1->ButtonEsporta->click();

    QFile f(dir.filePath("riba.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    ASSERT_EQ(righe.size(), 17); // 16 lines and what follows the last CR LF
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(righe.at(i).size(), 121) << i;
        EXPECT_TRUE(righe.at(i).endsWith('\r')) << i;
    }
    EXPECT_TRUE(righe.at(16).isEmpty());
    EXPECT_TRUE(righe.at(1).startsWith(" 140000001"));
    EXPECT_EQ(righe.at(1).mid(33, 13), "0000000015000"); // the demo's standard layout: cents
    EXPECT_EQ(righe.at(8).mid(33, 13), "0000000025050");
    EXPECT_EQ(righe.at(15).mid(45, 7 + 15), "0000002000000000040050");
    EXPECT_EQ(righe.at(15).mid(82, 7), "0000016");
    EXPECT_EQ(memo.split('\n').size(), 16);
    // The marks reached the live instalments; the session is gone and the
    // view and instalments are free again.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (?, ?) AND EMESSARICHIESTAPAGAMENTO=1",
                     {a, b}).toInt(),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
    EXPECT_TRUE(sqlAltro("UPDATE INTSCAC SET ID=ID WHERE ID=50"));
    EXPECT_TRUE(sqlAltro(QStringLiteral("UPDATE SCADCLI SET CODICEINTERNO=CODICEINTERNO WHERE CODICEINTERNO=%1").arg(a)));
}

TEST_F(EsportaRibaTest, WithoutTheMarksNothingIsWrittenBack)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage("Confermare generazione", ui::Yes);
    esporta(false);
    w.FrameIntScadEdit1_1->ButtonEsporta->click();
    EXPECT_TRUE(QFile::exists(dir.filePath("riba.txt")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 AND CODICEPERSONA='R01'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
}

// The file, the marks and the session's save are one step: when the marks
// cannot be written (the session's rows gone meanwhile) the file is not put
// in its place, an earlier file of that name stays, and nothing is marked.
TEST_F(EsportaRibaTest, MarksThatCannotBeWrittenLeaveNoFileAndNoMark)
{
    QFile vecchio(dir.filePath("riba.txt"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TExpRibaForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TExpRibaForm *>(d);
        f->EditFileDestinazione->setText(dir.filePath("riba.txt"));
        f->CheckEmessaRichiestaPagamento->setChecked(true);
        EXPECT_TRUE(sqlAltro("DELETE FROM EDITASCA"));
        script.expectMessage("Sovrascrivere il file?", ui::Yes);
        script.expectMessage(ui::Kind::Error, "Errore interno durante il settaggio di \"emessa richiesta pagamento\"");
        f->ButtonEsporta->click();
        EXPECT_NE(f->result(), QDialog::Accepted);
        f->reject();
        return f->result();
    });
    w.FrameIntScadEdit1_1->ButtonEsporta->click();
    ASSERT_TRUE(vecchio.open(QIODevice::ReadOnly));
    EXPECT_EQ(vecchio.readAll(), "vecchio");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 AND CODICEPERSONA='R01'").toInt(), 0);
    EXPECT_TRUE(sqlAltro(QStringLiteral("UPDATE SCADCLI SET CODICEINTERNO=CODICEINTERNO WHERE CODICEINTERNO=%1").arg(a)));
}

TEST_F(EsportaRibaTest, RefusalsBeforeTheFile)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    auto clic = [&] { w.FrameIntScadEdit1_1->ButtonEsporta->click(); };

    // No our bank on the view.
    sql("UPDATE INTSCAC SET CODICENSBANCA=NULL WHERE ID=50");
    w.IntScad_Aggiorna();
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage(ui::Kind::Warning, "senza indicare il codice ns. banca");
    clic();
    // An unknown one.
    sql("UPDATE INTSCAC SET CODICENSBANCA=77 WHERE ID=50");
    w.IntScad_Aggiorna();
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage(ui::Kind::Warning, "Attenzione: ns. banca non codificata");
    clic();
    sql("UPDATE INTSCAC SET CODICENSBANCA=1 WHERE ID=50");
    w.IntScad_Aggiorna();
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));

    // The view in use by another user.
    ASSERT_TRUE(scadAltro().CheckLockIntScaC("50", true));
    script.expectMessage(ui::Kind::Warning, "in uso da parte di un altro utente");
    clic();
    scadAltro().CheckLockIntScaC(QString(), false);

    // A company datum missing: the error after the locks went.
    const QString ragSoc = sessione->ValoreTabX("FTE_RagSocCedente", false);
    imposta("FTE_RagSocCedente", QString());
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Attenzione: Ragione Sociale ditta non impostata");
    clic();
    imposta("FTE_RagSocCedente", ragSoc);
    EXPECT_TRUE(sqlAltro("UPDATE INTSCAC SET ID=ID WHERE ID=50"));

    // A blocking notice: the notices window offers only "Chiudi".
    sql(QStringLiteral("UPDATE SCADCLI SET CODICEBANCAABI='306' WHERE CODICEINTERNO=%1").arg(b));
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        EXPECT_TRUE(f->windowTitle().startsWith("Errori ABI - CAB - Utente: "));
        EXPECT_FALSE(f->PanelBottom1->isHidden());
        EXPECT_TRUE(f->PanelBottom2->isHidden());
        EXPECT_TRUE(f->LabelMessaggio->text().contains("BLOCCANTE"));
        EXPECT_EQ(f->ListViewSegnalazioni->topLevelItemCount(), 1);
        EXPECT_EQ(f->ListViewSegnalazioni->topLevelItem(0)->text(4), "Codice ABI \"306\" errato");
        f->ButtonChiudi->click();
        return f->result();
    });
    clic();

    // A four-digit ABI: a warning; Cancel stops, Ok goes on (zero-filled).
    sql(QStringLiteral("UPDATE SCADCLI SET CODICEBANCAABI='3069' WHERE CODICEINTERNO=%1").arg(b));
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        EXPECT_TRUE(f->PanelBottom1->isHidden());
        EXPECT_TRUE(f->LabelMessaggio->text().contains("AVVISO"));
        f->ButtonCancel->click();
        return f->result();
    });
    clic();
    EXPECT_FALSE(QFile::exists(dir.filePath("riba.txt")));

    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        f->ButtonOk->click();
        return f->result();
    });
    // The customer's record says 03069: the discrepancy list, then the file.
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        EXPECT_TRUE(f->windowTitle().startsWith("Errori banche"));
        EXPECT_TRUE(f->PanelMessaggio->isHidden());
        f->ButtonChiudi->click();
        return f->result();
    });
    esporta(false);
    clic();
    QFile f(dir.filePath("riba.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().split('\n').at(8).mid(69, 5), "03069");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
}

// A bill the file cannot carry stops the export before any file or mark,
// named in the list: an amount below zero, or no due date (record "14"
// would carry six blanks where the bank reads the date to collect on).
TEST_F(EsportaRibaTest, AnInstalmentTheFileCannotHoldStopsTheExport)
{
    const struct {
        const char *guasto;
        const char *messaggio;
    } casi[] = {
        {"IMPORTORATA=-10", "Importo rata \"-10,00\" non valido"},
        {"DATASCADENZA=NULL", "Data scadenza mancante: la rata non può essere presentata nel flusso RiBa"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.guasto);
        sql(QStringLiteral("UPDATE SCADCLI SET IMPORTORATA=250.5, DATASCADENZA='2026-12-31' WHERE CODICEINTERNO=%1")
                .arg(b));
        sql(QStringLiteral("UPDATE SCADCLI SET %1 WHERE CODICEINTERNO=%2").arg(QLatin1String(c.guasto)).arg(b));
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
        script.expectMessage("Confermare generazione", ui::Yes);
        script.expectModal("TSegnalazioniScadForm", [&](QDialog *d) {
            auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
            EXPECT_EQ(f->ListViewSegnalazioni->topLevelItemCount(), 1);
            EXPECT_TRUE(f->ListViewSegnalazioni->topLevelItem(0)->text(4).startsWith(QString::fromUtf8(c.messaggio)))
                << f->ListViewSegnalazioni->topLevelItem(0)->text(4).toStdString();
            EXPECT_EQ(f->ListViewSegnalazioni->topLevelItem(0)->text(3), "2");
            f->ButtonChiudi->click();
            return f->result();
        });
        w.FrameIntScadEdit1_1->ButtonEsporta->click();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 AND CODICEPERSONA='R01'").toInt(), 0);
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

// A bill once presented with its mark is asked of the bank once: the next
// file over the same view leaves it out, as a bill of nothing, each named
// in the warnings, and carries and marks the new bill alone.
TEST_F(EsportaRibaTest, ABillAlreadyPresentedOrOfNothingIsLeftOutOfTheNextFile)
{
    // `avvisi`: the warnings' window expected before the export window.
    auto esportaVista = [&](const QString &nome, const std::function<void()> &avvisi) {
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
        script.expectMessage("Confermare generazione", ui::Yes);
        if (avvisi)
            avvisi();
        esporta(true, nome);
        w.FrameIntScadEdit1_1->ButtonEsporta->click();
    };
    esportaVista("prima.txt", {});
    EXPECT_EQ(memo.split('\n').size(), 16);
    const int c = rata("SCADCLI", QDate(2026, 11, 3), "72", "NO LINEA", 1, "R01", 99.0);
    const int zero = rata("SCADCLI", QDate(2026, 11, 4), "73", "NO LINEA", 1, "R01", 0.0);
    sql("UPDATE SCADCLI SET DESCRIZIONEBANCA='Banca Lombarda', CODICEBANCAABI='03069', CODICESPORTELLOCAB='01603', "
        "NCONTOCORRENTE='CC1', CODICENSBANCA=1 WHERE CODICEINTERNO IN (?, ?)",
        {c, zero});
    esportaVista("seconda.txt", [&] { script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        EXPECT_TRUE(f->windowTitle().startsWith("Avvisi flusso RiBa"));
        QStringList avvisi;
        for (int i = 0; i < f->ListViewSegnalazioni->topLevelItemCount(); ++i)
            avvisi << f->ListViewSegnalazioni->topLevelItem(i)->text(1) + " " +
                          f->ListViewSegnalazioni->topLevelItem(i)->text(3) + " " +
                          f->ListViewSegnalazioni->topLevelItem(i)->text(4);
        avvisi.sort();
        const QString emessa = QString::fromUtf8("Rata già emessa (richiesta di pagamento già presentata): esclusa dal "
                                                 "flusso RiBa");
        EXPECT_EQ(avvisi, (QStringList{"71 1 " + emessa, "71 2 " + emessa,
                                       QString::fromUtf8("73 1 Importo rata \"0,00\": esclusa dal flusso RiBa")}));
        f->ButtonChiudi->click();
        return f->result();
    }); });
    const QStringList righe = memo.split('\n');
    ASSERT_EQ(righe.size(), 9);
    EXPECT_EQ(righe.at(1).mid(33, 13), "0000000009900");
    EXPECT_EQ(righe.at(8).mid(45, 7), "0000001");
    EXPECT_EQ(scalar("SELECT EMESSARICHIESTAPAGAMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {c}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COALESCE(EMESSARICHIESTAPAGAMENTO,0) FROM SCADCLI WHERE CODICEINTERNO=?", {zero}).toInt(), 0);
}

// The mark is asked where it is set: a bill of the file found issued by
// the time the file is written (another run over the same instalments)
// stops the writing, naming it; no file and no mark are left.
TEST_F(EsportaRibaTest, ABillIssuedMeanwhileStopsTheWritingWithNothingLeft)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TExpRibaForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TExpRibaForm *>(d);
        f->EditFileDestinazione->setText(dir.filePath("riba.txt"));
        f->CheckEmessaRichiestaPagamento->setChecked(true);
        sql(QStringLiteral("UPDATE EDITASCA SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=%1").arg(b));
        script.expectMessage(ui::Kind::Error,
                             QString::fromUtf8("risulta già emessa in un altro flusso RiBa (documento n° 71, rata "
                                               "n° 2)"));
        f->ButtonEsporta->click();
        EXPECT_NE(f->result(), QDialog::Accepted);
        f->reject();
        return f->result();
    });
    w.FrameIntScadEdit1_1->ButtonEsporta->click();
    EXPECT_FALSE(QFile::exists(dir.filePath("riba.txt")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 AND CODICEPERSONA='R01'").toInt(), 0);
    EXPECT_FALSE(script.log().join('\n').contains("Errore interno"));
}

// A setting the file cannot carry is refused as the setting it is, never as
// an instalment with no document in the instalments' list; the road leaves
// nothing behind.
TEST_F(EsportaRibaTest, ARefusedSettingIsToldAsTheSetting)
{
    struct Caso {
        std::vector<std::pair<const char *, const char *>> impostazioni;
        const char *motivo;
    } casi[] = {
        {{{"RIBA_CodFissoTestaRiba", "I"}},
         "Attenzione: il codice fisso di testa del flusso RiBa (RIBA_CodFissoTestaRiba) \"I\" deve essere di 2 "
         "caratteri"},
        {{{"RIBA_CodFissoCodaRiba", "EFX"}},
         "Attenzione: il codice fisso di coda del flusso RiBa (RIBA_CodFissoCodaRiba) \"EFX\" deve essere di 2 "
         "caratteri"},
        {{{"RIBA_SeparatoreDecimali", "3"}, {"RIBA_SeparatoreSpecificato", "5"}},
         "Attenzione: il separatore dei decimali del flusso RiBa (RIBA_SeparatoreSpecificato) \"5\" deve essere un "
         "solo carattere, non una cifra"},
        // Both codes wrong: each named, in one message.
        {{{"RIBA_CodFissoTestaRiba", "I"}, {"RIBA_CodFissoCodaRiba", "E"}},
         "Attenzione: il codice fisso di testa del flusso RiBa (RIBA_CodFissoTestaRiba) \"I\" deve essere di 2 "
         "caratteri\rAttenzione: il codice fisso di coda del flusso RiBa (RIBA_CodFissoCodaRiba) \"E\" deve essere "
         "di 2 caratteri"},
    };
    for (const Caso &c : casi) {
        for (const auto &[nome, valore] : c.impostazioni)
            imposta(nome, valore);
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
        script.expectMessage("Confermare generazione", ui::Yes);
        script.expectMessage(ui::Kind::Error, QStringLiteral("Impossibile generare il flusso RiBa:\r") +
                                                  QString::fromUtf8(c.motivo) +
                                                  QStringLiteral("\rCorreggere e rieseguire l'operazione"));
        w.FrameIntScadEdit1_1->ButtonEsporta->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0) << c.motivo;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 AND CODICEPERSONA='R01'").toInt(),
                  0)
            << c.motivo;
        imposta("RIBA_CodFissoTestaRiba", "IB");
        imposta("RIBA_CodFissoCodaRiba", "EF");
        imposta("RIBA_SeparatoreDecimali", "0");
    }
}

TEST_F(EsportaRibaTest, ACollectedOrReturnedBillIsLeftOutOfTheFileAndOfTheMarks)
{
    // "Solo non emessa rich.pag.": a was collected and posted without ever
    // being issued (and its bank data are gone); c came back unpaid; b is
    // open, and its bills' registration (a posting) does not keep it out.
    sql("UPDATE INTSCAC SET SELEZIONE=1 WHERE ID=50");
    const int c = rata("SCADCLI", QDate(2026, 11, 2), "72", "NO LINEA", 1, "R01", 99.0);
    sql("UPDATE SCADCLI SET DESCRIZIONEBANCA='Banca Lombarda', CODICEBANCAABI='03069', CODICESPORTELLOCAB='01603', "
        "NCONTOCORRENTE='CC1', CODICENSBANCA=1 WHERE CODICEINTERNO=?",
        {c});
    sql("UPDATE SCADCLI SET PAGATO=1, CONTABILIZZATO=1, ID_CONTABILIZZATO=9, CODICEBANCAABI=NULL WHERE CODICEINTERNO=?",
        {a});
    sql("UPDATE SCADCLI SET PAGATO=2, CONTABILIZZATO=1, ID_CONTABILIZZATO=9 WHERE CODICEINTERNO=?", {c});
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=9 WHERE CODICEINTERNO=?", {b});
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 50));
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TSegnalazioniScadForm", [](QDialog *d) {
        auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
        EXPECT_TRUE(f->windowTitle().startsWith("Avvisi flusso RiBa"));
        EXPECT_EQ(f->ListViewSegnalazioni->topLevelItemCount(), 2);
        QStringList avvisi;
        for (int i = 0; i < f->ListViewSegnalazioni->topLevelItemCount(); ++i)
            avvisi << f->ListViewSegnalazioni->topLevelItem(i)->text(1) + " " +
                          f->ListViewSegnalazioni->topLevelItem(i)->text(3) + " " +
                          f->ListViewSegnalazioni->topLevelItem(i)->text(4);
        EXPECT_EQ(avvisi, (QStringList{QString::fromUtf8("71 1 Rata già pagata: esclusa dal flusso RiBa"),
                                       QString::fromUtf8("72 1 Rata insoluta: esclusa dal flusso RiBa")}));
        f->ButtonChiudi->click();
        return f->result();
    });
    esporta(true);
    w.FrameIntScadEdit1_1->ButtonEsporta->click();
    EXPECT_EQ(memo.split('\n').size(), 9);
    EXPECT_EQ(memo.split('\n').at(1).mid(33, 13), "0000000025050");
    EXPECT_EQ(scalar("SELECT EMESSARICHIESTAPAGAMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT EMESSARICHIESTAPAGAMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {b}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT EMESSARICHIESTAPAGAMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {c}).toInt(), 0);
}

TEST_F(EsportaRibaTest, TheExportWindowRefusesAMissingFolderAndAsksBeforeOverwriting)
{
    editasca(9001, a, "R01", "03069", "01603");
    schedule::TBanca banca;
    ASSERT_TRUE(scad->DecodificaBanca(1, banca));
    schedule::TExpRibaForm f(nullptr, scad.get(), QDate(2026, 12, 14));
    EXPECT_TRUE(f.windowTitle().startsWith("Export Ri.Ba. - Utente: "));
    EXPECT_TRUE(f.FileDestinazione().endsWith("/Bo261214.TXT")) << f.FileDestinazione().toStdString();
    EXPECT_FALSE(f.CheckEmessaRichiestaPagamento->isChecked());
    script.expectMessage("Nessun dato da esportare");
    f.EsportaClick();
    schedule::ArrayOfSegnalazioniScad s;
    ASSERT_TRUE(f.CaricaScadenze(9001, banca, {a}, s));
    EXPECT_EQ(f.EditABI->text(), "05387");
    EXPECT_EQ(f.MemoExpRiba->toPlainText().split('\n').size(), 9);

    f.EditFileDestinazione->setText(dir.filePath("manca/riba.txt"));
    script.expectMessage("Il percorso impostato non esiste");
    f.EsportaClick();
    QFile vecchio(dir.filePath("riba.txt"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    f.EditFileDestinazione->setText(dir.filePath("riba.txt"));
    script.expectMessage("Sovrascrivere il file?", ui::No);
    f.EsportaClick();
    ASSERT_TRUE(vecchio.open(QIODevice::ReadOnly));
    EXPECT_EQ(vecchio.readAll(), "vecchio");
    vecchio.close();
    // The close stores the folder of the file shown.
    f.reject();
    EXPECT_EQ(sessione->ValoreTabX("PercorsoExportRIBA", false), dir.path() + "/");
}

// The README's example on the whole demo firm: the view "RiBa clienti da
// emettere" exported as it stands, in the bank's standard layout.
class EsempioRibaTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        fmt::setEntryFormats(true);
    }
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        fmt::resetToSystem();
        qt::DataModuleTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(EsempioRibaTest, TheDemosRibaViewWritesAFileInTheBanksStandardLayout)
{
    ASSERT_TRUE(dir.isValid());
    // The view's bills: those of its bank.
    const int bills = scalar("SELECT COUNT(*) FROM SCADCLI WHERE TIPOPAGAMENTO=3 AND COALESCE(TIPODOC,0)=0 AND "
                             "COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0 AND CODICENSBANCA=(SELECT CODICENSBANCA FROM "
                             "INTSCAC WHERE ID=12)")
                          .toInt();
    ASSERT_GT(bills, 0);
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 12));
    // No notice: every bill has its bank, none is collected already.
    script.expectMessage("Confermare generazione", ui::Yes);
    script.expectModal("TExpRibaForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TExpRibaForm *>(d);
        f->EditFileDestinazione->setText(dir.filePath("riba.txt"));
        script.expectMessage(ui::Kind::Information, "Esportazione file terminata");
        f->ButtonEsporta->click();
        return f->result();
    });
    w.FrameIntScadEdit1_1->ButtonEsporta->click();
    QFile file(dir.filePath("riba.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = file.readAll().split('\n');
    ASSERT_EQ(righe.size(), 7 * bills + 2 + 1);
    for (int i = 0; i + 1 < righe.size(); ++i)
        EXPECT_EQ(righe.at(i).size(), 121) << i;
    // Record 14: the amount in cents on 13 digits, "-", our ABI and CAB
    // right after it (no CIN), the customer's bank at 70-79, the SIA code
    // at 92-96 and "4" at 97.
    const QByteArray r14 = righe.at(1);
    EXPECT_TRUE(r14.startsWith(" 140000001"));
    for (int i = 33; i < 46; ++i)
        EXPECT_TRUE(std::isdigit(r14.at(i))) << r14.toStdString();
    EXPECT_EQ(r14.mid(46, 11), "-0538712900");
    EXPECT_EQ(r14.mid(91, 6), "A1B2C4");
    // Record 40 of the first customer in the view's order (Bar Centrale):
    // town in 23, province in 2.
    EXPECT_EQ(righe.at(4).mid(45, 25), "Bologna                BO");
    EXPECT_EQ(r14.mid(69, 10), "0888302404");
    // The trailer counts the bills and the records.
    EXPECT_EQ(righe.at(righe.size() - 2).mid(45, 7).toInt(), bills);
    EXPECT_EQ(righe.at(righe.size() - 2).mid(82, 7).toInt(), 7 * bills + 2);
}

TEST(SegnalazioniScadForm, ButtonsMessageAndRows)
{
    schedule::TSegnalazioniScadForm f(nullptr, nullptr);
    EXPECT_TRUE(f.PanelMessaggio->isHidden());
    EXPECT_FALSE(f.PanelBottom1->isHidden());
    EXPECT_TRUE(f.PanelBottom2->isHidden());
    f.MostraPulsanti(0);
    EXPECT_TRUE(f.PanelBottom1->isHidden());
    EXPECT_FALSE(f.PanelBottom2->isHidden());
    f.MostraPulsanti(7);
    EXPECT_FALSE(f.PanelBottom2->isHidden());
    f.MostraPulsanti(1);
    EXPECT_FALSE(f.PanelBottom1->isHidden());
    EXPECT_TRUE(f.PanelBottom2->isHidden());
    f.SettaMessaggio(0, "giallo");
    EXPECT_EQ(f.PanelMessaggio->palette().color(QPalette::Window), QColor(Qt::yellow));
    f.SettaMessaggio(1, "rosso");
    EXPECT_EQ(f.PanelMessaggio->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(f.LabelMessaggio->text(), "rosso");
    schedule::TSegnalazioniScad s;
    s.DataDocumento = QDate(2026, 3, 5);
    s.NumeroDocumento = "12";
    s.CodicePersona = "C001";
    s.Messaggio = "testo";
    f.CaricaSegnalazioni({s});
    f.CaricaSegnalazioni({});
    f.CaricaSegnalazioni({s});
    ASSERT_EQ(f.ListViewSegnalazioni->topLevelItemCount(), 2);
    const QTreeWidgetItem *i = f.ListViewSegnalazioni->topLevelItem(1);
    EXPECT_EQ(i->text(0), "05/03/2026");
    EXPECT_EQ(i->text(3), "0");
    EXPECT_EQ(i->text(4), "testo");
    f.ButtonChiudi->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
}
