// The demo firm's journal holds together: entries balance, protocol numbers
// run without gaps up to each register's last number, the chart's running
// totals are those of the journal, a customer's card shows what it owes.

#include "framework/util/Utils.h"
#include "journal/partitario/TCalcolaPartitario.h"
#include "ledger/TCalcoloProgrPConti.h"
#include "tests/support/DataModuleTest.h"

namespace {

using GiornaleDemo = qt::DataModuleTest;
using platform::Importo;

TEST_F(GiornaleDemo, EntriesBalanceAndProtocolsRunUpToTheRegisters)
{
    EXPECT_GE(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 15);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT M.CODICEREGISTRAZIONE FROM PNOTAMOV M GROUP BY 1 HAVING "
                     "SUM(IIF(M.DAREAVERE='D', 1, -1) * IIF(M.CODICEIVA IS NULL, M.IMPORTOTOTALE, M.IMPOSTA)) <> 0)")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA P WHERE NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE "
                     "M.CODICEREGISTRAZIONE=P.CODICEINTERNO)")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE").toInt(),
              scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA").toInt());
    for (const char *registro : {"V", "A"}) {
        SCOPED_TRACE(registro);
        const int ultimo = scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE=? AND NUMERO=1", {registro}).toInt();
        EXPECT_GT(ultimo, 0);
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=1",
                         {registro})
                      .toInt(),
                  ultimo);
        EXPECT_EQ(scalar("SELECT MAX(NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=1", {registro})
                      .toInt(),
                  ultimo);
        // The next number the journal window would give.
        EXPECT_EQ(dm->CalcolaNumProtocolloDaRegistro(registro, "1"), ultimo + 1);
    }
}

TEST_F(GiornaleDemo, RunningTotalsOfTheChartAreThoseOfTheJournal)
{
    ledger::TDataModuleQuadrel *d = dm.get();
    ledger::TCalcoloProgrPConti calcolo(nullptr, *d);
    const QDate inizio = dm->DataUltimaChiusura().addDays(1);
    db::Transaction tr(dm->Archivio());
    tr.start();
    db::Query q(dm->Archivio(), &tr, "SELECT CODICE, PROGRDARE, PROGRAVERE FROM PCONTI WHERE TIPO=3");
    int movimentati = 0;
    for (q.open(); !q.eof(); q.next()) {
        ledger::TProgrPConti p;
        p.Conto = q.asString("CODICE");
        calcolo.Calcola(p, inizio, QDate());
        SCOPED_TRACE(p.Conto.toStdString());
        EXPECT_EQ(q.asImporto("PROGRDARE"), p.TotaleDare);
        EXPECT_EQ(q.asImporto("PROGRAVERE"), p.TotaleAvere);
        movimentati += p.TotaleDare != 0 || p.TotaleAvere != 0;
    }
    EXPECT_GE(movimentati, 12);
    // A mastro holds its sottoconti.
    EXPECT_NEAR(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE='05'").toDouble(),
                scalar("SELECT SUM(PROGRDARE) FROM PCONTI WHERE TIPO=3 AND CODICE STARTING WITH '05'").toDouble(), 0.001);
}

TEST_F(GiornaleDemo, ACustomersCardShowsWhatItOwes)
{
    journal::partitario::TCalcolaPartitario calcolo(nullptr, dm.get());
    ledger::TPartitario p;
    // Ferramenta Esposito's invoice 3 collected, invoice 6 open and invoice
    // 7 less the VAT it does not pay (split payment).
    p.Conto = "05001000003";
    calcolo.Calcola(p);
    ASSERT_GE(p.Righe.size(), 3u);
    EXPECT_EQ(p.TipoSoggetto, ledger::PartitarioCliente);
    EXPECT_EQ(p.Righe.back().SaldoProg, p.TotaleDare - p.TotaleAvere);
    EXPECT_EQ(p.Righe.back().SaldoProg, *Importo::fromCanonical("1482.59"));
    EXPECT_EQ(p.Righe.front().ControPartita, "Merci c/vendite");
    // Rossi Arredamenti's last invoice is owed on its RiBa bill, posted on
    // "Effetti salvo buon fine": his own account holds nothing of it.
    ledger::TPartitario r;
    r.Conto = "05001000001";
    calcolo.Calcola(r);
    EXPECT_EQ(r.Righe.back().SaldoProg, Importo());
    EXPECT_EQ(r.Righe.back().ControPartita, "Effetti salvo buon fine");
}

// The firm's own VAT number and fiscal code pass the module's check, and
// the print headings carry that number.
TEST_F(GiornaleDemo, TheFirmsOwnVatNumberPassesTheCheck)
{
    const QString pi = scalar("SELECT TESTO FROM TABX WHERE NOME='FTE_PICedente'").toString();
    QString messaggio;
    EXPECT_TRUE(ControllaPartitaIVA(pi, messaggio)) << messaggio.toStdString();
    EXPECT_TRUE(ControllaPartitaIVA(scalar("SELECT TESTO FROM TABX WHERE NOME='FTE_CFCedente'").toString(), messaggio))
        << messaggio.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSTMP WHERE INTESTAZIONE2 NOT LIKE '%P.IVA ' || ?", {pi}).toInt(), 0);
}

} // namespace
