// The intra-EU supplier invoice window: the kind of document and what it
// brings, the subject, payment and VAT-code edits, the protocol warning, the
// checks of OK and the three registrations with the supplier's instalments
// that OK writes, all or nothing.

#include "journal/FinestreEsterne.h"
#include "journal/windows/FtFornIntraForm.h"
#include "journal/windows/PartitaForm.h"
#include "journal/RegoleIntraDb.h"
#include "journal/RegoleIntra.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/widgets/EditData.h"
#include "module/JournalHooks.h"
#include "platform/core/Formats.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Porta.h"
#include "tests/support/Registrazioni.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <future>
#include <tuple>

namespace {

using platform::Importo;

// The parsed result is dereferenced unchecked, so `t` must be a canonical amount with a decimal
// point, such as "1234.56". Typed forms such as "1.234,56" are left to the rules under test.
Importo imp(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

// The rows of a registration, one text each: account, side, total, and for a
// VAT row its code, taxable amount and VAT.
QString righe(const ledger::TMovimenti &m)
{
    // A row without VAT reads "12001000001 A 1220", a VAT row "05002000001 D 0 iva 22 1000/220". A
    // row on no account starts with the blank before its side, which is why some expected texts
    // have two blanks after the semicolon.
    QStringList r;
    for (const ledger::TPNotaMov &x : m)
        r << x.Conto + " " + x.DareAvere + " " + x.ImportoTotale.toString() +
                 (x.CodiceIva.isEmpty() ? QString()
                                        : " iva " + x.CodiceIva + " " + x.Imponibile.toString() + "/" +
                                              x.Imposta.toString());
    return r.join("; ");
}

// Each test starts from an emptied journal, no supplier instalments and two kinds of document, so
// the tests can compare whole-table counts with fixed numbers. The window, filled by `compila`, is
// driven through its edits and handlers, and the outcome is read back from the tables.
class FtFornIntraTest : public journaltest::StradeFinestraTest {
protected:
    // The base set-up goes first: it prepares the data module the statements below work through
    // and fills the hooks the windows use.
    void SetUp() override
    {
        journaltest::StradeFinestraTest::SetUp();
        // Refused documents are expected to leave 0 registrations and an accepted one 3, which
        // holds only if the journal starts empty.
        svuotaGiornale();
        // Invoices on the demo purchase (2) and sale (1) reasons, transfer
        // on 7; credit notes on the two credit-note reasons.
        sql("DELETE FROM INIFTINT");
        // TIPO is the text `scegliTipo` looks up in the combo. The reasons given here are the ones
        // the window copies into its edits when the kind is chosen.
        sql("INSERT INTO INIFTINT (TIPO, FT_NC, CAUSALEFTFORN, CAUSALEFTCLI, CAUSALEGIRO) VALUES ('INTRA BENI', 'F', 2, 1, 7)");
        // 'N' makes this kind a credit note: the window shows "NOTA CRED." and the transfer's
        // sides are turned round. The transfer reason stays 7, so tests find the transfer by that
        // reason for both kinds.
        sql("INSERT INTO INIFTINT (TIPO, FT_NC, CAUSALEFTFORN, CAUSALEFTCLI, CAUSALEGIRO) VALUES ('INTRA NC', 'N', 4, 3, 7)");
        // OK adds no instalments to a document that already has some, and `rate` counts the whole
        // table, so leftover rows would change both results.
        sql("DELETE FROM SCADFOR");
    }
    // Hides the base fixture's `apri`, which opens the journal-entry window; a test that wants
    // that one has to qualify the call. The window is not shown here, so tests ask its labels for
    // `isHidden` rather than for visibility. `data` becomes the registration date and by default
    // falls after the document date of `compila`.
    std::unique_ptr<journal::TFtFornIntraForm> apri(const QDate &data = QDate(2026, 12, 10))
    {
        return std::make_unique<journal::TFtFornIntraForm>(nullptr, dm.get(), data);
    }
    // The handler is called by hand because Qt emits `activated` for a user's choice and not for
    // `setCurrentIndex`. A kind the combo lacks gives index -1, which clears the choice.
    static void scegliTipo(journal::TFtFornIntraForm &w, const QString &tipo)
    {
        w.ComboTipoFattura->setCurrentIndex(w.ComboTipoFattura->findText(tipo));
        w.ComboTipoFatturaSelect();
    }
    // A whole invoice of F001 (terms 2: two instalments) for C001.
    void compila(journal::TFtFornIntraForm &w, const QString &tipo = "INTRA BENI", const QString &importo = "1220",
                 const QString &imponibile = "1000")
    {
        // The kind comes first because choosing it fills the three reasons and overwrites the VAT
        // codes. A test that wants other reasons or codes must set them after `compila`.
        scegliTipo(w, tipo);
        w.EditCodiceFornitore->setText("F001");
        w.EditCodiceCliente->setText("C001");
        // `setText` does not leave the supplier's edit, so the terms that leaving it would propose
        // are typed here.
        w.EditPagamentoFor->setText("2");
        w.EditDataDocumento->setText("28/11/2026");
        // The apostrophe is deliberate: the stored rows spell it with an acute accent, so every
        // search for this document has to make the same change to find it.
        w.EditNDocumento->setText("DE-77'A");
        // The amount is the document's total and the VAT is what exceeds the taxable amount: 1220
        // - 1000 = 220, which is 22 % of 1000 and so agrees with VAT code 22.
        w.EditImporto->setText(importo);
        w.EditImponibile->setText(imponibile);
    }
    // Gives stored rows in the same text as `righe`, so composed and written registrations can be
    // compared with the same strings. The transaction is started at the call and therefore sees
    // what the window has committed by then.
    QString righeStored(int chiave)
    {
        QStringList r;
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr,
                    "SELECT CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA, IMPONIBILE, IMPOSTA FROM PNOTAMOV "
                    "WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA");
        // NRIGA fixes the order of the rows; without it the joined text could differ from run to
        // run while the entry is the same.
        q.bind(0, chiave);
        for (q.open(); !q.eof(); q.next())
            r << q.asString("CONTO") + " " + q.asString("DAREAVERE") + " " + q.asImporto("IMPORTOTOTALE").toString() +
                     (q.isNull("CODICEIVA") ? QString()
                                            : " iva " + q.asString("CODICEIVA") + " " +
                                                  q.asImporto("IMPONIBILE").toString() + "/" +
                                                  q.asImporto("IMPOSTA").toString());
        return r.join("; ");
    }
    // Counts the whole journal, including rows a test wrote itself. An accepted OK adds three: the
    // purchase, the compensating sale and the transfer.
    int registrazioni() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
    // Counts instalments of every document and supplier; a test that needs those of one supplier
    // has to query for them.
    int rate() { return scalar("SELECT COUNT(*) FROM SCADFOR").toInt(); }
    // A member and not a test body, so that the plain fixture and the one on the server run the
    // same steps.
    void registrataDaDueUtenti();
};

// The same fixture over an archive served by a Firebird server: the locks, the
// gates and the read-committed reads of several users are the server's.
class FtFornIntraTestServer : public FtFornIntraTest {
protected:
    // Set in the constructor because googletest builds the fixture before it calls `SetUp`, so the
    // flag already stands when any set-up in the chain runs.
    FtFornIntraTestServer() { suServer = true; }
};

// --- rules --------------------------------------------------------------------------------

TEST(RegoleIntra, CodesArePaddedWithZerosToTheSettingsWidth)
{
    // Zeros fill the code on the left and also replace a blank inside it: "1 2" at width 6 becomes
    // "000102". A code that is too long is cut to its first characters, "12345678" to "123456",
    // and letters are kept.
    struct Caso {
        const char *codice;
        int larghezza;
        const char *atteso;
    } casi[] = {{"12", 6, "000012"}, {"1 2", 6, "000102"}, {"12345678", 6, "123456"}, {"F1", 4, "00F1"}};
    for (const Caso &c : casi)
        EXPECT_EQ(journal::intra::CodiceRiempito(c.codice, c.larghezza), c.atteso) << c.codice;
    // An empty setting, one that is not a number and a zero fall back to width 4. Blanks around a
    // good number are ignored.
    EXPECT_EQ(journal::intra::LarghezzaRiempimento(""), 4);
    EXPECT_EQ(journal::intra::LarghezzaRiempimento("sei"), 4);
    EXPECT_EQ(journal::intra::LarghezzaRiempimento("0"), 4);
    EXPECT_EQ(journal::intra::LarghezzaRiempimento(" 6 "), 6);
    // The side is read in either case and given back in capitals; a letter that is neither side
    // gives an empty text instead of a guess.
    EXPECT_EQ(journal::intra::SegnoOpposto("a"), "D");
    EXPECT_EQ(journal::intra::SegnoOpposto("D"), "A");
    EXPECT_EQ(journal::intra::SegnoOpposto("X"), "");
}

// OK's checks without the window: what is typed and the archive's state
// against the refusal, its field, and what an accepted invoice is made of.
TEST_F(FtFornIntraTest, OkChecksAsRulesRefuseInOrderWithTheirFields)
{
    using journal::intra::Campo;
    // A document that passes all the checks. Each case spoils its own copy in one place, so the
    // refusal can only come from that place. The exchange rate and the customer's terms stay
    // empty, which also shows that neither is required.
    const auto intera = [] {
        journal::intra::Digitato d;
        d.tipoFattura = true;
        d.dataDocumento = "28/11/2026";
        d.dataRegistrazione = "10/12/2026";
        d.importo = "1220";
        d.imponibile = "1000";
        d.causaleFornitore = "2";
        d.causaleCliente = "1";
        d.causaleGiro = "7";
        d.fornitore = "F001";
        d.cliente = "C001";
        d.ivaFornitore = "22";
        d.ivaCliente = "22";
        d.pagamentoFornitore = "2";
        d.numeroDocumento = "DE-77'A";
        return d;
    };
    struct Caso {
        const char *nome;
        std::function<void(journal::intra::Digitato &)> cambia;
        // An empty refusal means that the document is accepted.
        QString rifiuto;
        // The default stands for refusals that point to no field, such as an uncoded reason or
        // customer.
        Campo campo = Campo::Nessuno;
        // Changes the tables before the check runs. The change is not undone afterwards, so the
        // later cases see it.
        std::function<void()> archivio = {};
    };
    // The order of the cases matters. Those that change only the typed data come first, and the
    // ones with an `archivio` step last, since what they do to the tables stays.
    const Caso casi[] = {
        {"accepted", [](auto &) {}, ""},
        {"kind", [](auto &d) { d.tipoFattura = false; }, "Attenzione: impostare il tipo fattura", Campo::TipoFattura},
        {"document date", [](auto &d) { d.dataDocumento = "31/02/2026"; },
         "Attenzione: è necessario impostare una data documento valida", Campo::DataDocumento},
        {"registration date", [](auto &d) { d.dataRegistrazione = " "; },
         "Attenzione: è necessario impostare la data registrazione", Campo::DataRegistrazione},
        {"registration before the document", [](auto &d) { d.dataRegistrazione = "27/11/2026"; },
         "Attenzione: la data registrazione non può essere antecedente alla data documento", Campo::DataDocumento},
        {"amount", [](auto &d) { d.importo = "12a"; }, "Attenzione: impostare un importo valido", Campo::Importo},
        {"taxable", [](auto &d) { d.imponibile.clear(); }, "Attenzione: è necessario impostare un imponibile",
         Campo::Imponibile},
        {"taxable above the total", [](auto &d) { d.imponibile = "1.300,00"; },
         "Attenzione: l'imponibile (1.300,00) supera l'importo totale del documento (1.220,00): correggere "
         "l'imponibile o l'importo",
         Campo::Imponibile},
        // Every row is built from the amounts: none keeps a fraction of a cent.
        {"amount past the cent", [](auto &d) { d.importo = "1220,555"; },
         "Attenzione: l'importo può avere al massimo due decimali", Campo::Importo},
        {"taxable past the cent", [](auto &d) { d.imponibile = "1000,333"; },
         "Attenzione: l'imponibile può avere al massimo due decimali", Campo::Imponibile},
        {"rate", [](auto &d) { d.cambio = "x"; }, "Attenzione: impostare un cambio valido", Campo::Cambio},
        {"supplier reason", [](auto &d) { d.causaleFornitore = "99"; },
         "Attenzione: la causale fornitore \"99\" non è codificata"},
        {"customer reason VAT section", [](auto &d) { d.causaleCliente = "6"; },
         "Attenzione: la causale cliente \"6\" ha la sezione IVA incompleta"},
        {"transfer reason", [](auto &d) { d.causaleGiro = "98"; },
         "Attenzione: la causale giro \"98\" per la registrazione di giro conto non è codificata"},
        {"supplier", [](auto &d) { d.fornitore.clear(); }, "E' necessario impostare il fornitore", Campo::Fornitore},
        {"unknown customer", [](auto &d) { d.cliente = "C9"; }, "Attenzione: il cliente \"C9\" non è codificato"},
        {"VAT code not a number", [](auto &d) { d.ivaCliente = "22 OR 1=1"; },
         "Attenzione: il codice IVA cliente \"22 OR 1=1\" impostato non è codificato", Campo::IvaCliente},
        // The VAT is the total less the taxable: at a code of another rate
        // the registers would show 220 of tax at 10 %.
        {"supplier VAT code of another rate", [](auto &d) { d.ivaFornitore = "10"; },
         "Attenzione: l'imposta (220,00) non corrisponde all'aliquota del codice IVA fornitore \"10\" (10% di "
         "1.000,00 = 100,00): correggere l'importo, l'imponibile o il codice IVA",
         Campo::IvaFornitore},
        {"customer VAT code of another rate", [](auto &d) { d.ivaCliente = "308"; },
         "Attenzione: l'imposta (220,00) non corrisponde all'aliquota del codice IVA cliente \"308\" (0% di "
         "1.000,00 = 0,00): correggere l'importo, l'imponibile o il codice IVA",
         Campo::IvaCliente},
        {"supplier's terms", [](auto &d) { d.pagamentoFornitore = "40000"; },
         "Attenzione: il pagamento fornitore \"40000\" impostato non è codificato", Campo::PagamentoFornitore},
        {"supplier's counterpart not in the chart", [](auto &) {},
         "Attenzione: la contropartita \"20009000009\" del fornitore non è codificata nel piano dei conti",
         Campo::Nessuno, [&] { sql("UPDATE FORNITO SET CONTROPARTITAABITUALE='20009000009' WHERE CODICE='F001'"); }},
        {"stored already", [](auto &) {},
         "Attenzione: il documento del fornitore \"F001\" è già registrato (NRegistrazione: 3 del 09/12/2026)",
         Campo::Nessuno,
         [&] {
             // Puts back the counterpart the case before replaced, so that this case meets the
             // stored document and no other obstacle.
             sql("UPDATE FORNITO SET CONTROPARTITAABITUALE='20001000002' WHERE CODICE='F001'");
             // Same supplier, document number and document date as the typed data, which is what
             // makes it the same document. Number 3 and 09/12/2026 are what the refusal quotes.
             // The entry remains for the last case, whose different refusal shows that a reason's
             // missing side is reported ahead of a document already stored.
             qt::Registrazione(QDate(2026, 12, 9))
                 .chiave(950)
                 .numero(3)
                 .esercizio("C")
                 .causale("2")
                 .fornitore("F001")
                 .documento("DE-77'A", QDate(2026, 11, 28))
                 .scrivi(dm->Archivio());
         }},
        // A row of the reason left without its side: refused, naming the
        // reason, before an entry with a row on neither side is made.
        {"supplier reason with a row without its side", [](auto &) {},
         "Attenzione: la causale fornitore \"2\" ha la riga 1 (conto 20001000001) senza segno D/A", Campo::Nessuno,
         [&] { sql("UPDATE CAUSALI SET DA1=NULL WHERE CODICE=2"); }},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The archive is changed before the check object is made, so the check reads the tables as
        // this case wants them.
        if (c.archivio)
            c.archivio();
        journal::intra::Digitato d = intera();
        c.cambia(d);
        journal::intra::ArchivioIntraDb archivio(*dm);
        const journal::intra::VerificaIntra v = journal::intra::VerificaOk(d, archivio);
        EXPECT_EQ(v.rifiuto, c.rifiuto);
        EXPECT_EQ(v.campo, c.campo);
        // Looks inside the result for the accepted case: the VAT is 1220 - 1000, and the
        // supplier's account was looked up from the code F001, since the typed data holds no
        // account.
        if (v.accettata()) {
            EXPECT_EQ(v.doc.Imposta(), imp("220"));
            EXPECT_EQ(v.fornitore.conto, "12001000001");
            EXPECT_EQ(v.fornitore.pagamento, 2);
            EXPECT_EQ(v.giro.Codice, "7");
        }
    }
    EXPECT_UI_CLEAN(script);
}

// A payment code is an INTEGER: one past 16 bits that exists is taken whole
// into the supplier's and the customer's registration.
TEST_F(FtFornIntraTest, APaymentCodePastSixteenBitsIsTakenWhole)
{
    // Both values show a cut to 16 signed bits: 40000 would turn into 40000 - 65536 = -25536 and
    // 2147483647 into -1. The second is also the largest value an INTEGER column holds.
    for (const qint64 codice : {qint64(40000), qint64(2147483647)})
        sql("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO, NUMERORATE) VALUES (?, 'Rimessa diretta', 1, 1)",
            {codice});
    for (const char *codice : {"40000", "2147483647"}) {
        SCOPED_TRACE(codice);
        journal::intra::Digitato d;
        d.tipoFattura = true;
        d.dataDocumento = "28/11/2026";
        d.dataRegistrazione = "10/12/2026";
        d.importo = "1220";
        d.imponibile = "1000";
        d.causaleFornitore = "2";
        d.causaleCliente = "1";
        d.causaleGiro = "7";
        d.fornitore = "F001";
        d.cliente = "C001";
        d.ivaFornitore = "22";
        d.ivaCliente = "22";
        d.pagamentoFornitore = codice;
        // The customer's terms are typed as well, because each side carries its own payment code
        // and either could be narrowed on its way.
        d.pagamentoCliente = codice;
        d.numeroDocumento = "DE-90";
        journal::intra::ArchivioIntraDb archivio(*dm);
        const journal::intra::VerificaIntra v = journal::intra::VerificaOk(d, archivio);
        ASSERT_TRUE(v.accettata()) << v.rifiuto.toStdString();
        EXPECT_EQ(v.fornitore.pagamento, QString(codice).toLongLong());
        EXPECT_EQ(v.cliente.pagamento, QString(codice).toLongLong());
        ledger::TRegistrazione r;
        // `false` composes the supplier's side. The code is checked again here because it is
        // copied once more, from the side into the entry's header.
        journal::intra::ComponiRegistrazione(*dm, v.doc, v.fornitore, false, r);
        EXPECT_EQ(r.PNota.Pagamento, QString(codice).toLongLong());
    }
    EXPECT_UI_CLEAN(script);
}

// The amount, taxable amount and exchange rate are read as every typed
// amount: a lone point is the decimal comma, points before a comma group
// the thousands.
TEST_F(FtFornIntraTest, AmountsAreReadAsTyped)
{
    // An empty rate is read as 0. The row 1.234,56 / 1.011,93 leaves 222,63 of VAT where 22 %
    // gives 222,6246, so it also shows that a cent of rounding does not make the VAT check refuse.
    struct Caso {
        const char *importo, *imponibile, *cambio;
        const char *attesoImporto, *attesoImponibile;
        double attesoCambio;
    } casi[] = {
        {"1220", "1000", "", "1220", "1000", 0.0},
        {"1.220,00", "1.000,00", "1.2345", "1220", "1000", 1.2345},
        {"12.20", "10.00", "0,8", "12.2", "10", 0.8},
        {"1.234,56", "1.011,93", "1", "1234.56", "1011.93", 1.0},
        // A rate keeps its six decimals.
        {"1220", "1000", "1,083456", "1220", "1000", 1.083456},
        {"1220", "1000", "161.234567", "1220", "1000", 161.234567},
        // A point before three digits is a thousands point in an amount; a
        // rate, never shown grouped, reads it as its decimal point.
        {"1.220", "1.000", "1.082", "1220", "1000", 1.082},
        {"1.220,00", "1.000", "0.850", "1220", "1000", 0.85},
        {"1220", "1000", "1.450,25", "1220", "1000", 1450.25},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.importo);
        // The codes are the same in each case and good ones, so a refusal here can only come from
        // the reading of the three figures.
        journal::intra::Digitato d;
        d.tipoFattura = true;
        d.dataDocumento = "28/11/2026";
        d.dataRegistrazione = "10/12/2026";
        d.importo = c.importo;
        d.imponibile = c.imponibile;
        d.cambio = c.cambio;
        d.causaleFornitore = "2";
        d.causaleCliente = "1";
        d.causaleGiro = "7";
        d.fornitore = "F001";
        d.cliente = "C001";
        d.ivaFornitore = "22";
        d.ivaCliente = "22";
        d.pagamentoFornitore = "2";
        d.numeroDocumento = "DE-78";
        journal::intra::ArchivioIntraDb archivio(*dm);
        const journal::intra::VerificaIntra v = journal::intra::VerificaOk(d, archivio);
        ASSERT_TRUE(v.accettata()) << v.rifiuto.toStdString();
        // Amounts are compared exactly, as `Importo`; the rate is a `double`, so it gets the
        // comparison that allows for its last binary digits.
        EXPECT_EQ(v.doc.importo, imp(c.attesoImporto));
        EXPECT_EQ(v.doc.imponibile, imp(c.attesoImponibile));
        EXPECT_DOUBLE_EQ(v.doc.cambio, c.attesoCambio);
    }
}

// Composes the entries straight from a document and its two sides, without the window and its
// checks. `r` and `cliente` are used again and again, so the expected texts also show that each
// composing replaces the rows of the one before.
TEST_F(FtFornIntraTest, ThreeRegistrationsOfAnInvoiceAndOfACreditNote)
{
    journal::intra::Documento doc;
    doc.dataRegistrazione = QDate(2026, 12, 10);
    doc.dataDocumento = QDate(2026, 11, 28);
    doc.numeroDocumento = "DE-77";
    doc.importo = imp("1220");
    doc.imponibile = imp("1000");
    // `f` is the supplier's side and `c` the customer's. `c` gets no counterpart yet, which does
    // no harm while its reason moves none.
    journal::intra::Lato f, c;
    ASSERT_TRUE(dm->DecodificaCausale("2", f.causale));
    ASSERT_TRUE(dm->DecodificaCausale("1", c.causale));
    f.soggetto = "F001";
    f.conto = "12001000001";
    // Differs from the reason's own account 20001000001, so the rows below tell which of the two
    // was used.
    f.contropartita = "20001000002";
    f.codiceIva = "22";
    f.pagamento = 2;
    c.soggetto = "C001";
    c.conto = "05001000001";
    c.codiceIva = "22";

    // The VAT row has a total of 0 and keeps its figures apart, so the entry balances as 1220 on
    // side A against 1000 plus 220 of VAT on side D.
    ledger::TRegistrazione r;
    journal::intra::ComponiRegistrazione(*dm, doc, f, false, r);
    // The reason's template rows (it moves no counterpart).
    EXPECT_EQ(righe(r.Movimenti), "12001000001 A 1220; 20001000001 D 1000; 05002000001 D 0 iva 22 1000/220");
    EXPECT_EQ(r.PNota.CodiceFornitore, "F001");
    EXPECT_EQ(r.PNota.TipoRegistroIva, "A");
    EXPECT_EQ(r.PNota.NRegistroIva, 1);
    // 1 marks a supplier's entry; the customer's below has 0.
    EXPECT_EQ(r.PNota.FlagCliFor, 1);
    EXPECT_EQ(r.PNota.Pagamento, 2);
    EXPECT_EQ(r.PNota.Esercizio, "C");
    EXPECT_EQ(r.PNota.Causale, "2");
    EXPECT_EQ(r.PNota.Importo, imp("1220"));
    EXPECT_EQ(r.PNota.Imponibile, imp("1000"));
    // A reason that moves the counterpart takes the subject's, opposite side.
    f.causale.MovimentaCPartita = 1;
    journal::intra::ComponiRegistrazione(*dm, doc, f, false, r);
    EXPECT_EQ(righe(r.Movimenti), "12001000001 A 1220; 20001000002 D 1000; 05002000001 D 0 iva 22 1000/220");

    // Composed with `true`, for the customer. The result is kept apart from `r` because the
    // transfer needs it as input.
    ledger::TRegistrazione cliente;
    journal::intra::ComponiRegistrazione(*dm, doc, c, true, cliente);
    EXPECT_EQ(righe(cliente.Movimenti), "05001000001 D 1220; 30001000001 A 1000; 12002000001 A 0 iva 22 1000/220");
    EXPECT_EQ(cliente.PNota.CodiceCliente, "C001");
    EXPECT_EQ(cliente.PNota.TipoRegistroIva, "V");
    EXPECT_EQ(cliente.PNota.FlagCliFor, 0);

    // The transfer undoes what the compensating sale left open: 1220 on the customer and 1000 on
    // the revenue account. The remaining 220 goes to the supplier, whose 1220 becomes the 1000
    // really owed.
    journal::intra::ComponiGiro(doc, "7", "12001000001", cliente, "30001000001", "05001000001", r);
    EXPECT_EQ(righe(r.Movimenti), "12001000001 D 220; 30001000001 D 1000; 05001000001 A 1220");
    // `r` held the supplier's registration just before, so the empty supplier, document number and
    // register below show that the old header does not survive in the transfer.
    EXPECT_EQ(r.PNota.DescrizioneSupplementare, "GIRO CONTO");
    EXPECT_TRUE(r.PNota.CodiceFornitore.isEmpty() && r.PNota.NDocumento.isEmpty() && r.PNota.TipoRegistroIva.isEmpty());
    // A credit note turns the side of all three rows and leaves accounts and amounts as they were.
    doc.notaCredito = true;
    journal::intra::ComponiGiro(doc, "7", "12001000001", cliente, "30001000001", "05001000001", r);
    EXPECT_EQ(righe(r.Movimenti), "12001000001 A 220; 30001000001 A 1000; 05001000001 D 1220");

    // A customer reason that moves the counterpart credits the customer's:
    // the transfer takes the amount back from that account, not from the
    // reason's first one.
    doc.notaCredito = false;
    c.causale.MovimentaCPartita = 1;
    c.contropartita = "30001000002";
    // The customer's registration must be composed again before the transfer: `ComponiGiro` finds
    // the credited account in its rows. The call below still passes 30001000001, yet the transfer
    // goes to 30001000002.
    journal::intra::ComponiRegistrazione(*dm, doc, c, true, cliente);
    EXPECT_EQ(righe(cliente.Movimenti), "05001000001 D 1220; 30001000002 A 1000; 12002000001 A 0 iva 22 1000/220");
    journal::intra::ComponiGiro(doc, "7", "12001000001", cliente, "30001000001", "05001000001", r);
    EXPECT_EQ(righe(r.Movimenti), "12001000001 D 220; 30001000002 D 1000; 05001000001 A 1220");
    // Back to the reason's own account for the next part, which expects 30001000001 again.
    c.causale.MovimentaCPartita = 0;

    // No VAT: the VAT row has no account, the transfer's first row is 0.
    doc.importo = imp("1000");
    journal::intra::ComponiRegistrazione(*dm, doc, c, true, cliente);
    EXPECT_EQ(righe(cliente.Movimenti), "05001000001 D 1000; 30001000001 A 1000;  A 0 iva 22 1000/0");
    journal::intra::ComponiGiro(doc, "7", "12001000001", cliente, "30001000001", "05001000001", r);
    // 1000 - 1000 leaves no VAT for the supplier's row. The row is still there with amount 0, so
    // the other rows keep their positions.
    EXPECT_EQ(r.Movimenti[0].ImportoTotale, Importo());
}

// --- the window -----------------------------------------------------------------------------

TEST_F(FtFornIntraTest, TheKindOfDocumentBringsReasonsRegistersAndVatCodes)
{
    // The window opens with no kind chosen, so OK cannot go on with one the user never picked.
    auto w = apri();
    EXPECT_TRUE(w->windowTitle().startsWith("Inserimento fattura fornitore INTRA - Utente: "));
    EXPECT_EQ(w->EditDataRegistrazione->text(), "10/12/2026");
    EXPECT_EQ(w->ComboTipoFattura->count(), 2);
    EXPECT_EQ(w->ComboTipoFattura->currentIndex(), -1);
    // Entry 0 is blank, which lets a document go without a currency; real currencies start at 1.
    EXPECT_EQ(w->ComboDivisa->itemText(0), "");
    EXPECT_EQ(w->ComboDivisa->itemText(1), "Dollaro USA"); // by description
    // The code's combo runs parallel to the one with descriptions: the same index gives the
    // currency's name in one and its code in the other.
    EXPECT_EQ(w->ComboDivisaCodice->itemText(1), "2");

    // Typed before the kind is chosen, to show below that the choice replaces it with 22.
    w->EditCodIVAFornitore->setText("10");
    scegliTipo(*w, "INTRA BENI");
    EXPECT_EQ(w->EditFt_Nc->text(), "FATTURA");
    EXPECT_EQ(w->EditCausaleFtForn->text(), "2");
    EXPECT_EQ(w->StaticCausaleFtForn->text(), "Fattura di acquisto");
    EXPECT_EQ(w->EditCausaleFtCli->text(), "1");
    EXPECT_EQ(w->EditCausaleGiro->text(), "7");
    EXPECT_EQ(w->StaticCausaleGiro->text(), "Giroconto");
    // Register letter and number are joined, so one comparison covers both: purchases go on A1,
    // the compensating sale on V1.
    EXPECT_EQ(w->EditTipoRegIVAForn->text() + w->EditNRegIVAForn->text(), "A1");
    EXPECT_EQ(w->EditTipoRegIVACli->text() + w->EditNRegIVACli->text(), "V1");
    EXPECT_EQ(w->EditCodIVAFornitore->text(), "22"); // overwritten by the reason's automation code
    EXPECT_EQ(w->EditCodIVACliente->text(), "22");
    scegliTipo(*w, "INTRA NC");
    EXPECT_EQ(w->EditFt_Nc->text(), "NOTA CRED.");
    EXPECT_EQ(w->EditCausaleFtForn->text(), "4");

    // The currency proposes its rate only into an empty rate edit.
    w->ComboDivisa->setCurrentIndex(1);
    w->ComboDivisaSelect();
    EXPECT_EQ(w->EditCambio->text(), "1,08");
    // A second currency is chosen while the edit already holds 1,08: the rate stays, since it
    // could have been typed by the user.
    w->ComboDivisa->setCurrentIndex(2);
    w->ComboDivisaSelect();
    EXPECT_EQ(w->EditCambio->text(), "1,08");
    EXPECT_UI_CLEAN(script);
}

// The warning compares two ways of finding the next number: the register's last protocol plus one,
// and the highest protocol among the entries of the registration's year plus one. With 41 in the
// register and 42 in 2026 that is 42 against 43, so it shows; in 2025 both give 42 and it does
// not.
TEST_F(FtFornIntraTest, TheProtocolWarningComparesTheRegisterWithTheEntriesOfTheYear)
{
    // The register says 42 next; the entries of 2026 say 43, those of 2025 42.
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=41 WHERE CODICE='A' AND NUMERO=1");
    for (const auto &[chiave, anno, protocollo] : {std::tuple{901, 2026, 42}, std::tuple{902, 2025, 41}})
        qt::Registrazione(QDate(anno, 2, 1))
            .chiave(chiave)
            .numero(1)
            .esercizio("C")
            .causale("2")
            .registroIva("A", 1, protocollo)
            .scrivi(dm->Archivio());
    // Opened once the register and the entries are in place. The supplier's register is known only
    // when the kind has brought its reason, so choosing the kind is what makes the warning appear.
    auto w = apri();
    scegliTipo(*w, "INTRA BENI");
    EXPECT_FALSE(w->LabelAvvisoForn->isHidden());
    EXPECT_EQ(w->LabelAvvisoForn->text(), "N° protocollo reg. IVA diverso rispetto a quello calcolato dalle registraz.");
    EXPECT_TRUE(w->LabelAvvisoCli->isHidden()); // V1: 0 in the register, none in the entries

    script.expectModal("TDataRegForm", [](QDialog *d) {
        auto *f = static_cast<TDataRegForm *>(d);
        EXPECT_EQ(f->EditDataRegistrazione->text(), "10/12/2026");
        f->EditDataRegistrazione->setText("15/06/2025");
        return int(QDialog::Accepted);
    });
    // The dialog's answer has to be queued before this call, which opens the dialog and returns
    // once it is closed. The new date moves the comparison to 2025, and the warning is worked out
    // again without the kind being chosen a second time.
    w->ButtonDataRegistroClick();
    EXPECT_EQ(w->EditDataRegistrazione->text(), "15/06/2025");
    EXPECT_TRUE(w->LabelAvvisoForn->isHidden());
    EXPECT_UI_CLEAN(script);
}

// Entering, leaving and Enter are called on the window directly instead of moving the focus.
// Entering notes the text an edit had, and leaving does its work only if the text has changed
// since.
TEST_F(FtFornIntraTest, LeavingTheSubjectEditsDecodesRefusesAndHooksThePaymentTerms)
{
    // The instalment is stored with the acute accent while the window is given an apostrophe, so
    // finding it proves that the search changes the spelling first. Its date and supplier match
    // what is typed below.
    sql("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, CODICEPERSONA, NUMERORATA) "
        "VALUES (900, '2026-11-28', 'DE´77', 'F001', 1)");
    auto w = apri();
    // The date and the number are typed before the supplier, because the search for instalments
    // run on leaving the supplier needs all three.
    w->EditDataDocumento->setText("28/11/2026");
    w->EditNDocumento->setText("DE'77");

    // Enter pads the code: "1" becomes "0001" (no setting: 4), which is no supplier.
    w->EntraEdit(w->EditCodiceFornitore);
    w->EditCodiceFornitore->setText("1");
    script.expectMessage(ui::Kind::Warning, "Attenzione: impostato codice fornitore non valido");
    // Enter pads the code and then treats the edit as left; that is why the message for an unknown
    // code is expected from this call.
    w->InvioEdit(w->EditCodiceFornitore);
    EXPECT_EQ(w->EditCodiceFornitore->text(), "");

    // A good code: name, account, the instalments mark and its terms.
    w->EntraEdit(w->EditCodiceFornitore);
    w->EditCodiceFornitore->setText("F001");
    EXPECT_TRUE(w->LabelScadenzePresenti->isHidden());
    // Leaving the edit does four things at once: it decodes the name and the account, looks for
    // the document's instalments and proposes the supplier's terms.
    w->EsciEdit(w->EditCodiceFornitore);
    EXPECT_EQ(w->StaticFornitore->text(), "Legnami del Nord S.p.A.");
    EXPECT_EQ(w->StaticContoFornitore->text(), "12001000001");
    EXPECT_FALSE(w->LabelScadenzePresenti->isHidden());
    EXPECT_EQ(w->EditPagamentoFor->text(), "2");
    EXPECT_EQ(w->StaticPagamentoFor->text(), "Bonifico 30/60 gg d.f.f.m.");

    // The same code again: nothing runs (the terms emptied meanwhile stay so).
    w->EditNDocumento->setText("DE'78");
    EXPECT_TRUE(w->LabelScadenzePresenti->isHidden());
    // Emptied so that a repeated decoding would be noticed: it would put the terms back.
    w->EditPagamentoFor->clear();
    w->EntraEdit(w->EditCodiceFornitore);
    w->EsciEdit(w->EditCodiceFornitore);
    EXPECT_EQ(w->EditPagamentoFor->text(), "");
    // The right number is back, yet the mark stays hidden until the edit is left: typing only
    // clears it and leaving does the search.
    w->EditNDocumento->setText("DE'77");
    EXPECT_TRUE(w->LabelScadenzePresenti->isHidden());
    // Leaving the document number finds the instalments.
    w->EsciEdit(w->EditNDocumento);
    EXPECT_FALSE(w->LabelScadenzePresenti->isHidden());

    // Customer: its own message and padding setting.
    impostazione("CaratteriRiempimentoClienti", "6");
    w->EntraEdit(w->EditCodiceCliente);
    w->EditCodiceCliente->setText("12");
    script.expectMessage(ui::Kind::Warning, "Attenzione: impostato codice cliente non valido");
    w->InvioEdit(w->EditCodiceCliente);
    w->EntraEdit(w->EditCodiceCliente);
    w->EditCodiceCliente->setText("C002");
    // Leaving does not pad, only Enter does. At width 6 a padded "C002" would be "00C002" and not
    // be found.
    w->EsciEdit(w->EditCodiceCliente);
    EXPECT_EQ(w->StaticCliente->text(), "Bar Centrale di Verdi Luca");
    EXPECT_EQ(w->EditPagamentoCli->text(), "1");

    // Payment and VAT codes: unknown or not numbers are refused and emptied.
    struct Caso {
        // The texts with an apostrophe and with "OR 1=1" show that a code which is not a number is
        // refused like an unknown one and never becomes part of a statement.
        QLineEdit *edit;
        const char *testo, *messaggio;
    } casi[] = {
        {w->EditPagamentoFor, "99", "Attenzione: impostato codice pagamento fornitore non valido"},
        {w->EditPagamentoCli, "x'1", "Attenzione: impostato codice pagamento cliente non valido"},
        {w->EditCodIVAFornitore, "999", "Attenzione: impostato codice IVA fornitore non valido"},
        {w->EditCodIVACliente, "22 OR 1=1", "Attenzione: impostato codice IVA cliente non valido"},
    };
    // Each message is queued before the edit is left, because it comes up during that call.
    // Emptying the edit afterwards keeps a refused code from staying on the screen.
    for (const Caso &c : casi) {
        w->EntraEdit(c.edit);
        c.edit->setText(c.testo);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->EsciEdit(c.edit);
        EXPECT_EQ(c.edit->text(), "") << c.messaggio;
    }
    // The rate is shown with two decimals, and the description comes from the same decoding.
    w->EditCodIVAFornitore->setText("10");
    w->EsciEdit(w->EditCodIVAFornitore);
    EXPECT_EQ(w->StaticAliquotaFornitore->text(), "10,00");
    EXPECT_EQ(w->StaticDescrizioneCodIVAFornitore->text(), "IVA 10%");

    // Enter typed in a code edit pads the code and does not press OK (which
    // would refuse the missing kind of document).
    w->show();
    w->EditCodiceCliente->setText("7");
    script.expectMessage(ui::Kind::Warning, "Attenzione: impostato codice cliente non valido");
    // Both halves of the keystroke are sent, as a real key gives them. The window was shown first
    // because a Qt dialog clicks its default button on Return only when that button is visible;
    // hidden, the check would pass without proving anything.
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(t, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w->EditCodiceCliente, &e);
    }
    EXPECT_EQ(w->EditCodiceCliente->text(), ""); // "000007": not a customer, refused and emptied
    // Still 0, the result of a dialog that nobody has accepted.
    EXPECT_EQ(w->result(), 0);
    EXPECT_UI_CLEAN(script);
}

// The window's side of OK's checks: each case opens a filled window, spoils one thing and expects
// one warning and a window that is not accepted. The counts at the end cover all the parts
// together.
TEST_F(FtFornIntraTest, OkRefusesWhatIsMissingOrWrongInOrderAndWritesNothing)
{
    // `guasta` runs after the window has been filled, so it spoils an otherwise good document.
    struct Caso {
        std::function<void(journal::TFtFornIntraForm &)> guasta;
        const char *messaggio;
    };
    // An empty field and a badly written one have different messages, so both are tried for dates
    // and amounts. 11/12/2026 is one day past the registration date, the nearest date that must be
    // refused. Reason 7 is the transfer's own and has no VAT section.
    const Caso casi[] = {
        {[](auto &w) { w.ComboTipoFattura->setCurrentIndex(-1); }, "Attenzione: impostare il tipo fattura"},
        {[](auto &w) { w.EditDataDocumento->clear(); }, "Attenzione: è necessario impostare la data documento"},
        {[](auto &w) { w.EditDataDocumento->setText("31/02/2026"); },
         "Attenzione: è necessario impostare una data documento valida"},
        {[](auto &w) { w.EditDataRegistrazione->clear(); }, "Attenzione: è necessario impostare la data registrazione"},
        {[](auto &w) { w.EditDataDocumento->setText("11/12/2026"); },
         "Attenzione: la data registrazione non può essere antecedente alla data documento"},
        {[](auto &w) { w.EditImporto->clear(); }, "Attenzione: è necessario impostare un importo"},
        {[](auto &w) { w.EditImporto->setText("12a"); }, "Attenzione: impostare un importo valido"},
        {[](auto &w) { w.EditImponibile->clear(); }, "Attenzione: è necessario impostare un imponibile"},
        {[](auto &w) { w.EditImponibile->setText("1,2,3"); }, "Attenzione: è impostare un imponibile valido"},
        {[](auto &w) { w.EditCambio->setText("x"); }, "Attenzione: impostare un cambio valido"},
        {[](auto &w) { w.EditCausaleFtForn->clear(); }, "Attenzione: manca la causale fornitore"},
        {[](auto &w) { w.EditCausaleFtForn->setText("99"); }, "Attenzione: la causale fornitore \"99\" non è codificata"},
        {[](auto &w) { w.EditCausaleFtForn->setText("7"); }, "Attenzione: la causale fornitore \"7\" ha la sezione IVA incompleta"},
        {[](auto &w) { w.EditCausaleFtCli->clear(); }, "Attenzione: manca la causale cliente"},
        {[](auto &w) { w.EditCausaleFtCli->setText("99"); }, "Attenzione: la causale cliente \"99\" non è codificata"},
        {[](auto &w) { w.EditCausaleFtCli->setText("6"); }, "Attenzione: la causale cliente \"6\" ha la sezione IVA incompleta"},
        {[](auto &w) { w.EditCausaleGiro->clear(); }, "Attenzione: manca la causale giro per la registrazione di giro conto"},
        {[](auto &w) { w.EditCodiceFornitore->clear(); }, "E' necessario impostare il fornitore"},
        {[](auto &w) { w.EditCodiceCliente->clear(); }, "Attenzione: è necessario impostare il codice cliente"},
        {[](auto &w) { w.EditCodIVACliente->clear(); }, "Attenzione: è necessario impostare il codice IVA cliente"},
        {[](auto &w) { w.EditCodiceFornitore->setText("F'9"); }, "Attenzione: il fornitore \"F'9\" non è codificato"},
        {[](auto &w) { w.EditCodiceCliente->setText("C9"); }, "Attenzione: il cliente \"C9\" non è codificato"},
        {[](auto &w) { w.EditCodIVAFornitore->setText("77"); },
         "Attenzione: il codice IVA fornitore \"77\" impostato non è codificato"},
        {[](auto &w) { w.EditPagamentoFor->setText("9"); },
         "Attenzione: il pagamento fornitore \"9\" impostato non è codificato"},
        {[](auto &w) { w.EditPagamentoCli->setText("abc"); },
         "Attenzione: il pagamento cliente \"abc\" impostato non è codificato"},
    };
    // A new window for each case, so that a spoiled field cannot be carried into the next.
    for (const Caso &c : casi) {
        auto w = apri();
        compila(*w);
        c.guasta(*w);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->ButtonOkClick();
        EXPECT_EQ(w->result(), 0) << c.messaggio;
    }
    // The reasons' own accounts: the VAT account and a template row on an
    // account the chart lacks, or on none.
    const struct {
        // Each case carries the statement that repairs the reason, since the reasons are rows
        // shared by all the cases.
        const char *guasto, *ripristino, *messaggio;
    } causali[] = {
        {"UPDATE CAUSALI SET CONTO2='99999999996' WHERE CODICE=2", "UPDATE CAUSALI SET CONTO2='05002000001' WHERE CODICE=2",
         "Attenzione: il conto \"99999999996\" della causale fornitore non è codificato nel piano dei conti"},
        {"UPDATE CAUSALI SET CONTO1='99999999997' WHERE CODICE=2", "UPDATE CAUSALI SET CONTO1='20001000001' WHERE CODICE=2",
         "Attenzione: il conto \"99999999997\" della causale fornitore non è codificato nel piano dei conti"},
        {"UPDATE CAUSALI SET CONTO1=NULL WHERE CODICE=2", "UPDATE CAUSALI SET CONTO1='20001000001' WHERE CODICE=2",
         "Attenzione: la causale fornitore \"2\" ha un movimento senza conto"},
        {"UPDATE CAUSALI SET CONTO2='99999999996' WHERE CODICE=1", "UPDATE CAUSALI SET CONTO2='12002000001' WHERE CODICE=1",
         "Attenzione: il conto \"99999999996\" della causale cliente non è codificato nel piano dei conti"},
        // A mastro or conto of the chart takes no postings.
        {"UPDATE CAUSALI SET CONTO1='20' WHERE CODICE=2", "UPDATE CAUSALI SET CONTO1='20001000001' WHERE CODICE=2",
         "Attenzione: il conto \"20\" della causale fornitore non è codificato nel piano dei conti"},
        {"UPDATE CAUSALI SET CONTO2='12002' WHERE CODICE=1", "UPDATE CAUSALI SET CONTO2='12002000001' WHERE CODICE=1",
         "Attenzione: il conto \"12002\" della causale cliente non è codificato nel piano dei conti"},
    };
    for (const auto &c : causali) {
        sql(c.guasto);
        auto w = apri();
        compila(*w);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->ButtonOkClick();
        // Not an ASSERT: a failure has to let the loop go on to the repair below, or the following
        // cases would run on a broken reason.
        EXPECT_EQ(w->result(), 0) << c.messaggio;
        sql(c.ripristino);
    }
    // The archive's side: accounts that the chart of accounts lacks.
    sql("UPDATE FORNITO SET CONTROPARTITAABITUALE='20009000009' WHERE CODICE='F001'");
    {
        // The inner block closes this window before the archive is changed for the next one.
        auto w = apri();
        compila(*w);
        script.expectMessage(ui::Kind::Warning,
                             "Attenzione: la contropartita \"20009000009\" del fornitore non è codificata nel piano dei conti");
        w->ButtonOkClick();
    }
    // The case before shows that a counterpart the chart lacks is refused even though the reason
    // moves none. Here the counterpart is missing altogether, which is refused because the reason
    // is now set to move it.
    sql("UPDATE FORNITO SET CONTROPARTITAABITUALE=NULL WHERE CODICE='F001'");
    sql("UPDATE CAUSALI SET MOVIMENTACPARTITA=1 WHERE CODICE=2");
    {
        auto w = apri();
        compila(*w);
        script.expectMessage(ui::Kind::Warning, "Attenzione: la causale fornitore \"2\" prevede la movimentazione della "
                                                "contropartita ma il fornitore \"F001\" non ce l'ha");
        w->ButtonOkClick();
    }
    // Counted once at the end: had any refused case written a row, it would still be there.
    EXPECT_EQ(registrazioni(), 0);
    EXPECT_EQ(rate(), 0);
    EXPECT_UI_CLEAN(script);
}

// A reason that moves the counterpart, with the taxable amount or with the
// total, takes the subject's usual counterpart: a subject without one would
// have its registration written with a row on no account.
TEST_F(FtFornIntraTest, AReasonMovingTheCounterpartNeedsTheSubjectsCounterpart)
{
    // `movimenta` is the way the reason moves the counterpart, 1 with the taxable amount and 2
    // with the total. `fornitore` tells whose counterpart is taken away, the supplier's or the
    // customer's.
    struct Caso {
        int movimenta;
        bool fornitore;
        const char *messaggio;
    };
    const Caso casi[] = {
        {1, true, "Attenzione: la causale fornitore \"2\" prevede la movimentazione della contropartita ma il fornitore "
                  "\"F001\" non ce l'ha"},
        {2, true, "Attenzione: la causale fornitore \"2\" prevede la movimentazione della contropartita ma il fornitore "
                  "\"F001\" non ce l'ha"},
        {2, false, "Attenzione: la causale cliente \"1\" prevede la movimentazione della contropartita ma il cliente "
                   "\"C001\" non ce l'ha"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.messaggio);
        // All three rows go back to a good state before each case, so that only the reason and the
        // subject changed below are at fault and the order of the cases does not matter.
        sql("UPDATE CAUSALI SET MOVIMENTACPARTITA=0 WHERE CODICE IN (1, 2)");
        sql("UPDATE FORNITO SET CONTROPARTITAABITUALE='20001000002' WHERE CODICE='F001'");
        sql("UPDATE CLIENTI SET CONTROPARTITAABITUALE='30001000001' WHERE CODICE='C001'");
        sql(QStringLiteral("UPDATE CAUSALI SET MOVIMENTACPARTITA=%1 WHERE CODICE=%2")
                .arg(c.movimenta)
                .arg(c.fornitore ? 2 : 1));
        sql(c.fornitore ? "UPDATE FORNITO SET CONTROPARTITAABITUALE=NULL WHERE CODICE='F001'"
                        : "UPDATE CLIENTI SET CONTROPARTITAABITUALE=NULL WHERE CODICE='C001'");
        auto w = apri();
        compila(*w);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->ButtonOkClick();
        EXPECT_EQ(w->result(), 0);
        EXPECT_EQ(registrazioni(), 0);
        // Checks the harm itself besides the warning: no row without an account has reached the
        // journal.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CONTO IS NULL").toInt(), 0);
        EXPECT_UI_CLEAN(script);
        // The script is checked and then emptied within the case, so a message left over is
        // reported under this case's trace and does not spill into the next.
        script.reset();
    }
}

// The purchase goes on a purchase register, its integration on a sales
// register: a kind of document whose reasons have them the other way round
// would post the VAT twice on the one and never on the other.
TEST_F(FtFornIntraTest, EachSideKeepsItsOwnKindOfVatRegister)
{
    // In the first pair the customer's reason is right and the supplier's is the sales one; in the
    // second it is the other way round. Each side is thus the only wrong one in its case.
    struct Caso {
        const char *fornitore, *cliente, *messaggio;
    } casi[] = {
        {"1", "1", "Attenzione: la causale fornitore \"1\" non registra sul registro IVA acquisti"},
        {"2", "2", "Attenzione: la causale cliente \"2\" non registra sul registro IVA vendite"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.fornitore) + "/" + c.cliente);
        auto w = apri();
        compila(*w);
        // Set after `compila`, whose choice of the kind has just filled in the right reasons.
        w->EditCausaleFtForn->setText(c.fornitore);
        w->EditCausaleFtCli->setText(c.cliente);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->ButtonOkClick();
        EXPECT_EQ(w->result(), 0);
        EXPECT_EQ(registrazioni(), 0);
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

// Follows one invoice through all that OK writes: the purchase, the compensating sale, the
// transfer, the protocols and the instalments. It then enters the same document again to show that
// nothing is added.
TEST_F(FtFornIntraTest, OkWritesTheThreeRegistrationsTheProtocolsAndTheInstalmentsOnce)
{
    auto w = apri();
    compila(*w);
    // The typed 1,5 differs from the 1,08 the dollar would propose, so the stored rate tells that
    // the user's figure was kept.
    w->EditCambio->setText("1,5");
    w->ComboDivisa->setCurrentIndex(w->ComboDivisa->findText("Dollaro USA"));
    w->ButtonOkClick();
    ASSERT_EQ(w->result(), int(QDialog::Accepted));
    // The window gives back the purchase's key; the sale and the transfer have to be looked up by
    // customer and by reason.
    const int acquisto = w->CodiceInternoRegFornitore.toInt();
    ASSERT_NE(acquisto, 0);
    EXPECT_EQ(registrazioni(), 3);

    EXPECT_EQ(righeStored(acquisto), "12001000001 A 1220; 20001000001 D 1000; 05002000001 D 0 iva 22 1000/220");
    // In SQL a NULL joined with `||` makes the whole text NULL, so this one comparison also shows
    // that none of the fields was left empty. The second 2 is the code of the dollar.
    EXPECT_EQ(scalar("SELECT CODICEFORNITORE || '|' || NDOCUMENTO || '|' || TIPOREGISTROIVA || NREGISTROIVA || '|' || "
                     "NPROTOCOLLO || '|' || PAGAMENTO || '|' || DIVISA || '|' || DATADOCUMENTO FROM PNOTA WHERE CODICEINTERNO=?",
                     {acquisto})
                  .toString(),
              QString::fromUtf8("F001|DE-77´A|A1|1|2|2|2026-11-28"));
    const int vendita = scalar("SELECT CODICEINTERNO FROM PNOTA WHERE CODICECLIENTE='C001'").toInt();
    EXPECT_EQ(righeStored(vendita), "05001000001 D 1220; 30001000001 A 1000; 12002000001 A 0 iva 22 1000/220");
    EXPECT_EQ(scalar("SELECT TIPOREGISTROIVA || NREGISTROIVA || '|' || NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?",
                     {vendita})
                  .toString(),
              "V1|1");
    // Purchase and compensating sale are settled in the registration's
    // month, and say so; the transfer is on no VAT register.
    for (int chiave : {acquisto, vendita})
        EXPECT_EQ(scalar("SELECT COALESCE(ANNOCOMPLIQIVA, '-') || '/' || COALESCE(MESECOMPLIQIVA, '-') FROM PNOTA "
                         "WHERE CODICEINTERNO=?",
                         {chiave})
                      .toString(),
                  "2026/12")
            << chiave;
    // Reason 7 belongs to the transfer, which makes it the way to find that entry.
    const int giro = scalar("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=7").toInt();
    EXPECT_TRUE(scalar("SELECT ANNOCOMPLIQIVA FROM PNOTA WHERE CODICEINTERNO=?", {giro}).isNull());
    EXPECT_EQ(righeStored(giro), "12001000001 D 220; 30001000001 D 1000; 05001000001 A 1220");
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=?", {giro}).toString(), "GIRO CONTO");
    // The rate is read back as a floating-point number; the tolerance of 1e-6 still tells apart
    // rates that differ in a decimal the window keeps.
    EXPECT_NEAR(scalar("SELECT CAMBIO FROM PNOTA WHERE CODICEINTERNO=?", {giro}).toDouble(), 1.5, 1e-6);

    // The supplier's instalments: terms 2, two of them, with its bank.
    db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(sessione->IBDatabase1, &tr,
                "SELECT * FROM SCADFOR ORDER BY NUMERORATA");
    // One text per instalment: number out of total, document number and line, payment type,
    // document amount, kind of document, IBAN, bank and supporting bank, with "-" where the last
    // is NULL.
    QStringList viste;
    Importo totale;
    for (q.open(); !q.eof(); q.next()) {
        viste << q.asString("NUMERORATA") + "/" + q.asString("TOTALERATE") + " " + q.asString("NUMERODOCUMENTO") + " " +
                     q.asString("LINEADOCUMENTO") + " " + q.asString("TIPOPAGAMENTO") + " " +
                     q.asImporto("IMPORTODOCUMENTO").toString() + " " + q.asString("TIPODOC") + " " +
                     q.asString("CODICEIBAN") + " " + q.asString("CODICENSBANCA") + " " +
                     (q.isNull("CODICEBANCAAPPOGGIO") ? "-" : q.asString("CODICEBANCAAPPOGGIO"));
        // The instalments are summed and not compared one by one, so the test does not depend on
        // how a remainder is shared between them.
        totale += q.asImporto("IMPORTORATA");
        EXPECT_TRUE(q.asDate("DATASCADENZA").isValid());
    }
    // The document amount is the taxable 1000 and not the 1220 of the purchase, and TIPODOC 0
    // marks an invoice; the credit note's test expects 1.
    EXPECT_EQ(viste, QStringList({"1/2 DE-77´A NO LINEA 2 1000 0 IT05K0890412000000000456789 1 -",
                                  "2/2 DE-77´A NO LINEA 2 1000 0 IT05K0890412000000000456789 1 -"}));
    // The supplier is owed the taxable amount: its account nets 1000 after
    // the transfer, and so do its instalments.
    EXPECT_EQ(totale, imp("1000"));
    tr.commit();

    // Twice: the document is found and nothing more is written.
    auto w2 = apri();
    // The same content in a new window. The expected message is only the beginning of the real
    // one, which goes on with the number and the date of the stored entry.
    compila(*w2);
    script.expectMessage(ui::Kind::Warning, "Attenzione: il documento del fornitore \"F001\" è già registrato");
    w2->ButtonOkClick();
    EXPECT_EQ(w2->result(), 0);
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_EQ(rate(), 2);
    EXPECT_UI_CLEAN(script);
}

// A customer reason that moves the counterpart credits the customer's own
// (30001000002, not the reason's first account 30001000001): the transfer
// takes the sale back from there, and neither revenue account keeps a sale
// that never happened.
TEST_F(FtFornIntraTest, TheTransferTakesTheSaleBackFromTheAccountTheCustomerRegistrationCredited)
{
    // The reason's flag and the customer's counterpart are changed together: with only one of them
    // the sale would still go to 30001000001 or OK would have another account to take.
    sql("UPDATE CAUSALI SET MOVIMENTACPARTITA=1 WHERE CODICE=1");
    sql("UPDATE CLIENTI SET CONTROPARTITAABITUALE='30001000002' WHERE CODICE='C001'");
    auto w = apri();
    compila(*w);
    w->ButtonOkClick();
    ASSERT_EQ(w->result(), int(QDialog::Accepted));
    // Side D less side A, without the VAT rows. On 30001000002 the sale gives -1000 and the
    // transfer +1000; 30001000001 has no rows at all, where the sum would be NULL and COALESCE
    // makes it 0.
    const auto saldo = [&](const char *conto) {
        return scalar("SELECT COALESCE(SUM(CASE WHEN DAREAVERE='D' THEN IMPORTOTOTALE ELSE -IMPORTOTOTALE END), 0) "
                      "FROM PNOTAMOV WHERE CONTO=? AND COALESCE(CODICEIVA, 0)=0",
                      {QString::fromLatin1(conto)})
            .toDouble();
    };
    EXPECT_EQ(saldo("30001000002"), 0.0);
    EXPECT_EQ(saldo("30001000001"), 0.0);
    const int giro = scalar("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=7").toInt();
    EXPECT_EQ(righeStored(giro), "12001000001 D 220; 30001000002 D 1000; 05001000001 A 1220");
    EXPECT_UI_CLEAN(script);
}

TEST_F(FtFornIntraTest, ACreditNoteTurnsTheTransferAndMarksItsInstalments)
{
    // The credit note is typed with its total equal to its taxable, on a
    // code of no tax.
    auto w = apri();
    compila(*w, "INTRA NC", "1000", "1000"); // no VAT as well
    // Set after `compila`, which brings the kind's own codes. No VAT on 1000 agrees with a 0 %
    // code such as 308; with a 22 % code the check would expect 220 and refuse.
    w->EditCodIVAFornitore->setText("308");
    w->EditCodIVACliente->setText("308");
    w->ButtonOkClick();
    ASSERT_EQ(w->result(), int(QDialog::Accepted));
    const int giro = scalar("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=7").toInt();
    // Compared with an invoice's transfer, the same accounts are on the opposite sides. The
    // supplier's row stays with 0 because there is no VAT to take off.
    EXPECT_EQ(righeStored(giro), "12001000001 A 0; 30001000001 A 1000; 05001000001 D 1000");
    const int acquisto = w->CodiceInternoRegFornitore.toInt();
    // The credit-note reasons have the sides already turned. With no VAT the last row names no
    // account, hence the two blanks.
    EXPECT_EQ(righeStored(acquisto), "12001000001 D 1000; 20001000001 A 1000;  A 0 iva 308 1000/0");
    // Lowest and highest joined: "11" means that every instalment has kind 1, and with no
    // instalments at all the text would be NULL and the check would fail.
    EXPECT_EQ(scalar("SELECT MIN(TIPODOC) || MAX(TIPODOC) FROM SCADFOR").toString(), "11");
    EXPECT_UI_CLEAN(script);
}

// The supplier typed with blanks around its code is the supplier the
// checks found: its registration and its instalments name it alike, and the
// instalments are found again by the next run.
TEST_F(FtFornIntraTest, TheInstalmentsNameTheSupplierOfTheRegistration)
{
    auto w = apri();
    compila(*w);
    // Blanks on both sides, typed over the code `compila` has set.
    w->EditCodiceFornitore->setText(" F001 ");
    w->ButtonOkClick();
    ASSERT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(scalar("SELECT CODICEFORNITORE FROM PNOTA WHERE CODICEINTERNO=?", {w->CodiceInternoRegFornitore}).toString(),
              "F001");
    // The total and the count for the plain code must agree: an instalment stored with the blanks
    // would be in the first and not in the second.
    EXPECT_EQ(rate(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE CODICEPERSONA='F001'").toInt(), 2);
    // Asks the window's own search, with the number as typed, whether a second run would find
    // these instalments.
    EXPECT_TRUE(w->VerificaEsistenzaScadFor("28/11/2026", "DE-77'A", "F001"));
    EXPECT_UI_CLEAN(script);
}

// The document's number is spelled one way by the purchase's registration
// and by its instalments, whatever was typed: the journal's correction of
// the supplier takes the instalments along and the entry's delete takes
// them, also where an earlier version stored the registration's number
// with the apostrophe itself beside instalments with the accent.
TEST_F(FtFornIntraTest, TheInstalmentsOfTheNumberAsTypedFollowTheEntryAndGoWithIt)
{
    // `digitato` is what the user types and `scritto` what both tables must hold afterwards.
    struct Caso {
        const char *nome;
        QString digitato, scritto;
        QString memorizzatoPrima; // the registration's number as an earlier version stored it, empty: as written
    };
    // The fourth number fills its column: 19 letters and an apostrophe. The accent takes the place
    // of the apostrophe one for one, so the stored number still has 20 characters and is not cut.
    const Caso casi[] = {
        {"apostrophe", "DE-77'A", QString::fromUtf8("DE-77´A"), {}},
        {"acute accent", QString::fromUtf8("DE-78´A"), QString::fromUtf8("DE-78´A"), {}},
        {"blanks around", " DE-79B ", "DE-79B", {}},
        {"the column's whole length", QString(19, QLatin1Char('X')) + "'",
         QString(19, QLatin1Char('X')) + QString::fromUtf8("´"), {}},
        {"stored by an earlier version", "DE-80'A", QString::fromUtf8("DE-80´A"), "DE-80'A"},
    };
    // Each case goes the whole way: register the purchase, correct its supplier in the journal,
    // delete it. The instalments must be found by their number at every step.
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        {
            auto w = apri();
            compila(*w);
            w->EditNDocumento->setText(c.digitato);
            w->ButtonOkClick();
            ASSERT_EQ(w->result(), int(QDialog::Accepted)) << script.failures().join("\n").toStdString();
            const int acquisto = w->CodiceInternoRegFornitore.toInt();
            EXPECT_EQ(scalar("SELECT NDOCUMENTO FROM PNOTA WHERE CODICEINTERNO=?", {acquisto}).toString(), c.scritto);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE NUMERODOCUMENTO=? AND CODICEPERSONA='F001'",
                             {c.scritto})
                          .toInt(),
                      2);
            // Rewrites the registration alone. Its instalments keep the accent, so from here on
            // the two tables spell the number differently.
            if (!c.memorizzatoPrima.isEmpty())
                sql("UPDATE PNOTA SET NDOCUMENTO=? WHERE CODICEINTERNO=?", {c.memorizzatoPrima, acquisto});
            rinnovaSessione();

            // Qualified because this fixture's own `apri` would open the invoice window instead of
            // the journal's.
            auto p = journaltest::StradeFinestraTest::apri();
            posiziona(*p, acquisto);
            p->Edit();
            // Stops here if the entry did not go into editing, as the correction below would mean
            // nothing.
            ASSERT_EQ(p->ModoCorrente(), journal::TPartitaForm::Modifica);
            // Changes the supplier in the header and in the row of its account together, leaving
            // an entry that can be stored.
            correggiSoggetto(*p, "F003");
            ASSERT_TRUE(p->Memorizzazione()) << script.failures().join("\n").toStdString();
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE NUMERODOCUMENTO=? AND CODICEPERSONA='F003'",
                             {c.scritto})
                          .toInt(),
                      2)
                << "the instalments stayed with the supplier the entry no longer has";

            // Goes back to the entry after storing it, so that the delete acts on the corrected
            // registration. The answer to its question must be queued before `Elimina` asks.
            posiziona(*p, acquisto);
            script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
            p->Elimina();
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {acquisto}).toInt(), 0);
        }
        // Checked once the windows of the case are closed. It also makes sure that the next case
        // starts without instalments.
        EXPECT_EQ(rate(), 0) << "instalments outlived the purchase's entry";
        EXPECT_UI_CLEAN(script);
    }
}

TEST_F(FtFornIntraTest, ADocumentWithInstalmentsAlreadyGetsNoMore)
{
    // Only an instalment exists and no registration, so the check for a stored document lets OK
    // through. The search made before writing instalments finds this one by date, number and
    // supplier.
    sql("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, CODICEPERSONA, NUMERORATA) "
        "VALUES (900, '2026-11-28', 'DE-77´A', 'F001', 1)");
    auto w = apri();
    compila(*w);
    w->ButtonOkClick();
    ASSERT_EQ(w->result(), int(QDialog::Accepted));
    // The registrations are written in full: existing instalments hold back new instalments and
    // not the entries.
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_EQ(rate(), 1);
    EXPECT_UI_CLEAN(script);
}

// Two users register the document at once: the other user's purchase is
// committed after this user's OK found none, while this user's first
// registration stands at a gate. This user's registrations and instalments
// are not kept: the VAT is integrated once. While this user reads why, the
// purchase register is free: a third user numbering an entry on it does not
// wait for the answer.
TEST_F(FtFornIntraTest, ADocumentRegisteredByTwoUsersAtOnceIsRegisteredOnce) { registrataDaDueUtenti(); }
// The same steps with the locking done by a server and not within this process.
TEST_F(FtFornIntraTestServer, ADocumentRegisteredByTwoUsersAtOnceIsRegisteredOnce) { registrataDaDueUtenti(); }

// Two threads and three users. This thread presses OK and is held at the gate on its first
// registration; the other thread then commits the same document and opens the gate. OK must notice
// the document, undo its own work and only then show the warning, during which the third user
// takes a protocol.
void FtFornIntraTest::registrataDaDueUtenti()
{
    // The entry the third user will number: it is on register A1 and has no protocol yet. Its key
    // 950 is left out of the count at the end.
    qt::Registrazione(QDate(2026, 12, 11)).chiave(950).numero(1).esercizio("C").registroIva("A", 1).scrivi(
        dm->Archivio());
    // A text no run of the third user gives, so a callback that never ran is told apart from one
    // that failed.
    QString terzoUtente = QStringLiteral("non provato");
    // Run by the script while the warning is open. If this user still held the register, the call
    // would end after its two seconds with the error's text in place of a number.
    const auto numeraAcquisto = [&] { terzoUtente = numeraAltroUtente(QStringLiteral("950")); };
    // The gate must hold this user's connection and let the other's pass, or the other user would
    // wait at it too and never get to open it.
    const qint64 connessione = scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
    qt::Porta porta(archivio(), "PNOTA", QStringLiteral("CURRENT_CONNECTION=%1").arg(connessione));
    // `std::launch::async` forces a real thread. A deferred task would start only at `get()`,
    // which comes after the OK that needs the gate opened.
    auto altroUtente = std::async(std::launch::async, [&] {
        // Waits until this user has arrived at the gate: by then OK's first check has found
        // nothing, which is the moment the test is about.
        const bool arrivato = porta.attendi(1);
        if (arrivato) {
            // A connection of its own, opened and closed in this thread, makes this a separate
            // user to the archive.
            db::Database d;
            db::ConnectParams cp;
            cp.database = archivio();
            d.connect(cp);
            // The same supplier, number and document date as `compila` types, with protocol 90 on
            // the register both users need.
            qt::Registrazione(QDate(2026, 12, 10))
                .numero(90)
                .esercizio("C")
                .causale("2")
                .documento("DE-77'A", QDate(2026, 11, 28))
                .registroIva("A", 1, 90)
                .fornitore("F001")
                .importo(1220, 1000)
                .scrivi(d);
            d.disconnect();
        }
        // Opened also when nobody arrived, so that a failed wait ends as a failed check and not as
        // a test that hangs.
        porta.apri();
        return arrivato;
    });
    auto w = apri();
    compila(*w);
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: il documento del fornitore \"F001\" è già registrato (NRegistrazione: 90 del "
                         "10/12/2026)",
                         ui::Ok, numeraAcquisto);
    w->ButtonOkClick();
    // Joins the other thread and brings out any exception it ended with, before the tables are
    // counted.
    EXPECT_TRUE(altroUtente.get());
    EXPECT_EQ(w->result(), 0);
    // 90 was the other user's protocol, so the next is 91. It also shows that this user's undone
    // purchase has used up no number.
    EXPECT_EQ(terzoUtente, "91") << "the third user numbered its purchase while the warning was shown";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO<>950").toInt(), 1)
        << "only the other user's purchase";
    EXPECT_EQ(rate(), 0);
    // The sales register has not moved either: the document refused at its purchase leaves no
    // protocol for a sale.
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(FtFornIntraTest, WithoutADocumentNumberASecondRunIsRefusedToo)
{
    // The same document twice in a row: the first run is accepted and the second is refused.
    for (int volta = 0; volta < 2; ++volta) {
        auto w = apri();
        compila(*w);
        // With no number the document is told by its supplier and date. An empty number is stored
        // as NULL, which a plain SQL comparison never matches, so the search has to treat it
        // apart.
        w->EditNDocumento->clear();
        w->EditPagamentoFor->clear();
        if (volta == 1)
            script.expectMessage(ui::Kind::Warning, "è già registrato");
        w->ButtonOkClick();
    }
    // Three after both runs: the first wrote its entries and the second none.
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO IS NULL AND CODICEFORNITORE='F001'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

TEST_F(FtFornIntraTest, AFailureWhileWritingLeavesNothing)
{
    // The customer reason has no VAT register: its protocol cannot be
    // assigned, after the supplier registration and its instalments.
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA=NULL, NREGISTROIVA=NULL WHERE CODICE=1");
    // The window is opened after the reason has lost its register, so it fills its edits from the
    // incomplete reason.
    auto w = apri();
    compila(*w);
    // An error and not a warning: OK's checks have passed and the failure comes in the middle of
    // the writing. Only the start of the message is given here, up to the line break before the
    // cause.
    script.expectMessage(ui::Kind::Error,
                         "Anomalia durante la gestione del n° protocollo della registrazione cliente:\r");
    w->ButtonOkClick();
    EXPECT_EQ(w->result(), 0);
    EXPECT_EQ(registrazioni(), 0);
    EXPECT_EQ(rate(), 0);
    // The rows are counted apart from their headers, because rows left without a header would not
    // show in `registrazioni`.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), 0);
    // The supplier's registration had already taken a protocol from A1; undoing the work must give
    // the number back, or the register would have a gap.
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(FtFornIntraTest, TheJournalWindowOpensItAndShowsThePurchaseWritten)
{
    journal::TPartitaForm p(nullptr, dm.get());
    p.show();
    // The menu entry is found by its object name, so a change of its text does not matter but a
    // change of name does.
    QAction *voce = p.PopupMenuPartita->findChild<QAction *>("FatturefornitoreINTRA1");
    ASSERT_NE(voce, nullptr);
    // Queued before the trigger, which does not return until the invoice window is closed. The
    // script fills that window in the user's place.
    script.expectModal("FtFornIntraForm", [this](QDialog *d) {
        auto *w = static_cast<journal::TFtFornIntraForm *>(d);
        // The journal window opens it with a date of its own choosing, so the test sets the
        // fixture's date to stay after the document's.
        w->EditDataRegistrazione->setText("10/12/2026");
        compila(*w);
        w->ButtonOkClick();
        return w->result();
    });
    voce->trigger();
    EXPECT_EQ(registrazioni(), 3);
    // Three entries are written, but the journal lists just one: the purchase whose key the
    // invoice window gives back.
    ASSERT_EQ(p.RigheLista(), 1);
    EXPECT_EQ(p.RigaCorrente().testo("CODICEFORNITORE"), "F001");
    EXPECT_UI_CLEAN(script);
}

} // namespace
