// The electronic-invoice model and the reading of one file: golden dumps of
// the edge cases, the amounts, the lists, and the tolerant reading.

#include "framework/fatturapa/FTElettroniche.h"
#include "posting/FatturaElettronica.h"
#include "posting/LettoreFatturaElettronica.h"
#include "tests/einvoice/Dump.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The source directory comes from the build as a string literal that the compiler joins to the
// rest of the path. The trailing slash matters, because callers append the bare file name
// directly.
const QString kDati = QStringLiteral(QUADREL_SOURCE_DIR "/tests/einvoice/dati/");
const QString kOro = QStringLiteral(QUADREL_SOURCE_DIR "/tests/einvoice/golden/");

// A file that cannot be opened reads as an empty array and raises no error of its own. A missing
// golden file therefore shows up as a mismatch against the dump.
QByteArray leggiFile(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each fixture against its golden dump, byte for byte. With
// QUADREL_AGGIORNA_ORO set the dumps are written instead (to be read over
// before committing).
TEST(ModelloFattura, OgniCasoControIlSuoDumpDiRiferimento)
{
    // Each name is the stem shared by a fixture in dati (.xml) and its golden dump (.txt), so a
    // new case needs both files and an entry here.
    for (const char *nome : {"intestazione", "corpo", "vuoti"}) {
        SCOPED_TRACE(nome);
        // Reader and model are new for each fixture, so a value left by one file cannot appear in
        // the dump of the next.
        posting::LettoreFatturaElettronica lettore;
        posting::TFTE_FatturaElettronica f;
        int corpi = 0;
        ASSERT_TRUE(lettore.Leggi(kDati + nome + ".xml", f, &corpi));
        const QByteArray dump = DumpFattura(f).toUtf8();
        const QString oro = kOro + nome + ".txt";
        // Being set is enough, even to an empty value. In this mode nothing is compared, so a
        // passing run says only that the files were read and the dumps could be opened for
        // writing.
        if (qEnvironmentVariableIsSet("QUADREL_AGGIORNA_ORO")) {
            // WriteOnly truncates the old dump. The file is flushed and closed when the object
            // leaves this block, before the next fixture starts.
            QFile o(oro);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
            o.write(dump);
            continue;
        }
        // Both sides become std::string so that a failure is printed as readable text; every byte
        // still counts, line endings included.
        EXPECT_EQ(dump.toStdString(), leggiFile(oro).toStdString());
    }
}

TEST(ModelloFattura, CostruitoOAzzeratoTieneIValoriIniziali)
{
    posting::TFTE_FatturaElettronica f;
    EXPECT_EQ(f.Header.DatiTrasmissione.FormatoTrasmissione, "FPR12");
    EXPECT_EQ(f.Header.DatiTrasmissione.CodiceDestinatario, "0000000");
    // -1 is the cursor of a list with no current element.
    EXPECT_EQ(f.Body.DatiBeniServizi.DatiRiepilogo.Cursore(), -1);

    // A load replaces the defaults with what the file has (nothing)...
    posting::LettoreFatturaElettronica lettore;
    ASSERT_TRUE(lettore.Leggi(kDati + "intestazione.xml", f));
    EXPECT_EQ(f.Header.DatiTrasmissione.FormatoTrasmissione, "");
    EXPECT_EQ(f.Header.DatiTrasmissione.CodiceDestinatario, "");
    EXPECT_TRUE(f.Header.RappresentanteFiscalePresente);
    // ... and a reset brings them back.
    f.Reset();
    EXPECT_EQ(f.Header.DatiTrasmissione.FormatoTrasmissione, "FPR12");
    EXPECT_EQ(f.Header.DatiTrasmissione.CodiceDestinatario, "0000000");
    EXPECT_FALSE(f.Header.RappresentanteFiscalePresente);
    // The nested text is checked apart from the presence flag: clearing the flag alone would leave
    // the previous file's name in the model.
    EXPECT_EQ(f.Header.RappresentanteFiscale.DatiAnagrafici.Anagrafica.Denominazione, "");
}

TEST(ModelloFattura, ListeECursore)
{
    posting::TFTE_DatiRiepilogo_Array l;
    EXPECT_EQ(l.Corrente(), nullptr);
    EXPECT_TRUE(l.Fine());
    // On an empty list Primo leaves the cursor at -1 and Fine stays true, so the usual Primo,
    // Fine, Successivo loop runs zero times without a separate check for emptiness.
    l.Primo();
    EXPECT_EQ(l.Cursore(), -1);
    EXPECT_TRUE(l.Fine());
    l.Aggiungi();
    l.Aggiungi();
    // The reference comes from the last Aggiungi, so no later growth of the list can move the
    // element before its address is compared below.
    posting::TFTE_DatiRiepilogo &terzo = l.Aggiungi();
    // Aggiungi also makes the new element the current one: after three additions the cursor stands
    // on index 2.
    EXPECT_EQ(l.Cursore(), 2);
    EXPECT_EQ(l.Corrente(), &terzo);
    // The rewind is needed before the loop. Adding left the cursor on the last element, so
    // counting from there would find one element and not three.
    l.Primo();
    EXPECT_EQ(l.Cursore(), 0);
    int visti = 0;
    for (; !l.Fine(); l.Successivo())
        ++visti;
    EXPECT_EQ(visti, 3);
    // Running off the end leaves no current element, so Corrente must be tested for null after a
    // loop as well as on an empty list.
    EXPECT_EQ(l.Corrente(), nullptr);
    l.Successivo(); // past the end it stays there
    EXPECT_TRUE(l.Fine());
    l.Reset();
    EXPECT_EQ(l.Conteggio(), 0);
    EXPECT_EQ(l.Corrente(), nullptr);
}

// The amount is the decimal as written, from exactly the texts the
// framework's StrXMLToFloat accepts.
TEST(ModelloFattura, ImportiComeScritti)
{
    // A comma alone is a decimal mark (12,5 is 12.5), but a point and a comma together make the
    // text unreadable and give 0. Outer spaces are dropped while an inner one gives 0. Trailing
    // zeros survive in 0.10, yet 0.00 becomes plain 0. The longest row has 30 digits before the
    // point and 8 after, exactly the 38 that are still accepted.
    const struct {
        const char *testo;
        const char *valore;
    } casi[] = {
        {"1234.56", "1234.56"},       {"1.234,56", "0"},        {"12,5", "12.5"},
        {"  0.10 ", "0.10"},          {"-2.675", "-2.675"},     {"+3", "3"},
        {".5", "0.5"},                {"5.", "5"},              {"1E2", "100"},
        {"1.5e-3", "0.0015"},         {"abc", "0"},             {"", "0"},
        {"1 000", "0"},               {"1..2", "0"},            {"0.00", "0"},
        {"100.12345678", "100.12345678"}, {"1E99999", "0"},     {"1&amp;5", "0"},
        {"123456789012345678901234567890.12345678", "123456789012345678901234567890.12345678"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.testo);
        const posting::TFTE_Importo v = posting::TFTE_Importo::DaTesto(QString::fromLatin1(c.testo));
        EXPECT_EQ(v.Testo(), QString::fromLatin1(c.valore));
        // Where the framework's real reading gives 0, so does ours.
        EXPECT_EQ(StrXMLToFloat(QString::fromLatin1(c.testo)) == 0, v.isZero());
    }
    // Past 38 significant digits an amount is out of any range: 0 (a real
    // would still hold its first 17 digits).
    EXPECT_TRUE(posting::TFTE_Importo::DaTesto("1234567890123456789012345678901234567890").isZero());
}

TEST(ModelloFattura, SommeConfrontiEArrotondamentoUnico)
{
    // Operands are built through DaTesto, so the sums and roundings below start from amounts read
    // the way a file's text is.
    auto I = [](const char *s) { return posting::TFTE_Importo::DaTesto(QString::fromLatin1(s)); };
    EXPECT_TRUE(I("100.00") + I("2.00") == I("102"));
    EXPECT_FALSE(I("100.00") + I("2.00") == I("102.01"));
    // 0.1 + 0.2 is exactly 0.3 here.
    EXPECT_TRUE(I("0.1") + I("0.2") == I("0.3"));
    // Equality looks at the value and not at the number of decimals written, as with 102.00 and
    // 102 above.
    EXPECT_TRUE(I("0") == I("0.000"));
    // Once, to two decimals, halves away from zero, from the exact value:
    // 0.004950 is 0.00 (going through four decimals first would give 0.01).
    const struct {
        const char *testo;
        const char *due;
    } arrotondati[] = {{"2.675", "2.68"}, {"-2.675", "-2.68"}, {"1.005", "1.01"}, {"1.015", "1.02"},
                       {"0.004950", "0"},  {"0.005", "0.01"},  {"102", "102"},   {"99.994999999", "99.99"}};
    for (const auto &c : arrotondati) {
        SCOPED_TRACE(c.testo);
        // The third decimal onward decides: 2.675 is exactly halfway and goes to 2.68, -2.675 goes
        // to -2.68, and 99.994999999 stays at 99.99 because its remainder is below half a cent.
        EXPECT_EQ(I(c.testo).Arrotonda(2), *platform::Importo::fromCanonical(QString::fromLatin1(c.due)));
    }
    // Digits dropped down to the 38th decimal still decide the rounding.
    EXPECT_EQ(I("0.90000000000000000000000000000000000000").Arrotonda(0), platform::Importo(1));
    EXPECT_EQ(I("-0.90000000000000000000000000000000000000").Arrotonda(0), platform::Importo(-1));
    // A file's amount past the range of an amount is refused, however many
    // digits it has: never a small amount left over from the overflow.
    for (const char *testo :
         {"12386278155922160070066835710516362897", "-12386278155922160070066835710516362897", "1E37"}) {
        SCOPED_TRACE(testo);
        // These values have 38 digits, so they are within what DaTesto reads as an amount; the
        // refusal concerns the much smaller range of platform::Importo.
        EXPECT_THROW(I(testo).Arrotonda(2), platform::ImportoOverflow);
    }
    // The exact upper edge: an Importo is a 64-bit count of ten-thousandths. 922337203685477.5807
    // is 9223372036854775807 of them, which is INT64_MAX, and one more no longer fits.
    EXPECT_THROW(I("922337203685477.5808").Arrotonda(4), platform::ImportoOverflow);
    EXPECT_EQ(I("922337203685477.5807").Arrotonda(4), platform::Importo::fromScaled(INT64_MAX));
}

// --- reading one file ----------------------------------------------------------------

QByteArray fattura(const QByteArray &dichiarazione, const QByteArray &denominazione)
{
    // The name is inserted as it is, without escaping, so that a case can pass a broken tag, an
    // entity reference or a lone Latin-1 byte. The declaration goes first, and an empty one gives
    // a file that has none.
    return dichiarazione
           + "<FatturaElettronica><FatturaElettronicaHeader><CessionarioCommittente><DatiAnagrafici>"
             "<Anagrafica><Denominazione>"
           + denominazione
           + "</Denominazione></Anagrafica></DatiAnagrafici></CessionarioCommittente></FatturaElettronicaHeader>"
             "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><Numero>1</Numero>"
             "</DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody></FatturaElettronica>";
}

// The input must be valid UTF-8, because fromUtf8 replaces bad bytes before the conversion. With
// marca false no byte order mark is written, and the reader has to find the byte order by itself.
QByteArray utf16(const QByteArray &utf8, bool bigEndian, bool marca)
{
    const QString s = QString::fromUtf8(utf8);
    QByteArray out;
    if (marca)
        out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : s) {
        // Each 16-bit unit is written by hand in the order asked for, whatever the machine's own
        // order: è (U+00E8) becomes 00 E8 in big endian and E8 00 in little endian.
        const char16_t u = c.unicode();
        if (bigEndian)
            out += char(u >> 8), out += char(u & 0xFF);
        else
            out += char(u & 0xFF), out += char(u >> 8);
    }
    return out;
}

TEST(LetturaFattura, CodificheEFormeTollerate)
{
    const QByteArray dUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray dLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const QByteArray dWin = "<?xml version='1.0' encoding='windows-1252'?>";
    const QByteArray dUtf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    const QString atteso = QString::fromUtf8("Caffè € Ł");
    // Expected names stay within windows-1252: € survives, while Ł has no place there and becomes
    // "?". The row mixing a lone E8 byte with a proper UTF-8 è expects both to read as è, so one
    // bad byte must not switch the whole file to Latin-1.
    const struct {
        const char *caso;
        QByteArray dati;
        QString denominazione; // null: no invoice recognised
    } casi[] = {
        {"UTF-8 con dichiarazione", fattura(dUtf8, "Caffè € Ł"), QString::fromUtf8("Caffè € ?")},
        {"UTF-8 senza dichiarazione", fattura("", "Caffè"), QString::fromUtf8("Caffè")},
        {"marca UTF-8 e spazi", "\xEF\xBB\xBF \r\n\t" + fattura(dUtf8, "Caffè"), QString::fromUtf8("Caffè")},
        {"marca UTF-8 che smentisce la dichiarazione", "\xEF\xBB\xBF" + fattura(dWin, "Caffè"),
         QString::fromUtf8("Caffè")},
        {"UTF-16 LE con marca", utf16(fattura(dUtf16, "Caffè € Ł"), false, true), QString::fromUtf8("Caffè € ?")},
        {"UTF-16 BE con marca", utf16(fattura(dUtf16, "Caffè"), true, true), QString::fromUtf8("Caffè")},
        {"UTF-16 LE senza marca", utf16(fattura(dUtf16, "Caffè"), false, false), QString::fromUtf8("Caffè")},
        {"UTF-16 BE senza marca", utf16(fattura("", "Caffè"), true, false), QString::fromUtf8("Caffè")},
        {"ISO-8859-1 dichiarato", fattura(dLatin, "Caff\xE8"), QString::fromUtf8("Caffè")},
        {"windows-1252 dichiarato", fattura(dWin, "Caff\xE8 \x80"), QString::fromUtf8("Caffè €")},
        {"byte Latin-1 in un file UTF-8", fattura(dUtf8, "Caff\xE8 e caffè"), QString::fromUtf8("Caffè e caffè")},
        {"byte Latin-1 senza dichiarazione", fattura("", "Perch\xE9"), QString::fromUtf8("Perché")},
        {"testo semplice", "Questa non è una fattura\n", QString()},
        {"vuoto", "", QString()},
        {"XML non ben formato", fattura(dUtf8, "<rotto>"), QString()},
        {"senza corpo",
         "<FatturaElettronica><FatturaElettronicaHeader><DatiTrasmissione/></FatturaElettronicaHeader>"
         "</FatturaElettronica>",
         QString()},
        {"senza intestazione", "<FatturaElettronica><FatturaElettronicaBody/></FatturaElettronica>", QString()},
        {"radice di altro nome",
         "<Qualunque><FatturaElettronicaHeader/><FatturaElettronicaBody/></Qualunque>", QString("")},
        {"entità esterna non caricata",
         "<!DOCTYPE F [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" + fattura("", "&x;"), QString("")},
    };
    Q_UNUSED(atteso);
    // One reader serves all the rows, so a refused file must not disturb the reading of the one
    // after it.
    posting::LettoreFatturaElettronica lettore;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        posting::TFTE_FatturaElettronica f;
        const bool letto = lettore.LeggiDati(c.dati, f);
        // Null and empty differ here: QString() expects the file to be refused, while QString("")
        // expects an accepted invoice with an empty name, as for a root of another name or an
        // external entity.
        EXPECT_EQ(letto, !c.denominazione.isNull());
        if (letto) {
            EXPECT_EQ(f.Header.CessionarioCommittente.DatiAnagrafici.Anagrafica.Denominazione, c.denominazione);
        }
    }
}

// An entity the file declares is not expanded: a few kilobytes of
// references to it would otherwise read as megabytes of text (and a file
// within the size limit as gigabytes).
TEST(LetturaFattura, UnaEntitaDichiarataNelFileNonVieneEspansa)
{
    // The entity stands for 1,000 characters and each reference takes 3 bytes, so the 1,000
    // references below are 3,000 bytes that would expand to a million characters.
    const QByteArray dtd = "<!DOCTYPE F [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]>";
    QByteArray riferimenti;
    for (int i = 0; i < 1000; ++i)
        riferimenti += "&a;";
    posting::LettoreFatturaElettronica lettore;
    // The references are tried both directly as the element's text and inside a child element,
    // since the two may be gathered along different paths.
    for (const QByteArray &denominazione : {"&a;" + riferimenti, "<b>" + riferimenti + "</b>"}) {
        const QByteArray dati = dtd + fattura("", denominazione);
        posting::TFTE_FatturaElettronica f;
        ASSERT_TRUE(lettore.LeggiDati(dati, f));
        const QString letta = f.Header.CessionarioCommittente.DatiAnagrafici.Anagrafica.Denominazione;
        // The size is asserted first, so a regression stops here and reports two numbers.
        ASSERT_LT(letta.size(), dati.size());
        EXPECT_TRUE(letta.isEmpty());
        // The number comes after the references in the file, so finding it shows that reading went
        // on past them.
        EXPECT_EQ(f.Body.DatiGenerali.DatiGeneraliDocumento.Numero, "1");
    }
}

TEST(LetturaFattura, IlFileDiPiuCorpiContaICorpi)
{
    posting::LettoreFatturaElettronica lettore;
    posting::TFTE_FatturaElettronica f;
    int corpi = 0;
    ASSERT_TRUE(lettore.Leggi(kDati + "intestazione.xml", f, &corpi));
    // The model has room for a single Body; the count is what tells the caller that the file holds
    // more.
    EXPECT_EQ(corpi, 2);
    EXPECT_EQ(f.Body.DatiGenerali.DatiGeneraliDocumento.Numero, "123/FE");
    EXPECT_FALSE(lettore.Leggi(kDati + "non-esiste.xml", f, &corpi));
    // The variable still held 2 from the successful read, so 0 shows that a failed read clears the
    // count.
    EXPECT_EQ(corpi, 0);
}

} // namespace
