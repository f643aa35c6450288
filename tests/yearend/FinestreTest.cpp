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
