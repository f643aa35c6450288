// The schedule browser's other modes: suppliers, and the history made from
// a live view and browsed read-only; the instalment editor's refusals.

#include "tests/schedule/Fixture.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "schedule/windows/TIntScadForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Drives TIntScadForm by calling its methods directly. A dialog is queued on script before the
// call that raises it, and results are read back from the tables with scalar.
class IntScadModiTest : public ScheduleFinestreTest {
protected:
    // Fetches everything first, since fetchedCount tells how many rows have been read, not how
    // many the query would return.
    int righe(grid::QXVDataset *ds)
    {
        ds->fetchAll();
        return ds->fetchedCount();
    }
};

TEST_F(IntScadModiTest, SupplierModeReadsTheSuppliersViewsAndInstalments)
{
    // The third argument picks the schedule, 1 for suppliers and 0 for customers; the fourth opens
    // the history instead of the live views.
    schedule::TIntScadForm w(nullptr, sessione.get(), 1, false);
    EXPECT_TRUE(w.windowTitle().startsWith("Interrogazioni scadenze fornitori - Utente: "));
    EXPECT_EQ(righe(w.IntScad_Query), 1);
    EXPECT_EQ(w.FrameIntScadEdit1_1->LabelCodiceCliFor->text(), "Cod. Fornitore");
    // Suppliers' open instalments: 5, 6, 7.
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    // Answering Yes fills EDITASCA with the instalments found and moves to page 1. Edits stay in
    // that working table until the session is closed.
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    EXPECT_EQ(righe(w.EditaScad_Query), 3);
    EXPECT_TRUE(scalar("SELECT CODICEPERSONAALTERNATIVO FROM EDITASCA WHERE CODICEINTERNO=5").isNull());
    // The form is not shown in this test, so isVisible would be false for any field. isVisibleTo
    // tells whether this one was hidden on its own account.
    EXPECT_FALSE(w.FrameEditaScadEdit2_1->EditIDGiro->isVisibleTo(w.FrameEditaScadEdit2_1));
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    w.FrameEditaScadEdit2_1->EditDataScadenza->setText("15/01/2027");
    ASSERT_TRUE(w.EditaScad_Memorizzazione());
    // The edited row is already stored in EDITASCA here. The mark makes ChiudiSessione ask for the
    // update, and the Yes queued below lets it reach SCADFOR.
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT DATASCADENZA FROM SCADFOR WHERE CODICEINTERNO=6").toDate(), QDate(2027, 1, 15));
    // The customer with the same key is untouched.
    EXPECT_EQ(scalar("SELECT DATASCADENZA FROM SCADCLI WHERE CODICEINTERNO=6").toDate(), QDate(2026, 11, 4));
}

TEST_F(IntScadModiTest, HistoryIsMadeFromALiveViewAndBrowsedReadOnly)
{
    {
        // The inner block destroys the live form before the history form is opened further down.
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        // Pre-filled with the view's title, which is free among the headers.
        script.expectInput({"Scadenze clienti da incassare"});
        script.expectMessage("Storicizzazione effettuata");
        w.Storicizza();
        // The same title a second time is refused and asked for again; the last input, with false,
        // cancels, which ends the asking.
        script.expectInput({"Scadenze clienti da incassare"});
        script.expectMessage("il titolo inserito è già stato usato");
        script.expectInput({"x"}, false);
        w.Storicizza();
    }
    // One row only: the refused and cancelled second attempt left nothing behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOSCACLIT").toInt(), 1);
    // The live instalment 5 is paid meanwhile.
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=5");

    schedule::TIntScadForm h(nullptr, sessione.get(), 0, true);
    EXPECT_TRUE(h.windowTitle().startsWith("Storico interrogazioni scadenze clienti"));
    EXPECT_EQ(righe(h.IntScad_Query), 1);
    EXPECT_FALSE(h.FrameIntScadEdit1_1->ButtonNuovo->isEnabled());
    EXPECT_FALSE(h.FrameIntScadEdit1_1->ButtonStoricizza->isEnabled());
    EXPECT_EQ(h.FrameIntScadEdit1_1->ButtonEditaScadenze->text(), "&Dettagli scad.");
    h.EditaScadenze(); // no confirmation, no lock
    ASSERT_EQ(h.Pagina(), 1);
    // All four instalments kept in the history are listed, although 5 has since been marked paid
    // in SCADCLI.
    EXPECT_EQ(righe(h.EditaScad_Query), 4);
    EXPECT_FALSE(h.FrameEditaScadEdit1_1->ButtonEdit->isEnabled());
    ASSERT_TRUE(h.Posiziona(h.EditaScad_Grid, "CODICEINTERNO", 5));
    auto *f = h.FrameEditaScadEdit1_1;
    // Takes the key as text and shows the marks as they stand in SCADCLI now, so 5 reads SI for
    // paid after the update above.
    f->MostraStatiCorrenti("5");
    EXPECT_EQ(f->LabelStatoPagato->text(), "SI");
    EXPECT_EQ(f->LabelStatoEmessa->text(), "NO");
    // An instalment deleted meanwhile: the labels are empty.
    sql("DELETE FROM SCADCLI WHERE CODICEINTERNO=6");
    f->MostraStatiCorrenti("6");
    EXPECT_TRUE(f->LabelStatoPagato->text().isEmpty());
    // No message is queued: closing a history session returns to page 0 without a question.
    h.ChiudiSessione();
    EXPECT_EQ(h.Pagina(), 0);
}

TEST_F(IntScadModiTest, InstalmentEditorRefusals)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 7));
    w.EditScadenza();
    auto *e = w.FrameEditaScadEdit2_1;
    // One refusal: imposta changes the fields, messaggio is text expected in the resulting
    // message.
    struct Caso {
        std::function<void()> imposta;
        const char *messaggio;
    };
    // The cases build on each other and must run in this order. Each puts right the field the one
    // before left wrong, then breaks the next, so a single error is present at a time: the date
    // goes from 32/01/2027 to 31/01/2027 just as Tot.rate becomes "due".
    const std::vector<Caso> casi = {
        {[&] { e->EditDataScadenza->setText("32/01/2027"); }, "impostare una data valida per Data scadenza"},
        {[&] { e->EditDataScadenza->setText("31/01/2027"); e->EditTotaleRate->setText("due"); },
         "impostare un numero intero valido per Tot.rate"},
        {[&] { e->EditTotaleRate->setText("-2"); }, "impostare un numero intero valido per Tot.rate"},
        {[&] { e->EditTotaleRate->setText("2"); e->EditCodiceBanca->setText("77"); },
         "Attenzione: la banca impostata non esiste"},
        {[&] { e->EditCodiceBanca->clear(); e->EditIBAN->setText("IT00X"); }, "IBAN"},
        {[&] { e->EditIBAN->clear(); e->EditCodicePagamento->setText("999"); },
         "Attenzione: il pagamento impostato non esiste"},
        {[&] { e->EditCodicePagamento->setText("2"); e->EditCodiceNsBanca->setText("x"); },
         "impostare un codice valido per Cod. Ns. Banca"},
        {[&] {
             // Each of the two marks is acceptable alone; it is grouped and paid together that is
             // refused.
             e->EditCodiceNsBanca->clear();
             e->CheckRaggruppato->setChecked(true);
             e->RadioPagato->setValore(1);
         },
         "non è ammesso settare pagata una scadenza che fa parte di un raggruppamento"},
    };
    for (const Caso &c : casi) {
        c.imposta();
        script.expectMessage(QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(w.EditaScad_Memorizzazione()) << c.messaggio;
        // A refusal leaves the session in Modifica, so the next case goes on correcting the same
        // instalment.
        EXPECT_EQ(w.StatoSessione(), schedule::Modifica);
    }
    // Unchecking "Raggruppato" with a grouping code asks to empty it.
    e->RadioPagato->setValore(0);
    e->CheckRaggruppato->setChecked(false);
    // With the box unchecked, code 55 contradicts it; the Yes below empties the code, which is
    // then stored as null.
    e->EditCodiceIntRaggrupp->setText("55");
    script.expectMessage("Posso eliminare il valore in codice raggruppamento?", ui::Yes);
    ASSERT_TRUE(w.EditaScad_Memorizzazione());
    EXPECT_TRUE(scalar("SELECT CODICEINTRAGGRUPP FROM EDITASCA WHERE CODICEINTERNO=7").isNull());
    // The 2 typed in the fourth case has survived the later refusals and is stored with the rest.
    EXPECT_EQ(scalar("SELECT TOTALERATE FROM EDITASCA WHERE CODICEINTERNO=7").toInt(), 2);
    // Closes without SegnaModificata, so no update question is queued.
    w.ChiudiSessione();
}

// An edit of one field of an instalment writes back every other as it was
// read: a foreign IBAN, a long document number or series, a long account
// number come back whole, in the session and, once it is saved, in the
// schedule.
TEST_F(IntScadModiTest, AnEditKeepsTheLongTextsItDidNotTouch)
{
    const struct {
        const char *colonna, *valore;
    } casi[] = {
        {"CODICEIBAN", "MT84MALT011000012345MTLCAST001S"},
        {"NUMERODOCUMENTO", "FT/2026/000123/SEDE-MILANO"},
        {"LINEADOCUMENTO", "FILIALE-01"},
        {"NCONTOCORRENTE", "CC-0000-1234-5678-90"},
    };
    // The column name is put into the text because SQL cannot bind an identifier; the value is
    // bound. This runs before the session is opened, so that its rows are copied with the long
    // texts.
    for (const auto &c : casi)
        sql(QStringLiteral("UPDATE SCADCLI SET %1=? WHERE CODICEINTERNO=7").arg(c.colonna), {c.valore});
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 7));
    w.EditScadenza();
    // The note is the only field touched; the four columns above must pass through the editor
    // unchanged.
    w.FrameEditaScadEdit2_1->MemoNote->setPlainText("sollecitare");
    ASSERT_TRUE(w.EditaScad_Memorizzazione());
    // Checked here in EDITASCA and again below in SCADCLI, so a failure shows whether a text was
    // cut on storing the row or on writing it back.
    for (const auto &c : casi)
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM EDITASCA WHERE CODICEINTERNO=7").arg(c.colonna)).toString(),
                  QString::fromUtf8(c.valore));
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    w.ChiudiSessione();
    // Proves that the write to SCADCLI took place. Without it the checks below could pass on a
    // session that saved nothing, since the long texts were there from the start.
    EXPECT_EQ(scalar("SELECT NOTE FROM SCADCLI WHERE CODICEINTERNO=7").toString(), "sollecitare");
    for (const auto &c : casi)
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM SCADCLI WHERE CODICEINTERNO=7").arg(c.colonna)).toString(),
                  QString::fromUtf8(c.valore));
}

} // namespace
