// The posting road driven without its window: what each mode lists, counts
// and posts of a small set of invoices, the rule that keeps a posted
// invoice out of the modes that post documents, and the question before
// the posting.

#include "posting/ContabilizzazioneFatture.h"
#include "tests/posting/Fixture.h"

using namespace posting_test;
using posting::Modalita;
using posting::StatoAnteprima;

namespace {

class ServizioContabilizzazioneTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        insieme(QDate(2026, 11, 5), 91);
    }
    // Four invoices of `data` numbered from `primo`, the filter over them:
    // the first with a RiBa bill, the second paid in cash (no bill), the
    // third with a row on an account the chart does not hold, the fourth
    // posted by hand with its bill still open.
    void insieme(const QDate &data, int primo)
    {
        Fattura f[4];
        for (int i = 0; i < 4; ++i) {
            f[i].numero = QString::number(primo + i);
            f[i].data = data;
        }
        f[1].pagamento = 1;
        f[1].tipoPagamento = 1;
        f[2].righe = {{"99999999999", "1000"}};
        for (int i = 0; i < 3; ++i)
            fattura(f[i]);
        sql("UPDATE FATTURE SET REGISTRATO=1 WHERE ID=?", {fattura(f[3])});
        rinnovaSessione();
        filtro.Linea = "FT";
        filtro.DataIniziale = filtro.DataFinale = data;
    }
    posting::ContabilizzazioneFatture servizio(Modalita m)
    {
        return posting::ContabilizzazioneFatture(*dm, posting::TContabilizzazioneDoc::Vendite, m, true);
    }
    static QStringList numeri(const posting::EsitoAnalisiFatture &e)
    {
        QStringList l;
        for (const auto &r : e.Righe)
            l << r.Info.NDocumento;
        return l;
    }
    int registrazioni() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }

    posting::FiltroFatture filtro;
};

TEST_F(ServizioContabilizzazioneTest, OgniModalitaElencaContaEContabilizzaLeSueFatture)
{
    struct Caso {
        Modalita modalita;
        QStringList elencate;
        int pronti, conEffetti, anomalie, sospese;
        QString totale;    // the preview's total line
        int registrazioni; // what the posting writes
    };
    // Each mode over invoices of its own (numbered from `primo`).
    const Caso casi[] = {
        {Modalita::DocumentiEdEffetti, {"91", "92", "93"}, 2, 1, 1, 1,
         "Totale documenti per i quali è possibile la contabilizzazione: 2 (di cui 1 con effetti)", 3},
        {Modalita::SoloDocumenti, {"71", "72", "73"}, 2, 0, 1, 0,
         "Totale documenti per i quali è possibile la contabilizzazione: 2", 2},
        // The posted invoice's bill, and the bill of the one not posted.
        {Modalita::SoloEffetti, {"81", "84"}, 0, 2, 0, 0,
         "Totale effetti per i quali è possibile la contabilizzazione: 2", 2},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(int(c.modalita));
        if (c.modalita == Modalita::SoloDocumenti)
            insieme(QDate(2026, 11, 6), 71);
        else if (c.modalita == Modalita::SoloEffetti)
            insieme(QDate(2026, 11, 7), 81);
        const int prima = registrazioni();
        const auto s = servizio(c.modalita);
        posting::EsitoAnalisiFatture e = s.Analizza(filtro, ui::interlocutore());
        ASSERT_TRUE(e.Errore.isEmpty()) << e.Errore.toStdString();
        EXPECT_EQ(numeri(e), c.elencate);
        EXPECT_EQ(e.Pronti, c.pronti);
        EXPECT_EQ(e.ConEffetti, c.conEffetti);
        EXPECT_EQ(e.ConAnomalie, c.anomalie);
        EXPECT_EQ(e.EffettiSospesi, c.sospese);
        EXPECT_EQ(posting::ContabilizzazioneFatture::TestoTotaleDocumenti(c.modalita, e.Pronti, e.ConEffetti),
                  c.totale);
        // The red row is shown, not prepared.
        EXPECT_EQ(e.Preparati.size(), e.Righe.size() - size_t(c.anomalie));
        for (const auto &r : e.Righe)
            EXPECT_EQ(r.Stato == StatoAnteprima::ConAnomalie, r.Info.NDocumento.endsWith('3'));
        EXPECT_EQ(e.Memo.contains("- Documento contabilizzato con effetti non contabilizzati: contabilizzarli con "
                                  "\"Solo Effetti\""),
                  c.sospese > 0);

        script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
        const auto scritte = s.Contabilizza(e.Preparati, ui::interlocutore());
        EXPECT_UI_CLEAN(script);
        ASSERT_TRUE(scritte);
        EXPECT_EQ(scritte->Generate, c.registrazioni);
        EXPECT_EQ(scritte->Fallite, 0);
        EXPECT_EQ(scritte->Memo.mid(scritte->Memo.size() - 2),
                  (QStringList{"> Totale registrazioni generate: " + QString::number(c.registrazioni),
                               "> Totale registrazioni fallite: 0"}));
        EXPECT_EQ(registrazioni(), prima + c.registrazioni);
        // The marks of what was written: the invoices posted by hand or now,
        // the bills posted now.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE WHERE REGISTRATO=1 AND DATADOCUMENTO=?", {filtro.DataIniziale})
                      .toInt(),
                  1 + c.pronti);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND DATADOCUMENTO=?",
                         {filtro.DataIniziale})
                      .toInt(),
                  c.conEffetti);
    }
}

// A posted invoice is out of the modes that post documents however its
// analysis would go, and a second run over the same filter lists only what
// the first left.
TEST_F(ServizioContabilizzazioneTest, UnaFatturaContabilizzataNonTornaNelleModalitaDeiDocumenti)
{
    const auto s = servizio(Modalita::SoloDocumenti);
    EXPECT_FALSE(s.DaAnalizzare(true));
    EXPECT_TRUE(s.DaAnalizzare(false));
    EXPECT_TRUE(servizio(Modalita::SoloEffetti).DaAnalizzare(true));

    posting::EsitoAnalisiFatture e = s.Analizza(filtro, ui::interlocutore());
    script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
    const auto scritte = s.Contabilizza(e.Preparati, ui::interlocutore());
    ASSERT_TRUE(scritte);
    ASSERT_EQ(scritte->Generate, 2);
    rinnovaSessione();
    EXPECT_EQ(numeri(s.Analizza(filtro, ui::interlocutore())), QStringList{"93"});
    // The bills of the invoices posted without them are left to "Solo Effetti".
    EXPECT_EQ(numeri(servizio(Modalita::SoloEffetti).Analizza(filtro, ui::interlocutore())),
              (QStringList{"91", "94"}));
    EXPECT_UI_CLEAN(script);
}

// Nothing is written before the user says yes, and an empty list is told,
// not asked.
TEST_F(ServizioContabilizzazioneTest, LaContabilizzazioneChiedePrimaDiScrivere)
{
    const auto s = servizio(Modalita::DocumentiEdEffetti);
    posting::EsitoAnalisiFatture e = s.Analizza(filtro, ui::interlocutore());
    ASSERT_FALSE(e.Preparati.empty());
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    script.expectMessage("Avviare la contabilizzazione?", ui::No);
    EXPECT_FALSE(s.Contabilizza(e.Preparati, ui::interlocutore()));
    std::vector<posting::AnteprimaDocumento> nessuno;
    script.expectMessage(ui::Kind::Warning, "Nessun documento da contabilizzare");
    EXPECT_FALSE(s.Contabilizza(nessuno, ui::interlocutore()));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
}

} // namespace
