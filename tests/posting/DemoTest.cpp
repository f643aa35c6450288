// The demo firm's documents waiting to be posted, sales invoice FTM 0008
// (id 4101 of FATTURE) and purchase invoice FFM 7781 (id 4101 of
// FATTURECAR), as a user finds them on a fresh demo: their analysis finds
// nothing wrong, their instalments are those their payment terms give, the
// VAT registers' counters are not behind the entries the demo holds, and
// every posting mode posts them with the books holding after it.

#include "fiscal/VerificaProtocolli.h"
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
    QStringList errori(int tipo, posting::Modalita modalita)
    {
        auto m = motore(tipo, modalita);
        const posting::AnteprimaDocumento p = m->AnalizzaDocumento(kId);
        return p.Errori + p.Avvisi;
    }
    // Analyses and posts the demo's document as the posting window does in
    // that mode; false when the analysis found errors.
    bool contabilizza(int tipo, posting::Modalita modalita, const QString &id = kId)
    {
        auto analisi = motore(tipo, modalita);
        posting::AnteprimaDocumento p = analisi->AnalizzaDocumento(id);
        if (!p.Errori.isEmpty())
            return false;
        analisi.reset();
        auto m = motore(tipo, modalita);
        if (modalita != posting::Modalita::SoloEffetti) {
            EXPECT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        }
        if (modalita != posting::Modalita::SoloDocumenti && p.ConEffetti()) {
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
        for (posting::Modalita modalita :
             {posting::Modalita::DocumentiEdEffetti, posting::Modalita::SoloDocumenti, posting::Modalita::SoloEffetti})
            EXPECT_EQ(errori(d.tipo, modalita), QStringList()) << "modalità " << int(modalita);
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
class DemoModalitaTest : public DemoTest, public ::testing::WithParamInterface<std::vector<posting::Modalita>> {};

TEST_P(DemoModalitaTest, PostsBothDocuments)
{
    for (posting::Modalita modalita : GetParam())
        for (const Documento &d : kDocumenti) {
            SCOPED_TRACE(QStringLiteral("%1, modalità %2").arg(d.tabella).arg(int(modalita)).toStdString());
            EXPECT_TRUE(contabilizza(d.tipo, modalita));
        }
    // Each in its register with its protocol: the sale's the next of the
    // register's entries, the purchase's the one it was received with (after
    // October's purchases, 7 to 9).
    for (const auto &[tabella, registro, protocollo] :
         {std::tuple{"FATTURE", "V", 8}, std::tuple{"FATTURECAR", "A", 10}}) {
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

using M = posting::Modalita;
INSTANTIATE_TEST_SUITE_P(Modi, DemoModalitaTest,
                         ::testing::Values(std::vector<M>{M::DocumentiEdEffetti},
                                           std::vector<M>{M::SoloDocumenti, M::SoloEffetti},
                                           std::vector<M>{M::SoloEffetti, M::SoloDocumenti}));

// The RiBa bill of the demo's sale, presented through bank 2 (which moves its
// bills at due date), goes the whole road on the demo as shipped: the
// session of the demo's view of that bank's bills takes it as bills to the
// bank, the issued bill is posted with payment reason 15 "RIBA SBF" onto
// "Effetti salvo buon fine", then moved to the bank's own account (its
// reason 18) and marked paid.
TEST_F(DemoTest, TheSalesRibaBillGoesToTheBankThroughEffettiSbf)
{
    fmt::setEntryFormats(true);
    ASSERT_TRUE(contabilizza(Motore::Vendite, posting::Modalita::DocumentiEdEffetti));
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
                  "06001000002 D 444.0800, 05004000001 A 444.0800");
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

namespace {

// The refusal of a charge-back of a bill still on "Effetti s.b.f.".
QString rifiutoInEffetti(qint64 numero, const QDate &data)
{
    return QStringLiteral("La scadenza selezionata risulta contabilizzata negli effetti s.b.f. (registrazione n° %1 "
                          "del %2) e non girata a banca: eseguire prima \"Giro effetti a banca\" e poi contabilizzare "
                          "l'insoluto")
        .arg(numero)
        .arg(data.toString("dd/MM/yyyy"));
}

} // namespace

// The demo's October by the services its windows call, to its end: the
// sales posted in the default mode (the invoice keyed with a number already
// used refused, its cash instalment holding up nothing), every register's
// protocols in sequence and in date order, the RiBa bills of each bank
// moved to that bank's own account, one returned unpaid and charged back
// once, the rest collected.
TEST_F(DemoTest, OctobersRoadRunsToItsEnd)
{
    fmt::setEntryFormats(true);
    db::Database &a = sessione->IBDatabase1;
    const QStringList ottobre = scalar("SELECT LIST(ID) FROM (SELECT ID FROM FATTURE WHERE LINEA='FT' AND "
                                       "DATADOCUMENTO BETWEEN '2026-10-01' AND '2026-10-31' ORDER BY DATADOCUMENTO, ID)")
                                    .toString()
                                    .split(',');
    ASSERT_EQ(ottobre.size(), 15);
    // Invoice "12" (id 13) comes later: its bill of 30/11 is the one a
    // transfer meets unposted.
    QStringList rifiutate;
    auto posta = [&](const QString &id, int tipo = Motore::Vendite) {
        auto analisi = motore(tipo, posting::Modalita::DocumentiEdEffetti);
        posting::AnteprimaDocumento p = analisi->AnalizzaDocumento(id);
        analisi.reset();
        if (!p.Errori.isEmpty()) {
            rifiutate << id + ": " + p.Errori.join("; ");
            return;
        }
        auto m = motore(tipo, posting::Modalita::DocumentiEdEffetti);
        EXPECT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        if (p.ConEffetti())
            EXPECT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    };
    for (const QString &id : ottobre)
        if (id != "13")
            posta(id);
    EXPECT_EQ(rifiutate, QStringList{"7: N° protocollo 5 già impegnato"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=108 AND CODICENSBANCA IS NULL AND "
                     "TIPOPAGAMENTO=1")
                  .toInt(),
              1);

    schedule::TDataModuleScadPagF scad(nullptr, sessione.get());
    schedule::SessioniScadenze sessioni(scad, schedule::ModoScadenze{0, false});
    auto apri = [&](int banca, const QDate &scadenza, int selezione) {
        schedule::VistaScadenze vista;
        vista.codiceNsBanca = banca;
        vista.codiceTipoPagamento = 3;
        vista.dataScadenzaIniziale = vista.dataScadenzaFinale = scadenza;
        vista.selezione = selezione;
        vista.selezione1 = 2;
        const auto aperta = sessioni.Apri(vista);
        EXPECT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
        return aperta.sessione;
    };
    auto chiudi = [&](qint64 s) {
        sessioni.BloccaScadenze(s, false);
        sessioni.Azzera(s);
    };
    const QDate fineNovembre(2026, 11, 30);
    {
        // A transfer that meets a bill not posted names it.
        const qint64 s = apri(1, fineNovembre, 2);
        const schedule::ControlloGiro g = schedule::ControllaGiro(a, s);
        EXPECT_FALSE(g.ammesso);
        EXPECT_EQ(g.rifiuto, "Operazione non consentita\n\nSelezionate scadenze che non sono contabilizzate con giro "
                             "in cassa effetti (contabilizzare prima la fattura e i suoi effetti, o gli effetti emessi "
                             "con \"Contab.tutto emesso\"):\n- fattura n° 12 (linea FT) del 26/10/2026, rata n° 1 in "
                             "scadenza al 30/11/2026");
        chiudi(s);
    }
    posta("13");
    posta("4101");
    for (const QString &id : {"1", "2", "3"})
        posta(id, Motore::Acquisti);
    EXPECT_EQ(rifiutate.size(), 1);

    // Every register in sequence: the journal's V 1 (1 to 7, then 0008 of
    // December), the series' own V 3, 1 to 14 in date order, and A 1 (the
    // journal's 1 to 6, October's purchases 7 to 9).
    EXPECT_EQ(fiscal::VerificaProtocolli(a).Esegui(2026).Testo, QString());
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO || ' ' || DATAREGISTRAZIONE, ', ') FROM (SELECT NPROTOCOLLO, "
                     "DATAREGISTRAZIONE FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=3 ORDER BY NPROTOCOLLO)")
                  .toString(),
              "1 2026-10-02, 2 2026-10-05, 3 2026-10-07, 4 2026-10-09, 5 2026-10-12, 6 2026-10-14, 7 2026-10-16, "
              "8 2026-10-19, 9 2026-10-20, 10 2026-10-21, 11 2026-10-23, 12 2026-10-26, 13 2026-10-28, "
              "14 2026-10-30");
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO, ',') FROM (SELECT NPROTOCOLLO FROM PNOTA WHERE TIPOREGISTROIVA='A' AND "
                     "NREGISTROIVA=1 ORDER BY NPROTOCOLLO)")
                  .toString(),
              "1,2,3,4,5,6,7,8,9");

    auto saldo = [&](const QString &conto) {
        return platform::Importo::fromCents(
            scalar("SELECT CAST(COALESCE(SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)), 0)*100 AS BIGINT) "
                   "FROM PNOTAMOV WHERE CONTO=?",
                   {conto})
                .toLongLong());
    };
    auto righe = [&](qint64 id) {
        return scalar("SELECT LIST(CONTO || ' ' || DAREAVERE || ' ' || IMPORTOTOTALE, ', ') FROM (SELECT CONTO, "
                      "DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA)",
                      {id})
            .toString();
    };
    const QString banca1 = "06001000001", banca2 = "06001000002", sbf = "05004000001";
    const QString c001 = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").toString();
    const QString c002 = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='C002'").toString();
    // Bank 1's bills of 30/11: invoice 4's of the journal and October's.
    const platform::Importo effetti1 = I("15404.70");
    EXPECT_EQ(saldo(sbf), effetti1 + I("3812.50"));
    const platform::Importo primaBanca1 = saldo(banca1), primaBanca2 = saldo(banca2), primaC001 = saldo(c001),
                            primaC002 = saldo(c002);
    const qint64 resa = 101; // invoice 1's bill of 1.220,00 to C001
    {
        const qint64 s = apri(1, fineNovembre, 2);
        // Returned before it was transferred: refused, it stands on
        // "Effetti s.b.f." (the entry of its invoice's bills), not at the bank.
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});
        const qint64 idEffetti = scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {resa}).toLongLong();
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(a, s, resa, false),
                  rifiutoInEffetti(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {idEffetti}).toLongLong(),
                                   QDate(2026, 10, 2)));
        sql("UPDATE EDITASCA SET PAGATO=0 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});

        const schedule::ControlloGiro g = schedule::ControllaGiro(a, s);
        ASSERT_TRUE(g.ammesso) << g.rifiuto.toStdString();
        EXPECT_EQ(g.effetti, 14);
        EXPECT_EQ(g.totale, effetti1);
        EXPECT_EQ(g.data, fineNovembre);
        ledger::TRegistrazione giro = schedule::ComponiGiro(*dm, g.causale, g.data, g.totale);
        schedule::ScriviGiro(*dm, schedule::ModoScadenze{0, false}, s, giro);
        EXPECT_EQ(righe(giro.PNota.CodiceInterno), banca1 + " D 15404.7000, " + sbf + " A 15404.7000");
        chiudi(s);
    }
    {
        // Bank 2's bill (December's sale 0008) to bank 2's own account.
        const QDate scadenza = scalar("SELECT DATASCADENZA FROM SCADCLI WHERE IDDOCUMENTO=4101 AND "
                                      "LINEADOCUMENTO='VM'")
                                   .toDate();
        const qint64 s = apri(2, scadenza, 2);
        // Its series posts no bills with the invoice: issued, then posted
        // with "Contab.tutto emesso" onto "Effetti s.b.f.".
        ASSERT_TRUE(schedule::GiroCassaEffetti(a, s));
        sql("UPDATE EDITASCA SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICESESSIONE=?", {s});
        schedule::ContabilizzazionePagamenti emessi(*dm, schedule::ModoScadenze{0, false}, s, false, true);
        auto anteprima = emessi.CaricaAnteprima();
        ASSERT_EQ(anteprima.size(), 1u);
        schedule::CausalePagamento causale;
        ASSERT_EQ(emessi.Verifica(anteprima, "15", false, causale), "");
        auto emissione = emessi.Componi(anteprima, causale, false, 0);
        emessi.Scrivi(emissione, anteprima, false);
        EXPECT_EQ(saldo(sbf), I("3812.50") + I("444.08"));
        const schedule::ControlloGiro g = schedule::ControllaGiro(a, s);
        ASSERT_TRUE(g.ammesso) << g.rifiuto.toStdString();
        EXPECT_EQ(g.effetti, 1);
        ledger::TRegistrazione giro = schedule::ComponiGiro(*dm, g.causale, g.data, g.totale);
        schedule::ScriviGiro(*dm, schedule::ModoScadenze{0, false}, s, giro);
        EXPECT_EQ(righe(giro.PNota.CodiceInterno), banca2 + " D 444.0800, " + sbf + " A 444.0800");
        chiudi(s);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICENSBANCA=1 AND DATASCADENZA='2026-11-30' AND PAGATO=1 "
                     "AND ID_GIRO_EFFETTO_A_BANCA IS NOT NULL")
                  .toInt(),
              14);
    {
        // The bank returns one: marked unpaid, charged back with bank 1's
        // expenses (5,00) on its reason 16, onto its own account.
        const qint64 s = apri(1, fineNovembre, 4);
        sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {s, resa});
        ASSERT_EQ(schedule::RifiutoStatoInsoluto(a, s, resa, false), "");
        schedule::ConfigInsoluto config;
        ASSERT_EQ(schedule::ControllaConfigInsoluto(a, s, resa, config), "");
        const auto scadenze = schedule::ScadenzeDaContabilizzare(a, s, resa, false);
        ASSERT_EQ(scadenze.size(), 1u);
        auto reg = schedule::ComponiInsoluti(*dm, config, scadenze);
        for (auto &r : reg)
            r.PNota.DataRegistrazione = QDate(2026, 12, 2);
        schedule::ScriviConMarche(*dm, schedule::ModoScadenze{0, false}, s, reg, scadenze, 0,
                                  schedule::MarcaScadenza::ContabilizzatoIns);
        EXPECT_EQ(righe(reg[0].PNota.CodiceInterno), c001 + " D 1225.0000, " + banca1 + " A 1220.0000, " + banca1 + " A 5.0000");
        chiudi(s);
    }
    // "Effetti s.b.f." holds the bills of 31/12 alone; each bank has its
    // bills, bank 1 less the returned one and its expenses; C001 owes the
    // returned bill with the expenses, once.
    EXPECT_EQ(saldo(sbf), I("3812.50"));
    EXPECT_EQ(saldo(banca1) - primaBanca1, effetti1 - I("1225"));
    EXPECT_EQ(saldo(banca2) - primaBanca2, I("444.08"));
    EXPECT_EQ(saldo(c001) - primaC001, I("1225"));
    EXPECT_EQ(saldo(c002) - primaC002, I("-444.08")); // 0008's bill, moved on to its bank
    EXPECT_EQ(scalar("SELECT PAGATO || ' ' || CONTABILIZZATO_INS FROM SCADCLI WHERE CODICEINTERNO=?", {resa}).toString(),
              "2 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICENSBANCA=1 AND DATASCADENZA='2026-11-30' AND PAGATO=1 "
                     "AND CODICEINTERNO<>?",
                     {resa})
                  .toInt(),
              13);
    fmt::resetToSystem();
}

// A charge-back reads where the bill stands in the books, not the bank's
// setting at posting: a bill its invoice's posting put on "Effetti s.b.f."
// and never transferred waits for the transfer where the bank takes one
// now, and is charged back from "Effetti s.b.f." where it takes none; one
// its posting collected is the bank's and is charged back.
TEST_F(DemoTest, AChargeBackDecidesByTheBillsOwnEntries)
{
    fmt::setEntryFormats(true);
    db::Database &a = sessione->IBDatabase1;
    const struct {
        const char *fattura;
        qint64 bolla;
        int allaContabilizzazione, allInsoluto;
    } casi[] = {{"1", 101, 0, 0}, {"3", 104, 0, 1}, {"4", 105, 1, 0}, {"6", 107, 1, 1}};
    for (const auto &c : casi) {
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=? WHERE CODICE=1", {c.allaContabilizzazione});
        ASSERT_TRUE(contabilizza(Motore::Vendite, posting::Modalita::DocumentiEdEffetti, c.fattura)) << c.fattura;
    }
    // Invoice 10's bill posted as a collection (the bank has it).
    sql("UPDATE TIPIDOC SET TIPOCONTABILIZZAINCASSO=2 WHERE LINEA='FT' AND TIPODOCUMENTO='FT'");
    sql("UPDATE PAGAMENT SET CAUSALEINCASSO=5 WHERE CODICE=3");
    ASSERT_TRUE(contabilizza(Motore::Vendite, posting::Modalita::DocumentiEdEffetti, "11"));
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=113").toInt(), 1);

    schedule::TDataModuleScadPagF scad(nullptr, sessione.get());
    schedule::SessioniScadenze sessioni(scad, schedule::ModoScadenze{0, false});
    schedule::VistaScadenze vista;
    vista.codiceNsBanca = 1;
    vista.codiceTipoPagamento = 3;
    vista.dataScadenzaIniziale = vista.dataScadenzaFinale = QDate(2026, 11, 30);
    vista.selezione = 4;
    vista.selezione1 = 2;
    const auto aperta = sessioni.Apri(vista);
    ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    const qint64 s = aperta.sessione;
    sql("UPDATE EDITASCA SET PAGATO=2 WHERE CODICESESSIONE=?", {s});
    for (const auto &c : casi) {
        SCOPED_TRACE(c.fattura);
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=? WHERE CODICE=1", {c.allInsoluto});
        const qint64 id = scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {c.bolla}).toLongLong();
        // A bank that takes a transfer waits for it; one that takes none has
        // the bill charged back from "Effetti s.b.f.".
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(a, s, c.bolla, false),
                  c.allInsoluto == 1
                      ? rifiutoInEffetti(
                            scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toLongLong(),
                            scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {id}).toDate())
                      : QString());
        if (c.allInsoluto == 0) {
            const auto scadenze = schedule::ScadenzeDaContabilizzare(a, s, c.bolla, false);
            ASSERT_EQ(scadenze.size(), 1u);
            EXPECT_EQ(scadenze[0].contoEffetti, "05004000001");
        }
    }
    for (int criterio : {0, 1}) {
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=? WHERE CODICE=1", {criterio});
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(a, s, 113, false), "") << criterio;
    }
    // Once transferred, the bank has it, whatever the setting.
    sql("UPDATE EDITASCA SET ID_GIRO_EFFETTO_A_BANCA=? WHERE CODICESESSIONE=? AND CODICEINTERNO=101",
        {scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA"), s});
    for (int criterio : {0, 1}) {
        sql("UPDATE BANCHE SET CRITERI_CONTAB_SCAD_RIBA=? WHERE CODICE=1", {criterio});
        EXPECT_EQ(schedule::RifiutoStatoInsoluto(a, s, 101, false), "") << criterio;
    }
    sessioni.BloccaScadenze(s, false);
    sessioni.Azzera(s);
    fmt::resetToSystem();
}
