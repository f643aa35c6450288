// An invoice's VAT summary and totals from its rows, and the header
// discount from the payment terms and the customer.

#include "stock/TDataModuleVusk.h"
#include "tests/support/DataModuleTest.h"

#include <QFile>

namespace {

using platform::Importo;

// Each test stores an invoice header and its rows, runs the calculation on them, then reads the
// stored columns back as text and compares the whole summary at once. The amounts checked are
// therefore those written to the database, not values returned by the calculation. Sales and
// purchase invoices share the helpers and differ only in table names and in the method called.
class Totali : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    Totali() { controllaInvarianti = true; }
    void SetUp() override
    {
        // The base set-up comes first because the module below is built on its session.
        DataModuleTest::SetUp();
        vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione.get());
        vusk->SettaInterlocutore(ui::interlocutore());
        // The comma in this description is deliberate: the summary is expected to store it as a
        // full stop, "Esente art.10. c.1".
        sql("UPDATE CODIVA SET DESCRIZIONERIDOTTA='Esente art.10, c.1' WHERE CODICE=310");
    }
    // A header with its rows (VAT code, amount; an empty code: a text row).
    void fattura(const char *tabella, int id, const QString &colonne, const QVariantList &valori,
                 const std::vector<std::pair<const char *, const char *>> &righe)
    {
        // Column names and values must match in number, since one placeholder is added per value:
        // two extra columns give (ID,A,B) and (?,?,?). With no extra columns the comma is dropped
        // too.
        sql(QStringLiteral("INSERT INTO %1 (ID%2) VALUES (?%3)")
                .arg(tabella, colonne.isEmpty() ? QString() : "," + colonne, QString(",?").repeated(valori.size())),
            QVariantList{id} + valori);
        int n = 0;
        // Rows are numbered from 1 in the order given, and an empty code is stored as NULL rather
        // than as empty text.
        for (const auto &r : righe)
            sql(QStringLiteral("INSERT INTO %1 (CODICEFATTURA, NRIGA, CODIVA, IMPORTO) VALUES (?, ?, ?, ?)")
                    .arg(QString(tabella) == "FATTURE" ? "RIGHE" : "RIGHEFATTURECAR"),
                {id, ++n, *r.first ? QVariant(r.first) : QVariant(), r.second});
    }
    bool calcola(bool acquisti, int id)
    {
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        const bool ok = acquisti ? vusk->CalcolaTotaliFatturaCarTr(QString::number(id), true, &tr)
                                 : vusk->CalcolaTotaliFatturaTr(QString::number(id), true, &tr);
        // The calculation may have ended the transaction itself, so it is committed only if still
        // open. This happens whatever the result was.
        if (tr.active())
            tr.commit();
        return ok;
    }
    // "imponibile codice aliquota imposta esenzione" per slot, then the totals.
    QStringList riepilogo(const char *tabella, int id)
    {
        QStringList r;
        // NULL reads as "-", which keeps an empty column distinct from a stored 0. Numbers are put
        // in canonical form, so 24.20 compares as "24.2".
        auto t = [&](const QString &c) {
            const QVariant v = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(c, tabella), {id});
            if (v.isNull())
                return QStringLiteral("-");
            return v.typeId() == QMetaType::QString ? v.toString() : db::toImporto(v).toCanonical();
        };
        for (int n = 1; n <= 5; ++n) {
            const QString k = QString::number(n);
            r << QStringList{t("IMPONIBILE" + k), t("CODIVA" + k), t("PERCIVA" + k), t("IMPOSTA" + k), t("ESENZIONE" + k)}
                     .join(' ');
        }
        r << QStringList{t("TOTALEMERCE"), t("NETTOMERCE"), t("TOTALEIMPONIBILE"), t("TOTALEIVA"), t("TOTALEDOCUMENTO"),
                         t("TOTNETTODAPAGARE")}
                 .join(' ');
        return r;
    }
    // Restarting the session's transaction makes later reads through it begin after the setting
    // was written.
    void criterio(const QString &v)
    {
        impostazione("CriterioCodIVASpese", v);
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    std::unique_ptr<stock::TDataModuleVusk> vusk;
};

// An unused slot has all five columns NULL, not zero.
const QString kVuoto = "- - - - -";

TEST_F(Totali, ExpensesGoToTheLargestSlotOrToTheHighestRate)
{
    // Code 310 totals 200 + 100 = 300 and is the largest slot, so it takes the 10 of expenses and
    // becomes 310. Tax stays at 22 and the total is 410 + 22 = 432.
    fattura("FATTURE", 9001, "SPESETRASPORTO", {10}, {{"22", "100"}, {"310", "200"}, {"310", "100"}, {"", "0"}});
    ASSERT_TRUE(calcola(false, 9001));
    EXPECT_EQ(riepilogo("FATTURE", 9001),
              (QStringList{"310 310 - - Esente art.10. c.1", "100 22 22 22 -", kVuoto, kVuoto, kVuoto,
                           "400 400 410 22 432 432"}));
    // With this setting the same 10 goes to the 22 slot: 110 x 22% = 24.2, total 434.2. The
    // taxable total stays 410, which shows that a second run starts again from the rows and does
    // not add the expenses twice.
    criterio("1");
    ASSERT_TRUE(calcola(false, 9001));
    EXPECT_EQ(riepilogo("FATTURE", 9001),
              (QStringList{"300 310 - - Esente art.10. c.1", "110 22 22 24.2 -", kVuoto, kVuoto, kVuoto,
                           "400 400 410 24.2 434.2 434.2"}));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Totali, HeaderDiscountsOutsideAmountsAndNoCodes)
{
    // Discounts 10 and 10: D = 19. Rounding, stamp duty, withholding.
    fattura("FATTURE", 9002, "PERCSCONTO,SCONTO2,ARROTONDAMENTO,ARTICOLO15A,ARTICOLO15B,RITACC,ENASARCO",
            {10, 10, "0.01", 2, 1, 5, 3}, {{"22", "100"}});
    // 100 less 19% is 81, with tax 17.82. The total is 98.82 + 0.01 + 2 - 1 = 99.83: ARTICOLO15A
    // adds and ARTICOLO15B subtracts. RITACC and ENASARCO lower only the amount to pay, 99.83 - 5
    // - 3 = 91.83.
    ASSERT_TRUE(calcola(false, 9002));
    EXPECT_EQ(riepilogo("FATTURE", 9002),
              (QStringList{"81 22 22 17.82 -", kVuoto, kVuoto, kVuoto, kVuoto, "100 81 81 17.82 99.83 91.83"}));
    // Only text rows: every slot empty, the total the amounts outside the base.
    fattura("FATTURE", 9003, "ARROTONDAMENTO,ARTICOLO15A,ARTICOLO15B,SPESEIMBALLO", {"0.5", 2, 1, 4}, {{"", "0"}});
    // The total is 0.5 + 2 - 1 = 1.5. The 4 of SPESEIMBALLO appears nowhere, as there is no slot
    // to receive it.
    ASSERT_TRUE(calcola(false, 9003));
    EXPECT_EQ(riepilogo("FATTURE", 9003), (QStringList{kVuoto, kVuoto, kVuoto, kVuoto, kVuoto, "0 0 0 0 1.5 1.5"}));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Totali, PurchaseSlotsRunFromTheHighestRateAndTheLowestTakesTheExpenses)
{
    // The rows are stored out of rate order to show the sorting. The 4 slot becomes 302.5 with tax
    // 12.1, so the tax is 22 + 20 + 12.1 = 54.1.
    fattura("FATTURECAR", 9004, "SPESEBANCARIE", {"2.5"}, {{"4", "300"}, {"22", "100"}, {"10", "200"}});
    ASSERT_TRUE(calcola(true, 9004));
    EXPECT_EQ(riepilogo("FATTURECAR", 9004),
              (QStringList{"100 22 22 22 -", "200 10 10 20 -", "302.5 4 4 12.1 -", kVuoto, kVuoto,
                           "600 600 602.5 54.1 656.6 656.6"}));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Totali, SixCodesAreRefusedAndAMissingHeaderIsAFailure)
{
    // The refused header keeps the total the fixture wrote by hand.
    controllaInvarianti = false;
    // Six distinct codes are one more than the five slots of the header. The 77 is a marker that
    // must survive the refusal.
    fattura("FATTURE", 9005, "TOTALEDOCUMENTO", {77},
            {{"22", "1"}, {"10", "2"}, {"4", "3"}, {"310", "4"}, {"308", "5"}, {"617", "6"}});
    script.expectMessage(ui::Kind::Error, "Superato il numero massimo di codici IVA gestibili");
    EXPECT_FALSE(calcola(false, 9005));
    EXPECT_EQ(scalar("SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=9005").toDouble(), 77);
    script.expectMessage(ui::Kind::Error, "Errore interno durante il calcolo degli imponibili e delle imposte");
    EXPECT_FALSE(calcola(false, 9999));
    // Removal succeeds only if the file exists, so this both checks that it was written and clears
    // it from the working directory.
    EXPECT_TRUE(QFile::remove("errore.sql"));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Totali, HeaderDiscountFromPaymentTermsAndCustomer)
{
    sql("UPDATE PAGAMENT SET PERCSCONTOSULPAGAMENTO=2 WHERE CODICE=1");
    sql("UPDATE CLIENTI SET PERCSCONTO=10 WHERE CODICE='C001'");
    if (sessione->IBTransaction1.active())
        sessione->IBTransaction1.commit();
    EXPECT_EQ(vusk->ValoreScontoPagamento(""), Importo());
    EXPECT_EQ(vusk->ValoreScontoPagamento("1"), Importo(2));
    // The customer's 10 applies to what the payment discount leaves: 2 + 10 x 98 / 100 = 11.8, not
    // 12.
    EXPECT_EQ(vusk->CalcolaPercScontoDocumento("1", "C001", false), *Importo::fromCanonical("11.8"));
    EXPECT_EQ(vusk->CalcolaPercScontoDocumento("", "C001", false), Importo(10));
    // A credit note: the customer's discount only when the setting says always.
    EXPECT_EQ(vusk->CalcolaPercScontoDocumento("1", "C001", true), Importo(2));
    // On a credit note only "2" grants the customer's discount; an unrecognised text such as "x"
    // gives zero, like "1".
    for (const auto &[valore, atteso] : {std::pair{"2", 10}, std::pair{"1", 0}, std::pair{"x", 0}}) {
        impostazione("ScontiDaClienteFattura", valore);
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        EXPECT_EQ(vusk->ValoreScontoCliente("C001", true), Importo(atteso)) << valore;
    }
    EXPECT_UI_CLEAN(script);
}

// The header discount p + c x (100 - p) / 100 rounded once to four
// decimals, halves away from zero, as the percentage column keeps it.
TEST(ScontoDocumento, PaymentThenCustomerRoundedOnce)
{
    // The surcharge case depends on rounding once: 0.5 - 0.04975 = 0.45025 gives 0.4503, while
    // rounding the customer's part first would give 0.5 - 0.0498 = 0.4502. In the second case,
    // applying the 0.01 would give 10.009 instead of 10. A negative result is kept, as in 10 - 20
    // x 0.9 = -8.
    const struct {
        const char *pagamento, *cliente, *atteso;
    } casi[] = {
        {"2", "10", "11.8"},
        {"0.01", "10", "10"},          // a payment discount of at most 0.01 leaves the customer's
        {"0.5", "0.05", "0.5498"},     // 0.54975
        {"3.3333", "3.3333", "6.5555"}, // 6.55549111
        {"0.5", "-0.05", "0.4503"},    // a surcharge: 0.45025
        {"10", "-20", "-8"},
        {"100", "10", "100"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(stock::TDataModuleVusk::ScontoDocumento(QString::fromLatin1(c.pagamento),
                                                          QString::fromLatin1(c.cliente), QString(), false),
                  *Importo::fromCanonical(QString::fromLatin1(c.atteso)))
            << c.pagamento << " + " << c.cliente;
}

} // namespace
