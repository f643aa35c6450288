// The check of the VAT protocol numbers: gaps and numbers used twice per
// register and year, then
// the date order of the registers that are not purchase registers, and the
// window's report.

#include "fiscal/windows/SRegIvaFBForm.h"
#include "fiscal/VerificaProtocolli.h"
#include "framework/dialogs/Dialogs.h"
#include "tests/fiscal/Fixture.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace fiscal;

namespace {

class Protocolli : public fisc::Archivio {
protected:
    // A registration of the register with its protocol number and day of
    // September.
    void reg(const char *registro, int protocollo, int giorno, int anno = 2026)
    {
        fisc::Reg r;
        r.codice = ++m_codice;
        r.data = QDate(anno, 9, giorno);
        r.registro = QString::fromLatin1(registro);
        r.protocollo = protocollo;
        r.nRegistrazione = 10 + m_codice;
        registrazione(r, {{"12002000001", "A", 100, 22, 22, 0}});
    }
    QString verifica() { return VerificaProtocolli(dm->Archivio()).Esegui(2026).Testo; }
    int m_codice = 0;
};

} // namespace

TEST_F(Protocolli, GapsAreReportedFromTheNumberAfterTheHole)
{
    for (int p : {1, 2, 4, 5})
        reg("V", p, p);
    reg("V", 3, 1, 2025); // another year does not fill the hole
    const EsitoVerificaProtocolli e = VerificaProtocolli(dm->Archivio()).Esegui(2026);
    EXPECT_EQ(e.UltimoPasso, EsitoVerificaProtocolli::Passo::Buchi);
    EXPECT_EQ(e.Testo, "> Reg. IVA V1 - Registro fatture emesse\r\n"
                       "- Verificare sequenza protocollo al N° 4 (Reg. n° 13 del 04/09/2026)\r\n");
}

TEST_F(Protocolli, AFirstNumberAboveOneIsAGapAndGapsAnywhereSkipTheDateOrder)
{
    reg("A", 3, 1);
    reg("V", 1, 10); // out of order, but the date step does not run
    reg("V", 2, 5);
    EXPECT_EQ(verifica(), "> Reg. IVA A1 - Registro fatture ricevute\r\n"
                          "- Verificare sequenza protocollo al N° 3 (Reg. n° 11 del 01/09/2026)\r\n");
}

TEST_F(Protocolli, ANumberUsedTwiceNamesEveryEntryThatHoldsItAndSkipsTheDateOrder)
{
    for (auto [p, g] : {std::pair{1, 1}, {2, 2}, {3, 3}, {2, 4}, {3, 5}, {4, 6}})
        reg("V", p, g);
    reg("V", 4, 7, 2025); // another year's 4 is no duplicate
    reg("A", 1, 20);      // out of date order, but the date step does not run
    reg("A", 2, 3);
    const EsitoVerificaProtocolli e = VerificaProtocolli(dm->Archivio()).Esegui(2026);
    EXPECT_EQ(e.UltimoPasso, EsitoVerificaProtocolli::Passo::Buchi);
    EXPECT_EQ(e.Testo, "> Reg. IVA V1 - Registro fatture emesse\r\n"
                       "- Verificare protocollo duplicato N° 2 (Reg. n° 12 del 02/09/2026)\r\n"
                       "- Verificare protocollo duplicato N° 2 (Reg. n° 14 del 04/09/2026)\r\n"
                       "- Verificare protocollo duplicato N° 3 (Reg. n° 13 del 03/09/2026)\r\n"
                       "- Verificare protocollo duplicato N° 3 (Reg. n° 15 del 05/09/2026)\r\n");
}

TEST_F(Protocolli, DateOrderReportsEveryNumberWithAnEarlierNumberOfLaterDate)
{
    // 5, 6, 7 dated 10, 5, 5: 6 and 7 are reported.
    for (auto [p, g] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 10}, {6, 5}, {7, 5}})
        reg("V", p, g);
    // Purchase registers get no date-order lines.
    reg("A", 1, 20);
    reg("A", 2, 3);
    const EsitoVerificaProtocolli e = VerificaProtocolli(dm->Archivio()).Esegui(2026);
    EXPECT_EQ(e.UltimoPasso, EsitoVerificaProtocolli::Passo::Cronologia);
    EXPECT_EQ(e.Testo, "> Reg. IVA V1 - Registro fatture emesse\r\n"
                       "- Verificare data registrazione con protocollo N° 6 (Reg. n° 16 del 05/09/2026)\r\n"
                       "- Verificare data registrazione con protocollo N° 7 (Reg. n° 17 del 05/09/2026)\r\n");
}

TEST_F(Protocolli, TwoLaterDatesAboveANumberStillReportIt)
{
    // 5 and 6 both dated after 7: 7 has two earlier numbers with a later
    // date, and is reported all the same.
    for (auto [p, g] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 10}, {6, 11}, {7, 5}})
        reg("V", p, g);
    EXPECT_EQ(verifica(), "> Reg. IVA V1 - Registro fatture emesse\r\n"
                          "- Verificare data registrazione con protocollo N° 7 (Reg. n° 17 del 05/09/2026)\r\n");
}

TEST_F(Protocolli, TheWindowShowsTheReportOrSaysNothingWasFound)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    reg("V", 1, 1);
    reg("V", 2, 2);
    script.expectMessage("Avviare la verifica dei numeri protocollo di tutti i registri IVA per l'anno 2026?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Elaborazione completata: nessuna segnalazione");
    f.ButtonVerNProtClick();
    reg("V", 4, 3);
    QString mostrato;
    script.expectMessage("Avviare la verifica", ui::Yes);
    script.expectModal("", [&mostrato](QDialog *d) {
        auto *m = qobject_cast<TMemoForm *>(d);
        EXPECT_NE(m, nullptr);
        if (m) {
            EXPECT_EQ(m->LabelTitolo->text(), "Esito:");
            mostrato = m->MemoTesto->toPlainText();
        }
        return 0;
    });
    f.ButtonVerNProtClick();
    EXPECT_TRUE(mostrato.contains("- Verificare sequenza protocollo al N° 4")) << mostrato.toStdString();
    // No ends it.
    script.expectMessage("Avviare la verifica", ui::No);
    f.ButtonVerNProtClick();
    EXPECT_UI_CLEAN(script);
}
