// The closing window and the history window driven as a user would: the
// label of the latest closing, a run with its question and its end, the
// manual row dialog and the undo from the history.
#include "fiscal/ChiuAperFForm.h"
#include "fiscal/StoChiuAperForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

class FinestreChiusura : public qt::DataModuleTest {};

TEST_F(FinestreChiusura, CloseThenUndoFromTheHistory)
{
    auto f = std::make_unique<TChiuAperFForm>(nullptr, dm.get());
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
    auto h = std::make_unique<TStoChiuAperForm>(nullptr, dm.get());
    script.expectModal("StoChiuAperInsManForm", [](QDialog *d) {
        auto *m = static_cast<TStoChiuAperInsManForm *>(d);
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
    h.reset();
    f->CheckUltimaChiusura();
    EXPECT_EQ(f->LabelUltimaChiusura->text(), "- Data ultima chiusura: 31/12/2023\n- Data ultima apertura: 01/01/2024");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

#include "fiscal/StBilancioForm.h"
#include "fiscal/Bilancio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

TEST_F(FinestreChiusura, BalanceWindowChecksAndExports)
{
    auto f = std::make_unique<TStBilancioForm>(nullptr, dm.get());
    EXPECT_FALSE(f->CheckContiClienti->isEnabled());
    struct Caso {
        const char *di, *ni, *df, *nf, *avviso;
    };
    const Caso casi[] = {
        {"", "", "31/12/2026", "", "Si prega di specificare una data inziale"},
        {"31/02/2026", "", "31/12/2026", "", "Si prega di specificare una data inziale valida"},
        {"01/01/2026", "x", "31/12/2026", "", "Si prega di specificare un numero registrazione inziale valido"},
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
    // An export through the dialog: with no stored keys every box is
    // unchecked and the format is "Csv"; the proposed name has no folder.
    f->EditDataIniziale->setText("01/01/2024");
    f->EditNumeroIniziale->clear();
    f->EditDataFinale->setText("31/12/2026");
    f->EditNumeroFinale->clear();
    QTemporaryDir dir;
    const QString file = dir.filePath("bil.csv");
    script.expectModal("ExportBilancioForm", [&](QDialog *d) {
        auto *e = static_cast<TExportBilancioForm *>(d);
        EXPECT_FALSE(e->CheckStaPat->isChecked());
        EXPECT_EQ(e->GruppoFormato->checkedId(), 0);
        EXPECT_EQ(e->EditFile->text(), "BIL_2024.csv");
        e->CheckStaPat->setChecked(true);
        e->CheckNascondiSaldiApertura->setChecked(true);
        e->EditFile->setText(file);
        e->ButtonExportClick();
        e->reject();
        return int(QDialog::Rejected);
    });
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'esportazione del bilancio?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    f->ButtonExport->click();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readLine().startsWith("Sottoconto;Descrizione;Progressivo Dare;Progressivo Avere;\r\n"));
    // The dialog stored its options.
    dm->TransazionePrincipale().restart();
    EXPECT_EQ(dm->Sessione()->ValoreTabX("ExportBilancio_CheckStaPat", false), "1");
    EXPECT_EQ(dm->Sessione()->ValoreTabX("ExportBilancio_File", false), file);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}
