// The journal-entry window's two withholding commands, through the hooks the
// composition root fills: the archive on one row, and the list of a
// supplier's rows still to pay with its amount as the query computes it.

#include "Fixture.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "journal/FinestreEsterne.h"
#include "module/JournalHooks.h"
#include "withholding/windows/TFattRaForm.h"
#include "withholding/windows/LisFtRAForm.h"

#include <QApplication>
#include <QTimer>

using namespace rit;

namespace {

class GanciTest : public RitenuteTest {
protected:
    void SetUp() override
    {
        RitenuteTest::SetUp();
        entry::registerJournalHooks();
    }
    void TearDown() override
    {
        journal::archivioRitenute() = {};
        journal::listaFattureRitenuta() = {};
        RitenuteTest::TearDown();
    }
};

TEST_F(GanciTest, TheArchiveShowsTheRowOrSaysItIsMissing)
{
    QString mostrato;
    // The modal archive closes itself once shown.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<withholding::TFattRaForm *>(w); f && f->isVisible()) {
                mostrato = f->RigaCorrente().testo("NUMEROFATTURA");
                f->close();
            }
    });
    EXPECT_TRUE(journal::archivioRitenute().Mostra(nullptr, dm.get(), "1"));
    EXPECT_EQ(mostrato, "18/2026");
    EXPECT_FALSE(journal::archivioRitenute().Mostra(nullptr, dm.get(), "999"));
    EXPECT_UI_CLEAN(script);
}

TEST_F(GanciTest, TheUnpaidListGivesTheQueryAmountAndOnlyUnpaidInvoices)
{
    sql("UPDATE FATTRA SET IMPORTOENASARCO=12.34 WHERE ID=1");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA) "
        "VALUES (7, '2026-11-05', 'X´1', 'F002', 1, NULL, 50)");
    // Invoice 18/2026 of the demo firm has its payment entry: not listed.
    const bool pagata = scalar("SELECT COUNT(*) FROM PNOTA A JOIN CAUSALI B ON A.CAUSALE=B.CODICE WHERE "
                               "A.CODICEFORNITORE='F002' AND A.NDOCUMENTO='18/2026' AND B.TIPOMOVIMENTO=1")
                            .toInt() > 0;
    withholding::TLisFtRAForm lista(nullptr, dm.get(), "F002");
    ASSERT_TRUE(lista.EsistonoFatture());
    EXPECT_EQ(lista.QueryAntep->fetchedCount(), pagata ? 1 : 2);
    // The demo user's layout titles the computed column too.
    const int c = lista.Griglia->colonnaDiCampo("IMPORTODAPAGARE");
    ASSERT_GE(c, 0);
    EXPECT_EQ(lista.Griglia->model()->headerData(c, Qt::Horizontal).toString(), "Da pagare");

    script.expectModal("LisFtRAForm", [](QDialog *d) {
        auto *f = static_cast<withholding::TLisFtRAForm *>(d);
        f->Griglia->setCurrentIndex(f->Griglia->model()->index(f->QueryAntep->fetchedCount() - 1, 0));
        return int(QDialog::Accepted);
    });
    bool esistono = false;
    journal::FatturaRitenuta scelta;
    ASSERT_TRUE(journal::listaFattureRitenuta().Scegli(nullptr, dm.get(), "F002", esistono, scelta));
    EXPECT_TRUE(esistono);
    EXPECT_EQ(scelta.id, "7");
    EXPECT_EQ(scelta.numeroFattura, "X´1");
    EXPECT_EQ(scelta.importoDaPagare, *platform::Importo::fromCanonical("-50")); // NULL total counts 0
    EXPECT_FALSE(scelta.dataPagamento.isValid());

    esistono = true;
    EXPECT_FALSE(journal::listaFattureRitenuta().Scegli(nullptr, dm.get(), "F001", esistono, scelta));
    EXPECT_FALSE(esistono); // nothing shown
    EXPECT_UI_CLEAN(script);
}

// An invoice whose payment is in the journal is paid whichever way an
// earlier version stored the record's number or the entry's.
TEST_F(GanciTest, ThePaidInvoiceIsPaidWhicheverWayItsNumberWasStored)
{
    ASSERT_GT(scalar("SELECT COUNT(*) FROM PNOTA A JOIN CAUSALI B ON A.CAUSALE=B.CODICE WHERE "
                     "A.CODICEFORNITORE='F002' AND A.NDOCUMENTO='18/2026' AND B.TIPOMOVIMENTO=1")
                  .toInt(),
              0);
    for (const char *numero : {"18/2026", " 18/2026", "18/2026 "}) {
        SCOPED_TRACE(numero);
        sql("UPDATE FATTRA SET NUMEROFATTURA=? WHERE ID=1", {QString::fromUtf8(numero)});
        rinnovaSessione();
        withholding::TLisFtRAForm lista(nullptr, dm.get(), "F002");
        EXPECT_TRUE(lista.QueryAntep->isOpen());
        EXPECT_EQ(lista.QueryAntep->fetchedCount(), 0);
    }
    // The record in the journal's spelling, the entry in an earlier one.
    sql("UPDATE PNOTA SET NDOCUMENTO='18''B' WHERE CODICEFORNITORE='F002' AND NDOCUMENTO='18/2026'");
    sql("UPDATE FATTRA SET NUMEROFATTURA='18´B' WHERE ID=1");
    rinnovaSessione();
    withholding::TLisFtRAForm lista(nullptr, dm.get(), "F002");
    EXPECT_TRUE(lista.QueryAntep->isOpen());
    EXPECT_EQ(lista.QueryAntep->fetchedCount(), 0);
    EXPECT_UI_CLEAN(script);
}

} // namespace
