// Posting of paid instalments, and collections and payments: the entry
// shapes as golden rows on small fixtures, the payment reason's refusals,
// the grouped description, the atomicity of an entry and its marks, two
// users posting one instalment, and the collection window end to end.

#include "tests/schedule/Fixture.h"

#include "framework/widgets/EditData.h"
#include "journal/FinestreEsterne.h"
#include "module/JournalHooks.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "schedule/windows/ContPagForm.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/ContabilizzazionePagamenti.h"
#include "schedule/IncassoDiretto.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/windows/IncCliPagForForm.h"
#include "schedule/windows/TIntScadForm.h"

#include "tests/support/Attesa.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using schedule::CausalePagamento;
using schedule::ContabilizzazionePagamenti;

class ContabilizzaTest : public ScheduleFinestreTest {
protected:
    void SetUp() override
    {
        ScheduleFinestreTest::SetUp();
        svuotaGiornale();
        dmPtr = dm.get();
        // A reason of neither customers nor suppliers, bank on "D".
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, DATADOCUMENTO, NUMERODOCUMENTO, CLIENTE, "
            "FORNITORE, CONTO1, DA1, TIPOIMPORTO1) VALUES (20, 'Incasso distinta', 2, 0, 0, 0, 0, '06001000001', 'D', 6)");
        // Payment reasons: 3 with expenses "A" 2.00 on an income account, 4 on reason 20.
        sql("INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, SPESEAGGIUNTIVEDA, CONTOSPESEAGGIUNTIVE, "
            "IMPORTOSPESEAGGIUNTIVE, RIPDATANUM, RIPDATANUMDESC) VALUES (3, 'INC SPESE', 'Incasso con spese', 5, 'A', "
            "'30001000002', 2, 1, 1)");
        sql("INSERT INTO CAUPAGC (ID, TITOLO, DESCRIZIONE, CAUSALECONTABILE, RIPDATANUM, RIPDATANUMDESC) VALUES (4, "
            "'DISTINTA', 'Incasso distinta', 20, 0, 0)");
    }
    void TearDown() override
    {
        journal::incassoPagamento() = {};
        ScheduleFinestreTest::TearDown();
    }
    // The journal's rows of an entry as "CONTO DA IMPORTO" lines.
    QStringList righe(qint64 registrazione)
    {
        QStringList r;
        db::Database &a = sessione->IBDatabase1;
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr,
                    "SELECT CONTO, DAREAVERE, IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE "
                    "CODICEREGISTRAZIONE=:K ORDER BY NRIGA");
        q.bind("K", registrazione);
        for (q.open(); !q.eof(); q.next()) {
            QString l = q.asString("CONTO") + " " + q.asString("DAREAVERE") + " "
                        + q.asImporto("IMPORTOTOTALE").format("0.00").replace(',', '.');
            if (!q.asString("DESCRIZIONESUPPLEMENTARE").isEmpty())
                l += " " + q.asString("DESCRIZIONESUPPLEMENTARE");
            r << l;
        }
        q.close();
        tr.rollback();
        return r;
    }
    QString conto(const QString &cliente)
    {
        return scalar("SELECT CONTO FROM CLIENTI WHERE CODICE=?", {cliente}).toString();
    }
    int entries() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
    // A session of view 11 (the demo's eight instalments, all open here).
    void apri(schedule::TIntScadForm &w)
    {
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate 8 scadenze", ui::Yes); // the journal emptied: all open
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
    }
    ledger::TDataModuleQuadrel *dmPtr = nullptr;
};

TEST_F(ContabilizzaTest, PaymentReasonRefusalsInTheirOrder)
{
    struct Caso {
        const char *prima; // statement that shapes the reason, or empty
        const char *testo;
        const char *rifiuto;
    };
    const Caso casi[] = {
        {"", "abc", "Attenzione: la causale pagamento \"abc\" non è codificata"},
        {"", "99", "Attenzione: la causale pagamento \"99\" non è codificata"},
        {"", "3000000000", "Attenzione: la causale pagamento \"3000000000\" non è codificata"},
        {"", "-3000000000", "Attenzione: la causale pagamento \"-3000000000\" non è codificata"},
        {"UPDATE CAUPAGC SET CAUSALECONTABILE=NULL WHERE ID=4", "4",
         "Attenzione: la causale pagamento \"4\" non ha la causale contabile assegnata"},
        {"UPDATE CAUPAGC SET CAUSALECONTABILE=77 WHERE ID=4", "4",
         "Attenzione: la causale pagamento \"4\" ha la causale contabile \"77\" che non è codificata"},
        {"UPDATE CAUSALI SET CONTO1=NULL WHERE CODICE=20", "4",
         "ha la causale contabile \"20\" che non ha nessun conto predefinito configurato"},
        {"UPDATE CAUSALI SET DA1=NULL WHERE CODICE=20", "4", "con i segni incompleti per i conti predefiniti"},
        {"UPDATE CAUSALI SET CONTO2='30001000001', DA2='D' WHERE CODICE=20", "4",
         "con i conti predefiniti aventi lo stesso segno"},
        {"UPDATE CAUSALI SET CONTO1='06009000009' WHERE CODICE=20", "4",
         "con un conto predefinito \"06009000009\" che non è codificato"},
        {"UPDATE CAUPAGC SET SPESEAGGIUNTIVEDA=NULL, IMPORTOSPESEAGGIUNTIVE=5 WHERE ID=3", "3",
         "ha le spese aggiuntive con segno \"\" non valido"},
        {"UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=0 WHERE ID=3", "3", "ha le spese aggiuntive con importo \"0\" non valido"},
        {"UPDATE CAUPAGC SET CONTOSPESEAGGIUNTIVE=NULL WHERE ID=3", "3", "ha le spese aggiuntive senza conto di appoggio"},
        {"UPDATE CAUPAGC SET CONTOSPESEAGGIUNTIVE='99' WHERE ID=3", "3",
         "ha le spese aggiuntive con il conto \"99\" che non è codificato"},
        // A mastro or conto of the chart takes no postings.
        {"UPDATE CAUSALI SET CONTO1='06' WHERE CODICE=20", "4",
         "con un conto predefinito \"06\" che non è codificato"},
        {"UPDATE CAUPAGC SET CONTOSPESEAGGIUNTIVE='30001' WHERE ID=3", "3",
         "ha le spese aggiuntive con il conto \"30001\" che non è codificato"},
        {"", "3", ""},
        {"UPDATE CAUPAGC SET SPESEAGGIUNTIVEDA=NULL, CONTOSPESEAGGIUNTIVE=NULL, IMPORTOSPESEAGGIUNTIVE=0 WHERE ID=3", "3",
         ""},
    };
    for (const Caso &c : casi) {
        sql("UPDATE CAUSALI SET CONTO1='06001000001', DA1='D', CONTO2=NULL, DA2=NULL WHERE CODICE=20");
        sql("UPDATE CAUPAGC SET CAUSALECONTABILE=5, SPESEAGGIUNTIVEDA='A', CONTOSPESEAGGIUNTIVE='30001000002', "
            "IMPORTOSPESEAGGIUNTIVE=2 WHERE ID=3");
        sql("UPDATE CAUPAGC SET CAUSALECONTABILE=20 WHERE ID=4");
        if (*c.prima)
            sql(QString::fromUtf8(c.prima));
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        CausalePagamento causale;
        const QString r = schedule::LeggiCausalePagamento(*dm, tr, 0, QString::fromUtf8(c.testo), causale);
        tr.rollback();
        if (*c.rifiuto)
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.rifiuto))) << c.prima << " -> " << r.toStdString();
        else
            EXPECT_TRUE(r.isEmpty()) << c.prima << " -> " << r.toStdString();
    }
    // The code typed in the schedule windows, decoded as the user types it:
    // one no reason can have decodes to nothing, as an unknown one does.
    for (const qlonglong id : {3000000000LL, -3000000000LL, 99LL}) {
        QString titolo, descrizione;
        EXPECT_FALSE(schedule::DecodificaCausalePagamento(sessione->IBDatabase1, 0, id, titolo, descrizione)) << id;
        EXPECT_FALSE(schedule::DecodificaCausalePagamento(sessione->IBDatabase1, 1, id, titolo, descrizione)) << id;
    }
    QString titolo, descrizione;
    EXPECT_TRUE(schedule::DecodificaCausalePagamento(sessione->IBDatabase1, 0, 4, titolo, descrizione));
}

TEST_F(ContabilizzaTest, OneEntryPerInstalmentWithExpensesAndTheMarksGoLiveWithIt)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1, IMPORTORATA=100, NOTE=NULL WHERE CODICEINTERNO=6");
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 1u);
    EXPECT_EQ(anteprima[0].codiceInterno, 6);
    EXPECT_EQ(anteprima[0].dataContabilizzazione, QDate(2026, 11, 4));
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "3", false, causale), "");
    auto reg = c.Componi(anteprima, causale, false, 0);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].PNota.CodiceCliente, "C002");
    EXPECT_EQ(reg[0].PNota.DescrizioneSupplementare, QString("FT N° 5 del 04/11/2026"));
    // The session keeps its instalments while the run writes: another
    // user cannot take the one being posted.
    bool altroPrende = true;
    c.Scrivi(reg, anteprima, false, [&](int, int) {
        altroPrende = scadAltro().CheckLockScadCli("6", true);
        if (altroPrende)
            scadAltro().CheckLockScadCli("6", false);
    });
    EXPECT_FALSE(altroPrende);
    const qint64 id = reg[0].PNota.CodiceInterno;
    ASSERT_GT(id, 0);
    EXPECT_EQ(righe(id), QStringList({"06001000001 D 102.00", conto("C002") + " A 100.00", "30001000002 A 2.00"}));
    EXPECT_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?", {id}).toDouble(), 100.0);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM EDITASCA WHERE CODICEINTERNO=6").toLongLong(), id);
    // And still holds them once it is done.
    EXPECT_FALSE(scadAltro().CheckLockScadCli("6", true));
    // The live instalment has the marks with the entry: closing without
    // saving keeps them.
    w.SegnaModificata(); // as the browser does after a posting
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=6").toLongLong(), id);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=6").toInt(), 1);
    // The session closed, another user can take the instalment.
    EXPECT_TRUE(scadAltro().CheckLockScadCli("6", true));
    scadAltro().CheckLockScadCli("6", false);
}

TEST_F(ContabilizzaTest, ACommissionTheBankKeepsNeverOverCreditsTheCustomer)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICEINTERNO=5"); // C001, 3,806.40
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 1u);
    // The demo's "INC RIBA": commissions of 3,50 in Dare, kept by the bank.
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "2", false, causale), "");
    auto reg = c.Componi(anteprima, causale, false, 0);
    ASSERT_EQ(reg.size(), 1u);
    c.Scrivi(reg, anteprima, false);
    EXPECT_EQ(righe(reg[0].PNota.CodiceInterno),
              QStringList({"06001000001 D 3802.90", conto("C001") + " A 3806.40", "20002000003 D 3.50"}));
    // A commission as large as the instalment would leave the bank nothing:
    // refused before anything is composed.
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=3806.40 WHERE ID=2");
    EXPECT_EQ(c.Verifica(anteprima, "2", false, causale),
              QString::fromUtf8("Attenzione: la causale pagamento \"2\" ha le spese aggiuntive di \"3.806,40\" non "
                                "inferiori all'importo della scadenza \"3.806,40\""));
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

// A session's credit-note instalment is a refund on its own entry: the bank
// pays the refund and the commission; one entry for all refuses it.
TEST_F(ContabilizzaTest, ASessionsCreditNoteIsARefundOnItsOwnEntry)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1, TIPODOC=1 WHERE CODICEINTERNO=5"); // C001, 3,806.40
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 1u);
    CausalePagamento causale;
    EXPECT_EQ(c.Verifica(anteprima, "2", true, causale),
              QString::fromUtf8("Attenzione: la rata n° 1 del documento \"") + anteprima[0].numeroDoc
                  + QString::fromUtf8("\" è di una nota di credito (un rimborso, non un incasso) e va contabilizzata "
                                      "con una registrazione propria.\rTogliere la spunta \"Genera unica reg. nella "
                                      "stessa data\""));
    ASSERT_EQ(c.Verifica(anteprima, "2", false, causale), "");
    auto reg = c.Componi(anteprima, causale, false, 0);
    ASSERT_EQ(reg.size(), 1u);
    c.Scrivi(reg, anteprima, false);
    EXPECT_EQ(righe(reg[0].PNota.CodiceInterno),
              QStringList({"06001000001 A 3809.90", conto("C001") + " D 3806.40", "20002000003 D 3.50"}));
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

// A customer's account that is a mastro or conto of the chart takes no
// postings: the payment posting refuses it before composing anything.
TEST_F(ContabilizzaTest, ACustomerAccountThatIsAMastroOrAContoIsRefused)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICEINTERNO=5"); // C001
    const QString ragSoc = scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C001'").toString();
    for (const QString &conto : {QStringLiteral("05"), QStringLiteral("05001")}) {
        sql("UPDATE CLIENTI SET CONTO=? WHERE CODICE='C001'", {conto});
        ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
        auto anteprima = c.CaricaAnteprima();
        ASSERT_EQ(anteprima.size(), 1u);
        CausalePagamento causale;
        EXPECT_EQ(c.Verifica(anteprima, "2", false, causale),
                  "Attenzione: il soggetto \"" + ragSoc + "\" ha il conto \"" + conto + "\" che non è codificato");
    }
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, OneEntryForAllOnOneDate)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1, NOTE=NULL WHERE CODICEINTERNO IN (5, 6)");
    sql("UPDATE EDITASCA SET NOTE='RIF 7' WHERE CODICEINTERNO=6");
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 2u);
    CausalePagamento causale;
    EXPECT_EQ(c.Verifica(anteprima, "1", true, causale),
              "Attenzione: non tutte le scadenze hanno la stessa data di contabilizzazione");
    for (auto &r : anteprima)
        r.dataContabilizzazione = QDate(2026, 12, 10);
    // A customer reason does not suit one entry for several customers.
    EXPECT_TRUE(c.Verifica(anteprima, "1", true, causale).startsWith("Attenzione, causale inappropriata"));
    ASSERT_EQ(c.Verifica(anteprima, "4", true, causale), "");
    auto reg = c.Componi(anteprima, causale, true, 0);
    ASSERT_EQ(reg.size(), 1u);
    c.Scrivi(reg, anteprima, true);
    const qint64 id = reg[0].PNota.CodiceInterno;
    // In the session's order: by due date.
    EXPECT_EQ(righe(id), QStringList({"06001000001 D 4465.20", conto("C002") + " A 658.80 FT N° 5 RIF 7",
                                      conto("C001") + " A 3806.40 FT N° 4 del 20/10/2026"}));
    EXPECT_TRUE(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {id}).isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO=?", {id}).toInt(), 2);
    EXPECT_TRUE(c.CaricaAnteprima().empty());
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO=?", {id}).toInt(), 2);
}

// One entry for all posts the bank's commissions as an entry per
// instalment does: the customers credited with their instalments, the bank
// with what reached it, the commissions with their cost. The bank's account
// then stands where its statement does.
TEST_F(ContabilizzaTest, OneEntryForAllPostsTheCommissionsTheBankKept)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1, NOTE=NULL, DATASCADENZA='2026-12-10' WHERE CODICEINTERNO IN (5, 6)");
    // Reason 4 (neither customers nor suppliers) with the demo's commission
    // of 3,50 kept by the bank.
    sql("UPDATE CAUPAGC SET SPESEAGGIUNTIVEDA='D', CONTOSPESEAGGIUNTIVE='20002000003', IMPORTOSPESEAGGIUNTIVE=3.5 "
        "WHERE ID=4");
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 2u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "4", true, causale), "");
    auto reg = c.Componi(anteprima, causale, true, 0);
    ASSERT_EQ(reg.size(), 1u);
    c.Scrivi(reg, anteprima, true);
    const qint64 id = reg[0].PNota.CodiceInterno;
    EXPECT_EQ(righe(id), QStringList({"06001000001 D 4458.20", conto("C002") + " A 658.80 FT N° 5 del 04/11/2026",
                                      conto("C001") + " A 3806.40 FT N° 4 del 20/10/2026", "20002000003 D 7.00"}));
    EXPECT_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?", {id}).toDouble(), 4465.20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO=?", {id}).toInt(), 2);

    // Expenses charged to the customers (on the other side of the bank):
    // the bank receives them with the instalments.
    sql("UPDATE EDITASCA SET PAGATO=1, NOTE=NULL, DATASCADENZA='2026-12-11' WHERE CODICEINTERNO IN (7, 8)");
    sql("UPDATE CAUPAGC SET SPESEAGGIUNTIVEDA='A', CONTOSPESEAGGIUNTIVE='30001000002', IMPORTOSPESEAGGIUNTIVE=2 "
        "WHERE ID=4");
    anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 2u);
    ASSERT_EQ(c.Verifica(anteprima, "4", true, causale), "");
    platform::Importo totale;
    for (const auto &x : anteprima)
        totale += x.importoRata;
    reg = c.Componi(anteprima, causale, true, 0);
    ASSERT_EQ(reg.size(), 1u);
    const ledger::TMovimenti &m = reg[0].Movimenti;
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.front().ImportoTotale, totale + platform::Importo::fromCents(400));
    EXPECT_EQ(m.back().Conto, "30001000002");
    EXPECT_EQ(m.back().DareAvere, "A");
    EXPECT_EQ(m.back().ImportoTotale, platform::Importo::fromCents(400));
    c.Scrivi(reg, anteprima, true);

    // A commission as large as an instalment is refused in this mode too.
    sql("UPDATE CAUPAGC SET SPESEAGGIUNTIVEDA='D', CONTOSPESEAGGIUNTIVE='20002000003', IMPORTOSPESEAGGIUNTIVE=5000 "
        "WHERE ID=4");
    sql("UPDATE EDITASCA SET PAGATO=1, DATASCADENZA='2026-12-12' WHERE CODICEINTERNO IN (1, 2)");
    anteprima = c.CaricaAnteprima();
    ASSERT_FALSE(anteprima.empty());
    EXPECT_TRUE(c.Verifica(anteprima, "4", true, causale).contains("ha le spese aggiuntive di \"5.000,00\" non inferiori"));
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, AFailureAfterAnEntryKeepsNoEntryAndNoMark)
{
    // An instalment carries the mark of an entry it never writes, on purpose.
    controllaInvarianti = false;
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICEINTERNO IN (5, 6)");
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_EQ(anteprima.size(), 2u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
    auto reg = c.Componi(anteprima, causale, false, 0);
    // Meanwhile the second instalment was posted in the live table: the
    // run fails after its first entry and its marks.
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=999 WHERE CODICEINTERNO=6");
    const int prima = entries();
    EXPECT_THROW(c.Scrivi(reg, anteprima, false), db::Error);
    EXPECT_EQ(entries(), prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CONTABILIZZATO=1", {s}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO,0) FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 0);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=6").toInt(), 999);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, EveryInstalmentGoesLiveWithItsOwnEntryAndARefusalNamesTheOneRefused)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICESESSIONE=?", {s});
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_GE(anteprima.size(), 3u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
    // An instalment in the middle of the run posted meanwhile in the live
    // table: the whole run is refused, naming that one.
    const qint64 presa = anteprima[anteprima.size() / 2].codiceInterno;
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=999 WHERE CODICEINTERNO=?", {presa});
    auto reg = c.Componi(anteprima, causale, false, 0);
    try {
        c.Scrivi(reg, anteprima, false);
        ADD_FAILURE() << "posted over an instalment posted meanwhile";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cod.Int. %1 risulta già contabilizzata").arg(presa)))
            << e.message().toStdString();
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CONTABILIZZATO=1", {s}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 1);
    // That posting undone, the run goes through: each live instalment
    // carries its own entry, and the session's rows the same.
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL WHERE CODICEINTERNO=?", {presa});
    reg = c.Componi(anteprima, causale, false, 0);
    c.Scrivi(reg, anteprima, false);
    ASSERT_EQ(reg.size(), anteprima.size());
    for (size_t i = 0; i < reg.size(); ++i) {
        const qint64 k = anteprima[i].codiceInterno;
        EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong(),
                  reg[i].PNota.CodiceInterno)
            << k;
        EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, k})
                      .toLongLong(),
                  reg[i].PNota.CodiceInterno)
            << k;
    }
    EXPECT_EQ(entries(), int(reg.size()));
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, AHistoricRunMarksEachLiveInstalmentWithItsEntryAndARefusalNamesTheOneRefused)
{
    // A snapshot's run reads and marks the live instalments themselves,
    // each with a statement of its own after the entries.
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO IN (SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=?)",
        {s});
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, true, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_GE(anteprima.size(), 3u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
    // The second and the last posted meanwhile: the first of them is named.
    const qint64 presa = anteprima[1].codiceInterno;
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=999 WHERE CODICEINTERNO IN (?, ?)",
        {presa, anteprima.back().codiceInterno});
    auto reg = c.Componi(anteprima, causale, false, 0);
    try {
        c.Scrivi(reg, anteprima, false);
        ADD_FAILURE() << "posted over an instalment posted meanwhile";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cod.Int. %1 risulta già contabilizzata").arg(presa)))
            << e.message().toStdString();
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 2);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL");
    reg = c.Componi(anteprima, causale, false, 0);
    c.Scrivi(reg, anteprima, false);
    ASSERT_EQ(reg.size(), anteprima.size());
    for (size_t i = 0; i < reg.size(); ++i)
        EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {anteprima[i].codiceInterno})
                      .toLongLong(),
                  reg[i].PNota.CodiceInterno)
            << anteprima[i].codiceInterno;
    EXPECT_EQ(entries(), int(reg.size()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CONTABILIZZATO=1", {s}).toInt(), 0);
    w.ChiudiSessione();
}

// A snapshot's run posts the live instalments its preview read as paid. One
// found unpaid (returned by the bank) meanwhile by another user gets no
// collection: the run is refused naming it, and once it is paid again the
// run posts each instalment once.
TEST_F(ContabilizzaTest, AHistoricRunPostsNoCollectionOfAnInstalmentFoundUnpaidMeanwhile)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    w.DataModule()->CheckLockEditaScaCli(QString::number(s), false);
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO IN (SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=?)",
        {s});
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, true, false);
    const auto anteprima = c.CaricaAnteprima();
    ASSERT_GE(anteprima.size(), 2u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
    const qint64 insoluta = anteprima[1].codiceInterno;
    sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=?", {insoluta});
    auto reg = c.Componi(anteprima, causale, false, 0);
    try {
        c.Scrivi(reg, anteprima, false);
        ADD_FAILURE() << "collected an unpaid instalment";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cod.Int. %1 ").arg(insoluta))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("non risulta più pagata")) << e.message().toStdString();
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE COALESCE(CONTABILIZZATO,0)<>0").toInt(), 0);
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=?", {insoluta});
    reg = c.Componi(anteprima, causale, false, 0);
    c.Scrivi(reg, anteprima, false);
    EXPECT_EQ(entries(), int(anteprima.size()));
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {insoluta}).toLongLong(),
              reg[1].PNota.CodiceInterno);
    w.ChiudiSessione();
}

// "Contabilizza Distinta" on a stored slip whose bill 7 the bank returned
// unpaid after the slip was stored: the bill keeps its state and is not
// posted as collected (the user is told), and the slip's open bills become
// paid only with their entries: a posting window closed without posting
// leaves every state as it was. Another user marking a bill unpaid while
// the window is open refuses the run, nothing kept.
class DistintaTest : public ContabilizzaTest {
protected:
    void distinta();
};

class DistintaServerTest : public DistintaTest {
protected:
    DistintaServerTest() { suServer = true; }
};

TEST_F(DistintaTest, ASlipPostsNoBillReturnedUnpaidAndMarksNothingBeforeThePosting) { distinta(); }
TEST_F(DistintaServerTest, ASlipPostsNoBillReturnedUnpaidAndMarksNothingBeforeThePosting) { distinta(); }

void DistintaTest::distinta()
{
    {
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectInput({"Distinta di prova"});
        script.expectMessage("Storicizzazione effettuata");
        w.Storicizza();
    }
    const qint64 id = scalar("SELECT ID FROM STOSCACLIT WHERE TITOLO='Distinta di prova'").toLongLong();
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, true);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", id));
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    const qint64 s = w.CodiceSessione();
    const QStringList chiavi = scalar("SELECT LIST(CODICEINTERNO) FROM (SELECT CODICEINTERNO FROM EDITASCA WHERE "
                                      "CODICESESSIONE=? AND COALESCE(CODICEINTRAGGRUPP,0)<=0 ORDER BY CODICEINTERNO)",
                                      {s})
                                   .toString()
                                   .split(',');
    ASSERT_TRUE(chiavi.contains("7"));
    sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=7");
    // The states of the slip's instalments: live, session and snapshot.
    auto stati = [&] {
        return scalar("SELECT LIST(CODICEINTERNO || ':' || COALESCE(PAGATO,0) || COALESCE(CONTABILIZZATO,0), ' ') FROM "
                      "(SELECT CODICEINTERNO, PAGATO, CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO IN (SELECT "
                      "CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=?) ORDER BY CODICEINTERNO)",
                      {s})
                   .toString()
               + " | "
               + scalar("SELECT LIST(CODICEINTERNO || ':' || COALESCE(PAGATO,0) || COALESCE(CONTABILIZZATO,0), ' ') FROM "
                        "(SELECT CODICEINTERNO, PAGATO, CONTABILIZZATO FROM EDITASCA WHERE CODICESESSIONE=? ORDER BY "
                        "CODICEINTERNO)",
                        {s})
                     .toString()
               + " | "
               + scalar("SELECT LIST(CODICEINTERNO || ':' || COALESCE(PAGATO,0) || COALESCE(CONTABILIZZATO,0), ' ') FROM "
                        "(SELECT CODICEINTERNO, PAGATO, CONTABILIZZATO FROM STOSCACLIR WHERE CODICETESTATA=? ORDER BY "
                        "CODICEINTERNO)",
                        {id})
                     .toString();
    };
    const QString prima = stati();
    auto anteprima = [&](schedule::TContPagForm *f) {
        QStringList r;
        for (int i = 0; i < f->GridAnteprima->rowCount(); ++i)
            r << f->GridAnteprima->item(i, f->GridAnteprima->columnCount() - 1)->text();
        std::sort(r.begin(), r.end(), [](const QString &x, const QString &y) { return x.toInt() < y.toInt(); });
        return r;
    };
    QStringList attese = chiavi;
    attese.removeAll("7");
    // Closed without posting: nothing changed.
    script.expectMessage("Nella distinta sono state trovate 1 o più scadenze non pagate.", ui::Yes);
    script.expectMessage(ui::Kind::Information, "1 scadenza della distinta risulta insoluta nello scadenzario: è "
                                                "stata lasciata invariata e non sarà contabilizzata");
    script.expectModal("TContPagForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagForm *>(d);
        EXPECT_EQ(anteprima(f), attese);
        return int(QDialog::Rejected);
    });
    w.ContabilizzaDistinta();
    EXPECT_EQ(stati(), prima);
    EXPECT_EQ(entries(), 0);

    // Another user marks bill 8 unpaid, or posts it, while the window is
    // open: refused as that user's work (never an internal error), with what
    // to do, nothing kept.
    const struct {
        const char *altroUtente; // what the other user wrote on bill 8
        const char *indietro;
        QString avviso;
    } altri[] = {
        {"UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=8", "UPDATE SCADCLI SET PAGATO=0 WHERE CODICEINTERNO=8",
         QStringLiteral("La scadenza cod.Int. 8 risulta insoluta (segnata da un altro utente): nessuna registrazione è "
                        "stata memorizzata. Ripetere \"Contabilizza Distinta\": la scadenza insoluta sarà lasciata "
                        "fuori.")},
        {"UPDATE SCADCLI SET PAGATO=1, CONTABILIZZATO=1 WHERE CODICEINTERNO=8",
         "UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO=0 WHERE CODICEINTERNO=8",
         QStringLiteral("La scadenza cod.Int. 8 risulta già contabilizzata (da un altro utente): nessuna registrazione "
                        "è stata memorizzata.")},
    };
    for (const auto &altro : altri) {
        SCOPED_TRACE(altro.altroUtente);
        script.expectMessage("Nella distinta sono state trovate 1 o più scadenze non pagate.", ui::Yes);
        script.expectMessage(ui::Kind::Information, "1 scadenza della distinta risulta insoluta");
        script.expectModal("TContPagForm", [&](QDialog *d) {
            auto *f = static_cast<schedule::TContPagForm *>(d);
            f->EditCausalePag->setText("1");
            sql(altro.altroUtente);
            script.expectMessage(ui::Kind::Warning, altro.avviso);
            f->ButtonContabilizzaClick();
            return int(QDialog::Rejected);
        });
        w.ContabilizzaDistinta();
        EXPECT_UI_CLEAN(script);
        EXPECT_FALSE(script.log().join('\n').contains("Errore interno"));
        EXPECT_EQ(entries(), 0);
        sql(altro.indietro);
        EXPECT_EQ(stati(), prima);
    }

    // Posted with "INC BANCA": every bill but 7, each paid with its entry in
    // the live table, the session and the snapshot; bill 7 untouched.
    script.expectMessage("Nella distinta sono state trovate 1 o più scadenze non pagate.", ui::Yes);
    script.expectMessage(ui::Kind::Information, "1 scadenza della distinta risulta insoluta");
    script.expectModal("TContPagForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagForm *>(d);
        f->EditCausalePag->setText("1");
        f->CheckUnicaRegistrazione->setChecked(false);
        script.expectMessage("Contabilizzazione effettuata");
        f->ButtonContabilizzaClick();
        EXPECT_EQ(f->GridAnteprima->rowCount(), 0);
        return int(QDialog::Accepted);
    });
    w.ContabilizzaDistinta();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(entries(), attese.size());
    EXPECT_EQ(scalar("SELECT PAGATO || ' ' || COALESCE(CONTABILIZZATO,0) FROM SCADCLI WHERE CODICEINTERNO=7").toString(),
              "2 0");
    for (const QString &k : attese) {
        SCOPED_TRACE(k.toStdString());
        const QVariant reg = scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {k});
        ASSERT_FALSE(reg.isNull());
        EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toInt(), 1);
        EXPECT_EQ(scalar("SELECT PAGATO || ' ' || CONTABILIZZATO || ' ' || ID_CONTABILIZZATO FROM EDITASCA WHERE "
                         "CODICESESSIONE=? AND CODICEINTERNO=?",
                         {s, k})
                      .toString(),
                  "1 1 " + reg.toString());
        EXPECT_EQ(scalar("SELECT PAGATO || ' ' || CONTABILIZZATO || ' ' || ID_CONTABILIZZATO FROM STOSCACLIR WHERE "
                         "CODICETESTATA=? AND CODICEINTERNO=?",
                         {id, k})
                      .toString(),
                  "1 1 " + reg.toString());
    }
    EXPECT_EQ(scalar("SELECT COALESCE(PAGATO,0) || ' ' || COALESCE(CONTABILIZZATO,0) FROM STOSCACLIR WHERE "
                     "CODICETESTATA=? AND CODICEINTERNO=7",
                     {id})
                  .toString(),
              "0 0");
    // Nothing is left to post but the unpaid bill: the slip says so.
    script.expectMessage(ui::Kind::Information, "1 scadenza della distinta risulta insoluta");
    script.expectMessage("Non è stata individuata nessuna scadenza contabilizzabile nella distinta corrente");
    w.ContabilizzaDistinta();
    EXPECT_UI_CLEAN(script);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, AnotherOpenSessionRefusesTheRunOnlyForTheInstalmentsItPosts)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    const QString chiave = QString::number(s);
    // Every instalment of the session but one is paid: that one stays out
    // of the run.
    const qint64 fuori = scalar("SELECT MAX(CODICEINTERNO) FROM EDITASCA WHERE CODICESESSIONE=?", {s}).toLongLong();
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICESESSIONE=? AND CODICEINTERNO<>?", {s, fuori});
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
    auto anteprima = c.CaricaAnteprima();
    ASSERT_GE(anteprima.size(), 3u);
    CausalePagamento causale;
    ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
    c.AttesaSecondi = 1;
    // Another user's session opened over one instalment while this one's
    // lock was let go (a road that lets it go for its write may fail to
    // take it back).
    auto altraSessione = [&](qint64 k) {
        w.DataModule()->CheckLockEditaScaCli(chiave, false);
        schedule::VistaScadenze v;
        v.selezione = 4;
        v.selezione1 = 2;
        v.codiceCliFor = scalar("SELECT CODICEPERSONA FROM SCADCLI WHERE CODICEINTERNO=?", {k});
        v.dataScadenzaIniziale = v.dataScadenzaFinale = scalar("SELECT DATASCADENZA FROM SCADCLI WHERE CODICEINTERNO=?", {k});
        schedule::SessioniScadenze altra(scadAltro(), schedule::ModoScadenze{0, false});
        const auto aperta = altra.Apri(v);
        EXPECT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
        return aperta.sessione;
    };
    auto chiudi = [&](qint64 altra) {
        schedule::SessioniScadenze a(scadAltro(), schedule::ModoScadenze{0, false});
        a.BloccaScadenze(altra, false);
        a.Azzera(altra);
    };

    // It holds one of the run's: the run is refused naming the first of the
    // run it holds, with nothing written.
    const qint64 altra = altraSessione(anteprima[anteprima.size() / 2].codiceInterno);
    qint64 nominata = 0;
    for (const auto &r : anteprima)
        if (!nominata
            && scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {altra, r.codiceInterno})
                       .toInt()
                   == 1)
            nominata = r.codiceInterno;
    ASSERT_NE(nominata, 0);
    auto reg = c.Componi(anteprima, causale, false, 0);
    try {
        c.Scrivi(reg, anteprima, false);
        ADD_FAILURE() << "posted an instalment another session holds";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cod.Int. %1 è in contabilizzazione").arg(nominata)))
            << e.message().toStdString();
        EXPECT_TRUE(e.isLockConflict());
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CONTABILIZZATO=1", {s}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 0);
    chiudi(altra);

    // It holds only the one left out: the run goes through.
    const qint64 accanto = altraSessione(fuori);
    reg = c.Componi(anteprima, causale, false, 0);
    c.Scrivi(reg, anteprima, false);
    EXPECT_EQ(entries(), int(anteprima.size()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), int(anteprima.size()));
    chiudi(accanto);
    w.SegnaModificata();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(ContabilizzaTest, TheGroupedDescription)
{
    // A head (-1) with members of documents 12, 13 (invoices) and 14 (credit note).
    for (auto [k, numero, tipo] : {std::tuple{901, "12", 0}, {902, "13", 0}, {903, "14", 1}})
        sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERODOCUMENTO, TIPODOC, RAGGRUPPATO, "
            "CODICEINTRAGGRUPP) VALUES (77, ?, ?, ?, 1, 900)",
            {k, numero, tipo});
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERODOCUMENTO, TIPODOC, DATASCADENZA, "
        "CODICEINTRAGGRUPP) VALUES (77, 900, '12+', 0, '2024-01-31', -901)");
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERODOCUMENTO, TIPODOC, DATASCADENZA) VALUES (77, "
        "905, '125', 0, '2024-03-31')");
    ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, 77, false, false);
    EXPECT_EQ(c.ComponiDescrSupplStd2(900), "EF.FT. n.12+13-14 sc.31/01/2024");
    EXPECT_EQ(c.ComponiDescrSupplStd2(905), "EF.FT. n.125 sc.31/03/2024");
}

// A session's posting and another user's direct collection of one of its
// instalments: the collection comes while the session holds its
// instalments and is refused at once, in the words the posting uses for a
// held instalment; the session's posting then runs without waiting for it.
// The session holds its instalments until it closes, so a wait for it (the
// collection's bound, 30 s) only held the collection's own write against
// the posting meanwhile.
class IncassoAccantoTest : public ContabilizzaTest {
protected:
    void collezioneRifiutataSubito()
    {
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        apri(w);
        const qint64 s = w.CodiceSessione();
        sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICESESSIONE=?", {s});
        const qint64 k = scalar("SELECT MIN(CODICEINTERNO) FROM EDITASCA WHERE CODICESESSIONE=?", {s}).toLongLong();
        ledger::TDataModuleQuadrel *altroDm = &altro();
        ledger::TRegistrazione r;
        altroDm->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 12, 1);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = "5";
        const platform::Importo importo = platform::Importo::fromCents(
            scalar("SELECT CAST(IMPORTORATA*100 AS BIGINT) FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong());
        r.PNota.Importo = importo;
        for (const auto &[conto, lato] : {std::pair{"06001000001", "D"}, std::pair{"05001000001", "A"}}) {
            r.Movimenti.push_back(ledger::TPNotaMov{});
            r.Movimenti.back().Conto = conto;
            r.Movimenti.back().DareAvere = lato;
            r.Movimenti.back().ImportoTotale = importo;
        }
        QElapsedTimer t;
        t.start();
        try {
            schedule::ScriviIncasso(*altroDm, schedule::ModoScadenze{0, false}, r, k, true);
            ADD_FAILURE() << "collected an instalment a session holds";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("la scadenza cod.Int. %1 è in contabilizzazione o è stata appena "
                                                  "contabilizzata da un altro utente: nessuna registrazione è stata "
                                                  "memorizzata")
                                       .arg(k));
        }
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(entries(), 0);
        EXPECT_EQ(scalar("SELECT COALESCE(PAGATO,0)+COALESCE(CONTABILIZZATO,0) FROM SCADCLI WHERE CODICEINTERNO=?", {k})
                      .toInt(),
                  0);

        ContabilizzazionePagamenti c(*dmPtr, schedule::ModoScadenze{0, false}, s, false, false);
        auto anteprima = c.CaricaAnteprima();
        ASSERT_EQ(anteprima.size(), 8u);
        CausalePagamento causale;
        ASSERT_EQ(c.Verifica(anteprima, "1", false, causale), "");
        auto reg = c.Componi(anteprima, causale, false, 0);
        t.restart();
        c.Scrivi(reg, anteprima, false);
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(entries(), 8);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 8);
        w.SegnaModificata();
        script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
        w.ChiudiSessione();
        EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toInt(), 1);
    }
};

class IncassoAccantoServerTest : public IncassoAccantoTest {
protected:
    IncassoAccantoServerTest() { suServer = true; }
};

TEST_F(IncassoAccantoTest, ACollectionBesideASessionsPostingIsRefusedAtOnce) { collezioneRifiutataSubito(); }
TEST_F(IncassoAccantoServerTest, ACollectionBesideASessionsPostingIsRefusedAtOnce) { collezioneRifiutataSubito(); }

TEST_F(ContabilizzaTest, TwoUsersPostingOneInstalmentOneWins)
{
    const int k = rata("SCADCLI", QDate(2026, 11, 30), "33", "NO LINEA", 1, "C001", 500.0);
    auto registrazione = [&](ledger::TDataModuleQuadrel *d) {
        ledger::TRegistrazione r;
        d->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 12, 1);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = "5";
        r.PNota.Importo = platform::Importo(500);
        r.Movimenti.push_back(ledger::TPNotaMov{});
        r.Movimenti.back().Conto = "06001000001";
        r.Movimenti.back().DareAvere = "D";
        r.Movimenti.back().ImportoTotale = platform::Importo(500);
        r.Movimenti.push_back(ledger::TPNotaMov{});
        r.Movimenti.back().Conto = "05001000001";
        r.Movimenti.back().DareAvere = "A";
        r.Movimenti.back().ImportoTotale = platform::Importo(500);
        return r;
    };
    const schedule::ModoScadenze clienti{0, false};
    ledger::TDataModuleQuadrel *altroDm = &altro();
    // The other user's write is still open: this one waits, then gives up
    // with nothing written.
    {
        db::Transaction aperta(altroDm->Archivio(), db::TransactionParams::readCommitted());
        aperta.start();
        db::Query q(altroDm->Archivio(), &aperta, "UPDATE SCADCLI SET CONTABILIZZATO=1 WHERE CODICEINTERNO=?");
        q.bind(0, k);
        q.exec();
        ledger::TRegistrazione r = registrazione(dmPtr);
        try {
            schedule::ScriviIncasso(*dmPtr, clienti, r, k, true, 1);
            ADD_FAILURE() << "posted past the other user's write";
        } catch (const db::Error &e) {
            // Said as what happened, not in the engine's words.
            EXPECT_TRUE(e.message().contains("da un altro utente")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("deadlock")) << e.message().toStdString();
        }
        EXPECT_EQ(entries(), 0);
        aperta.rollback();
    }
    // One after the other: the first posts, the second is refused.
    ledger::TRegistrazione primo = registrazione(altroDm);
    schedule::ScriviIncasso(*altroDm, clienti, primo, k, true);
    ledger::TRegistrazione secondo = registrazione(dmPtr);
    try {
        schedule::ScriviIncasso(*dmPtr, clienti, secondo, k, true);
        ADD_FAILURE() << "posted twice";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("risulta già contabilizzata")) << e.message().toStdString();
    }
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong(),
              primo.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toInt(), 1);
}

// The direct collection posts on the party's account: one that is a mastro
// or conto of the chart takes no postings and is refused.
TEST_F(ContabilizzaTest, TheDirectCollectionRefusesAPartyAccountThatIsAMastroOrAConto)
{
    for (const QString &conto : {QStringLiteral("05"), QStringLiteral("05001"), QStringLiteral("05001000001")}) {
        sql("UPDATE CLIENTI SET CONTO=? WHERE CODICE='C001'", {conto});
        db::Transaction tr(dmPtr->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        QString letto;
        const QString r = schedule::IncassoDiretto(dmPtr->Archivio(), 0).ContoSoggetto(tr, "C001", "Il cliente", letto);
        tr.rollback();
        EXPECT_EQ(r, conto.size() == 11 ? QString() : "Il cliente ha il conto \"" + conto + "\" che non è codificato");
    }
}

// The collection window lists a customer's instalments; before the user
// posts one, another user groups it with a second one into a head and
// saves. The head now collects both: the listed instalment posted alone
// would be collected twice, so it is refused and nothing is written.
TEST_F(ContabilizzaTest, AnInstalmentGroupedAfterTheListIsNotCollectedAlone)
{
    sql("DELETE FROM SCADCLI");
    const int k1 = rata("SCADCLI", QDate(2026, 11, 30), "33", "NO LINEA", 1, "C001", 500.0);
    const int k2 = rata("SCADCLI", QDate(2026, 11, 30), "34", "NO LINEA", 1, "C001", 300.0);
    auto incasso = [&](const platform::Importo &importo) {
        ledger::TRegistrazione r;
        dmPtr->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 12, 30);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = "5";
        r.PNota.Importo = importo;
        for (const auto &[conto, lato] : {std::pair{"06001000001", "D"}, std::pair{"05001000001", "A"}}) {
            r.Movimenti.push_back(ledger::TPNotaMov{});
            r.Movimenti.back().Conto = conto;
            r.Movimenti.back().DareAvere = lato;
            r.Movimenti.back().ImportoTotale = importo;
        }
        return r;
    };
    {
        db::Transaction lista(dmPtr->Archivio(), db::TransactionParams::readCommitted());
        lista.start();
        ASSERT_EQ(schedule::IncassoDiretto(dmPtr->Archivio(), 0).Scadenze(lista, "C001", false).size(), 2u);
    }
    schedule::SessioniScadenze sessioni(scadAltro(), {0, false});
    schedule::VistaScadenze tutte;
    tutte.selezione = 4;
    tutte.selezione1 = 2;
    const auto aperta = sessioni.Apri(tutte);
    ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta);
    const int32_t capo = scadAltro().RaggruppaScadenze(0, int32_t(aperta.sessione), k1, {k2});
    ASSERT_GT(capo, 0);
    sessioni.BloccaScadenze(aperta.sessione, false);
    sessioni.Salva(aperta.sessione);

    const schedule::ModoScadenze clienti{0, false};
    ledger::TRegistrazione solo = incasso(platform::Importo(500));
    try {
        schedule::ScriviIncasso(*dmPtr, clienti, solo, k1, true);
        ADD_FAILURE() << "a member of a group collected alone";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("raggruppata")) << e.message().toStdString();
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO,0)+COALESCE(PAGATO,0) FROM SCADCLI WHERE CODICEINTERNO=?", {k1})
                  .toInt(),
              0);
    // The head collects the group, once.
    ledger::TRegistrazione gruppo = incasso(platform::Importo(800));
    schedule::ScriviIncasso(*dmPtr, clienti, gruppo, capo, true);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {capo}).toLongLong(),
              gruppo.PNota.CodiceInterno);
}

TEST_F(ContabilizzaTest, CollectionWindowFromTheJournalPostsTheChosenInstalment)
{
    const int k = rata("SCADCLI", QDate(2026, 11, 30), "33", "NO LINEA", 1, "C001", 500.0);
    sql("UPDATE SCADCLI SET NOTE='RIF 9', DATADOCUMENTO='2026-11-02' WHERE CODICEINTERNO=?", {k});
    sql("DELETE FROM SCADCLI WHERE CODICEPERSONA='C001' AND CODICEINTERNO<>?", {k});
    entry::registerJournalHooks();
    auto &finestra = journal::incassoPagamento();
    ASSERT_TRUE(finestra.Esegui);
    script.expectModal("TIncCliPagForForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TIncCliPagForForm *>(d);
        EXPECT_EQ(f->Righe(), 1);
        EXPECT_EQ(f->LabelImportoTot->text(), "500,00");
        EXPECT_EQ(f->EditDataContabilizzazione->text(), "30/12/2026");
        f->EditCausalePag->setText("x");
        script.expectMessage("Attenzione: la causale pagamento \"x\" non è codificata");
        f->ButtonContabilizzaClick();
        f->EditCausalePag->setText("1");
        // Not paid yet: No writes nothing.
        script.expectMessage("non è ancora stata pagata", ui::No);
        f->ButtonContabilizzaClick();
        EXPECT_EQ(entries(), 0);
        script.expectMessage("non è ancora stata pagata", ui::Yes);
        f->ButtonContabilizzaClick();
        return f->result();
    });
    QString chiave;
    ASSERT_TRUE(finestra.Esegui(nullptr, dm.get(), false, "C001", chiave));
    const qint64 id = chiave.toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(righe(id), QStringList({"06001000001 D 500.00", conto("C001") + " A 500.00"}));
    EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toString(), "C001");
    EXPECT_EQ(scalar("SELECT FLAGCLIFOR FROM PNOTA WHERE CODICEINTERNO=?", {id}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toString(),
              "FT N° 33 RIF 9");
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong(), id);
    // The reason was remembered.
    EXPECT_EQ(sessione->ValoreTabX("CausalePagIncCli", false), "1");
}

TEST_F(ContabilizzaTest, CollectionWithACommissionCreditsTheCustomerWithTheInstalment)
{
    const int k = rata("SCADCLI", QDate(2026, 11, 30), "33", "NO LINEA", 1, "C001", 500.0);
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=?", {k});
    sql("DELETE FROM SCADCLI WHERE CODICEPERSONA='C001' AND CODICEINTERNO<>?", {k});
    entry::registerJournalHooks();
    auto &finestra = journal::incassoPagamento();
    script.expectModal("TIncCliPagForForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TIncCliPagForForm *>(d);
        f->EditCausalePag->setText("2"); // "INC RIBA": commissions 3,50 in Dare
        script.expectMessage("Confermare la contabilizzazione della scadenza selezionata?", ui::Yes);
        f->ButtonContabilizzaClick();
        return f->result();
    });
    QString chiave;
    ASSERT_TRUE(finestra.Esegui(nullptr, dm.get(), false, "C001", chiave));
    EXPECT_EQ(righe(chiave.toLongLong()),
              QStringList({"06001000001 D 496.50", conto("C001") + " A 500.00", "20002000003 D 3.50"}));
}

// The bank row is found by its role, not by its place in the reason's
// template: with the credited account first and the bank second, the bank
// still gets the bill less the commission it kept and the customer the
// bill, on the direct collection and on a session's posting alike.
TEST_F(ContabilizzaTest, ACommissionGoesToTheBankWhateverTheTemplatesOrder)
{
    sql("UPDATE CAUSALI SET CONTO1=?, DA1='A', TIPOIMPORTO1=6, CONTO2='06001000001', DA2='D', TIPOIMPORTO2=6 "
        "WHERE CODICE=5",
        {conto("C001")});
    const int k = rata("SCADCLI", QDate(2026, 11, 30), "33", "NO LINEA", 1, "C001", 500.0);
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=?", {k});
    sql("DELETE FROM SCADCLI WHERE CODICEPERSONA='C001' AND CODICEINTERNO<>?", {k});
    entry::registerJournalHooks();
    auto &finestra = journal::incassoPagamento();
    script.expectModal("TIncCliPagForForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TIncCliPagForForm *>(d);
        f->EditCausalePag->setText("2"); // "INC RIBA": commissions 3,50 in Dare
        script.expectMessage("Confermare la contabilizzazione della scadenza selezionata?", ui::Yes);
        f->ButtonContabilizzaClick();
        return f->result();
    });
    QString chiave;
    ASSERT_TRUE(finestra.Esegui(nullptr, dm.get(), false, "C001", chiave));
    EXPECT_EQ(righe(chiave.toLongLong()),
              QStringList({"06001000001 D 496.50", conto("C001") + " A 500.00", "20002000003 D 3.50"}));

    // A reason that names no customer's side: a collection credits the customer.
    sql("UPDATE CAUSALI SET DACLIFOR=NULL WHERE CODICE=5");
    CausalePagamento c;
    {
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        EXPECT_EQ(schedule::LeggiCausalePagamento(*dmPtr, tr, schedule::ScadenzeClienti, "2", c), "");
        tr.rollback();
    }
    EXPECT_EQ(c.conto1, "06001000001");
    EXPECT_EQ(c.segno1, "D");
    EXPECT_EQ(schedule::ImportoConto1(c, Importo::fromInt(500)), Importo::fromCents(49650));
}

// A credit note's instalment is a refund: the money leaves the bank and the
// customer's debt to it is settled, never a second collection.
TEST_F(ContabilizzaTest, ACreditNotesInstalmentIsPostedAsMoneyLeavingTheBank)
{
    const int k = rata("SCADCLI", QDate(2026, 11, 30), "NC7", "NO LINEA", 1, "C001", 200.0);
    sql("UPDATE SCADCLI SET PAGATO=1, TIPODOC=1 WHERE CODICEINTERNO=?", {k});
    sql("DELETE FROM SCADCLI WHERE CODICEPERSONA='C001' AND CODICEINTERNO<>?", {k});
    sessione->SettaValoreTabX("NoteCreditoDetrCli", "1", true);
    entry::registerJournalHooks();
    auto &finestra = journal::incassoPagamento();
    script.expectModal("TIncCliPagForForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TIncCliPagForForm *>(d);
        EXPECT_TRUE(f->CheckNoteCreditoDetr->isChecked());
        EXPECT_EQ(f->LabelImportoTot->text(), "-200,00");
        f->EditCausalePag->setText("1"); // "INC BANCA"
        script.expectMessage("Confermare la contabilizzazione della scadenza selezionata?", ui::Yes);
        f->ButtonContabilizzaClick();
        return f->result();
    });
    QString chiave;
    ASSERT_TRUE(finestra.Esegui(nullptr, dm.get(), false, "C001", chiave));
    EXPECT_EQ(righe(chiave.toLongLong()), QStringList({"06001000001 A 200.00", conto("C001") + " D 200.00"}));
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong(),
              chiave.toLongLong());

    // With a commission the bank pays it too: the refund and the commission
    // leave it, the customer gets the refund.
    const int k2 = rata("SCADCLI", QDate(2026, 11, 30), "NC8", "NO LINEA", 1, "C001", 200.0);
    sql("UPDATE SCADCLI SET PAGATO=1, TIPODOC=1 WHERE CODICEINTERNO=?", {k2});
    script.expectModal("TIncCliPagForForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TIncCliPagForForm *>(d);
        f->EditCausalePag->setText("2");
        script.expectMessage("Confermare la contabilizzazione della scadenza selezionata?", ui::Yes);
        f->ButtonContabilizzaClick();
        return f->result();
    });
    ASSERT_TRUE(finestra.Esegui(nullptr, dm.get(), false, "C001", chiave));
    EXPECT_EQ(righe(chiave.toLongLong()),
              QStringList({"06001000001 A 203.50", conto("C001") + " D 200.00", "20002000003 D 3.50"}));
}

// Every control a window shows lies inside it, and the window fits a
// 1366x768 screen at the size it opens with.
void controllaCheStaNelloSchermo(QWidget &w)
{
    SCOPED_TRACE(w.objectName().toStdString());
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 768);
    EXPECT_LE(w.minimumSizeHint().width(), 1366);
    EXPECT_LE(w.minimumSizeHint().height(), 768);
    const QRect finestra = w.rect();
    for (QWidget *c : w.findChildren<QWidget *>()) {
        if (!c->isVisibleTo(&w) || c->isWindow())
            continue;
        // What a list or a scrolled pane holds scrolls inside it.
        bool scorre = false;
        for (QWidget *p = c->parentWidget(); p && p != &w; p = p->parentWidget())
            scorre = scorre || p->inherits("QAbstractScrollArea");
        if (scorre)
            continue;
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(finestra.contains(r)) << c->metaObject()->className() << " " << c->objectName().toStdString();
    }
}

QStringList intestazioni(const QTableWidget *g)
{
    QStringList l;
    for (int c = 0; c < g->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            l << g->horizontalHeaderItem(c)->text();
    return l;
}

// The posting window and the collection window as the user sees them:
// captions, the preview's columns and rows, and room on the screen.
TEST_F(ContabilizzaTest, WindowsShowTheirCaptionsAndRowsOnTheScreen)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICEINTERNO IN (5, 6, 7)");
    schedule::TContPagForm f(&w, w.DataModule(), w.CodiceSessione(), 0);
    ASSERT_TRUE(f.CaricaAnteprima());
    f.EditCausalePag->setText("1");
    f.show();
    EXPECT_TRUE(f.windowTitle().startsWith("Contabilizza pagamenti - Utente: ")) << f.windowTitle().toStdString();
    EXPECT_TRUE(f.windowTitle().contains(" - Ditta: "));
    EXPECT_EQ(f.GridAnteprima->rowCount(), 3);
    EXPECT_EQ(intestazioni(f.GridAnteprima),
              (QStringList{"Data Doc.", "N. Doc.", "Linea", "Cliente", "Importo Rata", "Data Scad.", "Data Contab.",
                           "Tipo Pag.", "Cod. Pag.", "N° Rata", "Cod. Cli.", "Note", "Cod. Int."}));
    EXPECT_EQ(f.ButtonContabilizza->text(), "&Contabilizza tutto");
    EXPECT_EQ(f.ButtonChiudi->text(), "Ch&iudi");
    EXPECT_TRUE(qt::attendiFinche([&] { return !f.StaticCausalePagTitolo->text().isEmpty(); }));
    controllaCheStaNelloSchermo(f);
    f.close();

    schedule::TIncCliPagForForm g(nullptr, dm.get(), 0);
    g.EditSoggetto->setText("C003");
    g.ButtonAnalizzaScadenzeClick();
    g.show();
    EXPECT_TRUE(g.windowTitle().startsWith("Gestione incasso clienti - Utente: ")) << g.windowTitle().toStdString();
    EXPECT_EQ(g.ButtonSoggetto->text(), "Cliente");
    EXPECT_EQ(g.ButtonAnalizzaScadenze->text(), "&Analizza scadenze non ancora contabilizzate del cliente");
    EXPECT_EQ(g.ButtonContabilizza->text(), "Contabili&zza");
    EXPECT_EQ(g.ButtonChiudi->text(), "&Chiudi");
    EXPECT_GT(g.GridAntep->rowCount(), 0);
    EXPECT_EQ(intestazioni(g.GridAntep),
              (QStringList{"Data doc.", "N° doc.", "Linea doc.", "Tipo doc.", "Importo rata", "Data scad.",
                           "Tipo pagamento", "Cod. pag.", "N° Rata", "Pagato", "Cliente", "Ragione Sociale"}));
    EXPECT_FALSE(g.LabelImportoTot->text().isEmpty());
    controllaCheStaNelloSchermo(g);
    g.close();
    w.ChiudiSessione();
}

} // namespace
