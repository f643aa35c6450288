// The journal-entry window's list keeps its rows with the same piece as the
// table windows: it reads on only as far as the entry asked for, and the
// entry it lands on is shown.

#include "framework/grid/QXVDataset.h"
#include "journal/windows/FramePartitaRicerche.h"
#include "journal/windows/PartitaForm.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <QLineEdit>

#include <vector>

namespace {

class NavigazioneTest : public journaltest::FinestraPartitaTest {};

TEST_F(NavigazioneTest, PositioningOnAnEntryReadsOnOnlyAsFarAsItAndShowsIt)
{
    svuotaGiornale();
    std::vector<qt::Registrazione> giornale;
    for (int i = 1000; i < 3500; ++i)
        giornale.push_back(
            qt::Registrazione(QDate(2024, 5, 2)).chiave(i).numero(i).esercizio("C").causale("7").importo(100));
    qt::Registrazione::scrivi(dm->Archivio(), giornale);
    auto w = apri();
    const int primaLettura = w->RigheLista();
    ASSERT_LT(primaLettura, 2000) << "the list reads its first rows only";
    ASSERT_GT(primaLettura, 0);
    const QString prima = w->RigaCorrente().testo("CODICEINTERNO");
    ASSERT_TRUE(w->PosizionaRiga(5));
    const QString sesta = w->RigaCorrente().testo("CODICEINTERNO");
    ASSERT_TRUE(w->PosizionaRiga(0));
    // An entry among the rows read: nothing more is read.
    ASSERT_TRUE(w->Posiziona(sesta));
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), sesta);
    EXPECT_EQ(w->RigheLista(), primaLettura);

    // An entry past several batches is found and shown.
    ASSERT_TRUE(w->Posiziona("3400"));
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), "3400");
    EXPECT_EQ(w->FramePartitaRicerche1->EditCodiceInterno2->text(), "3400");
    // A key that is not there reads to the end and moves nothing; an empty
    // one reads nothing.
    EXPECT_FALSE(w->Posiziona("99999"));
    EXPECT_EQ(w->RigheLista(), 2500);
    EXPECT_FALSE(w->Posiziona("  "));
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), "3400");

    // Back on the first entry, and the same entry again: still shown.
    ASSERT_TRUE(w->Posiziona(prima));
    w->FramePartitaRicerche1->EditCodiceInterno2->clear();
    ASSERT_TRUE(w->Posiziona(" " + prima + " "));
    EXPECT_EQ(w->FramePartitaRicerche1->EditCodiceInterno2->text(), prima);
    EXPECT_UI_CLEAN(script);
}

} // namespace
