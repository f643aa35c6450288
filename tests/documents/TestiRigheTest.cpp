// The kit-header text of document rows: written and read back.

#include "documents/TestiRighe.h"

#include <gtest/gtest.h>

namespace {

using documents::ModoEsplosione;

TEST(TestataKit, WritesAndReadsTheHeaderOfEveryMode)
{
    // Each expected text is a three-character opening mark, the code padded to 15, a star, the
    // extension padded to 3, a three-character closing mark, then the quantity as given. The marks
    // vary with the mode: K with BLU and 2 in Kit7 gives "<**", K and 14 blanks, "*", "BLU",
    // "**>", "2".
    const struct {
        ModoEsplosione modo;
        const char *codice, *estensione, *quantita, *testo, *letto;
        qint64 quantitaLetta;
    } casi[] = {
        {ModoEsplosione::Completo, "AB12", "", "3", "***AB12           *   ***3", "AB12", 3},
        {ModoEsplosione::Impianto, "AB12", "X", "10", "***AB12           *X  ---10", "AB12", 10},
        {ModoEsplosione::Prezzo, "K", "", "1", "***K              *   ###1", "K", 1},
        {ModoEsplosione::Kit7, "K", "BLU", "2", "<**K              *BLU**>2", "K", 2},
        // A code longer than 15 is cut; readers find the shortened code.
        {ModoEsplosione::Completo, "ABCDEFGHIJKLMNOPQ", "", "1", "***ABCDEFGHIJKLMNO*   ***1", "ABCDEFGHIJKLMNO", 1},
        // A quantity with a decimal comma reads as 0.
        {ModoEsplosione::Completo, "AB12", "", "2,5", "***AB12           *   ***2,5", "AB12", 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.testo);
        const QString t = documents::TestataKit(c.modo, c.codice, c.estensione, c.quantita);
        EXPECT_EQ(t.toStdString(), std::string(c.testo));
        const documents::TestataLetta l = documents::LeggiTestataKit(t);
        // Holds for the "2,5" row too: an unreadable quantity gives 0 but leaves the header valid.
        EXPECT_TRUE(l.valida);
        EXPECT_EQ(l.codice.toStdString(), std::string(c.letto));
        // The padding must be gone after reading: three blanks come back as an empty extension.
        EXPECT_EQ(l.estensione.toStdString(), std::string(c.estensione));
        EXPECT_EQ(l.quantita, c.quantitaLetta);
    }
    // The last text differs from the first row's only in the dash at offset 18 (3 + 15), where the
    // star after the code belongs.
    for (const char *altro : {"***", "<*>", "Tavolo in noce", "***AB12           -   ***3"})
        EXPECT_FALSE(documents::LeggiTestataKit(altro).valida) << altro;
}

} // namespace
