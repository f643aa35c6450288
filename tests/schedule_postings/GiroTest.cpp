// Transfer of RiBa bills to the bank: the bills-to-bank flag of a session,
// the refusal, the date dialog with the Part's count and amount, the entry
// and the bills marked paid with its key, in the session and in the live
// table at once.

#include "tests/schedule/Fixture.h"

#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/InUso.h"
#include "schedule/GiroEffetti.h"
#include "schedule/windows/TInsDataGiroEffettiBancaForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QLabel>
#include <QPushButton>

namespace {

class GiroTest : public ScheduleFinestreTest {
protected:
    void SetUp() override
    {
        ScheduleFinestreTest::SetUp();
        svuotaGiornale();
        sql("UPDATE SCADCLI SET CODICENSBANCA=1 WHERE CODICENSBANCA=2");
        // Three RiBa bills of bank 2 due on one date, posted when issued: 1,234.50 in all.
        for (double importo : {400.0, 500.0, 334.5})
            bolle << rata("SCADCLI", QDate(2026, 10, 31), QString::number(importo), "NO LINEA", 1, "C001", importo);
        sql("UPDATE SCADCLI SET CODICENSBANCA=2, TIPOPAGAMENTO=3, CODICEPAGAMENTO=3, CONTABILIZZATO=1, "
            "EMESSARICHIESTAPAGAMENTO=1 WHERE CODICENSBANCA IS NULL AND NUMERODOCUMENTO IN ('400', '500', '334.5')");
        sql("INSERT INTO INTSCAC (ID, TITOLO, CODICENSBANCA, TIPOREPORT, ORDINAMENTO, SELEZIONE, SELEZIONE1, "
            "NOTECREDITODETR) VALUES (20, 'Effetti banca 2', 2, 1, 0, 4, 2, 0)");
    }
    QList<int> bolle;
};

TEST_F(GiroTest, BillsGoToTheBankWithOneEntryAndAreMarkedPaidLive)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    EXPECT_TRUE(w.GiroEffetti());
    EXPECT_EQ(w.FrameEditaScadEdit1_1->ButtonContabilizzaPagato->text(), "&Contab.tutto emesso");
    const qint64 s = w.CodiceSessione();

    // One bill not posted yet: refused, naming that bill (its invoice and
    // due date) and no other.
    sql("UPDATE EDITASCA SET CONTABILIZZATO=0 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, bolle[0]});
    const QString documento = scalar("SELECT NUMERODOCUMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {bolle[0]}).toString();
    const QString data =
        scalar("SELECT DATADOCUMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {bolle[0]}).toDate().toString("dd/MM/yyyy");
    script.expectMessage(ui::Kind::Warning,
                         "Operazione non consentita\n\nSelezionate scadenze che non sono contabilizzate con giro in "
                         "cassa effetti (contabilizzare prima la fattura e i suoi effetti, o gli effetti emessi con "
                         "\"Contab.tutto emesso\"):\n- fattura n° "
                             + documento + " del " + data + ", rata n° 1 in scadenza al 30/11/2026");
    w.GiroEffettiBanca();
    EXPECT_UI_CLEAN(script);
    {
        const schedule::ControlloGiro c = schedule::ControllaGiro(sessione->IBDatabase1, s);
        EXPECT_FALSE(c.ammesso);
        EXPECT_EQ(c.rifiuto.count("- fattura n° "), 1) << c.rifiuto.toStdString();
    }
    sql("UPDATE EDITASCA SET CONTABILIZZATO=1 WHERE CODICESESSIONE=?", {s});

    script.expectModal("TInsDataGiroEffettiBancaForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TInsDataGiroEffettiBancaForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_EQ(f->LabelMessaggio->text(), "Procedo a girare 3 effetti  per un valore di 1.234,50 a banca?");
        EXPECT_EQ(f->EditDataRegistrazione->text(), "30/11/2026"); // their common due date
        f->EditDataRegistrazione->clear();
        script.expectMessage("Specificare una data");
        f->ButtonOkClick();
        f->EditDataRegistrazione->setText("31/13/2026");
        script.expectMessage("Specificare una data valida");
        f->ButtonOkClick();
        f->EditDataRegistrazione->setText("02/11/2026");
        f->ButtonOkClick();
        script.expectMessage("Giro effetti a banca effettuato");
        return f->result();
    });
    w.GiroEffettiBanca();
    const qint64 id = scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toDate(), QDate(2026, 11, 2));
    // Bank 2's bills on bank 2's own account, as its reason names it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND ((CONTO='06001000002' AND "
                     "DAREAVERE='D') OR (CONTO='05004000001' AND DAREAVERE='A')) AND IMPORTOTOTALE=1234.5",
                     {id})
                  .toInt(),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=?",
                     {s, id})
                  .toInt(),
              3);
    // Once only: the bills are paid now.
    script.expectMessage("Operazione non consentita\n\nSelezionate scadenze che risultano già segnate pagate:\n- fattura n° ");
    w.GiroEffettiBanca();
    // Closing without saving keeps the live marks written with the entry.
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=?", {id}).toInt(), 3);
}

// The transfer reason's accounts as the entry would take them: a mastro, a
// conto or a code the chart lacks is refused before the date is asked, and
// nothing is written.
TEST_F(GiroTest, AReasonAccountThatIsNoSottocontoIsRefused)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    const QString causale = scalar("SELECT CAUSALE_GIRO_EFFETTI_A_BANCA FROM BANCHE WHERE CODICE=2").toString();
    const QVariant conto1 = scalar("SELECT CONTO1 FROM CAUSALI WHERE CODICE=?", {causale});
    for (const QString &conto : {QStringLiteral("06"), QStringLiteral("06001"), QStringLiteral("06009000009")}) {
        sql("UPDATE CAUSALI SET CONTO1=? WHERE CODICE=?", {conto, causale});
        script.expectMessage(ui::Kind::Warning, "Attenzione: la causale \"" + causale +
                                                    "\" (giro effetti a banca) ha il conto \"" + conto +
                                                    "\" che non è codificato");
        w.GiroEffettiBanca();
        EXPECT_UI_CLEAN(script);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    // Typed with separators, it is the account it names.
    sql("UPDATE CAUSALI SET CONTO1='06 1 1' WHERE CODICE=?", {causale});
    EXPECT_EQ(schedule::ControllaContiGiro(*dm, causale), "");
    sql("UPDATE CAUSALI SET CONTO1=? WHERE CODICE=?", {conto1, causale});
    EXPECT_EQ(schedule::ControllaContiGiro(*dm, causale), "");
    // A row the entry does not take (a VAT row of a reason used elsewhere
    // too) is none of its accounts.
    sql("UPDATE CAUSALI SET CONTO3='12002', DA3='A', TIPOIMPORTO3=4 WHERE CODICE=?", {causale});
    EXPECT_EQ(schedule::ControllaContiGiro(*dm, causale), "");
}

// The session keeps its bills while the transfer is written: another user
// cannot take one half way through, nor once it is done.
TEST_F(GiroTest, TheSessionHoldsItsBillsThroughTheWrite)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    const qint64 s = w.CodiceSessione();
    const schedule::ControlloGiro c = schedule::ControllaGiro(sessione->IBDatabase1, s);
    ASSERT_TRUE(c.ammesso);
    ledger::TRegistrazione reg = schedule::ComponiGiro(*dm, c.causale, QDate(2026, 11, 2), c.totale);
    const QString bolla = QString::number(bolle[1]);
    // An instalment of the session the transfer does not write (a member of
    // a group of another head): the write's own row locks do not cover it.
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERORATA, CODICEPERSONA, DATASCADENZA, "
        "CODICEPAGAMENTO, IMPORTORATA, PAGATO, CODICEINTRAGGRUPP, RAGGRUPPATO) VALUES (?, 6, 1, 'C002', "
        "'2026-12-31', 3, 10, 0, 999, 1)",
        {s});
    bool altroPrende = true, scritto = false;
    schedule::ScriviGiro(*dm, schedule::ModoScadenze{}, s, reg, [&] {
        scritto = true;
        altroPrende = scadAltro().CheckLockScadCli("6", true);
        if (altroPrende)
            scadAltro().CheckLockScadCli("6", false);
    });
    EXPECT_TRUE(scritto);
    EXPECT_FALSE(altroPrende);
    EXPECT_FALSE(scadAltro().CheckLockScadCli(bolla, true));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=?",
                     {reg.PNota.CodiceInterno})
                  .toInt(),
              3);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.SegnaModificata();
    w.ChiudiSessione();
    EXPECT_TRUE(scadAltro().CheckLockScadCli(bolla, true));
    scadAltro().CheckLockScadCli(bolla, false);
}

// A transfer dated on or before the block date is refused by the writer:
// neither the entry nor a bill's mark is kept.
TEST_F(GiroTest, ATransferOnOrBeforeTheBlockDateKeepsNothing)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    const qint64 s = w.CodiceSessione();
    const schedule::ControlloGiro c = schedule::ControllaGiro(sessione->IBDatabase1, s);
    ASSERT_TRUE(c.ammesso);
    impostazione("AbilitaBloccoData", "1");
    impostazione("DataLimiteBlocco", "31/10/2026");
    ledger::TRegistrazione reg = schedule::ComponiGiro(*dm, c.causale, QDate(2026, 10, 31), c.totale);
    try {
        schedule::ScriviGiro(*dm, schedule::ModoScadenze{}, s, reg);
        FAIL() << "written";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith(
            "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026\rRegistrazione "
            "del 31/10/2026"))
            << e.message().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_GIRO_EFFETTO_A_BANCA IS NOT NULL AND "
                     "NUMERODOCUMENTO IN ('400', '500', '334.5')")
                  .toInt(),
              0);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.SegnaModificata();
    w.ChiudiSessione();
}

// From a snapshot nothing holds the live bills: the transfer checks them
// against the snapshot when asked, and one another user changes while the
// date is being chosen is met again in the write: nothing is transferred
// nor marked. With the snapshot and the live bills agreeing again the run
// transfers each bill once.
TEST_F(GiroTest, AHistoricTransferMeetsABillChangedWhileTheDateIsChosen)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 20));
    script.expectMessage("Trovate 3 scadenze", ui::Yes);
    w.EditaScadenze();
    const qint64 s = w.CodiceSessione();
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    const schedule::ModoScadenze storico{0, true};
    ASSERT_EQ(schedule::DifferenzeGiroStorico(sessione->IBDatabase1, storico, s), 0);
    const schedule::ControlloGiro c = schedule::ControllaGiro(sessione->IBDatabase1, s);
    ASSERT_TRUE(c.ammesso);
    ledger::TRegistrazione reg = schedule::ComponiGiro(*dm, c.causale, QDate(2026, 11, 2), c.totale);
    sql("UPDATE SCADCLI SET IMPORTORATA=410 WHERE CODICEINTERNO=?", {bolle[0]});
    try {
        schedule::ScriviGiro(*dm, storico, s, reg);
        ADD_FAILURE() << "transferred bills that differ from the snapshot";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("Rilevate differenze")) << e.message().toStdString();
        // Another user's work: the window says it as such, not as a failure.
        EXPECT_TRUE(db::perUtente(e));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE NUMERODOCUMENTO IN ('400', '500', '334.5') AND "
                     "(ID_GIRO_EFFETTO_A_BANCA IS NOT NULL OR PAGATO=1)")
                  .toInt(),
              0);

    sql("UPDATE SCADCLI SET IMPORTORATA=400 WHERE CODICEINTERNO=?", {bolle[0]});
    reg = schedule::ComponiGiro(*dm, c.causale, QDate(2026, 11, 2), c.totale);
    schedule::ScriviGiro(*dm, storico, s, reg);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=?",
                     {reg.PNota.CodiceInterno})
                  .toInt(),
              3);
    w.ChiudiSessione();
}

} // namespace
