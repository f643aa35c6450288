// A books' rule (the block date) met by each posting window of the schedule:
// the paid posting, the unpaid charge-back, the payment of an unpaid bill and
// the transfer of bills to the bank. Each tells the rule as the writer
// words it, naming the entry, as a warning, never as an internal error; and
// nothing of the run is kept, entries or marks.

#include "tests/schedule/Fixture.h"

#include "framework/widgets/EditData.h"
#include "schedule/windows/ContPagForm.h"
#include "schedule/windows/ContPagInsForm.h"
#include "schedule/windows/ContabInsolutForm.h"
#include "schedule/windows/TInsDataGiroEffettiBancaForm.h"
#include "schedule/windows/TIntScadForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// First line of the warning, shared by all three tests, which append the entry's date to it. The
// date in it must stay equal to DataLimiteBlocco in SetUp, or no expected message matches.
const QString Blocco = "Attenzione: la registrazione presenta una data precedente alla data blocco 31/12/2026\r";

class RegoleFinestreScadenze : public ScheduleFinestreTest {
protected:
    // The base fixture is set up first, since the statements and settings below need its archive.
    // Emptying the journal is what lets the tests expect a plain zero from voci().
    void SetUp() override
    {
        ScheduleFinestreTest::SetUp();
        svuotaGiornale();
        // Bank 1 has a bill once it collects it: its charge-back credits
        // the bank.
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=0 WHERE CODICE=1");
        impostazione("AbilitaBloccoData", "1");
        // The entries dated 02/11, 30/11 and 05/12/2026 in the tests fall under this limit;
        // 02/01/2027 lies beyond it.
        impostazione("DataLimiteBlocco", "31/12/2026");
    }
    // Returns void because the ASSERT macros need it; a failed one leaves this helper, not the
    // test that called it. The message is queued before EditaScadenze, which shows it while
    // running.
    void apri(schedule::TIntScadForm &w)
    {
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate 8 scadenze", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
    }
    // The last thing the window said, as "kind: text".
    QString detto() const { return script.log().isEmpty() ? QString() : script.log().last(); }
    // Counts the whole table without a filter, so it tells what a run left only because SetUp
    // emptied the journal.
    int voci() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
};

TEST_F(RegoleFinestreScadenze, ThePaidPostingTellsTheRuleAndKeepsNothing)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    // Written straight into the session's copy: the preview built from session s then has exactly
    // these two rows.
    sql("UPDATE EDITASCA SET PAGATO=1, NOTE=NULL WHERE CODICESESSIONE=? AND CODICEINTERNO IN (6, 7)", {s});
    {
        schedule::TContPagForm f(&w, w.DataModule(), s, 0);
        ASSERT_TRUE(f.CaricaAnteprima());
        ASSERT_EQ(f.GridAnteprima->rowCount(), 2);
        f.EditCausalePag->setText("1");
        f.CheckUnicaRegistrazione->setChecked(false);
        // One instalment is dated after the block date: the other's refusal
        // still undoes the whole run.
        f.GridAnteprima->item(1, 6)->setText("02/01/2027");
        // Read from the grid rather than fixed here, because the warning must name the date of the
        // row left unchanged.
        const QString altra = f.GridAnteprima->item(0, 6)->text();
        // The expected text stops at the date; the end of the message is checked apart, on the
        // last log entry.
        script.expectMessage(ui::Kind::Warning, Blocco + "Registrazione del " + altra);
        f.ButtonContabilizzaClick();
        EXPECT_FALSE(detto().contains("Errore interno")) << detto().toStdString();
        EXPECT_TRUE(detto().endsWith(": non è stata memorizzata")) << detto().toStdString();
        EXPECT_FALSE(f.ContabilizzazioneEffettuata());
    }
    // Zero also covers the row dated 02/01/2027, which the block date alone would have let
    // through.
    EXPECT_EQ(voci(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND ID_CONTABILIZZATO IS NOT NULL", {s})
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 0);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    // The state was changed by SQL, behind the window. Marking the session modified makes closing
    // ask its question, and the No queued above keeps the live instalments as they were.
    w.SegnaModificata();
    w.ChiudiSessione();
}

TEST_F(RegoleFinestreScadenze, TheChargeBackAndThePaymentOfAnUnpaidBillTellTheRule)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
    // Reads the session again and stands on instalment 5, so that the window works on the state
    // just written by SQL.
    w.RiapriSessione(5);
    // Queued before the call that opens the dialog: the handler plays the user, and the cast
    // relies on the class name given here.
    script.expectModal("TContabInsolutForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContabInsolutForm *>(d);
        f->EditDataRegistraz->setText("05/12/2026");
        f->ButtonSiClick();
        return f->result();
    });
    script.expectMessage(ui::Kind::Warning,
                         Blocco + "Registrazione del 05/12/2026 (documento n° 4 del 20/10/2026): non è stata memorizzata");
    w.ContabilizzaInsoluto();
    EXPECT_FALSE(detto().contains("Errore interno")) << detto().toStdString();
    EXPECT_EQ(voci(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND ID_CONTABILIZZATO_INS IS NOT NULL", {s})
                  .toInt(),
              0);
    // COALESCE lets a mark that was never written, NULL, count as 0.
    EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO_INS, 0) FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 0);

    // State 3 is a paid unpaid bill, the one this second posting handles. It has its own pair of
    // columns, ending in PAGINS, checked below.
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
    w.RiapriSessione(5);
    script.expectModal("TContPagInsForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagInsForm *>(d);
        // The proposed date is left as it is: it already falls under the block date, and the
        // warning must repeat it.
        EXPECT_EQ(f->EditDataRegistraz->text(), "30/11/2026");
        f->EditCausalePag->setText("1");
        f->ButtonSiClick();
        return f->result();
    });
    script.expectMessage(ui::Kind::Warning,
                         Blocco + "Registrazione del 30/11/2026 (documento n° 4 del 20/10/2026): non è stata memorizzata");
    w.ContabPagInsoluto();
    EXPECT_FALSE(detto().contains("Errore interno")) << detto().toStdString();
    EXPECT_EQ(voci(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND ID_CONTABILIZZATO_PAGINS IS NOT NULL",
                     {s})
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO_PAGINS, 0) FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 0);
    // Neither refused posting may leave the session modified; that is why closing is expected to
    // ask nothing here.
    EXPECT_FALSE(w.SessioneModificata());
    w.ChiudiSessione();
}

// The bills-to-bank transfer window: its date under the block date.
TEST_F(RegoleFinestreScadenze, TheTransferToTheBankTellsTheRule)
{
    // Clears bank 2 of its instalments, so that the view created below finds just the two new
    // bills.
    sql("UPDATE SCADCLI SET CODICENSBANCA=1 WHERE CODICENSBANCA=2");
    QList<int> bolle;
    // The amount also serves as document number: 400.0 becomes "400", which the next statement
    // looks for.
    for (double importo : {400.0, 500.0})
        bolle << rata("SCADCLI", QDate(2026, 10, 31), QString::number(importo), "NO LINEA", 1, "C001", importo);
    // The NULL bank keeps the update to rows not yet assigned, even if another instalment has the
    // same document number.
    sql("UPDATE SCADCLI SET CODICENSBANCA=2, TIPOPAGAMENTO=3, CODICEPAGAMENTO=3, CONTABILIZZATO=1, "
        "EMESSARICHIESTAPAGAMENTO=1 WHERE CODICENSBANCA IS NULL AND NUMERODOCUMENTO IN ('400', '500')");
    sql("INSERT INTO INTSCAC (ID, TITOLO, CODICENSBANCA, TIPOREPORT, ORDINAMENTO, SELEZIONE, SELEZIONE1, "
        "NOTECREDITODETR) VALUES (20, 'Effetti banca 2', 2, 1, 0, 4, 2, 0)");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 2 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    script.expectModal("TInsDataGiroEffettiBancaForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TInsDataGiroEffettiBancaForm *>(d);
        // Later than the bills' own date, 31/10/2026, yet still under the block date.
        f->EditDataRegistrazione->setText("02/11/2026");
        f->ButtonOkClick();
        return f->result();
    });
    script.expectMessage(ui::Kind::Warning, Blocco + "Registrazione del 02/11/2026");
    w.GiroEffettiBanca();
    EXPECT_FALSE(detto().contains("Operazione fallita")) << detto().toStdString();
    EXPECT_EQ(voci(), 0);
    // No bill may keep a link to a transfer entry that was not stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_GIRO_EFFETTO_A_BANCA IS NOT NULL").toInt(), 0);
    w.ChiudiSessione();
}

} // namespace
