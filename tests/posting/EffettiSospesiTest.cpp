// A posting cut short between an invoice's entry and its bills' entry (the
// process killed, the bills' unit failed): the invoice is posted, its RiBa
// bill is not. The next analysis and "Controllo scad." name it, and "Solo
// Effetti" registers its bill, whether the instalments carry their posting
// marks or the invoice's mark tells them (EffettiNoCheckCont).

#include "posting/ControlloScadenze.h"
#include "posting/windows/TContFtForm.h"
#include "tests/posting/Fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace posting_test;

namespace {

class EffettiSospesiTest : public PostingTest {
protected:
    void TearDown() override
    {
        finestra.reset();
        PostingTest::TearDown();
    }
    // The demo's invoice `numero` in the posting window, in `modalita`,
    // analysed.
    posting::TContFtForm &analizza(int modalita, const QString &numero)
    {
        finestra = std::make_unique<posting::TContFtForm>(nullptr, 0, dm.get());
        finestra->RadioModalita[modalita]->click();
        finestra->EditNumeroIniziale->setText(numero);
        finestra->EditNumeroFinale->setText(numero);
        finestra->ButtonAnalizza->click();
        return *finestra;
    }
    QStringList numeri()
    {
        QStringList l;
        for (int r = 0; r < finestra->GridAnteprima->rowCount(); ++r)
            l << finestra->GridAnteprima->item(r, posting::TContFtForm::ColNDocumento)->text();
        return l;
    }
    std::unique_ptr<posting::TContFtForm> finestra;
};

const QString kSoloEffetti = "contabilizzati: contabilizzarli con \"Solo Effetti\"";

TEST_F(EffettiSospesiTest, APostingCutShortIsNamedAndSoloEffettiRegistersItsBills)
{
    struct Caso {
        const char *noCheckCont;
        int id;
        QString numero, data;
        int rate;
    };
    // The demo's invoice 1 with one RiBa bill, 2 with two.
    for (const Caso &c : {Caso{"0", 1, "1", "02/10/2026", 1}, Caso{"1", 2, "2", "05/10/2026", 2}}) {
        SCOPED_TRACE(std::string("EffettiNoCheckCont ") + c.noCheckCont);
        imposta("EffettiNoCheckCont", c.noCheckCont);
        const QString id = QString::number(c.id);

        // The invoice's own unit committed, its bills' unit never run.
        {
            auto m = motore(posting::TContabilizzazioneDoc::Vendite, posting::Modalita::DocumentiEdEffetti);
            posting::AnteprimaDocumento p = m->AnalizzaDocumento(id);
            ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(", ").toStdString();
            ASSERT_TRUE(p.ConEffetti());
            ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        }
        ASSERT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=?", {c.id}).toInt(), 1);

        // The next analysis passes it by and names it.
        analizza(0, c.numero);
        EXPECT_EQ(numeri(), QStringList());
        const QString memo = finestra->MemoEsito->toPlainText();
        EXPECT_TRUE(memo.contains(QStringLiteral("\nDoc. n° %1 del %2, linea FT\n- Documento contabilizzato con "
                                                 "effetti non ")
                                      .arg(c.numero, c.data) +
                                  kSoloEffetti))
            << memo.toStdString();
        EXPECT_TRUE(memo.endsWith("\n> Totale documenti già contabilizzati con effetti da contabilizzare con "
                                  "\"Solo Effetti\": 1"))
            << memo.toStdString();
        // "Solo Documenti" posts no bills: nothing is named there.
        analizza(1, c.numero);
        EXPECT_FALSE(finestra->MemoEsito->toPlainText().contains("Solo Effetti"));

        // So does the check of the stored instalments.
        posting::FiltroFatture filtro;
        filtro.NumeroIniziale = filtro.NumeroFinale = c.numero;
        EXPECT_TRUE(posting::ControllaScadenze(sessione.get(), filtro, 1)
                        .Righe.contains(QStringLiteral("Documento n° \"%1\" del %2 (linea FT): documento "
                                                       "contabilizzato con effetti non ")
                                            .arg(c.numero, c.data) +
                                        kSoloEffetti));

        // "Solo Effetti" registers its bills.
        analizza(2, c.numero);
        EXPECT_EQ(numeri(), QStringList{c.numero});
        script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
        script.expectMessage("Elaborazione terminata");
        finestra->ButtonGenera->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE IDDOCUMENTO=? AND LINEADOCUMENTO='FT' AND "
                         "TIPOREGISTROIVA IS NULL",
                         {c.id})
                      .toInt(),
                  1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE IDDOCUMENTO=? AND CONTABILIZZATO=1", {c.id}).toInt(),
                  *c.noCheckCont == '1' ? 0 : c.rate);
        // Then nothing is named or offered again.
        analizza(0, c.numero);
        EXPECT_FALSE(finestra->MemoEsito->toPlainText().contains("Solo Effetti"));
        analizza(2, c.numero);
        EXPECT_EQ(finestra->GridAnteprima->rowCount(), 0);
        for (const QString &r : posting::ControllaScadenze(sessione.get(), filtro, 1).Righe)
            EXPECT_FALSE(r.contains("Solo Effetti")) << r.toStdString();
    }
}

// Where the invoice's mark tells its bills posted (EffettiNoCheckCont), its
// bills' entry is found by the invoice's number as the journal stores it: a
// number with an apostrophe posted with its bills offers nothing to "Solo
// Effetti", and its bills are never posted twice.
TEST_F(EffettiSospesiTest, ANumberWithAnApostropheFindsItsBillsEntry)
{
    imposta("EffettiNoCheckCont", "1");
    sql("UPDATE FATTURE SET NDOCUMENTO='2''A' WHERE ID=2");
    sql("UPDATE SCADCLI SET NUMERODOCUMENTO='2''A' WHERE IDDOCUMENTO=2");
    {
        auto m = motore(posting::TContabilizzazioneDoc::Vendite, posting::Modalita::DocumentiEdEffetti);
        posting::AnteprimaDocumento p = m->AnalizzaDocumento("2");
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(", ").toStdString();
        ASSERT_TRUE(p.ConEffetti());
        ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        ASSERT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    }
    const QString effetti = "SELECT COUNT(*) FROM PNOTA WHERE IDDOCUMENTO=2 AND LINEADOCUMENTO='FT' AND "
                            "TIPOREGISTROIVA IS NULL";
    ASSERT_EQ(scalar(effetti).toInt(), 1);
    auto m = motore(posting::TContabilizzazioneDoc::Vendite, posting::Modalita::SoloEffetti);
    posting::AnteprimaDocumento p = m->AnalizzaDocumento("2");
    EXPECT_FALSE(p.ConEffetti()) << p.Errori.join(", ").toStdString();
}

} // namespace
