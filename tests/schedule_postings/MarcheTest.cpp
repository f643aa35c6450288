// The status marks of an editing session: the refusals by state as a
// table, the single marks on an instalment and on a group head with its
// members, the marks of the whole session, and their twins on a historic
// snapshot that write the live instalments while the snapshot agrees.

#include "tests/schedule/Fixture.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/core/Formats.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/StatiSessione.h"

#include <QPushButton>

namespace {

using schedule::Segno;

TEST(StatiScadenze, RefusalsByStateAndTheStateEachMarkGives)
{
    struct Caso {
        Segno segno;
        int pagato, contabilizzato;
        const char *rifiuto; // empty: accepted
    };
    const Caso casi[] = {
        {Segno::Insoluto, 0, 0, ""},
        {Segno::Insoluto, 1, 1, ""},
        {Segno::Insoluto, 2, 0, "La scadenza selezionata risulta già insoluta"},
        {Segno::Insoluto, 3, 0, ""},
        {Segno::Pagato, 0, 0, ""},
        {Segno::Pagato, 0, 1, "La scadenza selezionata è già contabilizzata"},
        {Segno::Pagato, 1, 0, "La scadenza selezionata risulta già pagata"},
        {Segno::Pagato, 2, 0, "La scadenza selezionata risulta insoluta"},
        {Segno::Pagato, 3, 0, "Per la scadenza selezionata risulta già pagato l'insoluto"},
        {Segno::PagInsoluto, 0, 0, ""},
        {Segno::PagInsoluto, 1, 0, ""},
        {Segno::PagInsoluto, 2, 1, ""},
        {Segno::PagInsoluto, 3, 0, "Per la scadenza selezionata risulta già pagato l'insoluto"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(schedule::RifiutoPerStato(c.segno, c.pagato, c.contabilizzato), QString::fromUtf8(c.rifiuto))
            << int(c.segno) << " " << c.pagato << " " << c.contabilizzato;
    EXPECT_EQ(schedule::NuovoStato(Segno::Insoluto), 2);
    EXPECT_EQ(schedule::NuovoStato(Segno::Pagato), 1);
    EXPECT_EQ(schedule::NuovoStato(Segno::PagInsoluto), 3);
}

class MarcheTest : public ScheduleFinestreTest {
protected:
    int stato(qint64 chiave, const char *colonna = "PAGATO")
    {
        return scalar(QStringLiteral("SELECT %1 FROM EDITASCA WHERE CODICEINTERNO=?").arg(colonna), {chiave}).toInt();
    }
    // A session of view 11 (instalments 5 RiBa, 6 cash, 7 and 8 transfer).
    void apri(schedule::TIntScadForm &w, int n = 4)
    {
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage(QStringLiteral("Trovate %1 scadenze").arg(n), ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
    }
};

// What the session holds of the instalment decides, not what a grid shows:
// instalment 5 has RiBa terms (3), 6 cash terms (1).
TEST_F(MarcheTest, AMarkIsRefusedByTheInstalmentsStateAndTermsInTheSession)
{
    schedule::SessioniScadenze s(*scad, {0, false});
    schedule::VistaScadenze tutte;
    tutte.id = 11;
    tutte.selezione = 4;
    tutte.selezione1 = 2;
    const auto aperta = s.Apri(tutte);
    ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta);
    const qint64 sess = aperta.sessione;
    schedule::StatiSessione stati(*scad, {0, false});
    const QString riba = QStringLiteral("La scadenza selezionata ha il pagamento \"%1\" che non è di tipo Riba (MP12)");
    const struct {
        Segno segno;
        qint64 chiave;
        const char *impostazione; // on the instalment, before
        QString rifiuto;
    } casi[] = {
        {Segno::Insoluto, 5, "PAGATO=NULL", QString()},
        {Segno::Insoluto, 5, "PAGATO=2", QStringLiteral("La scadenza selezionata risulta già insoluta")},
        {Segno::Pagato, 5, "CONTABILIZZATO=1", QStringLiteral("La scadenza selezionata è già contabilizzata")},
        {Segno::Pagato, 6, "PAGATO=0", QString()},
        {Segno::Insoluto, 6, "PAGATO=0", riba.arg(1)},
        {Segno::PagInsoluto, 6, "PAGATO=2", riba.arg(1)},
        {Segno::PagInsoluto, 5, "PAGATO=3", QStringLiteral("Per la scadenza selezionata risulta già pagato l'insoluto")},
        {Segno::PagInsoluto, 5, "CODICEPAGAMENTO=NULL",
         QStringLiteral("La scadenza selezionata non ha un pagamento assegnato")},
        {Segno::Insoluto, 5, "CODICEPAGAMENTO=99",
         QStringLiteral("La scadenza selezionata ha il pagamento \"99\" che non risulta codificato")},
        // The state is told before the terms.
        {Segno::Insoluto, 6, "PAGATO=2", QStringLiteral("La scadenza selezionata risulta già insoluta")},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::to_string(int(c.segno)) + " " + std::to_string(c.chiave) + " " + c.impostazione);
        sql("UPDATE EDITASCA SET PAGATO=0, CONTABILIZZATO=0, CODICEPAGAMENTO=CASE CODICEINTERNO WHEN 5 THEN 3 ELSE 1 "
            "END WHERE CODICESESSIONE=? AND CODICEINTERNO IN (5, 6)",
            {sess});
        sql(QStringLiteral("UPDATE EDITASCA SET %1 WHERE CODICESESSIONE=? AND CODICEINTERNO=?")
                .arg(QLatin1String(c.impostazione)),
            {sess, c.chiave});
        EXPECT_EQ(stati.RifiutoSegno(sess, c.chiave, c.segno), c.rifiuto);
    }
    // An instalment the session does not hold is left to the mark.
    EXPECT_EQ(stati.RifiutoSegno(sess, 9999, Segno::Insoluto), QString());
    s.BloccaScadenze(sess, false);
}

TEST_F(MarcheTest, SingleMarksFollowTheTableAndAskFirst)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    // Unpaid needs RiBa terms.
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    script.expectMessage("La scadenza selezionata ha il pagamento \"1\" che non è di tipo Riba (MP12)");
    w.SegnaInsoluto();
    sql("UPDATE EDITASCA SET CODICEPAGAMENTO=NULL WHERE CODICEINTERNO=7");
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 7));
    w.RiapriSessione(7);
    script.expectMessage("La scadenza selezionata non ha un pagamento assegnato");
    w.SegnaPagInsoluto();
    EXPECT_FALSE(w.SessioneModificata());

    // Instalment 5: No writes nothing; Yes marks it; a second time refused.
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 5));
    script.expectMessage("Settare insoluta la scadenza selezionata?", ui::No);
    w.SegnaInsoluto();
    EXPECT_EQ(stato(5), 0);
    script.expectMessage("Settare insoluta la scadenza selezionata?", ui::Yes);
    w.SegnaInsoluto();
    EXPECT_EQ(stato(5), 2);
    EXPECT_TRUE(w.SessioneModificata());
    EXPECT_EQ(w.RigaCorrente(w.EditaScad_Grid)("CODICEINTERNO").toInt(), 5);
    script.expectMessage("La scadenza selezionata risulta già insoluta");
    w.SegnaInsoluto();
    script.expectMessage("La scadenza selezionata risulta insoluta");
    w.SegnaScadPagata();
    script.expectMessage("Settare insoluto pagato della scadenza selezionata?", ui::Yes);
    w.SegnaPagInsoluto();
    EXPECT_EQ(stato(5), 3);
    // Only the session copy changed.
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 0);

    // Paid on the cash instalment needs no RiBa.
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    script.expectMessage("Settare pagata la scadenza selezionata?", ui::Yes);
    w.SegnaScadPagata();
    EXPECT_EQ(stato(6), 1);

    // Closing with No leaves the live instalments as they were.
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (5,6) AND PAGATO<>0").toInt(), 0);
}

TEST_F(MarcheTest, AGroupMemberMovesToItsHeadWhichMarksEveryMember)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    const int capo = scad->RaggruppaScadenze(0, int32_t(s), 7, {8});
    w.RiapriSessione(7);
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 8));
    // Declined: nothing; accepted: the head, then its confirmation.
    script.expectMessage("impossibile assegnare pagato alla singola scadenza", ui::No);
    w.SegnaScadPagata();
    script.expectMessage("impossibile assegnare pagato alla singola scadenza", ui::Yes);
    script.expectMessage("Scadenza capogruppo: assegnare lo stato di pagato", ui::Yes);
    w.SegnaScadPagata();
    EXPECT_EQ(stato(capo), 1);
    EXPECT_EQ(stato(7), 1);
    EXPECT_EQ(stato(8), 1);
    EXPECT_EQ(stato(5), 0);
    EXPECT_EQ(w.RigaCorrente(w.EditaScad_Grid)("CODICEINTERNO").toInt(), capo);

    // A member whose head is not in the session.
    sql("UPDATE EDITASCA SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=999 WHERE CODICEINTERNO=6");
    w.RiapriSessione(6);
    script.expectMessage("impossibile assegnare insoluto alla singola scadenza", ui::Yes);
    script.expectMessage("Attenzione: la scadenza raggruppata \"999\" di riferimento non è stata trovata in questa "
                         "interrogazione");
    w.SegnaInsoluto();
    EXPECT_EQ(stato(6), 0);

    // All paid: every non-member row but the unpaid ones, which the single
    // mark refuses too and which keep their state (the message counts them);
    // members unchanged.
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICEINTERNO=5");
    sql("UPDATE EDITASCA SET PAGATO=0 WHERE CODICEINTERNO IN (7, 8)");
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICEINTERNO=?", {capo});
    script.expectMessage("Settare Pagato per tutte le scadenze della sessione corrente?", ui::Yes);
    script.expectMessage("Settaggio effettuato\r\r2 scadenze insolute sono state lasciate invariate");
    w.SegnaTuttoPagato();
    EXPECT_EQ(stato(5), 2);
    EXPECT_EQ(stato(capo), 3);
    EXPECT_EQ(stato(7), 0);
    EXPECT_EQ(stato(8), 0);
    EXPECT_EQ(stato(6), 0); // a member too now
    // With none unpaid, the plain answer.
    sql("UPDATE EDITASCA SET PAGATO=0 WHERE CODICEINTERNO=5");
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICEINTERNO=?", {capo});
    script.expectMessage("Settare Pagato per tutte le scadenze della sessione corrente?", ui::Yes);
    script.expectMessage("Settaggio effettuato");
    w.SegnaTuttoPagato();
    EXPECT_EQ(stato(5), 1);
    EXPECT_FALSE(script.log().back().contains("insolut"));
    script.expectMessage("Settare Emessa richiesta pagamento", ui::Yes);
    script.expectMessage("Settaggio effettuato");
    w.SegnaTuttoRichiesta();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND EMESSARICHIESTAPAGAMENTO=1", {s}).toInt(),
              5);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(MarcheTest, HistoricAllPaidWritesTheLiveInstalmentsOnceOnly)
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
    // The single marks are off in history mode.
    EXPECT_FALSE(w.FrameEditaScadEdit1_1->ButtonSegnaScadPagata->isEnabled());
    EXPECT_TRUE(w.FrameEditaScadEdit1_1->ButtonContabilizzaDistinta->isVisibleTo(&w));

    // An unpaid bill, in the snapshot as in the live table: it stays unpaid.
    sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=7");
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=7", {w.CodiceSessione()});
    script.expectMessage("Settare Pagato per tutte le scadenze", ui::Yes);
    script.expectMessage("Settaggio effettuato\r\r1 scadenza insoluta è stata lasciata invariata");
    w.SegnaTuttoPagato();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (5,6,8) AND PAGATO=1").toInt(), 3);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=7").toInt(), 2);
    EXPECT_FALSE(w.SessioneModificata());
    // The snapshot no longer agrees with the live instalments.
    script.expectMessage("Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                         "storicizzata e la situazione attuale");
    w.SegnaTuttoPagato();
    w.ChiudiSessione();
}

// Another user marks a live instalment unpaid while this user confirms the
// historic "all paid": the snapshot no longer agrees, nothing is written and
// the unpaid mark stays.
TEST_F(MarcheTest, HistoricAllPaidLooksAgainAtTheLiveInstalmentsWhenItWrites)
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
    script.expectMessage(ui::Kind::Confirmation, "Settare Pagato per tutte le scadenze", ui::Yes,
                         [&] { sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=7"); });
    script.expectMessage("Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                         "storicizzata e la situazione attuale");
    w.SegnaTuttoPagato();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=7").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (5,6,8) AND COALESCE(PAGATO,0)=0").toInt(), 3);
    w.ChiudiSessione();
}

} // namespace
