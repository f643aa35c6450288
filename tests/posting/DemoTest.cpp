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
#include "schedule/windows/TIntScadForm.h"
#include "tests/posting/Fixture.h"

#include <vector>

using namespace posting_test;
using Motore = posting::TContabilizzazioneDoc;

namespace {

struct Documento {
    int tipo;            // TContabilizzazioneDoc::Vendite or Acquisti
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
        QStringList e, a;
        posting::TInfoAnteprima info;
        m->AnalizzaDocumento(kId, e, a, info);
        return e + a;
    }
    // Analyses and posts the demo's document as the posting window does in
    // that mode; false when the analysis found errors.
    bool contabilizza(int tipo, int modalita)
    {
        auto analisi = motore(tipo, modalita);
        QStringList e, a;
        posting::TInfoAnteprima info;
        analisi->AnalizzaDocumento(kId, e, a, info);
        if (!e.isEmpty())
            return false;
        ledger::TRegistrazione documento = analisi->RegistrazioneDocumento;
        ledger::TRegistrazione effetti = analisi->RegistrazioneEffetti;
        const schedule::ArrayOfScadenze scadenze = analisi->Scadenze;
        const posting::TLetturaDocumento lettura = analisi->Lettura;
        analisi.reset();
        auto m = motore(tipo, modalita);
        if (modalita != Motore::SoloEffetti) {
            EXPECT_TRUE(m->ScriviRegistrazioneDocumento(documento, kId, lettura));
        }
        if (modalita != Motore::SoloDocumenti && effetti.PNota.DataRegistrazione.isValid()) {
            EXPECT_TRUE(m->ScriviRegistrazioneEffetti(effetti, scadenze, info.TipoEffetti == 2, lettura));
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

        ledger::TDataModuleQuadrel *d = dm.get();
        schedule::ContabilizzazionePagamenti c(d, schedule::ModoScadenze{0, false}, s, false, true);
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
        schedule::ScriviGiro(d, schedule::ModoScadenze{0, false}, s, giro);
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
