// Posting of unpaid bills: the bank's expenses split to the cent, the
// configuration's refusals, the entry of an unpaid RiBa bill with its
// expenses as golden rows, its marks in the session and in the live table,
// and a group head without members refused.

#include "tests/schedule/Fixture.h"

#include "framework/widgets/EditData.h"
#include "ledger/RegolePeriodo.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "schedule/windows/ContPagInsForm.h"
#include "schedule/windows/ContabInsolutForm.h"
#include "platform/db/WriteScope.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/Insoluti.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/windows/TIntScadForm.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using platform::Importo;

// Each share is the expenses over n rounded to the cent (halves up), the
// last takes what is left: the shares add up to the expenses.
TEST(QuoteSpese, SharesAddUpWithTheRemainderOnTheLast)
{
    struct Caso {
        double spese;
        int n;
        std::vector<double> quote;
    };
    const Caso casi[] = {
        {10.00, 3, {3.33, 3.33, 3.34}},
        {0.05, 3, {0.02, 0.02, 0.01}},
        {2.00, 3, {0.67, 0.67, 0.66}},
        {0.05, 2, {0.03, 0.02}},
        {5.00, 1, {5.00}},
        {0.00, 2, {0.00, 0.00}},
        {4.50, 2, {2.25, 2.25}},
        // Rounded up, the last share would be -0,01: cut then.
        {0.07, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0.07}},
        {-0.05, 3, {-0.02, -0.02, -0.01}},
    };
    for (const Caso &c : casi) {
        const auto q = schedule::QuoteSpese(Importo::fromDouble(c.spese), c.n);
        ASSERT_EQ(q.size(), c.quote.size());
        Importo somma;
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i], Importo::fromDouble(c.quote[i])) << c.spese << "/" << c.n << " #" << i;
            somma += q[i];
        }
        EXPECT_EQ(somma, Importo::fromDouble(c.spese));
    }
}

class InsolutiTest : public ScheduleFinestreTest {
protected:
    void SetUp() override
    {
        ScheduleFinestreTest::SetUp();
        svuotaGiornale();
        // Bank 1 here has a bill once it collects it, not through the
        // transfer at due date: its charge-back credits the bank.
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=0 WHERE CODICE=1");
    }
    // The journal's rows of an entry as "CONTO D 12.34" joined by "|".
    QString righe(qint64 registrazione)
    {
        return scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || CAST(IMPORTOTOTALE AS NUMERIC(18,2)), '|') "
                      "FROM (SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER "
                      "BY NRIGA)",
                      {registrazione})
            .toString();
    }
    // Bill 5 of the session (RiBa, bank 1, 1000,00 here) and 6 (a credit
    // note of the same customer, 200,00) grouped under the head 950
    // (800,00: what went to the bank), all in `pagato`.
    // With `fattura6`, 6 is an invoice of `importo6` and the head their sum.
    void gruppo(qint64 s, int pagato, int importo5 = 1000, int importo6 = 200, bool fattura6 = false)
    {
        sql("UPDATE EDITASCA SET IMPORTORATA=? WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {importo5, s});
        sql("UPDATE EDITASCA SET IMPORTORATA=?, TIPODOC=?, CODICEPERSONA='C001', CODICEPAGAMENTO=3, "
            "CODICENSBANCA=1, NUMERORATA=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=6",
            {importo6, fattura6 ? 0 : 1, s});
        db::Database &a = sessione->IBDatabase1;
        db::WriteScope w(a);
        schedule::ScritturaSessione scrittura(a, w.transaction(), s);
        scrittura.InserisciCapo(false, 950, 5, "G1",
                                platform::Importo::fromCents(100 * (fattura6 ? importo5 + importo6 : importo5 - importo6)),
                                QString(), 0);
        ASSERT_EQ(scrittura.Raggruppa({5, 6}, 950), 2);
        w.commit();
        sql("UPDATE EDITASCA SET PAGATO=? WHERE CODICESESSIONE=? AND CODICEINTERNO IN (5, 6, 950)", {pagato, s});
    }
    // A collection (or the invoice's bills entry) of the live bill `k`
    // written as the posting roads write it: `conto` on `lato` against the
    // customer's account, on the accounting reason `causale`.
    // With `commissione`, 3,50 of the bill goes onto that account, the rest
    // onto `conto`.
    qint64 incassa(qint64 k, const QString &causale, const QString &conto, bool paga, const QString &commissione = {})
    {
        const platform::Importo importo = platform::Importo::fromCents(
            scalar("SELECT CAST(IMPORTORATA*100 AS BIGINT) FROM SCADCLI WHERE CODICEINTERNO=?", {k}).toLongLong());
        ledger::TRegistrazione r;
        dm->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 11, 30);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = causale;
        r.PNota.Importo = importo;
        const QString cliente = scalar("SELECT C.CONTO FROM SCADCLI S JOIN CLIENTI C ON C.CODICE=S.CODICEPERSONA "
                                       "WHERE S.CODICEINTERNO=?",
                                       {k})
                                    .toString();
        for (const auto &[c, lato] : {std::pair{conto, QString("D")}, std::pair{cliente, QString("A")}}) {
            r.Movimenti.push_back(ledger::TPNotaMov{});
            r.Movimenti.back().Conto = c;
            r.Movimenti.back().DareAvere = lato;
            r.Movimenti.back().ImportoTotale = importo;
        }
        if (!commissione.isEmpty()) {
            const platform::Importo spese = platform::Importo::fromCents(350);
            r.Movimenti.front().ImportoTotale = importo - spese;
            ledger::TPNotaMov m;
            m.Conto = commissione;
            m.DareAvere = "D";
            m.ImportoTotale = spese;
            r.Movimenti.insert(r.Movimenti.begin() + 1, m);
        }
        schedule::ScriviIncasso(*dm, schedule::ModoScadenze{0, false}, r, k, paga);
        return r.PNota.CodiceInterno;
    }
    void apri(schedule::TIntScadForm &w)
    {
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate 8 scadenze", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
    }
};

TEST_F(InsolutiTest, AnUnpaidBillGoesBackToTheCustomerWithTheBanksExpenses)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    // Instalment 6 is open: refused.
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    script.expectMessage("La scadenza selezionata non risulta insoluta");
    w.ContabilizzaInsoluto();
    // Instalment 5: RiBa of our bank 1 (reason 16, expenses 5.00), unpaid.
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    sql("UPDATE CAUSALI SET DA1='D' WHERE CODICE=16");
    script.expectMessage("La causale \"16\" impostata nella ns. banca per gli insoluti non ha il segno Avere per il "
                         "conto 1");
    w.ContabilizzaInsoluto();
    sql("UPDATE CAUSALI SET DA1='A' WHERE CODICE=16");
    // No writes nothing.
    script.expectModal("TContabInsolutForm", [](QDialog *) { return int(QDialog::Rejected); });
    w.ContabilizzaInsoluto();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);

    script.expectModal("TContabInsolutForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContabInsolutForm *>(d);
        const QString memo = f->MemoRiepilogo->toPlainText();
        EXPECT_TRUE(memo.contains("Documento n° 4 del 20/10/2026")) << memo.toStdString();
        EXPECT_TRUE(memo.contains("Descrizione aggiuntiva: *INS1*"));
        EXPECT_TRUE(memo.contains("Conto              Dare           Avere"));
        EXPECT_TRUE(memo.contains("06001000001 |               |      3.806,40 | "));
        f->EditDataRegistraz->clear();
        script.expectMessage("E' necessario indicare una data");
        f->ButtonSiClick();
        f->EditDataRegistraz->setText("05/12/2026");
        f->ButtonSiClick();
        return f->result();
    });
    w.ContabilizzaInsoluto();
    const qint64 id = scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA").toLongLong();
    ASSERT_GT(id, 0);
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    EXPECT_EQ(scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || CAST(IMPORTOTOTALE AS NUMERIC(18,2)), '|') FROM "
                     "(SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA)",
                     {id})
                  .toString(),
              cliente + " D 3811.40|06001000001 A 3806.40|06001000001 A 5.00");
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toString(), "*INS1*");
    EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toString(), "C001");
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO_INS FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s})
                  .toLongLong(),
              id);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong(), id);
    EXPECT_TRUE(w.SessioneModificata());
    script.expectMessage("La scadenza selezionata ha già l'insoluto contabilizzato");
    w.ContabilizzaInsoluto();

    // A group head whose members are not in the session: refused.
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NUMERORATA, CODICEPERSONA, DATASCADENZA, "
        "CODICEPAGAMENTO, IMPORTORATA, PAGATO, CODICENSBANCA, CODICEINTRAGGRUPP) VALUES (?, 950, 1, 'C001', "
        "'2026-12-31', 3, 10, 2, 1, -77)",
        {s});
    w.RiapriSessione(950);
    script.expectMessage("non ha scadenze raggruppate nella sessione corrente");
    w.ContabilizzaInsoluto();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 1);
}

// The session keeps its instalments while the entries are written: another
// user cannot take one (here one the run does not write, which the write's
// own row lock would not cover) half way through the run, nor once it is done.
// A mastro or conto of the chart takes no postings: the customer's account
// and the accounts of the bank's reason are refused when they name one.
TEST_F(InsolutiTest, AMastroOrAContoIsNoAccountToPostOn)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICEINTERNO=5");
    const QString cliente = scalar("SELECT CODICEPERSONA FROM EDITASCA WHERE CODICEINTERNO=5").toString();
    const QVariant conto = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE=?", {cliente});
    const QVariant conto1 = scalar("SELECT CONTO1 FROM CAUSALI WHERE CODICE=16");
    const QVariant conto2 = scalar("SELECT CONTO2 FROM CAUSALI WHERE CODICE=16");
    const struct {
        QString guasto;
        QString rifiuto;
    } casi[] = {
        {"UPDATE CLIENTI SET CONTO='05' WHERE CODICE=?", "che ha il conto \"05\" che non è codificato"},
        {"UPDATE CAUSALI SET CONTO1='06' WHERE CODICE=16", "ha il conto 1 \"06\" che non è codificato"},
        {"UPDATE CAUSALI SET CONTO2='06001' WHERE CODICE=16", "ha il conto 2 \"06001\" che non è codificato"},
    };
    for (const auto &c : casi) {
        if (c.guasto.contains('?'))
            sql(c.guasto, {cliente});
        else
            sql(c.guasto);
        schedule::ConfigInsoluto config;
        const QString r = schedule::ControllaConfigInsoluto(sessione->IBDatabase1, s, 5, config);
        EXPECT_TRUE(r.contains(c.rifiuto)) << r.toStdString();
        sql("UPDATE CLIENTI SET CONTO=? WHERE CODICE=?", {conto, cliente});
        sql("UPDATE CAUSALI SET CONTO1=?, CONTO2=? WHERE CODICE=16", {conto1, conto2});
    }
    schedule::ConfigInsoluto config;
    EXPECT_EQ(schedule::ControllaConfigInsoluto(sessione->IBDatabase1, s, 5, config), "");
}

// The unpaid bill and its payment are posted by what the session holds of
// the instalment (5: RiBa terms, our bank 1).
TEST_F(InsolutiTest, ThePostingsOfAnUnpaidBillAreRefusedByTheInstalmentsStateInTheSession)
{
    schedule::SessioniScadenze sessioni(*scad, {0, false});
    schedule::VistaScadenze tutte;
    tutte.id = 11;
    tutte.selezione = 4;
    tutte.selezione1 = 2;
    const auto aperta = sessioni.Apri(tutte);
    ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta);
    const qint64 s = aperta.sessione;
    const QString senzaPagamento = QStringLiteral("La scadenza selezionata non ha un pagamento assegnato");
    const struct {
        bool pagamento;
        const char *impostazione;
        QString rifiuto;
    } casi[] = {
        {false, "PAGATO=NULL", QStringLiteral("La scadenza selezionata non risulta insoluta")},
        {false, "PAGATO=3", QStringLiteral("La scadenza selezionata non risulta insoluta")},
        {false, "PAGATO=2", QString()},
        {false, "PAGATO=2, CONTABILIZZATO_INS=1",
         QStringLiteral("La scadenza selezionata ha già l'insoluto contabilizzato")},
        {false, "PAGATO=2, CONTABILIZZATO_PAGINS=1", QString()},
        {false, "PAGATO=2, CODICEPAGAMENTO=NULL", senzaPagamento},
        {false, "PAGATO=2, CODICENSBANCA=NULL", QStringLiteral("La scadenza selezionata non ha la ns. banca impostata")},
        {true, "PAGATO=2", QStringLiteral("Per la scadenza selezionata non risulta pagato l'insoluto")},
        {true, "PAGATO=3", QString()},
        {true, "PAGATO=3, CONTABILIZZATO_INS=1", QString()},
        {true, "PAGATO=3, CONTABILIZZATO_PAGINS=1",
         QStringLiteral("La scadenza selezionata ha già il pagamento dell'insoluto contabilizzato")},
        {true, "PAGATO=3, CODICEPAGAMENTO=NULL", senzaPagamento},
        // The payment needs no bank.
        {true, "PAGATO=3, CODICENSBANCA=NULL", QString()},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.pagamento ? "payment " : "unpaid ") + c.impostazione);
        sql("UPDATE EDITASCA SET PAGATO=0, CONTABILIZZATO_INS=0, CONTABILIZZATO_PAGINS=0, CODICEPAGAMENTO=3, "
            "CODICENSBANCA=1 WHERE CODICESESSIONE=? AND CODICEINTERNO=5",
            {s});
        sql(QStringLiteral("UPDATE EDITASCA SET %1 WHERE CODICESESSIONE=? AND CODICEINTERNO=5")
                .arg(QLatin1String(c.impostazione)),
            {s});
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(sessione->IBDatabase1, s, 5, c.pagamento), c.rifiuto);
    }
    // A bank that takes its bills through the transfer at due date has a
    // bill only once transferred: before, its charge-back is refused.
    sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=1 WHERE CODICE=1");
    sql("UPDATE EDITASCA SET PAGATO=2, CONTABILIZZATO_INS=0, CONTABILIZZATO_PAGINS=0, CODICEPAGAMENTO=3, "
        "CODICENSBANCA=1, CONTABILIZZATO=1 WHERE CODICESESSIONE=? AND CODICEINTERNO=5",
        {s});
    EXPECT_EQ(schedule::RifiutoStatoInsoluto(sessione->IBDatabase1, s, 5, false),
              QStringLiteral("La scadenza selezionata non risulta girata a banca: la ns. banca \"1\" prevede il giro "
                             "in cassa effetti, eseguire prima \"Giro effetti a banca\" e poi contabilizzare "
                             "l'insoluto"));
    // Its later payment is the customer's to the firm: no bank to have it.
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
    EXPECT_EQ(schedule::RifiutoStatoInsoluto(sessione->IBDatabase1, s, 5, true), QString());
    sql("UPDATE EDITASCA SET PAGATO=2, ID_GIRO_EFFETTO_A_BANCA=99 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
    EXPECT_EQ(schedule::RifiutoStatoInsoluto(sessione->IBDatabase1, s, 5, false), QString());
    sql("UPDATE EDITASCA SET ID_GIRO_EFFETTO_A_BANCA=NULL, CONTABILIZZATO=0 WHERE CODICESESSIONE=? AND "
        "CODICEINTERNO=5",
        {s});
    // An instalment the session does not hold is left to the configuration's
    // check ("Nessuna scadenza selezionata").
    EXPECT_EQ(schedule::RifiutoStatoInsoluto(sessione->IBDatabase1, s, 9999, false), QString());
    sessioni.BloccaScadenze(s, false);
}

// The payment of an unpaid group of an invoice and a credit note: the bank's
// commission is posted once, on the invoice, and every entry balances.
TEST_F(InsolutiTest, APaidGroupWithACreditNoteTakesTheCommissionOnce)
{
    schedule::CausalePagamento c;
    c.conto1 = "06001000001";
    c.segno1 = "D";
    c.spese = true;
    c.contoSpese = "32001000001";
    c.segnoSpese = "D";
    c.importoSpese = platform::Importo::fromCents(500);
    schedule::ConfigInsoluto cliente;
    cliente.codiceCliente = "C001";
    cliente.contoCliente = "05001000001";
    schedule::ScadDaContab fattura, nota;
    fattura.importoRata = platform::Importo::fromCents(100000);
    nota.importoRata = platform::Importo::fromCents(20000);
    nota.tipoDoc = 1;
    const auto reg = schedule::ComponiPagamentiInsoluti(*dm, c, cliente, {fattura, nota}, QDate(2026, 12, 5), 0, {});
    ASSERT_EQ(reg.size(), 2u);
    platform::Importo spese, banca;
    for (const auto &r : reg) {
        platform::Importo dare, avere;
        for (const auto &m : r.Movimenti) {
            (m.DareAvere == "D" ? dare : avere) += m.ImportoTotale;
            if (m.Conto == c.contoSpese)
                spese += m.ImportoTotale;
            if (m.Conto == c.conto1)
                banca += m.DareAvere == "D" ? m.ImportoTotale : -m.ImportoTotale;
        }
        EXPECT_EQ(dare, avere);
    }
    EXPECT_EQ(spese, platform::Importo::fromCents(500));
    // 1000 less the commission in, 200 back out: 795 at the bank.
    EXPECT_EQ(banca, platform::Importo::fromCents(79500));
}

// The bank's commission on one bill shared over the instalments it gathers:
// in proportion, to the cent, adding up to the commission; a credit note's
// instalment takes none.
TEST(QuoteCommissione, OneCommissionSharedOverTheBillsInstalments)
{
    struct Caso {
        double spese;
        std::vector<double> importi, quote;
    };
    const Caso casi[] = {
        {3.50, {100, 50}, {2.33, 1.17}},
        {3.50, {100}, {3.50}},
        {3.50, {1000, 0, 200}, {2.92, 0, 0.58}},
        {0.01, {10, 10, 10}, {0.01, 0, 0}},
        {1.00, {10, 10, 10}, {0.34, 0.33, 0.33}},
        {3.50, {0.50, 100}, {0.02, 3.48}},
        {3.50, {0, 0}, {0, 0}},
    };
    for (const Caso &c : casi) {
        std::vector<Importo> importi;
        for (double i : c.importi)
            importi.push_back(Importo::fromDouble(i));
        const auto q = schedule::QuoteCommissione(Importo::fromDouble(c.spese), importi);
        ASSERT_EQ(q.size(), c.quote.size());
        Importo somma;
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i], Importo::fromDouble(c.quote[i])) << c.spese << " #" << i;
            EXPECT_LE(q[i], importi[i].isZero() ? Importo() : importi[i]);
            somma += q[i];
        }
        bool qualcuna = false;
        for (const Importo &i : importi)
            qualcuna = qualcuna || i > Importo();
        EXPECT_EQ(somma, qualcuna ? Importo::fromDouble(c.spese) : Importo());
    }
}

// The payment of an unpaid group of two invoices (100,00 + 50,00: one bill
// of 150,00) on "INC RIBA" (commission 3,50): the bank kept its commission
// once, shared over the two entries, and the window weighs the commission
// against the bill, not each member.
TEST_F(InsolutiTest, ThePaymentOfAnUnpaidGroupTakesTheCommissionOncePerBill)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    gruppo(s, 3, 100, 50, true);
    w.RiapriSessione(950);
    auto scegli = [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagInsForm *>(d);
        f->EditCausalePag->setText("2");
        f->ButtonSiClick();
        return f->result();
    };
    // As large as the bill: refused, naming the bill's amount.
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=150 WHERE ID=2");
    script.expectModal("TContPagInsForm", scegli);
    script.expectMessage(QString::fromUtf8("non inferiori all'importo della scadenza \"150,00\""));
    w.ContabPagInsoluto();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=3.5 WHERE ID=2");
    script.expectModal("TContPagInsForm", scegli);
    w.ContabPagInsoluto();
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    const qint64 pag5 = scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong();
    const qint64 pag6 = scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM SCADCLI WHERE CODICEINTERNO=6").toLongLong();
    ASSERT_GT(pag5, 0);
    ASSERT_GT(pag6, 0);
    EXPECT_EQ(righe(pag5), "06001000001 D 97.67|" + cliente + " A 100.00|20002000003 D 2.33");
    EXPECT_EQ(righe(pag6), "06001000001 D 48.83|" + cliente + " A 50.00|20002000003 D 1.17");
    auto saldo = [&](const QString &conto) {
        return scalar("SELECT SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)) FROM PNOTAMOV WHERE CONTO=?",
                      {conto})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(saldo("20002000003"), 3.50);
    EXPECT_DOUBLE_EQ(saldo("06001000001"), 146.50);
    EXPECT_DOUBLE_EQ(saldo(cliente), -150.0);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}

TEST_F(InsolutiTest, TheSessionHoldsTheUnpaidBillThroughTheWrite)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
    db::Database &a = sessione->IBDatabase1;
    schedule::ConfigInsoluto config;
    ASSERT_EQ(schedule::ControllaConfigInsoluto(a, s, 5, config), "");
    const auto scadenze = schedule::ScadenzeDaContabilizzare(a, s, 5, false);
    ASSERT_EQ(scadenze.size(), 1u);
    auto reg = schedule::ComponiInsoluti(*dm, config, scadenze);
    for (auto &r : reg)
        r.PNota.DataRegistrazione = QDate(2026, 12, 5);
    bool altroPrende = true;
    int fatte = 0;
    schedule::ScriviConMarche(*dm, schedule::ModoScadenze{}, s, reg, scadenze, 0,
                              schedule::MarcaScadenza::ContabilizzatoIns, [&](int n, int) {
                                  fatte = n;
                                  altroPrende = scadAltro().CheckLockScadCli("6", true);
                                  if (altroPrende)
                                      scadAltro().CheckLockScadCli("6", false);
                              });
    EXPECT_EQ(fatte, 1);
    EXPECT_FALSE(altroPrende);
    EXPECT_FALSE(scadAltro().CheckLockScadCli("5", true));
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong(),
              reg[0].PNota.CodiceInterno);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.SegnaModificata();
    w.ChiudiSessione();
    EXPECT_TRUE(scadAltro().CheckLockScadCli("5", true));
    scadAltro().CheckLockScadCli("5", false);
}

TEST_F(InsolutiTest, ThePaymentOfAnUnpaidBillIsPostedOnAPaymentReason)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    script.expectMessage("Per la scadenza selezionata non risulta pagato l'insoluto");
    w.ContabPagInsoluto();
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    script.expectModal("TContPagInsForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagInsForm *>(d);
        EXPECT_EQ(f->StaticClienteCodice->text(), "C001");
        EXPECT_EQ(f->EditDataRegistraz->text(), "30/11/2026"); // the first instalment's due date
        EXPECT_TRUE(f->MemoRiepilogo->toPlainText().contains("Rata n° 1 in scadenza al 30/11/2026"));
        script.expectMessage("Impostare una causale pagamento");
        f->ButtonSiClick();
        f->EditCausalePag->setText("12a");
        script.expectMessage("Attenzione: la causale pagamento \"12a\" non è codificata");
        f->ButtonSiClick();
        f->EditCausalePag->setText("1");
        f->ButtonSiClick();
        return f->result();
    });
    w.ContabPagInsoluto();
    const qint64 id = scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA").toLongLong();
    ASSERT_GT(id, 0);
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    EXPECT_EQ(scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || CAST(IMPORTOTOTALE AS NUMERIC(18,2)), '|') FROM "
                     "(SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA)",
                     {id})
                  .toString(),
              "06001000001 D 3806.40|" + cliente + " A 3806.40");
    EXPECT_EQ(scalar("SELECT NOTE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toString(),
              "*PAG. INS.* FT N° 4 del 20/10/2026");
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s})
                  .toLongLong(),
              id);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong(), id);
    script.expectMessage("La scadenza selezionata ha già il pagamento dell'insoluto contabilizzato");
    w.ContabPagInsoluto();
    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    w.ChiudiSessione();
}

// The payment of an unpaid bill on a payment reason whose commission the
// bank keeps (the demo's "INC RIBA": 3,50 in Dare): the bank gets what
// reached it and the customer is credited with the bill, as a paid
// instalment's collection is; a commission as large as the bill is refused
// and nothing is written.
TEST_F(InsolutiTest, ACommissionOnThePaymentOfAnUnpaidBillNeverOverCreditsTheCustomer)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    auto scegli = [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagInsForm *>(d);
        f->EditCausalePag->setText("2");
        f->ButtonSiClick();
        return f->result();
    };
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=3806.40 WHERE ID=2");
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    script.expectModal("TContPagInsForm", scegli);
    script.expectMessage(QString::fromUtf8("Attenzione: la causale pagamento \"2\" ha le spese aggiuntive di "
                                           "\"3.806,40\" non inferiori all'importo della scadenza \"3.806,40\""));
    w.ContabPagInsoluto();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO_PAGINS,0) FROM EDITASCA WHERE CODICEINTERNO=5").toInt(), 0);
    sql("UPDATE CAUPAGC SET IMPORTOSPESEAGGIUNTIVE=3.5 WHERE ID=2");
    script.expectModal("TContPagInsForm", scegli);
    w.ContabPagInsoluto();
    const qint64 id = scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA").toLongLong();
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    EXPECT_EQ(scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || CAST(IMPORTOTOTALE AS NUMERIC(18,2)), '|') FROM "
                     "(SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA)",
                     {id})
                  .toString(),
              "06001000001 D 3802.90|" + cliente + " A 3806.40|20002000003 D 3.50");
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
}


// A group that nets a credit note (1000,00 - 200,00) went to the bank as
// 800,00: its charge-back takes back 800,00 and the bank's expenses, the
// credit note's entry on the sides opposite the invoice's, the expenses on
// the invoice alone; its later payment is 800,00 too. A credit note alone,
// or a group its credit notes bring to nothing, is no bill to charge back.
TEST_F(InsolutiTest, AGroupWithACreditNoteIsChargedBackAndPaidAtItsNet)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    const qint64 s = w.CodiceSessione();
    gruppo(s, 2);
    w.RiapriSessione(950);
    script.expectModal("TContabInsolutForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContabInsolutForm *>(d);
        EXPECT_TRUE(f->MemoRiepilogo->toPlainText().contains("*** NOTA CREDITO ***"));
        f->EditDataRegistraz->setText("05/12/2026");
        f->ButtonSiClick();
        return f->result();
    });
    w.ContabilizzaInsoluto();
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    const qint64 fattura = scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong();
    const qint64 nota = scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=6").toLongLong();
    ASSERT_GT(fattura, 0);
    ASSERT_GT(nota, 0);
    EXPECT_EQ(righe(fattura), cliente + " D 1005.00|06001000001 A 1000.00|06001000001 A 5.00");
    EXPECT_EQ(righe(nota), cliente + " A 200.00|06001000001 D 200.00|06001000001 A 0.00");
    // The customer owes again what the bank returned and its expenses.
    EXPECT_EQ(scalar("SELECT SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)) FROM PNOTAMOV WHERE CONTO=?",
                     {cliente})
                  .toDouble(),
              805.0);

    // The payment of the unpaid group on "INC BANCA": 800,00 reach the bank.
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICESESSIONE=? AND CODICEINTERNO IN (5, 6, 950)", {s});
    w.RiapriSessione(950);
    script.expectModal("TContPagInsForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContPagInsForm *>(d);
        f->EditCausalePag->setText("1");
        f->ButtonSiClick();
        return f->result();
    });
    w.ContabPagInsoluto();
    const qint64 pagFattura = scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong();
    const qint64 pagNota = scalar("SELECT ID_CONTABILIZZATO_PAGINS FROM SCADCLI WHERE CODICEINTERNO=6").toLongLong();
    EXPECT_EQ(righe(pagFattura), "06001000001 D 1000.00|" + cliente + " A 1000.00");
    EXPECT_EQ(righe(pagNota), "06001000001 A 200.00|" + cliente + " D 200.00");
    EXPECT_EQ(scalar("SELECT SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)) FROM PNOTAMOV WHERE CONTO=?",
                     {cliente})
                  .toDouble(),
              5.0);
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();

    // What makes no bill the bank had.
    auto rata = [](int tipoDoc, double importo) {
        schedule::ScadDaContab x;
        x.tipoDoc = tipoDoc;
        x.importoRata = Importo::fromDouble(importo);
        return x;
    };
    const struct {
        std::vector<schedule::ScadDaContab> scadenze;
        bool rifiutata;
    } casi[] = {
        {{rata(1, 200)}, true},
        {{rata(0, 200), rata(1, 200)}, true},
        {{rata(0, 100), rata(1, 200)}, true},
        {{rata(0, 1000), rata(1, 200)}, false},
        {{rata(0, 1000)}, false},
        {{rata(0, 1000), rata(0, 200)}, false},
    };
    for (const auto &c : casi)
        for (bool pagamento : {false, true})
            EXPECT_EQ(!schedule::RifiutoNoteCredito(c.scadenze, pagamento).isEmpty(), c.rifiutata)
                << c.scadenze.size() << " " << pagamento;
    EXPECT_EQ(schedule::RifiutoNoteCredito({rata(1, 200)}, false),
              QStringLiteral("La scadenza selezionata è la rata di una nota di credito (un rimborso al cliente, non un "
                             "effetto presentato in banca): non può essere contabilizzata come un insoluto"));
}

// A credit note's instalment marked unpaid alone is refused on both roads,
// nothing written.
TEST_F(InsolutiTest, ACreditNoteAloneIsNoUnpaidBill)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    apri(w);
    sql("UPDATE EDITASCA SET PAGATO=2, TIPODOC=1 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    script.expectMessage("è la rata di una nota di credito");
    w.ContabilizzaInsoluto();
    sql("UPDATE EDITASCA SET PAGATO=3 WHERE CODICEINTERNO=5");
    w.RiapriSessione(5);
    script.expectMessage("non può essere contabilizzata come il pagamento di un insoluto");
    w.ContabPagInsoluto();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    EXPECT_FALSE(w.SessioneModificata());
    w.ChiudiSessione();
}

// Where a returned bill stands is read from the accounts its own entry
// moved, not from the reason's type: collected onto our bank's account on a
// reason of no type, or on "INC BANCA", it is the bank's; moved onto
// "Effetti s.b.f." by its invoice's bills entry and never transferred, it
// waits for the transfer where the bank takes one, and where the bank
// takes none its charge-back takes it back from "Effetti s.b.f.". Collected
// in cash or onto another of our banks, it was never bank 1's: refused,
// saying where it went, whatever the bank's setting.
TEST_F(InsolutiTest, AChargeBackReadsTheAccountsTheBillsEntryMoved)
{
    // A reason of no movement type that collects onto the bank.
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, DATADOCUMENTO, NUMERODOCUMENTO, CLIENTE, "
        "FORNITORE, CONTO1, DA1, TIPOIMPORTO1) VALUES (21, 'Incasso generico', 0, 0, 0, 0, 0, '06001000001', 'D', 6)");
    // The view takes paid instalments too.
    sql("UPDATE INTSCAC SET SELEZIONE=4 WHERE ID=11");
    const QString sbf = "05004000001";
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    struct Caso {
        const char *nome;
        QString causale, conto;
        bool paga;
        int criterio;
        const char *giro;   // the bank's transfer reason
        QString rifiuto;    // empty: accepted
        QString righe;      // the charge-back's rows when accepted
        QString commissione; // the collection's commission account, if any
    };
    const QString cassa = QString::fromUtf8("La scadenza selezionata risulta incassata direttamente sul conto "
                                            "\"06002000001\" (registrazione n° 1 del 30/11/2026), non tramite la ns. "
                                            "banca \"1\": un effetto non presentato in banca non torna insoluto; per "
                                            "annullare l'incasso stornare la registrazione in prima nota");
    const QString altraBanca = QString::fromUtf8("La scadenza selezionata risulta incassata sul conto \"06001000002\" "
                                                 "della ns. banca \"2\" (registrazione n° 1 del 30/11/2026), non "
                                                 "tramite la ns. banca \"1\" impostata nella scadenza");
    const QString inBanca = cliente + " D 3811.40|06001000001 A 3806.40|06001000001 A 5.00";
    const QString daEffetti = cliente + " D 3811.40|" + sbf + " A 3806.40|06001000001 A 5.00";
    const Caso casi[] = {
        {"no type onto the bank", "21", "06001000001", true, 0, "17", {}, inBanca},
        {"no type onto the bank, transfer bank", "21", "06001000001", true, 1, "17", {}, inBanca},
        {"INC BANCA", "5", "06001000001", true, 0, "17", {}, inBanca},
        {"bills entry, no transfer", "15", sbf, false, 0, "17", {}, daEffetti},
        {"bills entry, transfer without reason", "15", sbf, false, 1, nullptr, {}, daEffetti},
        {"bills entry, transfer", "15", sbf, false, 1, "17", "eseguire prima \"Giro effetti a banca\"", {}},
        // Collected by another road: the cash box, or another of our banks,
        // never had it from bank 1 nor gives it back.
        {"cash", "21", "06002000001", true, 0, "17", cassa, {}},
        {"cash, transfer bank", "21", "06002000001", true, 1, "17", cassa, {}},
        {"cash, no transfer reason", "21", "06002000001", true, 0, nullptr, cassa, {}},
        {"another bank", "21", "06001000002", true, 0, "17", altraBanca, {}},
        {"another bank, transfer bank", "21", "06001000002", true, 1, "17", altraBanca, {}},
        // The same with the bank's commission on a row of its own: still told
        // where it went, never sent to the transfer.
        {"another bank with commission, transfer bank", "21", "06001000002", true, 1, "17", altraBanca, {},
         "20002000003"},
        {"cash with commission, transfer bank", "21", "06002000001", true, 1, "17",
         QString::fromUtf8("senza il conto della ns. banca \"1\" né un unico conto degli effetti"), {}, "20002000003"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        svuotaGiornale();
        sql("UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL, CONTABILIZZATO_INS=0, "
            "ID_CONTABILIZZATO_INS=NULL WHERE CODICEINTERNO=5");
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=?, CAUSALE_GIRO_EFFETTI_A_BANCA=? WHERE CODICE=1",
            {c.criterio, c.giro ? QVariant(QString::fromLatin1(c.giro)) : QVariant()});
        incassa(5, c.causale, c.conto, c.paga, c.commissione);
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate ", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
        const qint64 s = w.CodiceSessione();
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s});
        w.RiapriSessione(5);
        const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
        if (!c.rifiuto.isEmpty()) {
            script.expectMessage(c.rifiuto);
            w.ContabilizzaInsoluto();
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
        } else {
            script.expectModal("TContabInsolutForm", [&](QDialog *d) {
                auto *f = static_cast<schedule::TContabInsolutForm *>(d);
                f->EditDataRegistraz->setText("05/12/2026");
                f->ButtonSiClick();
                return f->result();
            });
            w.ContabilizzaInsoluto();
            const qint64 id = scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong();
            ASSERT_GT(id, 0);
            EXPECT_EQ(righe(id), c.righe);
            script.expectMessage("procedere con l'aggiornamento?", ui::No);
        }
        w.ChiudiSessione();
        EXPECT_UI_CLEAN(script);
    }
}


// A firm whose banks take no transfer and whose invoices post no bills
// entry: its RiBa bills reach "Effetti s.b.f." by the payment reason bound
// to RiBa bills ("RIBA SBF"), and that account is still the bills' transit
// account, not a cash box: the charge-back takes the bill back from it.
TEST_F(InsolutiTest, ABillPostedOntoTheBillsAccountByARibaReasonIsChargedBackFromIt)
{
    sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=0, CAUSALE_GIRO_EFFETTI_A_BANCA=NULL");
    sql("UPDATE TIPIDOC SET CAUSALEGIROCASSAEFFETTI=NULL");
    sql("UPDATE INTSCAC SET SELEZIONE=4 WHERE ID=11");
    const QString sbf = "05004000001";
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    incassa(5, "15", sbf, true);
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate ", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {w.CodiceSessione()});
    w.RiapriSessione(5);
    script.expectModal("TContabInsolutForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TContabInsolutForm *>(d);
        f->EditDataRegistraz->setText("05/12/2026");
        f->ButtonSiClick();
        return f->result();
    });
    w.ContabilizzaInsoluto();
    const qint64 id = scalar("SELECT ID_CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=5").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(righe(id), cliente + " D 3811.40|" + sbf + " A 3806.40|06001000001 A 5.00");
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// Another user posts the charge-back, or the later payment, of the same
// bill while this session holds it marked: this road writes nothing and
// says it as that user's work, with what to do, never as an internal error.
TEST_F(InsolutiTest, AnotherUsersPostingOfTheSameUnpaidBillIsSaidAsSuch)
{
    const struct {
        const char *nome;
        int pagato;
        const char *altroUtente;
    } casi[] = {
        {"charge-back", 2, "UPDATE SCADCLI SET CONTABILIZZATO_INS=1 WHERE CODICEINTERNO=5"},
        {"payment", 3, "UPDATE SCADCLI SET CONTABILIZZATO_PAGINS=1 WHERE CODICEINTERNO=5"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        apri(w);
        const qint64 s = w.CodiceSessione();
        sql("UPDATE EDITASCA SET PAGATO=? WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {c.pagato, s});
        w.RiapriSessione(5);
        sql(c.altroUtente);
        const QString avviso = QString::fromUtf8("La scadenza cod.Int. 5 risulta già contabilizzata o pagata (da "
                                                 "un altro utente): nessuna registrazione è stata memorizzata. "
                                                 "Chiudere la sessione");
        if (c.pagato == 2) {
            script.expectModal("TContabInsolutForm", [&](QDialog *d) {
                auto *f = static_cast<schedule::TContabInsolutForm *>(d);
                f->EditDataRegistraz->setText("05/12/2026");
                f->ButtonSiClick();
                return f->result();
            });
            script.expectMessage(ui::Kind::Warning, avviso);
            w.ContabilizzaInsoluto();
        } else {
            script.expectModal("TContPagInsForm", [&](QDialog *d) {
                auto *f = static_cast<schedule::TContPagInsForm *>(d);
                f->EditCausalePag->setText("1");
                f->ButtonSiClick();
                return f->result();
            });
            script.expectMessage(ui::Kind::Warning, avviso);
            w.ContabPagInsoluto();
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
        EXPECT_FALSE(script.log().join('\n').contains("Errore interno"));
        script.expectMessage("procedere con l'aggiornamento?", ui::No);
        w.SegnaModificata();
        w.ChiudiSessione();
        EXPECT_UI_CLEAN(script);
        sql("UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO_INS=0, CONTABILIZZATO_PAGINS=0 WHERE CODICEINTERNO=5");
    }
}

// Our bank's account may be named by its reasons alone (its record has
// none): a bill collected onto bank 2's account is still told as collected
// at bank 2, never taken for the bills' transit account bank 2's transfer
// reason also names.
TEST_F(InsolutiTest, AnotherBankKnownByItsReasonsAloneIsStillOurBank)
{
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, DATADOCUMENTO, NUMERODOCUMENTO, CLIENTE, "
        "FORNITORE, CONTO1, DA1, TIPOIMPORTO1) VALUES (21, 'Incasso generico', 0, 0, 0, 0, 0, '06001000001', 'D', 6)");
    sql("UPDATE BANCHE SET CONTO=NULL WHERE CODICE=2");
    sql("UPDATE INTSCAC SET SELEZIONE=4 WHERE ID=11");
    for (const char *giro : {"17", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(giro ? giro : "no transfer reason");
        svuotaGiornale();
        sql("UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL WHERE CODICEINTERNO=5");
        sql("UPDATE BANCHE SET CAUSALE_GIRO_EFFETTI_A_BANCA=? WHERE CODICE=1",
            {giro ? QVariant(QString::fromLatin1(giro)) : QVariant()});
        incassa(5, "21", "06001000002", true);
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate ", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {w.CodiceSessione()});
        w.RiapriSessione(5);
        script.expectMessage(QString::fromUtf8("La scadenza selezionata risulta incassata sul conto \"06001000002\" "
                                               "della ns. banca \"2\""));
        w.ContabilizzaInsoluto();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 1);
        w.ChiudiSessione();
        EXPECT_UI_CLEAN(script);
    }
}

// The payment of an unpaid bill credits the customer; the bill's own entry
// credited it already when it took the bill onto the bank (or onto
// "Effetti s.b.f."), and only the charge-back debits it again. Paid before
// its charge-back, it is refused naming what to post first, in the window
// and in the writer every road passes, with nothing written; once the
// charge-back is posted it goes. A bill never at the bank (collected in
// cash, its collection to be taken back in the journal) keeps its payment.
TEST_F(InsolutiTest, AnUnpaidBillIsPaidOnlyAfterItsChargeBackWhereItsEntryCreditedTheCustomer)
{
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, DATADOCUMENTO, NUMERODOCUMENTO, CLIENTE, "
        "FORNITORE, CONTO1, DA1, TIPOIMPORTO1) VALUES (21, 'Incasso generico', 0, 0, 0, 0, 0, '06001000001', 'D', 6)");
    sql("UPDATE INTSCAC SET SELEZIONE=4 WHERE ID=11");
    const QString sbf = "05004000001";
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    const QString primaInsoluto = QString::fromUtf8(
        "La scadenza selezionata non ha l'insoluto contabilizzato: l'effetto risulta contabilizzato (registrazione n° "
        "1 del 30/11/2026) e il cliente ne è già stato accreditato, il pagamento lo accrediterebbe una seconda volta. "
        "Eseguire prima \"Contabilizza Insoluto\", poi contabilizzare il pagamento dell'insoluto");
    const struct {
        const char *nome;
        QString causale, conto;
        bool paga;
        int criterio;
        bool insolutoContabilizzato;
        QString rifiuto; // empty: paid
    } casi[] = {
        {"collected onto the bank", "5", "06001000001", true, 0, false, primaInsoluto},
        {"collected onto the bank, charge-back posted", "5", "06001000001", true, 0, true, {}},
        {"bills entry, bank without transfer", "15", sbf, false, 0, false, primaInsoluto},
        {"bills entry, bank with transfer", "15", sbf, false, 1, false,
         QString::fromUtf8("Eseguire prima \"Giro effetti a banca\" e \"Contabilizza Insoluto\", poi contabilizzare "
                           "il pagamento dell'insoluto")},
        {"collected in cash", "21", "06002000001", true, 0, false, {}},
        {"never posted", {}, {}, false, 0, false, {}},
    };
    schedule::CausalePagamento pagamento;
    pagamento.conto1 = "06001000001";
    pagamento.segno1 = "D";
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        svuotaGiornale();
        sql("UPDATE SCADCLI SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL, CONTABILIZZATO_INS=0, "
            "ID_CONTABILIZZATO_INS=NULL, CONTABILIZZATO_PAGINS=0, ID_CONTABILIZZATO_PAGINS=NULL WHERE CODICEINTERNO=5");
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=? WHERE CODICE=1", {c.criterio});
        if (!c.causale.isEmpty())
            incassa(5, c.causale, c.conto, c.paga);
        const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
        script.expectMessage("Trovate ", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
        const qint64 s = w.CodiceSessione();
        sql("UPDATE EDITASCA SET PAGATO=3, CONTABILIZZATO_INS=? WHERE CODICESESSIONE=? AND CODICEINTERNO=5",
            {c.insolutoContabilizzato ? 1 : 0, s});
        w.RiapriSessione(5);
        db::Database &a = sessione->IBDatabase1;
        const QString rifiuto = schedule::RifiutoStatoInsoluto(a, s, 5, true);
        if (c.rifiuto.isEmpty())
            EXPECT_EQ(rifiuto, QString());
        else
            EXPECT_TRUE(rifiuto.contains(c.rifiuto)) << rifiuto.toStdString();
        // The writer asks again, whoever calls it.
        schedule::ConfigInsoluto config;
        ASSERT_EQ(schedule::ControllaConfigInsoluto(a, s, 5, config, true), "");
        const auto scadenze = schedule::ScadenzeDaContabilizzare(a, s, 5, false);
        auto reg = schedule::ComponiPagamentiInsoluti(*dm, pagamento, config, scadenze, QDate(2026, 12, 5), 0, {});
        if (c.rifiuto.isEmpty()) {
            schedule::ScriviConMarche(*dm, schedule::ModoScadenze{}, s, reg, scadenze, 0,
                                      schedule::MarcaScadenza::ContabilizzatoPagIns);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima + 1);
            EXPECT_EQ(righe(reg[0].PNota.CodiceInterno), "06001000001 D 3806.40|" + cliente + " A 3806.40");
            script.expectMessage("procedere con l'aggiornamento?", ui::No);
            w.SegnaModificata();
        } else {
            try {
                schedule::ScriviConMarche(*dm, schedule::ModoScadenze{}, s, reg, scadenze, 0,
                                          schedule::MarcaScadenza::ContabilizzatoPagIns);
                ADD_FAILURE() << "the payment was written";
            } catch (const ledger::ErroreRegola &e) {
                EXPECT_EQ(e.message(), rifiuto);
            }
            // The window says it before its dialog.
            script.expectMessage(ui::Kind::Warning, c.rifiuto);
            w.ContabPagInsoluto();
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
            EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO_PAGINS,0) FROM SCADCLI WHERE CODICEINTERNO=5").toInt(), 0);
            EXPECT_EQ(scalar("SELECT COALESCE(CONTABILIZZATO_PAGINS,0) FROM EDITASCA WHERE CODICESESSIONE=? AND "
                             "CODICEINTERNO=5",
                             {s})
                          .toInt(),
                      0);
        }
        w.ChiudiSessione();
        EXPECT_UI_CLEAN(script);
    }
}

} // namespace
