// Rounding, the Italian code checks and the text helpers.

#include "framework/util/Utils.h"
#include "platform/core/Formats.h"

#include "tests/services_a/QtPrint.h"

#include <gtest/gtest.h>

namespace {

// The value is a long double so that a row can pass either an exact-looking literal (1.005L) or
// one that already carries the error of a double (1.005).
struct RoundCase {
    int dec;
    long double value;
    double expected;
};

TEST(Arrotonda, HalvesAwayFromZeroAndRepresentationError)
{
    // The double 1.005 is stored slightly below the half, yet must give 1.01, so the rounding has
    // to absorb representation error. It must not absorb too much: 1.004999L is really below the
    // half and stays 1.0. Products such as 100.0 * 1.1, which is a little over 110 in binary, must
    // come out as the plain decimal.
    const RoundCase cases[] = {
        {2, 2.675L, 2.68},  {2, -2.675L, -2.68}, {2, 0.125L, 0.13},  {2, 1.005, 1.01},
        {2, 1.005L, 1.01},  {0, 2.5L, 3},        {0, -2.5L, -3},     {2, 0, 0},
        {0, 0.4999L, 0},    {0, -0.4999L, 0},    {2, 1.004999L, 1.0}, {3, 1.23449L, 1.234},
        {9, 0.1234567895L, 0.12345679}, {2, 100.0 * 1.1, 110.0}, {2, 22.0 / 100 * 45.37, 9.98},
        {4, 1234567.12345L, 1234567.1235}, {0, 1e15L, 1e15},
    };
    // EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place; exact equality is
    // left to the next test.
    for (const RoundCase &c : cases)
        EXPECT_DOUBLE_EQ(Arrotonda(c.dec, c.value), c.expected) << c.dec << " " << double(c.value);
}

TEST(Arrotonda, ResultIsTheNearestDoubleToTheDecimal)
{
    // Read back from its decimal text: exactly the literal, not a near miss.
    EXPECT_EQ(Arrotonda(2, 0.1L + 0.2L), 0.3);
    // EXPECT_EQ compares bit for bit here, so a result one unit away from the literal 59.97 fails.
    EXPECT_EQ(Arrotonda(2, 19.99L * 3), 59.97);
}

TEST(Arrotonda, HugeValuesDoNotOverflow)
{
    // Scaled by nine decimals, 1e12 becomes 1e21, past the 9.2e18 or so that a 64-bit integer can
    // hold, so rounding through such an integer would break here.
    EXPECT_EQ(Arrotonda(9, 1e12L), 1e12);
    EXPECT_EQ(Arrotonda(9, -1e12L), -1e12);
}

// Shared by the partita IVA and IBAN tables. The message is UTF-8 and is compared whole, so
// changing a single character of a user-visible text fails the row.
struct CheckCase {
    const char *text;
    bool ok;
    const char *message;
};

// The rows also fix the order of the checks. 00159560366 is valid: the digits in odd places give
// 0+1+9+6+3 = 19, those in even places, doubled and with their digits summed, give 0+1+1+0+3 = 5,
// and 24 needs a final 6. 00000000000 passes that sum but has office code 000, and it gets the
// office message, not the one for seven leading zeros.
TEST(ControllaPartitaIVA, ValidCodesAndEveryMessage)
{
    // With several wrong characters the last one is named: A01B9560C66 reports 'C', not 'A'. The
    // office code is digits 8 to 10, so 00000011205 carries 120, which is allowed, and 00000011106
    // carries 110, which is refused although its check digit is right.
    const CheckCase cases[] = {
        {"00159560366", true, "OK"},
        {"12345678903", false, "C'è un errore nelle ultime quattro cifre della partita iva"},
        {"00000000000", false, "C'è un errore nelle ultime quattro cifre della partita iva"},
        {"0015956036", false, "Errore: la partita iva ha lunghezza diversa da 11 caratteri"},
        {"", false, "Errore: la partita iva ha lunghezza diversa da 11 caratteri"},
        {"0015956036A", false, "Errore: il carattere 'A' non è corretto nella partita iva."},
        {"A01B9560C66", false, "Errore: il carattere 'C' non è corretto nella partita iva."},
        {"00159560367", false, "Errore: c'è una cifra errata nella partita iva"},
        {"00159561366", false, "Errore: c'è una cifra errata nella partita iva"},
        // check digit and office code right, first seven digits zero
        {"00000000018", false, "Errore: verificare le cifre della partita iva"},
        // office codes beyond 100 that are allowed
        {"00000011205", true, "OK"},
        {"00000018887", true, "OK"},
        {"00000011213", true, "OK"},
        {"00000019992", true, "OK"},
        {"00000011106", false, "C'è un errore nelle ultime quattro cifre della partita iva"},
    };
    for (const CheckCase &c : cases) {
        // A leftover text shows whether the function sets the message on success too: it must
        // become "OK".
        QString msg = "stale";
        EXPECT_EQ(ControllaPartitaIVA(QString::fromUtf8(c.text), msg), c.ok) << c.text;
        EXPECT_EQ(msg, QString::fromUtf8(c.message)) << c.text;
    }
}

// The flag selects the rule: true asks for the 16-character personal code, false treats the text
// as a partita IVA. In the second case whatever is wrong, even a length of 16, gives the same
// single message.
TEST(ControllaCodiceFiscale, PersonsAndCompanies)
{
    // The lower-case row reports 'a', its last wrong character before the final check letter, and
    // not the closing 's'. Changing either the check letter (S to T) or a digit it covers (562 to
    // 563) gives the same error.
    struct Case {
        const char *text;
        bool persona;
        bool ok;
        const char *message;
    } cases[] = {
        {"MRTMTT25D09F205Z", true, true, "OK"},
        {"RSSMRA85T10A562S", true, true, "OK"},
        {"RSSMRA85T10A562T", true, false, "Errore: c'è un carattere errato nel codice fiscale"},
        {"RSSMRA85T10A563S", true, false, "Errore: c'è un carattere errato nel codice fiscale"},
        {"rssmra85t10a562s", true, false, "Errore: nel codice fiscale il carattere 'a' è errato"},
        {"RSS-RA85T10A56*S", true, false, "Errore: nel codice fiscale il carattere '*' è errato"},
        {"RSSMRA85T10A562", true, false, "Errore: il codice fiscale ha lunghezza diversa da 16 caratteri"},
        {"00159560366", true, false, "Errore: il codice fiscale ha lunghezza diversa da 16 caratteri"},
        {"00159560366", false, true, "OK"},
        {"00159560367", false, false, "Errore: il codice fiscale interpretato come partita iva è errato"},
        {"RSSMRA85T10A562S", false, false, "Errore: il codice fiscale interpretato come partita iva è errato"},
    };
    for (const Case &c : cases) {
        QString msg;
        EXPECT_EQ(ControllaCodiceFiscale(QString::fromUtf8(c.text), c.persona, msg), c.ok) << c.text;
        EXPECT_EQ(msg, QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(ControllaIBAN, ValidCodesAndEveryMessage)
{
    // Lower case is accepted, but blanks are not, so a code typed in groups of four is refused.
    // Here the first wrong character is named, unlike in the two checks above: IT60-X0542$ reports
    // "-" and not "$".
    const CheckCase cases[] = {
        {"IT60X0542811101000000123456", true, ""},
        {"it60x0542811101000000123456", true, ""},
        {"GB82WEST12345698765432", true, ""},
        {"DE89370400440532013000", true, ""},
        {"IT60X0542811101000000123457", false, "Codice IBAN errato"},
        {"IT61X0542811101000000123456", false, "Codice IBAN errato"},
        {"IT60", false, "Codice IBAN errato: la lunghezza minima è di 5 caratteri"},
        {"IT60 X054 2811", false, "Codice IBAN errato: il carattere \" \" non èvalido"},
        {"IT60-X0542$", false, "Codice IBAN errato: il carattere \"-\" non èvalido"},
        {"1T60X0542811101000000123456", false, "Codice IBAN errato: i primi 2 caratteri devono essere lettere"},
        {"ITA0X0542811101000000123456", false, "Codice IBAN errato: i caratteri 3 e 4 devono essere numeri"},
    };
    for (const CheckCase &c : cases) {
        QString msg = "stale";
        // An empty message is the sign of a valid code, so the function has to clear the old text;
        // without that the "stale" value would make valid rows fail.
        ControllaIBAN(QString::fromUtf8(c.text), msg);
        EXPECT_EQ(msg, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(msg.isEmpty(), c.ok) << c.text;
    }
}

TEST(TextHelpers, PaddingAndAlignment)
{
    // The Riempi functions only add: a text already longer than the width comes back whole.
    EXPECT_EQ(RiempiSinistra("7", 3, '0'), "007");
    EXPECT_EQ(RiempiSinistra("12345", 3, '0'), "12345");
    EXPECT_EQ(RiempiDestra("7", 3, '*'), "7**");
    EXPECT_EQ(RiempiDestra("abcd", 3, '*'), "abcd");
    // The Allinea functions give exactly the width asked for. Even right alignment keeps the start
    // of a text that is too long, so "12345" in 3 is "123" and not "345".
    EXPECT_EQ(AllineaDestra("12345", 3), "123");
    EXPECT_EQ(AllineaDestra("12", 5), "   12");
    EXPECT_EQ(AllineaSinistra("12", 5), "12   ");
    EXPECT_EQ(AllineaSinistra("12345", 3), "123");
    EXPECT_EQ(AllineaSinistra("", 2), "  ");
}

TEST(TextHelpers, CharactersAndDates)
{
    EXPECT_TRUE(SoloCifre("0123456789"));
    EXPECT_FALSE(SoloCifre(""));
    EXPECT_FALSE(SoloCifre("12 3"));
    EXPECT_FALSE(SoloCifre(QString::fromUtf8("١٢"))); // Arabic-Indic digits are no "0".."9"
    EXPECT_TRUE(IsLettera('a'));
    EXPECT_TRUE(IsLettera('Z'));
    // 0xE8 is an accented e: a letter to Unicode, but not to this function.
    EXPECT_FALSE(IsLettera(QChar(0xE8)));
    EXPECT_FALSE(IsLettera('1'));
    EXPECT_TRUE(IsCifra('0'));
    EXPECT_FALSE(IsCifra('a'));
    EXPECT_FALSE(DataValida(0.0));
    EXPECT_FALSE(DataValida(-1.0));
    EXPECT_TRUE(DataValida(45000.0));
    EXPECT_FALSE(DataValida(QDate()));
    // QDate itself considers this day and the one before it valid, so DataValida must refuse them
    // on its own, as it does 0.0 and -1.0.
    EXPECT_FALSE(DataValida(QDate(1899, 12, 30)));
    EXPECT_FALSE(DataValida(QDate(1899, 12, 29)));
    EXPECT_TRUE(DataValida(QDate(2024, 2, 29)));
}

TEST(TextHelpers, CleaningAndItems)
{
    EXPECT_EQ(EliminaSpaziFinali("  ab c   "), "  ab c");
    // CR and LF are replaced one by one, so a CR LF pair leaves two blanks where a lone break
    // leaves one.
    EXPECT_EQ(SostituisciACapo("a\r\nb\rc\nd"), "a  b c d");
    const QString list = "A; B;C";
    // Items count from 1. Position 0 and positions past the end give an empty text, not an error.
    EXPECT_EQ(EstraiElemento(list, 1, ';'), "A");
    EXPECT_EQ(EstraiElemento(list, 2, ';'), "B");
    EXPECT_EQ(EstraiElemento(list, 3, ';'), "C");
    EXPECT_EQ(EstraiElemento(list, 4, ';'), "");
    EXPECT_EQ(EstraiElemento(list, 0, ';'), "");
    // Blanks are removed inside the item as well as around it: " CODICE CLI " becomes "CODICECLI".
    EXPECT_EQ(EstraiElemento(" CODICE CLI ;DESCR;", 1, ';'), "CODICECLI");
    EXPECT_EQ(EstraiElemento("DESCR;", 2, ';'), "");
}

TEST(TextHelpers, NumberLayoutUsesTheLibrarysFormats)
{
    fmt::setEntryFormats(false);
    EXPECT_EQ(FormattaNumeroIntero(1234567.891), "1.234.568");
    EXPECT_EQ(FormattaNumeroDueDecimali(1234567.891), "1.234.567,89");
    EXPECT_EQ(FormattaNumeroDueDecimali(-1234.5), "-1.234,50");
    // Exactly zero prints as nothing, but 0.001 prints "0,00": the test for zero is made on the
    // value, not on its rounded text.
    EXPECT_EQ(FormattaNumeroIntero(0.0), "");
    EXPECT_EQ(FormattaNumeroDueDecimali(0.0), "");
    EXPECT_EQ(FormattaNumeroDueDecimali(0.001), "0,00");
}

TEST(EstraiRigaTesto, WrapsAtWordsWidthAndLineBreaks)
{
    // The arguments are text, output line, zero-based start and width. The result is how many
    // characters were consumed, including the blank or break that is left out of the line, so
    // start plus result is the next start.
    QString line;
    // Shorter than the width: whole.
    EXPECT_EQ(EstraiRigaTesto("ab cd", line, 0, 10), 5);
    EXPECT_EQ(line, "ab cd");
    // This variant returns 1025 instead of the count (here 5) when the call reaches the end of the
    // text.
    EXPECT_EQ(EstraiRigaTestoConFine("ab cd", line, 0, 10), 1025);
    EXPECT_EQ(line, "ab cd");

    // A word that would not fit goes to the next line; the blank is consumed.
    const QString t = "uno due tre";
    // "uno due" is 7 wide and does not fit in 6, so the line is "uno" and the count is 3 plus the
    // blank. The next call therefore starts at 4, on the "d".
    EXPECT_EQ(EstraiRigaTesto(t, line, 0, 6), 4);
    EXPECT_EQ(line, "uno");
    EXPECT_EQ(EstraiRigaTesto(t, line, 4, 6), 4);
    EXPECT_EQ(line, "due");
    EXPECT_EQ(EstraiRigaTesto(t, line, 8, 6), 3);
    EXPECT_EQ(line, "tre");
    EXPECT_EQ(EstraiRigaTestoConFine(t, line, 8, 6), 1025);

    // A word that fits exactly: copied + word length must stay below width.
    EXPECT_EQ(EstraiRigaTesto("ab cde", line, 0, 6), 6);
    EXPECT_EQ(line, "ab cde");
    EXPECT_EQ(EstraiRigaTesto("ab cdef", line, 0, 6), 3);
    EXPECT_EQ(line, "ab");

    // CR LF ends the line and both are consumed.
    EXPECT_EQ(EstraiRigaTesto("ab\r\ncd", line, 0, 10), 4);
    EXPECT_EQ(line, "ab");
    // Start 4 is the first character after both CR and LF, as given by the count of the call
    // before.
    EXPECT_EQ(EstraiRigaTesto("ab\r\ncd", line, 4, 10), 2);
    EXPECT_EQ(line, "cd");

    // A text that ends exactly at the width has ended.
    EXPECT_EQ(EstraiRigaTestoConFine("abc", line, 0, 3), 1025);
    EXPECT_EQ(line, "abc");

    // A word longer than the width is split.
    EXPECT_EQ(EstraiRigaTesto("abcdefghij", line, 0, 4), 4);
    EXPECT_EQ(line, "abcd");
    // No blank is lost when a word is split: the pieces start at 0, 4 and 8, and the last holds
    // the remaining two characters.
    EXPECT_EQ(EstraiRigaTesto("abcdefghij", line, 8, 4), 2);
    EXPECT_EQ(line, "ij");
}

// Every break a text can hold ends the line: CR LF (Windows), a lone LF (what
// Qt's text boxes store) and a lone CR; each consumes only itself.
TEST(EstraiRigaTesto, EveryLineBreakEndsTheLine)
{
    // In "a\n\nb" the start 2 is the second LF, so the call consumes one character and gives an
    // empty line. In "uno due\ntre quattro" the line takes 7 characters and the LF, 8 in all;
    // measuring the word up to the next blank would give "due\ntre" and push "due" down.
    const struct {
        const char *testo;
        int inizio, larghezza;
        int consumati;
        const char *riga;
    } casi[] = {
        {"Nota prima riga\nseconda riga", 0, 40, 16, "Nota prima riga"},
        {"Nota prima riga\nseconda riga", 16, 40, 12, "seconda riga"},
        {"ab\r\ncd", 0, 10, 4, "ab"},
        {"ab\rcd", 0, 10, 3, "ab"},
        {"ab\rcd", 3, 10, 2, "cd"},
        {"\nx", 0, 10, 1, ""},
        {"a\n\nb", 2, 10, 1, ""},
        // The word after a blank ends at the break, not at the next blank.
        {"uno due\ntre quattro", 0, 9, 8, "uno due"},
        {"uno due\rtre quattro", 0, 9, 8, "uno due"},
    };
    for (const auto &c : casi) {
        // The old text must be replaced even when the line extracted is empty.
        QString riga = "vecchia";
        EXPECT_EQ(EstraiRigaTesto(c.testo, riga, c.inizio, c.larghezza), c.consumati) << c.testo << " @" << c.inizio;
        EXPECT_EQ(riga, c.riga) << c.testo << " @" << c.inizio;
    }
    QString riga;
    EXPECT_EQ(EstraiRigaTestoConFine("a\nb", riga, 0, 10), 2);
    EXPECT_EQ(riga, "a");
    EXPECT_EQ(EstraiRigaTestoConFine("a\nb", riga, 2, 10), 1025);
    EXPECT_EQ(riga, "b");
}

// A memo split the way its prints do (each call from where the last one
// stopped, until the text is used up): every break a text box or another
// program stores, at the end too, and a word longer than the line before it.
TEST(EstraiRigaTesto, MemoSplitAtEveryKindOfBreak)
{
    // A break at the very end adds no empty line, since the loop stops once the text is used up;
    // "uno\n\n" therefore gives one empty line and not two. LF CR, unlike CR LF, counts as two
    // breaks. At width 13 the second half of the 26-letter word fills the line exactly, and its LF
    // must be consumed with it or an empty line would appear before "fine".
    const struct {
        const char *testo;
        int larghezza;
        QStringList righe;
    } casi[] = {
        {"Prima riga\r\nseconda riga", 40, {"Prima riga", "seconda riga"}},
        {"Prima riga\n", 40, {"Prima riga"}},
        {"Prima riga\r\n", 40, {"Prima riga"}},
        {"Prima riga\r", 40, {"Prima riga"}},
        {"uno\n\ndue", 40, {"uno", "", "due"}},
        {"uno\n\n", 40, {"uno", ""}},
        {"\n\nuno", 40, {"", "", "uno"}},
        {"Precipitevolissimevolmente\nfine", 10, {"Precipitev", "olissimevo", "lmente", "fine"}},
        {"Precipitevolissimevolmente\nfine", 13, {"Precipitevoli", "ssimevolmente", "fine"}},
        {"abcdefghij\r\nfine", 5, {"abcde", "fghij", "fine"}},
        {"uno due\ntre quattro cinque", 9, {"uno due", "tre", "quattro", "cinque"}},
        {"riga\n\rdopo", 40, {"riga", "", "dopo"}},
    };
    for (const auto &c : casi) {
        const QString t = QString::fromUtf8(c.testo);
        QStringList righe;
        int inizio = 0;
        // The guard stops a split that advances too slowly from running on without end.
        for (int guardia = 0; inizio < t.size() && guardia < 100; ++guardia) {
            QString riga;
            const int usati = EstraiRigaTesto(t, riga, inizio, c.larghezza);
            // A call that consumed nothing would be repeated from the same place, so it ends the
            // test at once.
            ASSERT_GT(usati, 0) << c.testo;
            righe << riga;
            inizio += usati;
        }
        EXPECT_EQ(righe, c.righe) << c.testo;
    }
}

TEST(EstraiRigaTesto, LoopCoversTheWholeText)
{
    const QString t = "La fattura numero 12 del mese scorso risulta ancora da pagare\r\nSaluti cordiali";
    QStringList lines;
    int pos = 0;
    for (int guard = 0; guard < 100; ++guard) {
        QString line;
        int n = EstraiRigaTestoConFine(t, line, pos, 20);
        lines << line;
        // The end mark has to be tested before the addition: 1025 is not a number of characters
        // and would throw the position far past the text.
        if (n == 1025)
            break;
        pos += n;
    }
    for (const QString &l : lines) {
        EXPECT_LE(l.size(), 20);
        EXPECT_FALSE(l.startsWith(' ')) << l.toStdString(); // the blank at a break is consumed
    }
    // Each wrap consumes one blank, and the CR LF is turned into one here, so joining with blanks
    // must rebuild the text; a lost or repeated character shows as a difference.
    EXPECT_EQ(lines.join(' '), QString(t).replace("\r\n", " "));
    EXPECT_EQ(lines.last(), "Saluti cordiali");
}

} // namespace
