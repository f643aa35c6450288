// The books' invariant check that the tests of the writing roads run: it
// holds on the demo firm and names each kind of break.

#include "tests/support/DataModuleTest.h"
#include "tests/support/Invarianti.h"

namespace {

class InvariantiTest : public qt::DataModuleTest {};

TEST_F(InvariantiTest, TheDemoFirmsBooksHold)
{
    EXPECT_BOOKS_HOLD(dm->Archivio());
}

// The window stores its plain rows with VAT code 0 and reads them back as
// plain rows: they count by their amount, as the program balances them.
TEST_F(InvariantiTest, PlainRowsWithVatCodeZeroCountTheirAmount)
{
    sql("UPDATE PNOTAMOV SET CODICEIVA = 0 WHERE CODICEIVA IS NULL");
    EXPECT_BOOKS_HOLD(dm->Archivio());
    sql("UPDATE PNOTAMOV SET IMPORTOTOTALE = IMPORTOTOTALE + 0.01 WHERE CODICEREGISTRAZIONE = 9 AND NRIGA = 1");
    EXPECT_TRUE(qt::VerificaInvarianti(dm->Archivio()).join("\n").contains("registrazione non quadrata: CODICEINTERNO=9"));
}

TEST_F(InvariantiTest, EachKindOfBreakIsNamed)
{
    struct Caso {
        const char *rotto;
        QString sql;
        QString atteso;
    };
    const Caso casi[] = {
        {"an entry off by one cent", "UPDATE PNOTAMOV SET IMPORTOTOTALE = IMPORTOTOTALE + 0.01 "
                                     "WHERE CODICEREGISTRAZIONE = 9 AND NRIGA = 1",
         "registrazione non quadrata: CODICEINTERNO=9"},
        {"a row with no side, its entry balanced as if on Avere",
         "UPDATE PNOTAMOV SET DAREAVERE = NULL WHERE CODICEREGISTRAZIONE = 12 AND NRIGA = 3",
         "riga di prima nota senza segno: CODICEREGISTRAZIONE=12"},
        {"a protocol given twice", "UPDATE PNOTA SET NPROTOCOLLO = (SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO = 1) "
                                   "WHERE CODICEINTERNO = 3",
         "protocollo IVA usato due volte"},
        {"an entry's customer deleted", "UPDATE PNOTA SET CODICECLIENTE = 'C999' WHERE CODICEINTERNO = 9",
         "registrazione con un cliente che non esiste: CODICEINTERNO=9"},
        {"an instalment's entry deleted", "UPDATE SCADCLI SET ID_CONTABILIZZATO = 99999 WHERE CODICEINTERNO = 1",
         "scadenza cliente contabilizzata da una registrazione che non esiste: CODICEINTERNO=1"},
        {"a note billed by two invoices",
         "UPDATE RIGHE SET RIFDDT = 777 WHERE CODICEFATTURA IN (SELECT FIRST 2 ID FROM FATTURE ORDER BY ID)",
         "documento di trasporto fatturato da più fatture: RIFDDT=777"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.rotto);
        qt::TempDb copia(QStringLiteral("demo"));
        ASSERT_TRUE(qt::VerificaInvarianti(copia.db()).isEmpty());
        {
            db::Transaction tr(copia.db());
            tr.start();
            db::Query q(copia.db(), &tr, c.sql);
            q.exec();
            ASSERT_GT(q.rowsAffected(), 0);
            tr.commit();
        }
        const QStringList trovate = qt::VerificaInvarianti(copia.db());
        ASSERT_FALSE(trovate.isEmpty());
        EXPECT_TRUE(trovate.join("\n").contains(c.atteso)) << trovate.join("\n").toStdString();
    }
}

} // namespace
