// The RiBa file's writer: golden files byte for byte, the amount formats
// and CIN placements of the settings, long texts cut to their fields, the
// amounts refused that would shift a record, and the credit notes and the
// instalments already collected or posted left out.

#include "schedule/FlussoRiba.h"

#include "platform/core/Formats.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>

using namespace schedule;

namespace {

// The settings the tests start from. Fields not set here keep the defaults of the struct, and the
// golden files depend on those too. A test that needs another setting changes its own copy, so
// changing a value here means going through the golden files and the expected texts below.
ImpostazioniRiba impostazioni()
{
    ImpostazioniRiba i;
    i.ragSoc = QStringLiteral("Bottega Adriatica S.r.l.");
    i.indirizzo = QStringLiteral("Viale della Repubblica");
    i.cap = QStringLiteral("61121");
    i.citta = QStringLiteral("Pesaro");
    i.provincia = QStringLiteral("PU");
    i.piCedente = QStringLiteral("12345678903");
    i.cfCedente = QStringLiteral("BTTDRT80A01G479X");
    i.codiceSIA = QStringLiteral("A1B2C");
    i.nomeSupporto = QStringLiteral("RIBA0001");
    i.provinciaIntendenza = QStringLiteral("PESARO");
    i.numAutorizzIntendenza = QStringLiteral("123");
    return i;
}

// Our own bank. The ABI has four digits on purpose, so that a good file shows it filled to
// "05387". Only the CIN can be chosen by the caller, because its place in record 14 depends on
// both its value and a setting.
schedule::TBanca banca(const QString &cin = QStringLiteral("K"))
{
    schedule::TBanca b;
    b.Codice = 1;
    b.Descrizione = QStringLiteral("Banca Popolare Emiliana - Sede");
    b.CodiceBancaABI = QStringLiteral("5387");
    b.CodiceSportelloCAB = QStringLiteral("12900");
    b.CodiceCIN = cin;
    b.NsNumContoCorrente = QStringLiteral("000001234567");
    return b;
}

// The plain instalment: 1234,50, no notes, a four-digit ABI. Several tests use it as the good
// neighbour of an altered instalment, or compare with the file it makes alone, so its key 101 and
// its amount come back in their expected values.
RataRiba rata1()
{
    RataRiba r;
    r.codiceInterno = 101;
    r.dataDocumento = QDate(2026, 11, 30);
    r.numeroDocumento = QStringLiteral("125");
    r.numeroRata = 1;
    r.codicePersona = QStringLiteral("C001");
    r.importo = Importo::fromCents(123450);
    r.dataScadenza = QDate(2027, 1, 31);
    r.abi = QStringLiteral("3069");
    r.cab = QStringLiteral("01003");
    r.contoCorrente = QStringLiteral("CC998877");
    r.descrizioneBanca = QStringLiteral("Banca Lombarda - Ag. 3 Milano");
    r.ragSoc = QStringLiteral("Rossi Mario & C. s.n.c.");
    r.indirizzo = QStringLiteral("Via Garibaldi 3");
    r.capCliente = QStringLiteral("20121");
    r.cittaCliente = QStringLiteral("Milano");
    r.provinciaCliente = QStringLiteral("MI");
    r.idFiscale = QStringLiteral("01234567897");
    return r;
}

// The harder instalment: 50 cents, so the amount is almost all filling zeros, a five-digit ABI,
// notes with a line break and a name with accents. The tests of refusals and exclusions alter
// copies of it and recognise it in the messages by document "131", instalment 2 and customer
// "C002".
RataRiba rata2()
{
    RataRiba r;
    r.codiceInterno = 102;
    r.dataDocumento = QDate(2026, 12, 2);
    r.numeroDocumento = QStringLiteral("131");
    r.numeroRata = 2;
    r.codicePersona = QStringLiteral("C002");
    r.importo = Importo::fromCents(50);
    r.dataScadenza = QDate(2027, 2, 28);
    r.abi = QStringLiteral("08904");
    r.cab = QStringLiteral("12000");
    r.contoCorrente = QStringLiteral("IT0012345678901");
    r.descrizioneBanca = QStringLiteral("Banca della Marca - Treviso");
    r.note = QStringLiteral("rif. ordine 77\r\nconsegna parziale");
    // The character before "Oro" is an acute accent standing for an apostrophe, not an ASCII one,
    // so the writer has to convert it as well as the accented vowels.
    r.ragSoc = QStringLiteral("Caffè Città d\u00B4Oro S.p.A.");
    r.indirizzo = QStringLiteral("Piazza Duomo 1");
    r.capCliente = QStringLiteral("31100");
    r.cittaCliente = QStringLiteral("Treviso");
    r.provinciaCliente = QStringLiteral("TV");
    r.idFiscale = QStringLiteral("RSSMRA80A01L407Z");
    return r;
}

// The bytes as they would be saved, made from the records by the same function for the golden
// files and for the check on single bytes.
QByteArray file(const FlussoRiba &f) { return TestoFileRiba(f.righe); }

// The golden file; with RIBA_GOLDEN_WRITE set in the environment the
// test writes it instead (to be read and checked by hand before keeping).
QByteArray golden(const char *nome, const QByteArray &attuale)
{
    // The path starts from the source directory fixed at build time, so the tests find the golden
    // files whatever directory they are run from.
    const QString percorso = QStringLiteral(QUADREL_SOURCE_DIR "/tests/schedule_outputs/golden/") + QLatin1String(nome);
    QFile f(percorso);
    if (qEnvironmentVariableIsSet("RIBA_GOLDEN_WRITE")) {
        // Neither this open nor the one for reading asks for text mode, so line ends are not
        // translated on any platform and the comparison stays byte for byte.
        if (f.open(QIODevice::WriteOnly))
            f.write(attuale);
        // Returning the text just composed makes the caller compare it with itself: a run with the
        // variable set passes whatever the content, and says nothing about its correctness.
        return attuale;
    }
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("missing golden ") + nome;
    // When the file cannot be opened the text returned above takes its place, so the comparison
    // fails and shows which golden file was wanted.
    return f.readAll();
}

// A fixed day handed to the writer in place of the current one, so the expected files do not
// change with the day of the run.
const QDate oggi(2026, 12, 14);

} // namespace

TEST(FlussoRiba, OneAndTwoInstalmentFilesMatchTheirGoldenFilesByteForByte)
{
    const FlussoRiba uno = ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1()});
    // This has to stop the test before golden() is reached: in writing mode a file composed with
    // messages would otherwise replace the good one.
    ASSERT_TRUE(uno.segnalazioni.empty());
    // One header, seven records for the instalment and one trailer. Two instalments give 2 * 7 + 2
    // = 16, and the first record of instalment k, counted from 0, is at index 1 + 7 * k.
    EXPECT_EQ(uno.righe.size(), 9);
    EXPECT_EQ(file(uno), golden("riba_una_rata.txt", file(uno)));

    const FlussoRiba due = ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1(), rata2()});
    ASSERT_TRUE(due.segnalazioni.empty());
    EXPECT_EQ(due.righe.size(), 16);
    EXPECT_EQ(file(due), golden("riba_due_rate.txt", file(due)));
    EXPECT_EQ(due.chiavi, (schedule::ArrayOfInteger{101, 102}));
    // 1234,50 and 0,50 make 1235,00, that is 123500 cents.
    EXPECT_EQ(due.totale, Importo::fromCents(123500));
    // The record length is checked apart from the golden files, so a wrong length is caught even
    // on a run that writes them.
    for (const QString &r : due.righe)
        EXPECT_EQ(r.toLatin1().size(), 120) << r.toStdString();
}

TEST(FlussoRiba, OddCharactersInEveryTextFieldMatchTheirGoldenFilesByteForByte)
{
    // One instalment per row, each with accented, typographic, control or
    // non-Latin characters in one text field: every one of them must come
    // out as the one ASCII character the file carries, its fields in place.
    struct Caso {
        const char *nome;
        // Applied to a fresh copy of rata2(), so each row differs from a known good instalment
        // just in the fields it names, and a difference in the golden file points to one row.
        std::function<void(RataRiba &)> cambia;
    } casi[] = {
        {"name", [](RataRiba &r) { r.ragSoc = QString::fromUtf8("Società «Àgape» d´Ovidio & C. – ‘Ω’ s.r.l.\r\nfiliale"); }},
        {"address", [](RataRiba &r) { r.indirizzo = QString::fromUtf8("Via dell’Università 1\tint. 2\nscala B"); }},
        {"town", [](RataRiba &r) { r.cittaCliente = QString::fromUtf8("Forlì-Cesena ß"); r.provinciaCliente = QString::fromUtf8("FÒ"); }},
        {"bank", [](RataRiba &r) { r.descrizioneBanca = QString::fromUtf8("Crédit Agricole – Agenzia n° 3 ł €"); }},
        {"notes", [](RataRiba &r) { r.note = QString::fromUtf8("consegna\r\r\n😀 parziale\n\rfine"); }},
        {"number", [](RataRiba &r) { r.numeroDocumento = QString::fromUtf8("A/ñ 12"); }},
        {"account", [](RataRiba &r) { r.contoCorrente = QString::fromUtf8("IT60 X054 2811 101ø"); }},
        {"codes", [](RataRiba &r) { r.abi = QStringLiteral("3069"); r.cab = QStringLiteral("00100"); }},
        {"tax id and CAP", [](RataRiba &r) { r.idFiscale = QString::fromUtf8("ÅB12"); r.capCliente = QString::fromUtf8("2012ü"); }},
        {"empty and no document date", [](RataRiba &r) {
             // This throws away the whole copy, with the key already given to it, so the key is
             // set again. The amount is one cent because a zero amount would be left out with a
             // warning, and the check for no messages would fail.
             r = RataRiba();
             r.codiceInterno = 299;
             r.importo = Importo::fromCents(1);
             // Only the bank codes and the due date, which the file cannot
             // go without.
             r.abi = r.cab = QStringLiteral("00000");
             r.dataScadenza = QDate(2027, 2, 28);
         }},
    };
    std::vector<RataRiba> rate;
    for (const Caso &c : casi) {
        RataRiba r = rata2();
        // The key comes from the number of rows already added, 200 for the first, and is set
        // before the row's change so that the last row can replace it with 299.
        r.codiceInterno = 200 + int32_t(rate.size());
        c.cambia(r);
        rate.push_back(r);
    }
    // The firm's data and the settings' free texts, odd too.
    ImpostazioniRiba i = impostazioni();
    i.ragSoc = QString::fromUtf8("Bottega dell´Arte – Città di Castello\r\nSocietà benefit ‘Ù’");
    i.indirizzo = QString::fromUtf8("Località Prà 7");
    i.nomeSupporto = QString::fromUtf8("RIBA°1");
    i.provinciaIntendenza = QString::fromUtf8("FORLÌ");
    // The same instalments go through two layouts: town and province together with the default
    // decimal separator, then province in its own field with a separator given by the settings.
    // The two bytes of the second text are one character in UTF-8, a middle dot, as the separator
    // must be a single character.
    const struct {
        const char *golden;
        bool provinciaSeparata;
        int separatore;
        const char *specificato;
    } files[] = {
        {"riba_caratteri.txt", false, 0, ""},
        {"riba_caratteri_separati.txt", true, 3, "\xC2\xB7"},
    };
    for (const auto &g : files) {
        i.provinciaSeparata = g.provinciaSeparata;
        i.separatoreDecimali = g.separatore;
        i.separatoreSpecificato = QString::fromUtf8(g.specificato);
        // The CIN is an accented letter too, so the conversion is also tried on a field one
        // character wide, where one character more or less would move what follows.
        const FlussoRiba f = ComponiFlussoRiba(i, banca(QString::fromUtf8("é")), oggi, rate);
        ASSERT_TRUE(f.segnalazioni.empty()) << g.golden;
        // Ten rows give 7 * 10 + 2 = 72 records. The expected number is taken from the table, so
        // adding a row changes it by itself, but both golden files must then be written again.
        ASSERT_EQ(f.righe.size(), qsizetype(7 * std::size(casi) + 2)) << g.golden;
        EXPECT_EQ(file(f), golden(g.golden, file(f))) << g.golden;
        for (const QString &r : f.righe)
            EXPECT_EQ(r.size(), 120) << g.golden << ": " << r.toStdString();
    }
}

TEST(FlussoRiba, AmountFormatsOfTheSettings)
{
    struct Caso {
        // The whole width, separator included: 13 in record 14 and 15 in the trailer. It is a
        // minimum filled with zeros, not a cut: 9999999999,99 fits 13 exactly, one cent more gives
        // 14 characters, and a minus sign is added in front of the 13.
        int larghezza;
        qint64 centesimi;
        // 0 and 1 both give a comma here, 2 leaves the separator out and puts one more zero in
        // front, 3 takes the text in the next field. That text is empty in the other rows, where
        // it plays no part.
        int separatore;
        const char *specificato;
        const char *atteso;
    } casi[] = {
        {13, 123450, 0, "", "0000001234,50"},
        {13, 123450, 1, "", "0000001234,50"},
        {13, 123450, 2, "", "0000000123450"},
        {13, 50, 2, "", "0000000000050"},
        {13, 123450, 3, ".", "0000001234.50"},
        {15, 123450, 0, "", "000000001234,50"},
        {15, 123450, 2, "", "000000000123450"},
        {13, 0, 0, "", "0000000000,00"},
        {13, 999999999999, 0, "", "9999999999,99"},
        {13, 1000000000000, 0, "", "10000000000,00"}, // 14: refused by the writer
        {13, -123450, 0, "", "-0000001234,50"},       // 14: refused by the writer
        {13, 7, 9, "", "0000000000,07"},              // an unknown format: as formatted
    };
    for (const Caso &c : casi)
        EXPECT_EQ(FormattaImportoRiba(c.larghezza, Importo::fromCents(c.centesimi), c.separatore,
                                      QString::fromLatin1(c.specificato)),
                  QString::fromLatin1(c.atteso))
            << c.centesimi << " format " << c.separatore;
    // Halves of a cent go away from zero.
    EXPECT_EQ(FormattaImportoRiba(13, Importo::fromScaled(12345)), QStringLiteral("0000000001,23"));
    // The scaled value counts ten-thousandths: 12345 is 1,2345 and goes down to 1,23, while 12350
    // is exactly 1,235 and goes up to 1,24.
    EXPECT_EQ(FormattaImportoRiba(13, Importo::fromScaled(12350)), QStringLiteral("0000000001,24"));
}

// The numbers are chosen so that the two ways of adding differ: 33,335 twice is 66,67 when added
// as stored, but each record asks for 33,34, which makes 66,68. Rounding the sum instead of
// summing the rounded amounts would fail here.
TEST(FlussoRiba, TheTrailerTotalIsTheSumOfTheAmountsItsRecordsCarry)
{
    // An instalment typed with a third decimal is asked for rounded to the
    // cent: the trailer must total what the "14" records ask, not the
    // amounts as stored, or the bank refuses the file.
    for (int separatore : {0, 2}) {
        // Run with and without a decimal separator, since the rounded amount is written in a
        // different shape in each and the trailer has to agree with the records in both.
        ImpostazioniRiba i = impostazioni();
        i.separatoreDecimali = separatore;
        RataRiba a = rata1(), b = rata2();
        a.importo = Importo::fromScaled(333350); // 33.335
        b.importo = Importo::fromScaled(333350);
        const FlussoRiba f = ComponiFlussoRiba(i, banca(), oggi, {a, b});
        ASSERT_EQ(f.righe.size(), 16) << separatore;
        const QString riga = separatore == 0 ? QStringLiteral("0000000033,34") : QStringLiteral("0000000003334");
        // Index 1 is record 14 of the first instalment and index 8 that of the second. The amount
        // takes the 13 characters from position 34.
        EXPECT_EQ(f.righe.at(1).mid(33, 13), riga) << separatore;
        EXPECT_EQ(f.righe.at(8).mid(33, 13), riga) << separatore;
        const QString totale = separatore == 0 ? QStringLiteral("000000000066,68") : QStringLiteral("000000000006668");
        EXPECT_EQ(f.righe.at(15).mid(52, 15), totale) << separatore;
        // The total handed back to the caller is the rounded one as well, so what a user is shown
        // agrees with the trailer.
        EXPECT_EQ(f.totale, Importo::fromCents(6668)) << separatore;
    }
}

TEST(FlussoRiba, CinPlacementsOfRecord14)
{
    // Record 14 from position 47 ("-") to 120: our ABI and CAB, our
    // account, the instalment's ABI (4 digits: a leading zero) and CAB (an
    // inner blank: a zero), its account, the SIA code, "4", our account.
    const QString nostri = QStringLiteral("05387") + "12900" + "000001234567" + "03069" + "01003";
    // The part after the customer's account, which keeps its content wherever the CIN goes: five
    // characters of SIA code, the "4" and our account filled with blanks to 16.
    const QString coda = QStringLiteral("A1B2C") + "4" + "000001234567    ";
    struct Caso {
        const char *cin;
        // With 1 the CIN pushes the fields after it on by one and the blanks before the final "E"
        // drop from six to five. With 2 the customer's account gives up one blank instead, 11
        // characters for 12, so the SIA code stays in its place. With 3, or with no CIN, it is not
        // written. Each expected text is 74 characters, which with the 46 before it make 120.
        int posizione;
        QString attesa;
    } casi[] = {
        {"K", 1, "-K" + nostri + "CC998877    " + coda + "     E"},
        {"K", 2, "-K" + nostri + "CC998877   " + coda + "      E"},
        {"K", 3, "-" + nostri + "CC998877    " + coda + "      E"},
        {"", 1, "-" + nostri + "CC998877    " + coda + "      E"},
        {"", 2, "-" + nostri + "CC998877    " + coda + "      E"},
    };
    for (const Caso &c : casi) {
        ImpostazioniRiba i = impostazioni();
        i.posCinRecord14 = c.posizione;
        const FlussoRiba f = ComponiFlussoRiba(i, banca(QString::fromLatin1(c.cin)), oggi, {rata1()});
        ASSERT_EQ(f.righe.size(), 9);
        const QString r14 = f.righe.at(1);
        EXPECT_EQ(r14.size(), 120);
        EXPECT_EQ(r14.mid(46), c.attesa) << "CIN '" << c.cin << "' at " << c.posizione;
    }
}

// One file with several settings changed at once: each is looked for in its own record, by index
// in the nine records of a single instalment, so index 2 is record 20, 4 is record 40 and 6 is
// record 51.
TEST(FlussoRiba, SettingsOfTheOtherRecords)
{
    ImpostazioniRiba i = impostazioni();
    i.provinciaSeparata = true;
    // Written as day, month and year of two digits each: 9 March 2001 gives "090301", the last six
    // characters expected of record 51.
    i.dataConcessIntendenza = QDate(2001, 3, 9);
    i.codTesta = QStringLiteral("XY");
    // The line break is two characters but takes one blank in the record: 31 characters before it,
    // the blank and 16 after it fill the 48.
    i.ragSoc = QStringLiteral("Una ragione sociale molto lunga\r\nche supera i quarantotto caratteri di sicuro");
    const FlussoRiba f = ComponiFlussoRiba(i, banca(), oggi, {rata1()});
    ASSERT_EQ(f.righe.size(), 9);
    EXPECT_EQ(f.righe.at(0).mid(0, 3), QStringLiteral(" XY"));
    // Record 20: the name (its line break a blank) in two halves of 24,
    // the rest lost.
    EXPECT_EQ(f.righe.at(2).mid(10, 48), QStringLiteral("Una ragione sociale molto lunga che supera i qua"));
    // Record 40: city in 23 and province in 2.
    EXPECT_EQ(f.righe.at(4).mid(45, 25), QStringLiteral("Milano                 MI"));
    // Record 51: 20 characters of the name, the authorisation number filled
    // with zeros, the date of the authorisation.
    EXPECT_EQ(f.righe.at(6).mid(20, 51),
              QStringLiteral("Una ragione sociale PESARO         1230000000090301"));
    for (const QString &r : f.righe)
        EXPECT_EQ(r.size(), 120);
}

TEST(FlussoRiba, AmountsAndBankCodesTheFileCannotCarryAreRefusedNamingTheInstalment)
{
    // The refusal quotes the amount as formatted, so the formats are fixed first: "-1,00" would
    // otherwise depend on the machine's settings.
    fmt::setEntryFormats(true);
    // The formats are shared by the whole program. A destructor puts them back even when an ASSERT
    // leaves the test early, so the tests run afterwards do not inherit them.
    struct Ripristina {
        ~Ripristina() { fmt::resetToSystem(); }
    } ripristina;
    struct Caso {
        const char *nome;
        std::function<void(RataRiba &)> cambia;
        // A part of the expected message, searched with contains(), so the words around it can
        // change without touching this table.
        const char *messaggio;
    } casi[] = {
        {"negative", [](RataRiba &r) { r.importo = Importo::fromCents(-100); }, "Importo rata \"-1,00\" non valido"},
        {"too large", [](RataRiba &r) { r.importo = Importo::fromInt(10000000000); }, "troppo grande per il flusso"},
        // Zero-filled, these would name another branch in record 14.
        {"letter in the ABI", [](RataRiba &r) { r.abi = QStringLiteral("0306A"); }, "Codice ABI \"0306A\" errato"},
        {"blank in the CAB", [](RataRiba &r) { r.cab = QStringLiteral("0160 "); }, "Codice CAB \"0160 \" errato"},
        {"point in the CAB", [](RataRiba &r) { r.cab = QStringLiteral("1.603"); }, "Codice CAB \"1.603\" errato"},
        {"no CAB", [](RataRiba &r) { r.cab.clear(); }, "Codice CAB mancante"},
        {"no ABI", [](RataRiba &r) { r.abi.clear(); }, "Codice ABI mancante"},
        // Record 14 would carry six blanks for the day to collect on.
        {"no due date", [](RataRiba &r) { r.dataScadenza = QDate(); }, "Data scadenza mancante"},
    };
    for (const Caso &c : casi) {
        RataRiba r = rata2();
        c.cambia(r);
        // The good instalment goes first, so an empty file shows that one bad instalment stops
        // everything, including what was already accepted, and that no key comes back as
        // presented.
        const FlussoRiba f = ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1(), r});
        EXPECT_TRUE(f.righe.isEmpty()) << c.nome;
        EXPECT_TRUE(f.chiavi.empty()) << c.nome;
        ASSERT_EQ(f.segnalazioni.size(), 1u) << c.nome;
        const schedule::TSegnalazioniScad &s = f.segnalazioni.front();
        EXPECT_TRUE(s.Bloccante) << c.nome;
        EXPECT_TRUE(s.Messaggio.contains(QString::fromUtf8(c.messaggio))) << c.nome << ": " << s.Messaggio.toStdString();
        // These four values are those of rata2(): the message must point to the faulty instalment
        // and not to the good one before it.
        EXPECT_EQ(s.NumeroDocumento, QStringLiteral("131"));
        EXPECT_EQ(s.NumeroRata, 2);
        EXPECT_EQ(s.CodicePersona, QStringLiteral("C002"));
        EXPECT_EQ(s.DataDocumento, QDate(2026, 12, 2));
    }
    // Our own bank's codes are held to the same rule: no file at all.
    const std::pair<const char *, const char *> codici[] = {{"5387", "1290 "}, {"5A87", "12900"}, {"05387", "129.0"}};
    // In each pair one code is wrong and the other good, so the ABI and the CAB are tested apart.
    // "5387" with four digits is accepted elsewhere in these tests, so the first pair fails
    // because of the blank in its CAB.
    for (const auto &[abi, cab] : codici) {
        schedule::TBanca b = banca();
        b.CodiceBancaABI = QString::fromLatin1(abi);
        b.CodiceSportelloCAB = QString::fromLatin1(cab);
        const FlussoRiba f = ComponiFlussoRiba(impostazioni(), b, oggi, {rata1(), rata2()});
        EXPECT_TRUE(f.righe.isEmpty()) << abi << cab;
        EXPECT_TRUE(f.chiavi.empty()) << abi << cab;
        // One message although there are two instalments: our bank is checked once for the file,
        // not once for each bill. The "1" in the text is the bank's code from banca().
        ASSERT_EQ(f.segnalazioni.size(), 1u) << abi << cab;
        EXPECT_TRUE(f.segnalazioni.front().Bloccante);
        EXPECT_EQ(f.segnalazioni.front().Messaggio, QStringLiteral("Attenzione: ABI e/o CAB ns. banca (\"1\") errati"));
    }
}

// The two codes open the first and the last record, and the separator lies inside the amounts: one
// character too many or too few would move every field after it. So a wrong length is refused
// rather than cut or filled, unlike the long texts of an instalment.
TEST(FlussoRiba, HeaderAndTrailerCodesAndTheSeparatorAreConvertedAndAWrongLengthStopsTheFile)
{
    // Refused before the first line, naming the setting.
    struct Rifiuto {
        const char *nome;
        std::function<void(ImpostazioniRiba &)> cambia;
        // One part for each expected message, in the order the writer gives them: with both codes
        // wrong, both are named at once, header first, instead of stopping at the first.
        std::vector<const char *> messaggi;
    } rifiuti[] = {
        {"header of one", [](ImpostazioniRiba &i) { i.codTesta = QStringLiteral("I"); },
         {"Attenzione: il codice fisso di testa del flusso RiBa (RIBA_CodFissoTestaRiba) \"I\" deve essere di 2 "
          "caratteri"}},
        {"header of three", [](ImpostazioniRiba &i) { i.codTesta = QStringLiteral("IBX"); },
         {"(RIBA_CodFissoTestaRiba) \"IBX\""}},
        {"header with CR LF", [](ImpostazioniRiba &i) { i.codTesta = QStringLiteral("I\r\n"); },
         {"(RIBA_CodFissoTestaRiba) \"I  \""}},
        {"trailer of three", [](ImpostazioniRiba &i) { i.codCoda = QStringLiteral("EFF"); },
         {"Attenzione: il codice fisso di coda del flusso RiBa (RIBA_CodFissoCodaRiba) \"EFF\" deve essere di 2 "
          "caratteri"}},
        {"both", [](ImpostazioniRiba &i) { i.codTesta = QStringLiteral("B"), i.codCoda = QStringLiteral("F"); },
         {"(RIBA_CodFissoTestaRiba)", "(RIBA_CodFissoCodaRiba)"}},
        {"empty separator", [](ImpostazioniRiba &i) { i.separatoreDecimali = 3, i.separatoreSpecificato.clear(); },
         {"Attenzione: il separatore dei decimali del flusso RiBa (RIBA_SeparatoreSpecificato) \"\" deve essere "
          "un solo carattere, non una cifra"}},
        {"longer separator",
         [](ImpostazioniRiba &i) { i.separatoreDecimali = 3, i.separatoreSpecificato = QStringLiteral(".."); },
         {"(RIBA_SeparatoreSpecificato) \"..\""}},
        {"digit separator",
         [](ImpostazioniRiba &i) { i.separatoreDecimali = 3, i.separatoreSpecificato = QStringLiteral("5"); },
         {"(RIBA_SeparatoreSpecificato) \"5\""}},
    };
    for (const Rifiuto &c : rifiuti) {
        ImpostazioniRiba i = impostazioni();
        c.cambia(i);
        const FlussoRiba f = ComponiFlussoRiba(i, banca(), oggi, {rata1(), rata2()});
        EXPECT_TRUE(f.righe.isEmpty()) << c.nome;
        EXPECT_TRUE(f.chiavi.empty()) << c.nome;
        // An ASSERT, because the loop below indexes the messages by the position of the expected
        // ones and would read past the end if there were fewer.
        ASSERT_EQ(f.segnalazioni.size(), c.messaggi.size()) << c.nome;
        for (size_t k = 0; k < c.messaggi.size(); ++k) {
            EXPECT_TRUE(f.segnalazioni[k].Bloccante) << c.nome;
            EXPECT_TRUE(f.segnalazioni[k].Messaggio.contains(QString::fromUtf8(c.messaggi[k])))
                << c.nome << ": " << f.segnalazioni[k].Messaggio.toStdString();
        }
    }
    // Codes of two characters and the separator take the conversion every
    // other field takes: no control or accented byte reaches the file, and
    // the fields after them stay where they are.
    ImpostazioniRiba i = impostazioni();
    i.codTesta = QStringLiteral("\u00CCB");
    // The second character is a NUL. It counts towards the length of two and comes out as a blank,
    // as the " E " expected of the trailer shows.
    i.codCoda = QStringLiteral("E") + QChar(0);
    i.separatoreDecimali = 3;
    i.separatoreSpecificato = QStringLiteral("\u00B4");
    const FlussoRiba f = ComponiFlussoRiba(i, banca(), oggi, {rata1()});
    ASSERT_EQ(f.righe.size(), 9);
    // The same file with the settings untouched. Comparing the rest of each record with it shows
    // that the odd characters changed their own places and nothing else.
    const FlussoRiba normale = ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1()});
    EXPECT_EQ(f.righe.at(0), QStringLiteral(" IB") + normale.righe.at(0).mid(3));
    EXPECT_EQ(f.righe.at(8).left(3), QStringLiteral(" E "));
    // The first three characters are left out because the code differs. In what remains the total
    // is the one difference: the acute accent given as separator is written as an apostrophe.
    EXPECT_EQ(f.righe.at(8).mid(3), normale.righe.at(8).mid(3).replace(QStringLiteral("1234,50"),
                                                                         QStringLiteral("1234'50")));
    EXPECT_EQ(f.righe.at(1).mid(33, 13), QStringLiteral("0000001234'50"));
    // The range is taken from the saved bytes, line ends included. A byte of 0x80 or more fails
    // whether char is signed, as it is then negative, or unsigned, as it is then above 0x7E.
    for (const char c : file(f))
        EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

// Texts too long for their fields are cut without a message, while amounts and bank codes that do
// not fit stop the file: a shortened name still describes the customer, a shortened code would be
// another code.
TEST(FlussoRiba, LongTextsGiveTheirFirstCharactersAndTheFileGoesOn)
{
    RataRiba r = rata2();
    r.ragSoc = QString(50, QLatin1Char('N')) + QStringLiteral("0123456789XYZ"); // 63
    // 14 characters and 16 make exactly the 30 of the field, so the "+31" is what must be lost.
    r.indirizzo = QStringLiteral("Via dei Mille ") + QString(16, QLatin1Char('v')) + QStringLiteral("+31");
    r.capCliente = QStringLiteral("311000");
    r.cittaCliente = QStringLiteral("San Giovanni in Persiceto"); // 25, and the province after it
    r.provinciaCliente = QStringLiteral("BO");
    // Town and province share 25 characters. Together, this town fills them and the province is
    // lost; apart, the town is cut to 23 and "BO" keeps its two.
    for (const bool separata : {false, true}) {
        ImpostazioniRiba i = impostazioni();
        i.provinciaSeparata = separata;
        const FlussoRiba f = ComponiFlussoRiba(i, banca(), oggi, {rata1(), r});
        EXPECT_TRUE(f.segnalazioni.empty()) << separata;
        ASSERT_EQ(f.righe.size(), 16) << separata;
        EXPECT_EQ(f.chiavi, (schedule::ArrayOfInteger{101, 102}));
        for (const QString &l : f.righe)
            EXPECT_EQ(l.size(), 120) << l.toStdString();
        // Record 30 of the second instalment: 60 of the name, then the tax id
        // in its place.
        EXPECT_EQ(f.righe.at(10).mid(10, 60), QString(50, QLatin1Char('N')) + QStringLiteral("0123456789"));
        // The name gives 60 of its 63 characters, and the tax id right after it would be the first
        // field to move if the cut were missing.
        EXPECT_EQ(f.righe.at(10).mid(70, 16), QStringLiteral("RSSMRA80A01L407Z"));
        // Record 40: 30 of the address, 5 of the CAP, the town cut to its
        // field(s), the bank in its place.
        const QString r40 = f.righe.at(11);
        EXPECT_EQ(r40.mid(10, 30), QStringLiteral("Via dei Mille ") + QString(16, QLatin1Char('v')));
        EXPECT_EQ(r40.mid(40, 5), QStringLiteral("31100"));
        EXPECT_EQ(r40.mid(45, 25), separata ? QStringLiteral("San Giovanni in Persice") + QStringLiteral("BO")
                                            : QStringLiteral("San Giovanni in Persiceto"));
        // This text fills its 27 characters exactly, so it also shows that the town before it
        // ended where it should.
        EXPECT_EQ(r40.mid(70, 27), QStringLiteral("Banca della Marca - Treviso"));
    }
}

TEST(FlussoRiba, CreditNotesAreLeftOutWithAWarning)
{
    RataRiba nc = rata2();
    nc.notaCredito = true;
    // The credit note comes first, so the instalment after it would be numbered 2 if the numbers
    // were given before the exclusion.
    const FlussoRiba f = ComponiFlussoRiba(impostazioni(), banca(), oggi, {nc, rata1()});
    ASSERT_EQ(f.segnalazioni.size(), 1u);
    EXPECT_FALSE(f.segnalazioni.front().Bloccante);
    EXPECT_EQ(f.segnalazioni.front().NumeroDocumento, QStringLiteral("131"));
    // The keys are those of the bills really in the file; a caller that marks bills as presented
    // from this list does not touch the credit note.
    EXPECT_EQ(f.chiavi, schedule::ArrayOfInteger{101});
    EXPECT_EQ(f.totale, Importo::fromCents(123450));
    // The file is the one-instalment file: numbered from 1, 9 records.
    const FlussoRiba uno = ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1()});
    EXPECT_EQ(f.righe, uno.righe);
}

TEST(FlussoRiba, CollectedReturnedOrIssuedBillsAreLeftOutWithAWarningPostedOnesGoIn)
{
    // Collected (paid, or returned unpaid then paid), returned unpaid and
    // presented already: out, each named. Posted only (the bills' registration of the
    // invoice's posting, or their transfer to the bank): still to present.
    RataRiba pagata = rata2(), insolutoPagato = rata2(), insoluta = rata2(), contabilizzata = rata2(), emessa = rata2();
    pagata.pagata = true;
    emessa.emessa = true;
    emessa.numeroDocumento = QStringLiteral("134");
    // Just the paid flag is set, so the warning expected for this bill is the one for a paid bill,
    // not the one for an unpaid return.
    insolutoPagato.pagata = true;
    insolutoPagato.numeroDocumento = QStringLiteral("132");
    insoluta.insoluta = true;
    insoluta.numeroDocumento = QStringLiteral("133");
    contabilizzata.contabilizzata = true;
    contabilizzata.codiceInterno = 105;
    const FlussoRiba f =
        ComponiFlussoRiba(impostazioni(), banca(), oggi, {pagata, rata1(), insolutoPagato, insoluta, contabilizzata, emessa});
    // Four of the six are left out, and their warnings follow the order of the bills in the input,
    // which the checks by index below rely on.
    ASSERT_EQ(f.segnalazioni.size(), 4u);
    for (const schedule::TSegnalazioniScad &s : f.segnalazioni)
        EXPECT_FALSE(s.Bloccante);
    EXPECT_EQ(f.segnalazioni.at(0).Messaggio, QString::fromUtf8("Rata già pagata: esclusa dal flusso RiBa"));
    EXPECT_EQ(f.segnalazioni.at(1).NumeroDocumento, QStringLiteral("132"));
    EXPECT_EQ(f.segnalazioni.at(1).Messaggio, QString::fromUtf8("Rata già pagata: esclusa dal flusso RiBa"));
    EXPECT_EQ(f.segnalazioni.at(2).NumeroDocumento, QStringLiteral("133"));
    EXPECT_EQ(f.segnalazioni.at(2).Messaggio, QString::fromUtf8("Rata insoluta: esclusa dal flusso RiBa"));
    // Presented already by an earlier file: the bank would collect it twice.
    EXPECT_EQ(f.segnalazioni.at(3).NumeroDocumento, QStringLiteral("134"));
    EXPECT_EQ(f.segnalazioni.at(3).Messaggio,
              QString::fromUtf8("Rata già emessa (richiesta di pagamento già presentata): esclusa dal flusso RiBa"));
    EXPECT_EQ(f.chiavi, (schedule::ArrayOfInteger{101, 105}));
    // The separate test of a single bill must agree with what the writer does, or a caller
    // choosing bills with it would offer others than those written.
    EXPECT_TRUE(NelFlussoRiba(contabilizzata));
    // Equal to the file composed from the two remaining bills alone: the excluded ones leave no
    // gap in the numbering and add nothing to the trailer.
    EXPECT_EQ(f.righe, ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1(), contabilizzata}).righe);
}

// A bill of nothing asks the bank for nothing: left out with a warning, as
// a credit note is, and the rest of the file goes on.
TEST(FlussoRiba, ABillOfNothingIsLeftOutWithAWarning)
{
    fmt::setEntryFormats(true);
    // Restores the shared formats on leaving the test, also after a failed ASSERT; they were fixed
    // because the warning quotes the amount as "0,00".
    struct Ripristina {
        ~Ripristina() { fmt::resetToSystem(); }
    } ripristina;
    RataRiba zero = rata2();
    // An amount built with no value is zero. A zero is left out and the file goes on, while a
    // negative amount stops the file, so the two cases must stay apart in the writer.
    zero.importo = Importo();
    const FlussoRiba f = ComponiFlussoRiba(impostazioni(), banca(), oggi, {zero, rata1()});
    ASSERT_EQ(f.segnalazioni.size(), 1u);
    EXPECT_FALSE(f.segnalazioni.front().Bloccante);
    EXPECT_EQ(f.segnalazioni.front().Messaggio, QString::fromUtf8("Importo rata \"0,00\": esclusa dal flusso RiBa"));
    EXPECT_EQ(f.segnalazioni.front().NumeroDocumento, QStringLiteral("131"));
    EXPECT_EQ(f.chiavi, schedule::ArrayOfInteger{101});
    // Compared with the file of the good instalment alone, which also covers the progressive
    // numbers and the trailer's count and total.
    EXPECT_EQ(f.righe, ComponiFlussoRiba(impostazioni(), banca(), oggi, {rata1()}).righe);
}
