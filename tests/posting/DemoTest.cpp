// The demo firm's documents waiting to be posted, sales invoice FTM 0008
// (id 4101 of FATTURE) and purchase invoice FFM 7781 (id 4101 of
// FATTURECAR), as a user finds them on a fresh demo: their analysis finds
// nothing wrong, their instalments are those their payment terms give, the
// VAT registers' counters are not behind the entries the demo holds, and
// every posting mode posts them with the books holding after it.

#include "platform/core/Formats.h"
#include "posting/ControlloScadenze.h"
#include "schedule/ContabilizzazionePagamenti.h"
#include "schedule/GiroEffetti.h"
#include "schedule/Insoluti.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/windows/TIntScadForm.h"
#include "tests/posting/Fixture.h"

#include <vector>

using namespace posting_test;
using Motore = posting::TContabilizzazioneDoc;

namespace {

struct Documento {
    enum Motore::TipoDocumenti tipo;
    const char *tabella; // where its posted mark is
    const char *linea;
};
const Documento kDocumenti[] = {{Motore::Vendite, "FATTURE", "VM"},
                                {Motore::Acquisti, "FATTURECAR", "AM"}};
const QString kId = QStringLiteral("4101");

} // namespace

class DemoTest : public PostingTest {
protected:
    // The findings of the analysis of the demo's document of that kind.
    QStringList errori(int tipo, int modalita)
    {
        auto m = motore(tipo, modalita);
        const posting::AnteprimaDocumento p = m->AnalizzaDocumento(kId);
        return p.Errori + p.Avvisi;
    }
    // Analyses and posts the demo's document as the posting window does in
    // that mode; false when the analysis found errors.
    bool contabilizza(int tipo, int modalita, const QString &id = kId)
    {
        auto analisi = motore(tipo, modalita);
        posting::AnteprimaDocumento p = analisi->AnalizzaDocumento(id);
        if (!p.Errori.isEmpty())
            return false;
        analisi.reset();
        auto m = motore(tipo, modalita);
        if (modalita != Motore::SoloEffetti) {
            EXPECT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        }
        if (modalita != Motore::SoloDocumenti && p.ConEffetti()) {
            EXPECT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
        }
        return true;
    }
    // The registers whose last protocol stands below an entry they hold
    // ("V 1: 7 < 8, ..."), null when none.
    QVariant contatoriIndietro()
    {
        return scalar(
            "SELECT LIST(R.CODICE || ' ' || R.NUMERO || ': ' || COALESCE(R.NUMEROULTIMOPROTOCOLLO, 0) || ' < ' || "
            "(SELECT MAX(P.NPROTOCOLLO) FROM PNOTA P WHERE P.TIPOREGISTROIVA=R.CODICE AND P.NREGISTROIVA=R.NUMERO), "
            "', ') FROM REGIVA R WHERE COALESCE(R.NUMEROULTIMOPROTOCOLLO, 0) < (SELECT MAX(P.NPROTOCOLLO) FROM "
            "PNOTA P WHERE P.TIPOREGISTROIVA=R.CODICE AND P.NREGISTROIVA=R.NUMERO)");
    }
};

TEST_F(DemoTest, TheDocumentsAreReadyToPostInEveryMode)
{
    for (const Documento &d : kDocumenti) {
        SCOPED_TRACE(d.tabella);
        for (int modalita : {Motore::DocumentiEdEffetti, Motore::SoloDocumenti, Motore::SoloEffetti})
            EXPECT_EQ(errori(d.tipo, modalita), QStringList()) << "modalità " << modalita;
        // The stored instalments are those the terms give.
        posting::FiltroFatture filtro;
        filtro.Tipo = d.tipo;
        filtro.Linea = QString::fromLatin1(d.linea);
        const posting::EsitoControlloScadenze esito = posting::ControllaScadenze(sessione.get(), filtro, 1);
        EXPECT_EQ(esito.Righe.join('\n'), QStringLiteral("Analizzate %1 scadenze: nessuna anomalia rilevata")
                                              .arg(d.tipo == Motore::Vendite ? 1 : 2));
    }
}

// A register whose last protocol is behind an entry it holds would give
// that entry's protocol again.
TEST_F(DemoTest, NoRegisterCounterIsBehindItsEntries)
{
    const QVariant indietro = contatoriIndietro();
    EXPECT_TRUE(indietro.isNull()) << indietro.toString().toStdString();
}

// Each run of modes, in order, over both documents.
class DemoModalitaTest : public DemoTest, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(DemoModalitaTest, PostsBothDocuments)
{
    for (int modalita : GetParam())
        for (const Documento &d : kDocumenti) {
            SCOPED_TRACE(QStringLiteral("%1, modalità %2").arg(d.tabella).arg(modalita).toStdString());
            EXPECT_TRUE(contabilizza(d.tipo, modalita));
        }
    // Each in its register with the protocol the analysis found free: the
    // next of the register's entries.
    for (const auto &[tabella, registro, protocollo] :
         {std::tuple{"FATTURE", "V", 8}, std::tuple{"FATTURECAR", "A", 7}}) {
        SCOPED_TRACE(tabella);
        EXPECT_EQ(scalar(QStringLiteral("SELECT REGISTRATO FROM %1 WHERE ID=4101").arg(tabella)).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT P.TIPOREGISTROIVA || ' ' || P.NREGISTROIVA || '/' || P.NPROTOCOLLO "
                                        "FROM %1 F JOIN PNOTA P ON P.CODICEINTERNO=F.IDPNOTA WHERE F.ID=4101")
                             .arg(tabella))
                      .toString(),
                  QStringLiteral("%1 1/%2").arg(registro).arg(protocollo));
    }
    // The registers' last protocols follow what the posting took, as the
    // journal's own numbering and the electronic invoices' road leave them:
    // a protocol proposed from the register is never one already used.
    const QVariant indietro = contatoriIndietro();
    EXPECT_TRUE(indietro.isNull()) << indietro.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modi, DemoModalitaTest,
                         ::testing::Values(std::vector<int>{Motore::DocumentiEdEffetti},
                                           std::vector<int>{Motore::SoloDocumenti, Motore::SoloEffetti},
                                           std::vector<int>{Motore::SoloEffetti, Motore::SoloDocumenti}));

// The RiBa bill of the demo's sale, presented through bank 2 (which moves its
// bills at due date), goes the whole road on the demo as shipped: the
// session of the demo's view of that bank's bills takes it as bills to the
// bank, the issued bill is posted with payment reason 15 "RIBA SBF" onto
// "Effetti salvo buon fine", then moved to the bank and marked paid.
TEST_F(DemoTest, TheSalesRibaBillGoesToTheBankThroughEffettiSbf)
{
    fmt::setEntryFormats(true);
    ASSERT_TRUE(contabilizza(Motore::Vendite, Motore::DocumentiEdEffetti));
    const qint64 bolla = scalar("SELECT CODICEINTERNO FROM SCADCLI WHERE IDDOCUMENTO=4101 AND LINEADOCUMENTO='VM'")
                             .toLongLong();
    const QString cliente = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C002'").toString();
    qint64 idGiro = 0;
    {
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 14));
        script.expectMessage("Trovate 1 scadenze", ui::Yes);
        w.EditaScadenze();
        ASSERT_EQ(w.Pagina(), 1);
        ASSERT_TRUE(w.GiroEffetti());
        const qint64 s = w.CodiceSessione();
        sql("UPDATE EDITASCA SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICESESSIONE=?", {s});

        schedule::ContabilizzazionePagamenti c(*dm, schedule::ModoScadenze{0, false}, s, false, true);
        auto anteprima = c.CaricaAnteprima();
        ASSERT_EQ(anteprima.size(), 1u);
        schedule::CausalePagamento causale;
        ASSERT_EQ(c.Verifica(anteprima, "15", false, causale), "");
        auto emissione = c.Componi(anteprima, causale, false, 0);
        ASSERT_EQ(emissione.size(), 1u);
        c.Scrivi(emissione, anteprima, false);
        const qint64 sbf = emissione[0].PNota.CodiceInterno;
        EXPECT_EQ(scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || IMPORTOTOTALE, ', ') FROM "
                         "(SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? "
                         "ORDER BY NRIGA)",
                         {sbf})
                      .toString(),
                  "05004000001 D 444.0800, " + cliente + " A 444.0800");

        const schedule::ControlloGiro g = schedule::ControllaGiro(sessione->IBDatabase1, s);
        ASSERT_TRUE(g.ammesso);
        EXPECT_EQ(g.effetti, 1);
        ledger::TRegistrazione giro = schedule::ComponiGiro(*dm, g.causale, g.data, g.totale);
        schedule::ScriviGiro(*dm, schedule::ModoScadenze{0, false}, s, giro);
        idGiro = giro.PNota.CodiceInterno;
        EXPECT_EQ(scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || IMPORTOTOTALE, ', ') FROM "
                         "(SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? "
                         "ORDER BY NRIGA)",
                         {idGiro})
                      .toString(),
                  "06001000001 D 444.0800, 05004000001 A 444.0800");
        w.SegnaModificata();
        script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
        w.ChiudiSessione();
    }
    EXPECT_EQ(scalar("SELECT CONTABILIZZATO || ' ' || PAGATO || ' ' || ID_GIRO_EFFETTO_A_BANCA FROM SCADCLI WHERE "
                     "CODICEINTERNO=?",
                     {bolla})
                  .toString(),
              QStringLiteral("1 1 %1").arg(idGiro));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    fmt::resetToSystem();
}

// October's sales posted in the default mode put every RiBa bill on
// "Effetti salvo buon fine"; bank 1 takes its bills through the transfer at
// due date, so its bills of 30/11 (October's and the older one of invoice
// 4, posted so too) go to the bank together. A bill the bank returns unpaid
// is charged back only once transferred (before, the bank never had it);
// then "Effetti salvo buon fine" holds nothing of 30/11, the bank has the
// bills less the returned one and its expenses, and the customer owes the
// returned bill with the expenses, once.
TEST_F(DemoTest, OctobersBillsReachTheBankAndAReturnedOneIsChargedBackOnce)
{
    fmt::setEntryFormats(true);
    const QStringList ottobre =
        scalar("SELECT LIST(ID) FROM FATTURE WHERE LINEA='FT' AND DATADOCUMENTO BETWEEN '2026-10-01' AND '2026-10-31'")
            .toString()
            .split(',');
    ASSERT_EQ(ottobre.size(), 15);
    int anomalie = 0;
    for (const QString &id : ottobre)
        anomalie += contabilizza(Motore::Vendite, Motore::DocumentiEdEffetti, id) ? 0 : 1;
    // Invoice "5" of 15/10 takes protocol 5, which the journal's invoice of
    // 04/11 holds: it is not posted, and its bill of 30/11 is on no
    // account, so it cannot go to the bank with the others. The user gives
    // it its right number and posts it.
    EXPECT_EQ(anomalie, 1);
    EXPECT_EQ(scalar("SELECT CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=108").toInt(), 0);
    sql("UPDATE FATTURE SET NDOCUMENTO='115' WHERE ID=7");
    sql("UPDATE SCADCLI SET NUMERODOCUMENTO='115' WHERE CODICEINTERNO=108");
    ASSERT_TRUE(contabilizza(Motore::Vendite, Motore::DocumentiEdEffetti, "7"));
    // Bank 1's RiBa bills of 30/11 of the demo, by hand: invoice 4's and
    // October's (invoices 101 to 114 and 5).
    const platform::Importo effetti = I("15770.70");
    auto saldo = [&](const QString &conto) {
        return platform::Importo::fromCents(
            scalar("SELECT CAST(COALESCE(SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)), 0)*100 AS BIGINT) "
                   "FROM PNOTAMOV WHERE CONTO=?",
                   {conto})
                .toLongLong());
    };
    const QString c001 = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    const QString c002 = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C002'").toString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICENSBANCA=1 AND DATASCADENZA='2026-11-30' AND "
                     "CONTABILIZZATO=1 AND COALESCE(PAGATO,0)=0")
                  .toInt(),
              15);
    const platform::Importo banca = saldo("06001000001"), cliente1 = saldo(c001), cliente2 = saldo(c002);
    // Of 30/11 and of 31/12 (1.220,00 + 640,50 + 1.952,00), all posted.
    EXPECT_EQ(saldo("05004000001"), effetti + I("3812.50"));

    schedule::TDataModuleScadPagF scad(nullptr, sessione.get());
    schedule::SessioniScadenze sessioni(scad, schedule::ModoScadenze{0, false});
    schedule::VistaScadenze vista;
    vista.codiceNsBanca = 1;
    vista.codiceTipoPagamento = 3;
    vista.dataScadenzaIniziale = vista.dataScadenzaFinale = QDate(2026, 11, 30);
    vista.selezione = 2;
    vista.selezione1 = 2;
    db::Database &a = sessione->IBDatabase1;
    const qint64 resa = 101; // invoice 101's bill of 1.220,00 to C001

    auto apri = [&] {
        const auto aperta = sessioni.Apri(vista);
        EXPECT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
        return aperta.sessione;
    };
    auto chiudi = [&](qint64 s) {
        sessioni.BloccaScadenze(s, false);
        sessioni.Azzera(s);
    };
    {
        const qint64 s = apri();
        ASSERT_TRUE(schedule::GiroCassaEffetti(a, s));
        // Returned before it was transferred: refused, it is on "Effetti
        // salvo buon fine", not at the bank.
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(a, s, resa, false),
                  QStringLiteral("La scadenza selezionata non risulta girata a banca: la ns. banca \"1\" prevede il "
                                 "giro in cassa effetti, eseguire prima \"Giro effetti a banca\" e poi "
                                 "contabilizzare l'insoluto"));
        sql("UPDATE EDITASCA SET PAGATO=0 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});

        const schedule::ControlloGiro g = schedule::ControllaGiro(a, s);
        ASSERT_TRUE(g.ammesso);
        EXPECT_EQ(g.effetti, 15);
        EXPECT_EQ(g.totale, effetti);
        EXPECT_EQ(g.data, QDate(2026, 11, 30));
        ledger::TRegistrazione giro = schedule::ComponiGiro(*dm, g.causale, g.data, g.totale);
        schedule::ScriviGiro(*dm, schedule::ModoScadenze{0, false}, s, giro);
        chiudi(s);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICENSBANCA=1 AND DATASCADENZA='2026-11-30' AND PAGATO=1 "
                     "AND ID_GIRO_EFFETTO_A_BANCA IS NOT NULL")
                  .toInt(),
              15);
    {
        // The bank returns one: marked unpaid, charged back with bank 1's
        // expenses (5,00) on reason 16.
        vista.selezione = 4;
        const qint64 s = apri();
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});
        ASSERT_EQ(schedule::RifiutoStatoInsoluto(a, s, resa, false), "");
        schedule::ConfigInsoluto config;
        ASSERT_EQ(schedule::ControllaConfigInsoluto(a, s, resa, config), "");
        const auto scadenze = schedule::ScadenzeDaContabilizzare(a, s, resa, false);
        ASSERT_EQ(scadenze.size(), 1u);
        auto reg = schedule::ComponiInsoluti(*dm, config, scadenze);
        for (auto &r : reg)
            r.PNota.DataRegistrazione = QDate(2026, 12, 2);
        schedule::ScriviConMarche(*dm, schedule::ModoScadenze{0, false}, s, reg, scadenze, 0, "CONTABILIZZATO_INS",
                                  "ID_CONTABILIZZATO_INS");
        chiudi(s);
    }
    // Nothing of 30/11 left on "Effetti salvo buon fine": the bills of 31/12 alone.
    EXPECT_EQ(saldo("05004000001"), I("3812.50"));
    EXPECT_EQ(saldo("06001000001") - banca, effetti - I("1225"));
    EXPECT_EQ(saldo(c001) - cliente1, I("1225"));
    EXPECT_EQ(saldo(c002) - cliente2, platform::Importo());
    EXPECT_EQ(scalar("SELECT PAGATO || ' ' || CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=?", {resa}).toString(),
              "2 1");
    fmt::resetToSystem();
}
