// The closing window and the history window driven as a user would: the
// label of the latest closing, a run with its question and its end, the
// manual row dialog and the undo from the history.
#include "fiscal/windows/ChiuAperFForm.h"
#include "fiscal/windows/TStoChiuAperForm.h"
#include "fiscal/windows/TStoChiuAperInsManForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

class FinestreChiusura : public qt::DataModuleTest {};

TEST_F(FinestreChiusura, CloseThenUndoFromTheHistory)
{
    auto f = std::make_unique<fiscal::chiusura::TChiuAperFForm>(nullptr, dm.get());
    EXPECT_TRUE(f->windowTitle().startsWith("Chiusura e riapertura - Utente: "));
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2023\n- Data ultima apertura: 01/01/2024");

    // A refused check says so and writes nothing.
    f->EditDataChiusura->setText("31/12/2026");
    f->EditDataApertura->setText("31/12/2026");
    script.expectMessage(ui::Kind::Warning, "La data apertura deve essere successiva alla data chiusura");
    f->ButtonChiusuraRiapertura->click();

    f->EditDataApertura->setText("01/01/2027");
    script.expectMessage(ui::Kind::Confirmation, "Avviare la chisura al 31/12/2026 e la riapertura al 01/01/2027?",
                         ui::Yes);
    script.expectMessage(ui::Kind::Information, "Elaborazione completata");
    f->ButtonChiusuraRiapertura->click();
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2026\n- Data ultima apertura: 01/01/2027");

    // The history: a manual row without opening, then the undo of the 2026
    // closing takes both rows of that date away.
    auto h = std::make_unique<fiscal::chiusura::TStoChiuAperForm>(nullptr, dm.get());
    script.expectModal("StoChiuAperInsManForm", [](QDialog *d) {
        auto *m = static_cast<fiscal::chiusura::TStoChiuAperInsManForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        m->EditDataChiusura->setText("31/12/2026");
        m->ButtonOkClick();
        return d->result();
    });
    h->ButtonInserimentoManuale->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'").toInt(), 2);
    script.expectMessage(ui::Kind::Confirmation, "Annullare la chiusura effettuata in data 31/12/2026?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Elaborazione completata");
    h->ButtonAnnullaUltimaChiusura->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)").toInt(), 0);
    // The demo's 2023 row has no closing's registrations with it: the undo
    // offers to take the row back, and keeps it when told no.
    script.expectMessage(ui::Kind::Confirmation,
                         "Nessuna registrazione di chiusura accompagna il record dello storico con data chiusura "
                         "31/12/2023 e data apertura 01/01/2024 (inserito manualmente).\rEliminare il record dallo "
                         "storico?",
                         ui::No);
    h->ButtonAnnullaUltimaChiusura->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT").toInt(), 1);
    h.reset();
    f->CheckUltimaChiusura();
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2023\n- Data ultima apertura: 01/01/2024");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// Under the block date the closing's first entry is refused by the books'
// rule: the window tells the rule and the entry as a warning, not as an
// internal error, and the run keeps nothing.
TEST_F(FinestreChiusura, AClosingUnderTheBlockDateTellsTheRule)
{
    impostazione("AbilitaBloccoData", "1");
    impostazione("DataLimiteBlocco", "31/12/2026");
    const QVariant totali = scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI");
    auto f = std::make_unique<fiscal::chiusura::TChiuAperFForm>(nullptr, dm.get());
    f->EditDataChiusura->setText("31/12/2026");
    f->EditDataApertura->setText("01/01/2027");
    script.expectMessage(ui::Kind::Confirmation, "Avviare la chisura al 31/12/2026 e la riapertura al 01/01/2027?",
                         ui::Yes);
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: la registrazione presenta una data precedente alla data blocco 31/12/2026\r"
                         "Registrazione del 31/12/2026 (causale 9): non è stata memorizzata");
    f->ButtonChiusuraRiapertura->click();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_FALSE(script.log().join("\n").contains("Errore interno")) << script.log().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI"), totali);
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2023\n- Data ultima apertura: 01/01/2024");
}

// A refusal the archive itself raises (one of its exceptions, as an archive
// that asks for a later program does) reaches the user as its sentence
// alone, never after the words of an internal error, whichever step of the
// closing meets it: a registration (the journal's writer), the running
// totals (the chart's recalculation) or the log row. Nothing is kept.
TEST_F(FinestreChiusura, AnArchiveRefusalIsToldAsItsSentenceAlone)
{
    const QString frase = QStringLiteral("Questo archivio richiede la versione 2099.12.31 del programma: aggiornare "
                                         "il programma prima di usarlo");
    // The archive's own exception, raised with its sentence as the archive's
    // triggers raise it.
    const QString solleva = "EXCEPTION PROGRAMMA_DA_AGGIORNARE '" + frase + "'";
    struct Caso {
        const char *nome;
        QString innesco;
    };
    const Caso casi[] = {
        {"a closing registration",
         "CREATE TRIGGER T_PROVA FOR PNOTA BEFORE INSERT AS BEGIN IF (NEW.CAUSALE = 11) THEN " + solleva + "; END"},
        {"the running totals",
         "CREATE TRIGGER T_PROVA FOR PCONTI BEFORE UPDATE AS BEGIN IF (NEW.PROGRDARE IS DISTINCT FROM OLD.PROGRDARE OR "
         "NEW.PROGRAVERE IS DISTINCT FROM OLD.PROGRAVERE) THEN " + solleva + "; END"},
        {"the log row", "CREATE TRIGGER T_PROVA FOR LOGCHIUAPECONT BEFORE INSERT AS BEGIN " + solleva + "; END"},
    };
    const QVariant registrazioni = scalar("SELECT COUNT(*) FROM PNOTA");
    const QVariant totali = scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI");
    auto f = std::make_unique<fiscal::chiusura::TChiuAperFForm>(nullptr, dm.get());
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        sql(caso.innesco);
        script.reset();
        f->EditDataChiusura->setText("31/12/2026");
        f->EditDataApertura->setText("01/01/2027");
        script.expectMessage(ui::Kind::Confirmation,
                             "Avviare la chisura al 31/12/2026 e la riapertura al 01/01/2027?", ui::Yes);
        script.expectMessage(ui::Kind::Error, frase);
        f->ButtonChiusuraRiapertura->click();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        ASSERT_FALSE(script.log().isEmpty());
        EXPECT_EQ(script.log().last(), "error: " + frase);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA"), registrazioni);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'").toInt(), 0);
        EXPECT_EQ(scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI"), totali);
        sql("DROP TRIGGER T_PROVA");
    }
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2023\n- Data ultima apertura: 01/01/2024");
}

#include "fiscal/windows/TExportBilancioForm.h"
#include "fiscal/windows/TStBilancioForm.h"
#include "fiscal/TBilancio.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/Schiacciati.h"
#include "framework/print/StampaQXVStampa2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>

// The range check in the order of its messages; a clean range gives an
// engine with the range, the numbers and the natures the combo names; a
// journal row with a VAT code CODIVA does not know stops it.
TEST_F(FinestreChiusura, BalanceWindowChecksTheRange)
{
    auto f = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    EXPECT_TRUE(f->windowTitle().startsWith("Stampa stato patrimoniale / conto economico - Utente: "));
    struct Caso {
        const char *di, *ni, *df, *nf, *avviso;
    };
    const Caso casi[] = {
        {"", "", "31/12/2026", "", "Si prega di specificare una data inziale"},
        {"31/02/2026", "", "31/12/2026", "", "Si prega di specificare una data inziale valida"},
        {"01/01/2026", "x", "", "", "Si prega di specificare un numero registrazione inziale valido"},
        {"01/01/2026", "", "", "", "Si prega di specificare una data finale"},
        {"01/01/2026", "", "31/13/2026", "", "Si prega di specificare una data finale valida"},
        {"01/01/2026", "", "31/12/2026", "y", "Si prega di specificare un numero registrazione finale valido"},
        {"02/01/2026", "1", "01/01/2026", "9", "Si prega di specificare un range date valido"},
    };
    for (const Caso &c : casi) {
        f->EditDataIniziale->setText(c.di);
        f->EditNumeroIniziale->setText(c.ni);
        f->EditDataFinale->setText(c.df);
        f->EditNumeroFinale->setText(c.nf);
        script.expectMessage(ui::Kind::Warning, c.avviso);
        EXPECT_EQ(f->ControllaIntervallo(), nullptr) << c.avviso;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();

    f->EditDataIniziale->setText("01/01/2026");
    f->EditNumeroIniziale->setText("3");
    f->EditDataFinale->setText("31/12/2026");
    f->EditNumeroFinale->setText("");
    const struct {
        int voce;
        bool patrimoniale, economico;
    } nature[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const auto &n : nature) {
        f->ComboTipoStampa->setCurrentIndex(n.voce);
        const auto b = f->ControllaIntervallo();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->DataInizio, QDate(2026, 1, 1));
        EXPECT_EQ(b->DataFine, QDate(2026, 12, 31));
        EXPECT_EQ(b->NRegInizio, 3);
        EXPECT_EQ(b->NRegFine, 0);
        EXPECT_EQ(b->Patrimoniale, n.patrimoniale) << n.voce;
        EXPECT_EQ(b->Economico, n.economico) << n.voce;
    }

    const int reg = scalar("SELECT FIRST 1 CODICEINTERNO FROM PNOTA WHERE DATAREGISTRAZIONE >= '2026-01-01' "
                           "ORDER BY CODICEINTERNO").toInt();
    ASSERT_GT(reg, 0);
    // A row left by another program, on a VAT code the archive does not have.
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA) "
        "VALUES (?, 99, '05001000001', 'D', 0, 77)",
        {reg});
    f->EditNumeroIniziale->clear();
    script.expectMessage(ui::Kind::Warning, "Attenzione: trovato codice IVA 77 non codificato sulla registrazione con ID " +
                                                QString::number(reg));
    EXPECT_EQ(f->ControllaIntervallo(), nullptr);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// "&Stampa": the question, the computation with the window's options and the
// print dialog; a range without registrations says so and prints nothing.
TEST_F(FinestreChiusura, BalanceWindowPrints)
{
    qt::FakeEngine fake;
    auto f = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    f->Motore = &fake;
    f->EditDataIniziale->setText("01/01/2024");
    f->EditDataFinale->setText("31/12/2026");
    f->RadioMastriContiSottoconti->click();
    f->CheckContiClienti->setChecked(true);
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?", ui::Yes);
    script.expectModal("StampaQXVDialogForm", [](QDialog *d) {
        static_cast<stampa::TStampaQXVDialogForm *>(d)->ButtonStampa->click();
        return 1;
    });
    f->ButtonStampa->click();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    const QString chiamate = fake.calls.join('\n');
    EXPECT_TRUE(chiamate.contains("TipoStampa=SP")) << chiamate.toStdString();
    EXPECT_FALSE(chiamate.contains("TipoStampa=CE")) << chiamate.toStdString();
    EXPECT_TRUE(chiamate.contains("TipoRiga=5")) << "sottoconti printed";
    EXPECT_TRUE(chiamate.contains("DataInizio=01/01/2024")) << chiamate.toStdString();

    // No: nothing computed, nothing printed.
    fake.calls.clear();
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?", ui::No);
    f->ButtonStampa->click();
    EXPECT_TRUE(fake.calls.isEmpty());

    f->EditDataIniziale->setText("01/01/1990");
    f->EditDataFinale->setText("31/12/1990");
    script.expectMessage(ui::Kind::Confirmation, "Avviare la stampa?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Nessuna registrazione trovata");
    f->ButtonStampa->click();
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The two radio items enable and clear the customer and supplier boxes; the
// window stores its four options when it closes and reads them when it opens.
TEST_F(FinestreChiusura, BalanceWindowKeepsItsOptions)
{
    auto f = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    EXPECT_TRUE(f->RadioSoloMastriConti->isChecked());
    EXPECT_FALSE(f->CheckContiClienti->isEnabled());
    EXPECT_FALSE(f->CheckContiFornitori->isEnabled());
    f->RadioMastriContiSottoconti->click();
    ASSERT_TRUE(f->CheckContiClienti->isEnabled());
    f->CheckContiClienti->setChecked(true);
    f->CheckContiFornitori->setChecked(true);
    f->RadioSoloMastriConti->click();
    EXPECT_FALSE(f->CheckContiClienti->isEnabled());
    EXPECT_FALSE(f->CheckContiClienti->isChecked());
    EXPECT_FALSE(f->CheckContiFornitori->isChecked());

    f->RadioMastriContiSottoconti->click();
    f->CheckContiFornitori->setChecked(true);
    f->CheckEscludiContiSaldoZero->setChecked(true);
    f->close();
    dm->TransazionePrincipale().restart();
    TTabXForm *s = dm->Sessione();
    EXPECT_EQ(s->ValoreTabX("StBilancio_RadioMastri", false), "1");
    EXPECT_EQ(s->ValoreTabX("StBilancio_CheckContiCli", false), "0");
    EXPECT_EQ(s->ValoreTabX("StBilancio_CheckContiFor", false), "1");
    EXPECT_EQ(s->ValoreTabX("StBilancio_CheckEscludiSaldiZero", false), "1");

    auto g = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    EXPECT_TRUE(g->RadioMastriContiSottoconti->isChecked());
    EXPECT_TRUE(g->CheckContiClienti->isEnabled());
    EXPECT_FALSE(g->CheckContiClienti->isChecked());
    EXPECT_TRUE(g->CheckContiFornitori->isChecked());
    EXPECT_TRUE(g->CheckEscludiContiSaldoZero->isChecked());
    // An unknown radio value leaves the default.
    impostazione("StBilancio_RadioMastri", "7");
    dm->TransazionePrincipale().restart();
    auto h = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    EXPECT_TRUE(h->RadioSoloMastriConti->isChecked());
    EXPECT_FALSE(h->CheckContiFornitori->isEnabled());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The proposed name: the stored file's folder (none when the stored name
// has none) + "BIL_" + the start year, with the format's extension.
TEST(ExportBilancio, ProposedName)
{
    const struct {
        const char *memorizzato;
        bool excel;
        const char *atteso;
    } casi[] = {
        {"", false, "BIL_2026.csv"},
        {"", true, "BIL_2026.xls"},
        {"bilancio.xls", false, "BIL_2026.csv"},
        {"/srv/bilanci/vecchio.csv", true, "/srv/bilanci/BIL_2026.xls"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(fiscal::TExportBilancioForm::NomeProposto(c.memorizzato, 2026, c.excel), c.atteso) << c.memorizzato;
}

// An export through the dialog: with no stored keys every box is unchecked
// and the format is "Csv"; the file name follows the format; the dialog fits
// a laptop screen; a file that exists is overwritten only after Yes; the
// options are stored when the dialog closes and read at the next opening.
TEST_F(FinestreChiusura, BalanceExportThroughTheDialog)
{
    auto f = std::make_unique<fiscal::TStBilancioForm>(nullptr, dm.get());
    f->EditDataIniziale->setText("01/01/2024");
    f->EditDataFinale->setText("31/12/2026");
    QTemporaryDir dir;
    const QString file = dir.filePath("bil.csv");
    script.expectModal("ExportBilancioForm", [&](QDialog *d) {
        auto *e = static_cast<fiscal::TExportBilancioForm *>(d);
        for (QCheckBox *c : e->GroupOpzioni->findChildren<QCheckBox *>())
            EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
        EXPECT_EQ(e->GroupOpzioni->findChildren<QCheckBox *>().size(), 8);
        EXPECT_EQ(e->GruppoFormato->checkedId(), 0);
        EXPECT_FALSE(e->RadioEsponi->isEnabled());
        EXPECT_EQ(e->EditFile->text(), "BIL_2024.csv");

        e->show();
        QApplication::processEvents();
        EXPECT_LE(e->frameGeometry().width(), ModuleWindow::LarghezzaMassima);
        EXPECT_LE(e->frameGeometry().height() + ModuleWindow::AltezzaTitolo, ModuleWindow::AltezzaMassima);
        const QStringList stretti = qt::controlliSchiacciati(e);
        EXPECT_TRUE(stretti.isEmpty()) << stretti.join("\n").toStdString();

        // The format swaps the extension only; an empty name stays empty.
        e->GruppoFormato->button(1)->click();
        EXPECT_EQ(e->EditFile->text(), "BIL_2024.xls");
        e->EditFile->setText(dir.filePath("conti.2024.csv"));
        e->GruppoFormato->button(1)->click();
        EXPECT_EQ(e->EditFile->text(), dir.filePath("conti.2024.xls"));
        e->EditFile->clear();
        e->GruppoFormato->button(0)->click();
        EXPECT_EQ(e->EditFile->text(), "");

        script.expectMessage(ui::Kind::Warning, "Attenzione: specificare il percorso ed il nome del file da esportare");
        e->ButtonExport->click();
        e->EditFile->setText(dir.filePath("manca/bil.csv"));
        script.expectMessage(ui::Kind::Warning, "Attenzione: il percorso indicato non esiste");
        e->ButtonExport->click();

        e->CheckStaPat->setChecked(true);
        e->CheckContiCli->setChecked(true);
        e->CheckContiFor->setChecked(true);
        e->CheckNascondiSaldiApertura->setChecked(true);
        e->EditFile->setText(file);
        script.expectMessage(ui::Kind::Confirmation, "Confermare l'esportazione del bilancio?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
        e->ButtonExport->click();
        {
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::ReadOnly));
            const QByteArray testo = out.readAll();
            EXPECT_TRUE(testo.startsWith("Sottoconto;Descrizione;Progressivo Dare;Progressivo Avere;Saldo Dare;Saldo "
                                         "Avere;\r\n"))
                << testo.left(200).constData();
            EXPECT_GT(testo.count("\r\n"), 1);
        }

        // Present now: the warning names it, and No leaves it as it is.
        QFile(file).open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.expectMessage(ui::Kind::Warning,
                             "Confermare l'esportazione del bilancio?\rAttenzione: il file " + file +
                                 " esiste già e verrà sovrascritto",
                             ui::No);
        e->ButtonExport->click();
        EXPECT_EQ(QFileInfo(file).size(), 0);
        e->ButtonChiudi->click();
        return e->result();
    });
    f->ButtonExport->click();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();

    // The dialog stored its options; the next one opens with them.
    dm->TransazionePrincipale().restart();
    TTabXForm *s = dm->Sessione();
    EXPECT_EQ(s->ValoreTabX("ExportBilancio_CheckStaPat", false), "1");
    EXPECT_EQ(s->ValoreTabX("ExportBilancio_CheckConEc", false), "0");
    EXPECT_EQ(s->ValoreTabX("ExportBilancio_RadioFormatoExport", false), "0");
    EXPECT_EQ(s->ValoreTabX("ExportBilancio_File", false), file);
    script.expectModal("ExportBilancioForm", [&](QDialog *d) {
        auto *e = static_cast<fiscal::TExportBilancioForm *>(d);
        EXPECT_TRUE(e->CheckStaPat->isChecked());
        EXPECT_TRUE(e->CheckNascondiSaldiApertura->isChecked());
        EXPECT_FALSE(e->CheckNascondiSaldi->isChecked());
        EXPECT_EQ(e->EditFile->text(), dir.filePath("BIL_2024.csv"));
        e->reject();
        return e->result();
    });
    f->ButtonExport->click();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}
