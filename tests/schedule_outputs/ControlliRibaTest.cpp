// The bank-data checks of a session's instalments: CheckRiBa's notices and
// errors and CheckDiscrepanzeDatiBancari's warnings, as tables over rows
// written straight into an editing session.

#include "tests/schedule_outputs/Fixture.h"

#include "schedule/ControlliRiba.h"
#include "schedule/FlussoRiba.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ControlliRibaTest : public OutputsTest {};

// Turns the notices into text, one per line as "person|doc|n|B message" or "person|doc|n|W
// message", so that order, number and severity are all checked by one comparison. An empty list
// gives an empty string.
QString testo(const schedule::ArrayOfSegnalazioniScad &s)
{
    QStringList out;
    for (const schedule::TSegnalazioniScad &x : s)
        out << QStringLiteral("%1|%2|%3|%4%5")
                   .arg(x.CodicePersona, x.NumeroDocumento)
                   .arg(x.NumeroRata)
                   .arg(x.Bloccante ? QStringLiteral("B ") : QStringLiteral("W "), x.Messaggio);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Each case puts one instalment into the session and compares the whole list of notices, so an
// extra notice fails as much as a missing one.
TEST_F(ControlliRibaTest, CheckRiBaNoticesPerInstalment)
{
    // The four customers differ in their fiscal identifiers: R01 has a VAT number, R02 only a
    // foreign one, R04 only a tax code and R03 none. Any one of the three is enough for the check.
    cliente("R01", "Rossi Mario", "01234567897", "", "", "Banca Lombarda", "03069", "01603");
    cliente("R02", "Estero Ltd", "", "GB123456789", "", "", "", "");
    cliente("R03", "Senza identificativi", "", "", "", "", "", "");
    cliente("R04", "Solo CF", "", "", "RSSMRA80A01L407Z", "", "", "");
    // A four-digit ABI gets only a warning, since one leading zero completes it: "3069" becomes
    // "03069". With three or six digits there is no such reading and the notice is blocking.
    // Notices come in the order identifiers, ABI, CAB.
    struct Caso {
        const char *nome;
        // A QVariant and not a string, so that the last case can store NULL as the customer.
        QVariant persona;
        const char *abi, *cab;
        const char *attese; // lines "person|doc|n|B/W message"
    } casi[] = {
        {"all in order", "R01", "03069", "01603", ""},
        {"four-digit ABI: a warning", "R01", "3069", "01603", "R01|D1|1|W Codice ABI \"3069\" incompleto"},
        {"three-digit ABI", "R01", "306", "01603", "R01|D1|1|B Codice ABI \"306\" errato"},
        {"six-digit ABI", "R01", "030691", "01603", "R01|D1|1|B Codice ABI \"030691\" errato"},
        {"empty ABI and CAB", "R01", "", "",
         "R01|D1|1|B Codice ABI mancante\nR01|D1|1|B Codice CAB mancante"},
        {"short CAB", "R01", "03069", "160", "R01|D1|1|B Codice CAB \"160\" errato"},
        // Codes of the right length that are not digits: once zero-filled
        // they would name another branch.
        {"letter in the ABI", "R01", "0306A", "01603", "R01|D1|1|B Codice ABI \"0306A\" errato"},
        {"blank in the CAB", "R01", "03069", "0160 ", "R01|D1|1|B Codice CAB \"0160 \" errato"},
        {"point in the CAB", "R01", "03069", "1.603", "R01|D1|1|B Codice CAB \"1.603\" errato"},
        {"four characters, not digits", "R01", "306A", "01603", "R01|D1|1|B Codice ABI \"306A\" errato"},
        {"blank in front of the ABI", "R01", " 3069", "01603", "R01|D1|1|B Codice ABI \" 3069\" errato"},
        {"only a foreign VAT number", "R02", "03069", "01603", ""},
        {"only a tax code", "R04", "03069", "01603", ""},
        {"no identifiers, bad ABI", "R03", "3069", "",
         "R03|D1|1|B Codice cliente \"R03\" privo di identificativi fiscali\n"
         "R03|D1|1|W Codice ABI \"3069\" incompleto\nR03|D1|1|B Codice CAB mancante"},
        {"customer not in the records", "R99", "03069", "01603",
         "R99|D1|1|B Codice cliente \"R99\" privo di identificativi fiscali"},
        {"no customer", QVariant(), "03069", "01603",
         "|D1|1|B Codice cliente \"\" non trovato in anagrafica"},
    };
    for (const Caso &c : casi) {
        // Key 1 is used again by every case, so the row of the case before has to go first.
        sql("DELETE FROM EDITASCA WHERE CODICESESSIONE=9001");
        editasca(9001, 1, c.persona, c.abi, c.cab);
        // The list starts with a stale notice, which the check has to remove: the cases expecting
        // an empty text would fail if it only appended.
        schedule::ArrayOfSegnalazioniScad s{schedule::TSegnalazioniScad{}};
        schedule::CheckRiBa(*scad, 1, 9001, {1}, s);
        EXPECT_EQ(testo(s), QString::fromUtf8(c.attese)) << c.nome;
    }
    // A key that is not in the session: the blocking notice, empty fields.
    schedule::ArrayOfSegnalazioniScad s;
    schedule::CheckRiBa(*scad, 1, 9001, {777}, s);
    EXPECT_EQ(testo(s), QStringLiteral("||0|B Codice cliente \"\" non trovato in anagrafica"));
    // The notice for an unknown key has no row to take its fields from: the date is invalid, as
    // the number is 0 and the texts are empty.
    EXPECT_FALSE(s.front().DataDocumento.isValid());
}

TEST_F(ControlliRibaTest, CheckRiBaUsesTheAlternativePayerWhenTheSettingSaysSo)
{
    cliente("R01", "Rossi Mario", "01234567897", "", "", "", "", "");
    cliente("R03", "Senza identificativi", "", "", "", "", "", "");
    // The customer R01 has a VAT number and the alternative payer R03 has no identifier, so the
    // result tells which of the two was checked.
    editasca(9001, 1, "R01", "03069", "01603", "R03");
    schedule::ArrayOfSegnalazioniScad s;
    schedule::CheckRiBa(*scad, 1, 9001, {1}, s);
    EXPECT_EQ(testo(s), QString());
    // Only the setting changes between the two calls; the row and the records stay the same.
    imposta("AbilitaCodPersAlternativo", "1");
    schedule::CheckRiBa(*scad, 1, 9001, {1}, s);
    EXPECT_EQ(testo(s), QStringLiteral("R03|D1|1|B Codice cliente \"R03\" privo di identificativi fiscali"));
}

TEST_F(ControlliRibaTest, CheckRiBaStopsAtTheFirstMissingCompanyDatumOrBankCode)
{
    // Bank 9 has no CAB. Bank 8 has one of five characters, the right length, but with a point in
    // it, so it must be reported as wrong and not as missing.
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI) VALUES (9, 'Senza CAB', '03069')");
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (8, 'CAB con punto', "
        "'03069', '1.603')");
    // The instalment lacks both codes, which would give notices of its own. An error about the
    // company or its bank has to come before any of them.
    editasca(9001, 1, "C001", "", "");
    struct Caso {
        int banca;
        const char *vuota; // setting emptied, or null
        const char *errore;
    } casi[] = {
        {99, nullptr, "Attenzione: Codice ns. banca \"99\" non trovato"},
        {9, nullptr, "Attenzione: ABI e/o CAB ns. banca (\"9\") mancanti"},
        {8, nullptr, "Attenzione: ABI e/o CAB ns. banca (\"8\") errati"},
        {1, "FTE_RagSocCedente", "Attenzione: Ragione Sociale ditta non impostata"},
        {1, "FTE_IndirizzoCedente", "Attenzione: Indirizzo ditta non impostato"},
        {1, "FTE_CapCedente", "Attenzione: Cap ditta non impostato"},
        {1, "FTE_CittaCedente", "Attenzione: Città ditta non impostata"},
        {1, "FTE_ProvinciaCedente", "Attenzione: Provincia ditta non impostata"},
    };
    for (const Caso &c : casi) {
        QString valore;
        if (c.vuota) {
            // Kept so that it can be put back: with two settings empty at once, the error would
            // name whichever is checked first and not the one of the case.
            valore = sessione->ValoreTabX(c.vuota, false);
            imposta(c.vuota, QString());
        }
        // Starts with a stale notice, so the empty list expected after the exception shows that it
        // is cleared even when the check stops.
        schedule::ArrayOfSegnalazioniScad s{schedule::TSegnalazioniScad{}};
        try {
            schedule::CheckRiBa(*scad, c.banca, 9001, {1}, s);
            // Reached only when the check returns normally; without it a case that raises no error
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.errore;
        } catch (const schedule::ErroreControlloRiba &e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8(c.errore));
        }
        EXPECT_TRUE(s.empty());
        if (c.vuota)
            imposta(c.vuota, valore);
    }
    // A VAT number or a tax code is enough; neither is an error.
    imposta("FTE_PICedente", QString());
    schedule::ArrayOfSegnalazioniScad s;
    // The tax code is still there, so the check goes through. The notices about the instalment's
    // missing codes go into the list and are not thrown.
    EXPECT_NO_THROW(schedule::CheckRiBa(*scad, 1, 9001, {1}, s));
    imposta("FTE_CFCedente", QString());
    // Now both identifiers are empty, and the same call has to fail.
    EXPECT_THROW(schedule::CheckRiBa(*scad, 1, 9001, {1}, s), schedule::ErroreControlloRiba);
}

TEST_F(ControlliRibaTest, CheckDiscrepanzeDatiBancariComparesTheInstalmentWithTheCustomer)
{
    // R01 has complete bank data to compare with, R05 has none.
    cliente("R01", "Rossi Mario", "01234567897", "", "", "Banca d'Italia", "03069", "01603");
    cliente("R05", "Senza banca", "01234567897", "", "", "", "", "");
    // Codes are compared as text, with no zero added: "3069" differs from "03069". The description
    // is case-sensitive ("d'italia" differs from "d'Italia"), but an acute accent counts as an
    // apostrophe. A customer without bank data gives no warning, whatever the instalment holds.
    struct Caso {
        const char *nome;
        const char *persona, *descrizione, *abi, *cab;
        const char *attese;
    } casi[] = {
        {"the same data", "R01", "Banca d'Italia", "03069", "01603", ""},
        {"an acute accent for the apostrophe", "R01", "Banca d\u00B4Italia", "03069", "01603", ""},
        {"every datum differs", "R01", "Banca d'italia", "3069", "1603",
         "R01|D1|1|W Descrizione banca diversa tra la scadenza (\"Banca d'italia\") e l'anagrafica cliente "
         "(\"Banca d'Italia\")\n"
         "R01|D1|1|W Codice ABI diverso tra la scadenza (\"3069\") e l'anagrafica cliente (\"03069\")\n"
         "R01|D1|1|W Codice CAB diverso tra la scadenza (\"1603\") e l'anagrafica cliente (\"01603\")"},
        {"a customer without bank data", "R05", "Altra banca", "12345", "", ""},
        {"an unknown customer", "R99", "", "", "", "R99|D1|1|W Cliente \"R99\" non codificato"},
    };
    for (const Caso &c : casi) {
        sql("DELETE FROM EDITASCA WHERE CODICESESSIONE=9001");
        editasca(9001, 1, c.persona, c.abi, c.cab, QVariant(), QString::fromUtf8(c.descrizione));
        schedule::ArrayOfSegnalazioniScad s{schedule::TSegnalazioniScad{}};
        // Key 777 is not in the session and must be passed over in silence, whereas CheckRiBa
        // reports such a key as blocking.
        schedule::CheckDiscrepanzeDatiBancari(*scad, 9001, {1, 777}, s);
        EXPECT_EQ(testo(s), QString::fromUtf8(c.attese)) << c.nome;
    }
}

// The export reads the session once for the keys, both checks and the file:
// read with the alternative payer, the fiscal check and the file name the
// payer, the bank comparison the instalment's own customer, and the keys
// keep the session's row order.
TEST_F(ControlliRibaTest, OneReadOfTheSessionFeedsTheKeysBothChecksAndTheFile)
{
    cliente("R01", "Rossi Mario", "01234567897", "", "", "Banca Lombarda", "03069", "01603");
    cliente("R03", "Senza identificativi", "", "", "", "", "", "");
    // Key 1 is in row 2 and key 2 in row 1, so key order and row order differ. The CAB 01604 is
    // one off from the customer's 01603, to give the bank comparison something to find.
    editasca(9001, 1, "R01", "03069", "01604", "R03", "Banca Lombarda", 2);
    editasca(9001, 2, "R01", "03069", "01603", QVariant(), "Banca Lombarda", 1);
    const schedule::SessioneRiba righe = schedule::LeggiSessioneRiba(*scad, 9001, true);
    EXPECT_EQ(schedule::ChiaviRiba(righe), (schedule::ArrayOfInteger{2, 1}));
    // The overload that reads the session by itself must give the same keys in the same order.
    EXPECT_EQ(schedule::ChiaviRiba(righe), schedule::ChiaviRiba(*scad, 9001));
    schedule::ArrayOfSegnalazioniScad s;
    schedule::CheckRiBa(*scad, 1, righe, {1, 2}, s);
    // Only key 1 is reported, under its payer R03. Key 2 has no alternative payer and R01 has a
    // VAT number.
    EXPECT_EQ(testo(s), QStringLiteral("R03|D1|1|B Codice cliente \"R03\" privo di identificativi fiscali"));
    // The list still holds the fiscal notice from the check before, and it must not appear in the
    // new result.
    schedule::CheckDiscrepanzeDatiBancari(righe, {1, 2}, s);
    EXPECT_EQ(testo(s), QStringLiteral("R01|D1|1|W Codice CAB diverso tra la scadenza (\"01604\") e l'anagrafica "
                                       "cliente (\"01603\")"));
    // The instalments follow the keys asked for, 1 and then 2, not the session's row order, and
    // the unknown 777 is left out.
    const std::vector<schedule::RataRiba> rate = schedule::RateRiba(righe, {1, 777, 2});
    ASSERT_EQ(rate.size(), 2u);
    EXPECT_EQ(rate[0].codicePersona, "R03");
    EXPECT_EQ(rate[0].ragSoc, "Senza identificativi");
    EXPECT_EQ(rate[1].codicePersona, "R01");
    EXPECT_EQ(rate[1].idFiscale, "01234567897");
    // The file over the rows where they are is the file of the rows taken.
    schedule::TBanca banca;
    banca.CodiceBancaABI = QStringLiteral("05387");
    banca.CodiceSportelloCAB = QStringLiteral("12900");
    const schedule::FlussoRiba f =
        schedule::ComponiFlussoRiba(schedule::ImpostazioniRiba(), banca, QDate(2026, 12, 14), righe, {1, 777, 2});
    // Sixteen records: one at the head, seven for each of the two instalments and one at the tail,
    // 1 + 2 × 7 + 1.
    EXPECT_EQ(f.righe.size(), 16);
    // The flow reports the keys it really contains, so 777 is missing here too.
    EXPECT_EQ(f.chiavi, (schedule::ArrayOfInteger{1, 2}));
    EXPECT_EQ(f.righe, schedule::ComponiFlussoRiba(schedule::ImpostazioniRiba(), banca, QDate(2026, 12, 14), rate).righe);
}

// However the engine returns them, the rows come in the session's row order
// (a row in place, a cycle of three, a pair swapped), each under its own key.
TEST_F(ControlliRibaTest, TheSessionsRowsComeInItsRowOrderEachUnderItsOwnKey)
{
    // Key 1 stays in place; keys 2, 3 and 4 take rows 4, 2 and 3, and keys 5 and 6 change places.
    // Read by row, this gives 1, 3, 4, 2, 6, 5.
    const int nriga[] = {1, 4, 2, 3, 6, 5}; // of keys 1..6
    // Person and ABI are built from the key, "R3" and "00003" for key 3, so a row whose contents
    // were moved without its key can be recognised.
    for (int chiave = 1; chiave <= 6; ++chiave)
        editasca(9001, chiave, QStringLiteral("R%1").arg(chiave), QStringLiteral("0000%1").arg(chiave), "01603",
                 QVariant(), QString(), nriga[chiave - 1]);
    const schedule::SessioneRiba righe = schedule::LeggiSessioneRiba(*scad, 9001, false);
    EXPECT_EQ(schedule::ChiaviRiba(righe), (schedule::ArrayOfInteger{1, 3, 4, 2, 6, 5}));
    for (int chiave = 1; chiave <= 6; ++chiave) {
        // The lookup goes by key, not by position, and has to work whatever order the rows are in.
        const schedule::RigaSessioneRiba *r = righe.riga(chiave);
        ASSERT_NE(r, nullptr) << chiave;
        EXPECT_EQ(r->rata.codiceInterno, chiave);
        EXPECT_EQ(r->rata.codicePersona, QStringLiteral("R%1").arg(chiave));
        EXPECT_EQ(r->rata.abi, QStringLiteral("0000%1").arg(chiave));
    }
}

// Instalments that share a customer or a payer each get the record of
// their own: the payer's for the file and the fiscal check, the customer's
// for the bank comparison.
TEST_F(ControlliRibaTest, RowsSharingACustomerOrAPayerEachGetTheirOwnRecords)
{
    cliente("R01", "Rossi Mario", "01234567897", "", "", "Banca Lombarda", "03069", "01603");
    cliente("R03", "Verdi Anna", "", "", "VRDNNA80A41F205X", "Altra banca", "08904", "12000");
    // The columns from pagatore on are what must be read back: name and identifier come from the
    // payer, the bank from the customer.
    struct Riga {
        int chiave;
        // A null alternativo means that the customer pays for himself, and it is stored as NULL.
        // An empty bancaCliente is expected where the customer has no record.
        const char *persona, *alternativo, *pagatore, *idFiscale, *bancaCliente;
    } righe[] = {
        {1, "R01", "R03", "Verdi Anna", "VRDNNA80A41F205X", "Banca Lombarda"},
        {2, "R03", nullptr, "Verdi Anna", "VRDNNA80A41F205X", "Altra banca"},
        {3, "R01", nullptr, "Rossi Mario", "01234567897", "Banca Lombarda"},
        {4, "R03", "R01", "Rossi Mario", "01234567897", "Altra banca"},
        {5, "R99", "R01", "Rossi Mario", "01234567897", ""},
    };
    // All five rows are in the session together, because sharing shows only within one read: R01
    // is customer of keys 1 and 3 and payer of 3, 4 and 5.
    for (const Riga &r : righe)
        editasca(9001, r.chiave, r.persona, "03069", "01603", r.alternativo ? QVariant(r.alternativo) : QVariant());
    const schedule::SessioneRiba letta = schedule::LeggiSessioneRiba(*scad, 9001, true);
    for (const Riga &r : righe) {
        const schedule::RigaSessioneRiba *x = letta.riga(r.chiave);
        ASSERT_NE(x, nullptr) << r.chiave;
        EXPECT_EQ(x->rata.ragSoc, QString::fromLatin1(r.pagatore)) << r.chiave;
        EXPECT_EQ(x->rata.idFiscale, QString::fromLatin1(r.idFiscale)) << r.chiave;
        // This is the customer's code even when somebody else pays; the payer's is the one inside
        // rata.
        EXPECT_EQ(x->codicePersona, QString::fromLatin1(r.persona)) << r.chiave;
        EXPECT_EQ(x->clienteDescrBanca, QString::fromLatin1(r.bancaCliente)) << r.chiave;
        // Key 5 alone has a customer without a record, R99. Its payer R01 is still found, so the
        // missing customer must not empty the payer's data.
        EXPECT_EQ(x->clienteCodificato, r.chiave != 5) << r.chiave;
    }
}
