// The books' invariant check that the tests of the writing roads run: it
// holds on the demo firm and names each kind of break.

#include "tests/support/DataModuleTest.h"
#include "tests/support/Invarianti.h"

namespace {

// Adds nothing to the shared fixture but a suite name. Tests that break the archive in several
// ways work on a fresh `TempDb` for each case and leave the archive of `dm` alone.
class InvariantiTest : public qt::DataModuleTest {};

TEST_F(InvariantiTest, TheDemoFirmsBooksHold)
{
    // The other tests rest on this: a break that they find must come from their own change and not
    // from the demo data.
    EXPECT_BOOKS_HOLD(dm->Archivio());
}

// The window stores its plain rows with VAT code 0 and reads them back as
// plain rows: they count by their amount, as the program balances them.
TEST_F(InvariantiTest, PlainRowsWithVatCodeZeroCountTheirAmount)
{
    // Turns every missing VAT code into 0. No amount changes, so entries that balanced before must
    // still balance.
    sql("UPDATE PNOTAMOV SET CODICEIVA = 0 WHERE CODICEIVA IS NULL");
    EXPECT_BOOKS_HOLD(dm->Archivio());
    // The check must not hold merely because it ignores rows with code 0: one cent added to row 1
    // of entry 9 has to show up as an unbalanced entry.
    sql("UPDATE PNOTAMOV SET IMPORTOTOTALE = IMPORTOTOTALE + 0.01 WHERE CODICEREGISTRAZIONE = 9 AND NRIGA = 1");
    EXPECT_TRUE(qt::VerificaInvarianti(dm->Archivio()).join("\n").contains("registrazione non quadrata: CODICEINTERNO=9"));
}

TEST_F(InvariantiTest, EachKindOfBreakIsNamed)
{
    struct Caso {
        // Describes the break in the failure output; it takes no part in the check.
        const char *rotto;
        QString sql;
        // A part of the expected message, with the key of the broken row where the rule reports
        // one.
        QString atteso;
    };
    // Each statement is meant to break one rule on known demo rows. For the protocol, entry 3 is
    // given the number of entry 1. For the note billed twice, all rows of the two invoices with
    // the lowest IDs get RIFDDT 777, so a single note number appears under two invoices. The
    // instalment and the customer point to keys, 99999 and C999, that the message must report as
    // not existing.
    const Caso casi[] = {
        {"an entry off by one cent", "UPDATE PNOTAMOV SET IMPORTOTOTALE = IMPORTOTOTALE + 0.01 "
                                     "WHERE CODICEREGISTRAZIONE = 9 AND NRIGA = 1",
         "registrazione non quadrata: CODICEINTERNO=9"},
        {"a row with no side, its entry balanced as if on Avere",
         "UPDATE PNOTAMOV SET DAREAVERE = NULL WHERE CODICEREGISTRAZIONE = 12 AND NRIGA = 3",
         "riga di prima nota senza il suo lato (D o A): CODICEREGISTRAZIONE=12"},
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
        // A new copy for each case, so that one break cannot hide or cause the next.
        qt::TempDb copia(QStringLiteral("demo"));
        // The copy must be clean at first, otherwise the message could have been there before the
        // change.
        ASSERT_TRUE(qt::VerificaInvarianti(copia.db()).isEmpty());
        {
            // The inner block ends the query and the transaction before the check reads the
            // archive.
            db::Transaction tr(copia.db());
            tr.start();
            db::Query q(copia.db(), &tr, db::Sql::Composta(c.sql));
            q.exec();
            // An update that matches no row would leave the archive whole, and the case would then
            // fail as if the check had missed a break.
            ASSERT_GT(q.rowsAffected(), 0);
            // The check gets only the database, not this transaction, so the change must be
            // committed to be seen.
            tr.commit();
        }
        const QStringList trovate = qt::VerificaInvarianti(copia.db());
        ASSERT_FALSE(trovate.isEmpty());
        // Looks for the expected text among all messages, because one change may break further
        // rules too.
        EXPECT_TRUE(trovate.join("\n").contains(c.atteso)) << trovate.join("\n").toStdString();
    }
}

} // namespace

namespace {

// The documents', the stock ledger's and the rows' rules: each wrong archive
// made on purpose from the demo firm is named by its rule, where the rules
// above let it pass.
TEST_F(InvariantiTest, EachWrongDocumentStockOrRowIsNamed)
{
    struct Caso {
        const char *rotto;
        // Some breaks need two statements: two copies of a row, or a second change that keeps
        // another rule satisfied.
        std::vector<QString> sql;
        // Where the key comes from a generator, as with the new MOVMAG row, the text stops at
        // "ID=" because the number is not known beforehand.
        QString atteso;
    };
    // Copies the rows of note 4301 into invoice 4101 as rows taken from a note. `%1` shifts the
    // row numbers: with 10 and 20, note row 1 becomes invoice rows 11 and 21, so the two copies do
    // not collide.
    const QString rigaDaNota = QStringLiteral("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODIVA, IMPORTO, DADDT, RIFDDT) "
                                              "SELECT 4101, %1 + NRIGA, CODIVA, IMPORTO, 1, CODICEDOCUMENTO FROM RIGHEDDT "
                                              "WHERE CODICEDOCUMENTO = 4301");
    // Keys such as 99999 stand for a document that does not exist. The VAT case changes two rows:
    // the tax goes to 500 and the customer's row to 2950, so the entry still balances and only the
    // rule on the rate can name it. The open order cases use COALESCE because adding to a null
    // total would leave it null and break nothing. The location cases insert a quantity that no
    // movement (-2.5 present) or no open order (1.5 committed) accounts for.
    const Caso casi[] = {
        {"a note's rows carried twice into one invoice",
         {rigaDaNota.arg(10), rigaDaNota.arg(20)},
         "documento di trasporto fatturato con più righe di quante ne abbia: RIFDDT=4301"},
        {"a posted note's row carried twice into one invoice",
         {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DADDT, RIFDDT, RIFMOVMAG) VALUES (4101, 10, 1, 4301, 77)",
          "INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DADDT, RIFDDT, RIFMOVMAG) VALUES (4101, 11, 1, 4301, 77)"},
         "riga di documento di trasporto fatturata due volte nella stessa fattura: CODICEFATTURA=4101"},
        {"a note marked billed by no invoice",
         {"UPDATE DDT SET FATTURATO = 1, IDFATTURA = 99999 WHERE ID = 4301"},
         "documento di trasporto fatturato da una fattura che non esiste: ID=4301"},
        {"a stock movement of a document that does not exist",
         {"INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, "
          "QUANTITA) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, 'VEN', '2026-11-30', 99999, 'V', 1, 'TAV-NOCE', 1)"},
         "movimento di magazzino di un documento che non esiste: ID="},
        {"stock totals off from their movements",
         {"UPDATE PROGMAG SET QVENDUTA = QVENDUTA + 1 WHERE ID = 5"},
         "progressivo di magazzino diverso dai suoi movimenti: ID=5"},
        {"an invoice's rows changed after its totals",
         {"UPDATE RIGHE SET CODIVA = '22', IMPORTO = 900 WHERE CODICEFATTURA = 1"},
         "fattura con totali diversi dalle sue righe: ID=1"},
        {"a purchase invoice's total off from its VAT slots",
         {"UPDATE FATTURECAR SET TOTALEDOCUMENTO = TOTALEDOCUMENTO + 1 WHERE ID = 1"},
         "fattura d'acquisto con totali diversi dalle sue righe: ID=1"},
        {"a VAT row's tax off from its rate, balanced on the customer",
         {"UPDATE PNOTAMOV SET IMPOSTA = 500 WHERE CODICEREGISTRAZIONE = 1 AND NRIGA = 3",
          "UPDATE PNOTAMOV SET IMPORTOTOTALE = 2950 WHERE CODICEREGISTRAZIONE = 1 AND NRIGA = 1"},
         "riga IVA la cui imposta non è l'aliquota per l'imponibile: CODICEREGISTRAZIONE=1, NRIGA=3"},
        {"a journal row with no side",
         {"UPDATE PNOTAMOV SET DAREAVERE = NULL WHERE CODICEREGISTRAZIONE = 1 AND NRIGA = 2"},
         "riga di prima nota senza il suo lato (D o A): CODICEREGISTRAZIONE=1, NRIGA=2"},
        {"a supplier instalment of a document that does not exist",
         {"UPDATE SCADFOR SET IDDOCUMENTO = 99999 WHERE CODICEINTERNO = 101"},
         "scadenza fornitore di un documento che non esiste: CODICEINTERNO=101"},
        {"a warehouse's open customer orders off from its order movements",
         {"UPDATE PROGMAG SET ORDINICLI = COALESCE(ORDINICLI, 0) + 1 WHERE ID = 5"},
         "ordini aperti del magazzino diversi dai loro movimenti: ID=5"},
        {"a warehouse's open supplier orders off from its order movements",
         {"UPDATE PROGMAG SET ORDINIFOR = COALESCE(ORDINIFOR, 0) + 2.5 WHERE ID = 5"},
         "ordini aperti del magazzino diversi dai loro movimenti: ID=5"},
        {"a location left holding what a deleted movement took",
         {"INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
          "QUANTITAPRESENTE, QUANTITAIMPEGNATA) VALUES (1, 'B07', 'TAV-NOCE', '', -2.5, 0)"},
         "giacenza di ubicazione diversa dai suoi movimenti: MAGAZZINO=1, CODICEUBICAZIONE=B07"},
        {"a location committing what no open order commits",
         {"INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
          "QUANTITAPRESENTE, QUANTITAIMPEGNATA) VALUES (2, 'C01', 'TAV-NOCE', '', 0, 1.5)"},
         "giacenza di ubicazione diversa dai suoi movimenti: MAGAZZINO=2, CODICEUBICAZIONE=C01"},
        {"a delivery note's row without its note",
         {"INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA) VALUES (99999, 1)"},
         "riga di documento di trasporto senza il suo documento: CODICEDOCUMENTO=99999, NRIGA=1"},
        {"an invoice's row without its invoice",
         {"INSERT INTO RIGHE (CODICEFATTURA, NRIGA) VALUES (99999, 1)"},
         "riga di fattura senza la sua fattura: CODICEFATTURA=99999, NRIGA=1"},
        {"a goods-in note's row without its note",
         {"INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA) VALUES (99999, 1)"},
         "riga di documento di carico senza il suo documento: CODICEDOCUMENTO=99999, NRIGA=1"},
        {"a customer order's row without its order",
         {"INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA) VALUES (99999, 1)"},
         "riga d'ordine cliente senza il suo ordine: CODICEDOCUMENTO=99999, NRIGA=1"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.rotto);
        qt::TempDb copia(QStringLiteral("demo"));
        // Prints what was found at the start, to tell a broken demo archive from a rule that
        // missed its case.
        ASSERT_TRUE(qt::VerificaInvarianti(copia.db()).isEmpty()) << qt::VerificaInvarianti(copia.db()).join("\n").toStdString();
        {
            db::Transaction tr(copia.db());
            tr.start();
            // All statements of a case share one transaction, so the check sees the finished break
            // and never half of it.
            for (const QString &s : c.sql) {
                db::Query q(copia.db(), &tr, db::Sql::Composta(s));
                q.exec();
                // Checked for each statement: if the second of two did nothing, the case would
                // test a different break from the one it names.
                ASSERT_GT(q.rowsAffected(), 0) << s.toStdString();
            }
            tr.commit();
        }
        const QStringList trovate = qt::VerificaInvarianti(copia.db());
        EXPECT_TRUE(trovate.join("\n").contains(c.atteso)) << trovate.join("\n").toStdString();
    }
}

} // namespace

namespace {

// A total stored to the cent is rounded from its movements, halves away
// from zero: a movement of 0,125 stored as 0,13 holds; 0,14 does not.
TEST_F(InvariantiTest, AStockTotalRoundedToTheCentFromItsMovementsHolds)
{
    // The movement is 0.125. Both 0.13 and 0.12 lie 0.005 away from it and are accepted; 0.14 lies
    // 0.015 away and must be named.
    for (const auto &[presente, rotto] : {std::pair{"0.13", false}, std::pair{"0.12", false}, std::pair{"0.14", true}}) {
        SCOPED_TRACE(presente);
        qt::TempDb copia(QStringLiteral("demo"));
        {
            db::Transaction tr(copia.db());
            tr.start();
            // The three rows depend on each other: a movement cause that moves the present
            // quantity, a movement of 0.125 with that cause, and the stored total to compare with
            // it. They use an article of their own, MEZZOCENT, so the demo's articles keep their
            // totals.
            for (const QString &s :
                 {QStringLiteral("INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE) VALUES ('TSTMEZZO', 1)"),
                  QStringLiteral("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITA) VALUES "
                                 "(GEN_ID(IDMOVMAGCOUNTER, 1), 1, 'TSTMEZZO', '2026-08-01', 'MEZZOCENT', 0.125)"),
                  QStringLiteral("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, QUANTITAPRESENTE) VALUES "
                                 "(GEN_ID(IDPROGMAGCOUNTER, 1), 1, 2, 'MEZZOCENT', %1)")
                      .arg(QLatin1String(presente))}) {
                db::Query q(copia.db(), &tr, db::Sql::Composta(s));
                q.exec();
            }
            tr.commit();
        }
        const QStringList trovate = qt::VerificaInvarianti(copia.db());
        // Compares in both directions: the message must appear for 0.14 and be absent for the
        // other two. Messages of other rules do not count here.
        EXPECT_EQ(trovate.join("\n").contains("progressivo di magazzino diverso dai suoi movimenti"), rotto)
            << trovate.join("\n").toStdString();
    }
}

} // namespace

namespace {

// A firm that does not keep locations (or stopped keeping them) leaves its
// location rows as they were: no road writes them, and they are not read
// against the movements; kept, the same row is named.
TEST_F(InvariantiTest, LocationsAreReadOnlyWhereTheFirmKeepsThem)
{
    // Both rounds make the same change to the location row; only the setting differs, so a
    // different outcome can come only from it.
    for (const auto &[gestione, rotto] : {std::pair{"0", false}, std::pair{"1", true}}) {
        SCOPED_TRACE(gestione);
        qt::TempDb copia(QStringLiteral("demo"));
        {
            db::Transaction tr(copia.db());
            tr.start();
            // Raises the quantity at A01 by 3 without a movement to match, which is a break only
            // while the setting is "1".
            for (const QString &s :
                 {QStringLiteral("UPDATE TABX SET TESTO = '%1' WHERE NOME = 'GestioneUbicazioni'").arg(gestione),
                  // What a road wrote at A01 while locations were not kept.
                  QStringLiteral("UPDATE UBICAZIONIGIACENZE SET QUANTITAPRESENTE = QUANTITAPRESENTE + 3 "
                                 "WHERE CODICEUBICAZIONE = 'A01' AND CODICEARTICOLO = 'TAV-NOCE'")}) {
                db::Query q(copia.db(), &tr, db::Sql::Composta(s));
                q.exec();
                // Matters most for "0": if either update touched no row, that round would find
                // nothing to name and pass for the wrong reason.
                ASSERT_GT(q.rowsAffected(), 0) << s.toStdString();
            }
            tr.commit();
        }
        const QStringList trovate = qt::VerificaInvarianti(copia.db());
        EXPECT_EQ(trovate.join("\n").contains("giacenza di ubicazione diversa dai suoi movimenti"), rotto)
            << trovate.join("\n").toStdString();
    }
}

} // namespace
