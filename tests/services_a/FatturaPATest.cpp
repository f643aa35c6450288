// FatturaPA code routines, XML text routines and the Windows-1252 table.

#include "framework/fatturapa/Cp1252.h"
#include "framework/fatturapa/FTElettroniche.h"
#include "platform/core/Formats.h"

#include "tests/services_a/QtPrint.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Fn = std::uint8_t (*)(const QString &);
struct CodeCase {
    Fn fn;
    const char *name;
    const char *code;
    int expected;
};

TEST(FatturaPACodes, OrdinalsOfEveryTable)
{
    const CodeCase cases[] = {
        {StrToRegimeFiscale, "RF", "RF01", 1},   {StrToRegimeFiscale, "RF", "RF02", 2},
        {StrToRegimeFiscale, "RF", "RF04", 3},   {StrToRegimeFiscale, "RF", "RF10", 9},
        {StrToRegimeFiscale, "RF", "RF19", 18},  {StrToRegimeFiscale, "RF", "RF03", 0},
        {StrToRegimeFiscale, "RF", "rf01", 0},   {StrToRegimeFiscale, "RF", " RF01", 0},
        {StrToRegimeFiscale, "RF", "RF20", 0},   {StrToRegimeFiscale, "RF", "", 0},
        {StrToNatura, "N", "N1", 1},             {StrToNatura, "N", "N7", 7},
        {StrToNatura, "N", "N2.1", 8},           {StrToNatura, "N", "N2.2", 9},
        {StrToNatura, "N", "N3.1", 10},          {StrToNatura, "N", "N3.6", 15},
        {StrToNatura, "N", "N6.1", 16},          {StrToNatura, "N", "N6.9", 24},
        {StrToNatura, "N", "N2.3", 0},           {StrToNatura, "N", "N8", 0},
        {StrToNatura, "N", "N3.7", 0},           {StrToNatura, "N", "N0", 0},
        {StrToNatura, "N", "N01", 0},            {StrToNatura, "N", "N6.10", 0},
        {StrToTipoScontoMaggiorazione, "SM", "SC", 1}, {StrToTipoScontoMaggiorazione, "SM", "MG", 2},
        {StrToTipoScontoMaggiorazione, "SM", "sc", 0},
        {StrToTipoDocumento, "TD", "TD01", 1},   {StrToTipoDocumento, "TD", "TD06", 6},
        {StrToTipoDocumento, "TD", "TD20", 10},  {StrToTipoDocumento, "TD", "TD16", 11},
        {StrToTipoDocumento, "TD", "TD19", 14},  {StrToTipoDocumento, "TD", "TD21", 15},
        {StrToTipoDocumento, "TD", "TD27", 21},  {StrToTipoDocumento, "TD", "TD07", 0},
        {StrToTipoDocumento, "TD", "TD08", 0},   {StrToTipoDocumento, "TD", "TD28", 0},
        {StrToTipoDocumento, "TD", "TD00", 0},   {StrToTipoDocumento, "TD", "TD1", 0},
        {StrToEsigibilitaIVA, "ES", "I", 1},     {StrToEsigibilitaIVA, "ES", "D", 2},
        {StrToEsigibilitaIVA, "ES", "S", 3},     {StrToEsigibilitaIVA, "ES", "X", 0},
        {StrToCondizioniPagamento, "TP", "TP01", 1}, {StrToCondizioniPagamento, "TP", "TP03", 3},
        {StrToCondizioniPagamento, "TP", "TP04", 0},
        {StrToModalitaPagamento, "MP", "MP01", 1}, {StrToModalitaPagamento, "MP", "MP22", 22},
        {StrToModalitaPagamento, "MP", "MP23", 0}, {StrToModalitaPagamento, "MP", "MP1", 0},
        {StrToTipoRitenuta, "RT", "RT01", 1},    {StrToTipoRitenuta, "RT", "RT02", 2},
        {StrToTipoRitenuta, "RT", "RT03", 0},
        {StrToCausalePagamento, "CP", "A", 1},   {StrToCausalePagamento, "CP", "E", 5},
        {StrToCausalePagamento, "CP", "G", 6},   {StrToCausalePagamento, "CP", "I", 8},
        {StrToCausalePagamento, "CP", "L", 9},   {StrToCausalePagamento, "CP", "Y", 22},
        {StrToCausalePagamento, "CP", "L1", 23}, {StrToCausalePagamento, "CP", "M1", 24},
        {StrToCausalePagamento, "CP", "O1", 25}, {StrToCausalePagamento, "CP", "V1", 26},
        {StrToCausalePagamento, "CP", "F", 0},   {StrToCausalePagamento, "CP", "J", 0},
        {StrToCausalePagamento, "CP", "K", 0},   {StrToCausalePagamento, "CP", "Z", 0},
        {StrToCausalePagamento, "CP", "M2", 0},  {StrToCausalePagamento, "CP", "a", 0},
        {StrToTipoCassa, "TC", "TC01", 1},       {StrToTipoCassa, "TC", "TC22", 22},
        {StrToTipoCassa, "TC", "TC23", 0},       {StrToTipoCassa, "TC", "TC00", 0},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(int(c.fn(QString::fromLatin1(c.code))), c.expected) << c.name << " " << c.code;
}

TEST(FatturaPACodes, SeriesAreDenseAndDistinct)
{
    // Every ordinal of a series appears once: no gap, no duplicate.
    std::set<int> tc, mp, natura, td;
    for (int i = 1; i <= 22; ++i) {
        tc.insert(StrToTipoCassa(QString::asprintf("TC%02d", i)));
        mp.insert(StrToModalitaPagamento(QString::asprintf("MP%02d", i)));
    }
    EXPECT_EQ(tc.size(), 22u);
    EXPECT_EQ(*tc.begin(), 1);
    EXPECT_EQ(mp.size(), 22u);
    for (const char *n : {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N2.1", "N2.2", "N3.1", "N3.2", "N3.3",
                          "N3.4", "N3.5", "N3.6", "N6.1", "N6.2", "N6.3", "N6.4", "N6.5", "N6.6", "N6.7",
                          "N6.8", "N6.9"})
        natura.insert(StrToNatura(n));
    EXPECT_EQ(natura.size(), 24u);
    EXPECT_EQ(*natura.rbegin(), 24);
    for (int i = 1; i <= 27; ++i)
        td.insert(StrToTipoDocumento(QString::asprintf("TD%02d", i)));
    td.erase(0);
    EXPECT_EQ(td, (std::set<int>{1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
}

TEST(FatturaPACodes, FiscalRegimeDescriptions)
{
    EXPECT_EQ(DescrizioneRegimeFiscale(0), "");
    EXPECT_EQ(DescrizioneRegimeFiscale(StrToRegimeFiscale("RF01")), "RF01 - Ordinario");
    EXPECT_EQ(DescrizioneRegimeFiscale(StrToRegimeFiscale("RF04")),
              QString::fromUtf8("RF04 - Agricoltura e attività connesse e pesca"));
    EXPECT_EQ(DescrizioneRegimeFiscale(StrToRegimeFiscale("RF19")), "RF19 - Forfettario");
    EXPECT_EQ(DescrizioneRegimeFiscale(19), "");
    // Each description starts with the code that gives its ordinal.
    for (int i = 1; i <= 18; ++i)
        EXPECT_EQ(StrToRegimeFiscale(DescrizioneRegimeFiscale(i).left(4)), i);
}

TEST(XmlText, EntityTablesHaveTheDocumentedShape)
{
    int n = 0;
    const TFTE_EntitaXML *named = EntitaXMLNominali(n);
    ASSERT_EQ(n, 112);
    EXPECT_STREQ(named[0].nome, "exclamation");
    EXPECT_STREQ(named[3].nome, "amp");
    EXPECT_STREQ(named[7].nome, "iexcl");
    EXPECT_EQ(named[7].carattere, 161);
    EXPECT_STREQ(named[98].nome, "yuml");
    EXPECT_EQ(named[98].carattere, 255);
    EXPECT_STREQ(named[111].nome, "asymp");
    // Latin-1 part: 161..255 without 164, 172 and 173, in code order.
    for (int i = 8; i < 99; ++i)
        EXPECT_LT(named[i - 1].carattere, named[i].carattere);
    for (int i = 7; i < 99; ++i)
        EXPECT_TRUE(named[i].carattere != 164 && named[i].carattere != 172 && named[i].carattere != 173);
    const unsigned char *num = EntitaXMLNumeriche(n);
    ASSERT_EQ(n, 125);
    EXPECT_EQ(num[0], 33);
    EXPECT_EQ(num[124], 254);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(num[i - 1], num[i]);
    // Every character of the code page from 128 to 159 (five codes there
    // are no character).
    const std::set<int> codici(num, num + n);
    for (int c = 128; c < 160; ++c)
        EXPECT_EQ(codici.count(c), c == 129 || c == 141 || c == 143 || c == 144 || c == 157 ? 0u : 1u) << c;
}

TEST(XmlText, Encode)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"Fattura n. 12/2024 (saldo)", "Fattura n. 12/2024 (saldo)"},
        {QString::fromUtf8("Caffè"), "Caff&#232;"},
        {"A & B", "A &#38; B"},
        {"<a href=\"x\">", "&#60;a href=&#34;x&#34;&#62;"},
        {QString::fromUtf8("10 ¤ ¬"), "10 ? ?"},
        {"a\tb", "a?b"},
        {"riga1\r\nriga2\r\n", "riga1 riga2 "},
        {"a\rb\nc", "a b c"},
        {QString::fromUtf8("l´auto l'auto"), "l'auto l'auto"},
        {"!?'%", "!?'%"},
        {QString::fromUtf8("€ 5 $"), "&#128; 5 &#36;"},
        // Every character of the code page's typographic block is kept.
        {QString::fromUtf8("l’anno “nuovo” – saldo…"), "l&#146;anno &#147;nuovo&#148; &#150; saldo&#133;"},
        {QString::fromUtf8("‚ƒ„†‡ˆ‰‹‘•—›"),
         "&#130;&#131;&#132;&#134;&#135;&#136;&#137;&#139;&#145;&#149;&#151;&#155;"},
        {QString::fromUtf8("ÿ"), "?"},        // 255 is in no table
        {QString::fromUtf8("\u00A0"), "?"},   // nor is the no-break space
        {QString::fromUtf8("漢"), "?"},      // not in the code page
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodificaTestoXML(c.in), c.out) << c.in.toStdString();
}

TEST(XmlText, Decode)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"&amp;lt;", "<"},
        {"&lt;b&gt; &quot;x&quot; &apos;", "<b> \"x\" '"},
        {"&#160;x&#xE8;", "&#160;x&#xE8;"},
        {"&euro;", QString::fromUtf8("€")},
        {"&#128;", QString::fromUtf8("€")},
        {"Caff&#232; &egrave;", QString::fromUtf8("Caffè è")},
        {"&AElig;&aelig;&OElig;", QString::fromUtf8("ÆæŒ")},
        {"&curren;&not;&shy;", "&curren;&not;&shy;"},
        {"  \t testo \r\n", "testo"},
        {"&EURO;", "&EURO;"},
        {"&amp;#38;", "&"}, // "&#38;" is produced by amp and then decoded by the numeric pass
        {QString::fromUtf8("\x01 IT01234567890\x7f\x1f "), QString::fromUtf8("IT01234567890\x7f")},
        {"2026-11-02", "2026-11-02"},
        {QString::fromUtf8(" città "), QString::fromUtf8("città")},
        {QString::fromUtf8("漢 a"), "? a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodificaTestoXML(c.in), c.out) << c.in.toStdString();
    for (const QString &vuoto : {QString(), QString(""), QString("  \t ")})
        EXPECT_TRUE(DecodificaTestoXML(vuoto).isEmpty());
}

// A supplier's text with the code page's typographic references reads as
// typed, and written again gives the same references back.
TEST(XmlText, TypographicReferencesReadAndWrittenBack)
{
    const struct {
        QString in;
        QString letto;
    } cases[] = {
        {"l&#146;anno &#147;nuovo&#148; &#150; saldo&#133;", QString::fromUtf8("l’anno “nuovo” – saldo…")},
        {"&#128; &#153; &#156;&#159;", QString::fromUtf8("€ ™ œŸ")},
        {"&#146;&#146;", QString::fromUtf8("’’")},
        {"&#1460;", "&#1460;"}, // a longer number is not one of them
    };
    for (const auto &c : cases) {
        const QString letto = DecodificaTestoXML(c.in);
        EXPECT_EQ(letto, c.letto) << c.in.toStdString();
        EXPECT_EQ(CodificaTestoXML(letto), c.in == "&#1460;" ? "&#38;#1460;" : c.in) << c.in.toStdString();
    }
}

TEST(XmlText, RoundTripOfTheCodePage)
{
    QByteArray all;
    for (int c = 33; c < 256; ++c)
        if (c != 127 && c != 0xB4)
            all += char(c);
    const QByteArray enc = CodificaTestoXMLAnsi(all);
    for (char ch : enc) // pure ASCII, nothing that would break XML
        EXPECT_TRUE(uchar(ch) < 128 && ch != '<' && ch != '>' && ch != '"') << int(uchar(ch));
    const QByteArray dec = DecodificaTestoXMLAnsi(enc);
    ASSERT_EQ(dec.size(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (dec[i] != '?') {
            EXPECT_EQ(dec[i], all[i]) << i;
        }
    }
}

TEST(XmlText, NumbersAndDates)
{
    fmt::setEntryFormats(false);
    EXPECT_EQ(StrXMLToInt("123"), 123);
    EXPECT_EQ(StrXMLToInt(" -45 "), -45);
    EXPECT_EQ(StrXMLToInt("12a"), 0);
    EXPECT_EQ(StrXMLToInt("1.000"), 0);
    EXPECT_EQ(StrXMLToInt("99999999999"), 0);
    EXPECT_EQ(StrXMLToInt(""), 0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1234.56"), 1234.56);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("-0.50"), -0.5);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("22"), 22.0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1,234.56"), 0.0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1.234.56"), 0.0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("abc"), 0.0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat(""), 0.0);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1.5E3"), 1500.0);
    EXPECT_EQ(StrXMLToData("2024-02-29T10:00:00"), QDate(2024, 2, 29));
    EXPECT_EQ(StrXMLToData("2024-02-29"), QDate(2024, 2, 29));
    EXPECT_FALSE(StrXMLToData("2024-02-30").isValid());
    EXPECT_FALSE(StrXMLToData("29/02/2024").isValid());
    EXPECT_FALSE(StrXMLToData("").isValid());
    EXPECT_FALSE(StrXMLToData("2024-2-9").isValid());
}

TEST(XmlText, IndependentOfTheFormatSettings)
{
    // The reader of XML numbers must not follow the decimal separator a
    // caller happens to have set.
    fmt::settings().decimalSeparator = '.';
    fmt::settings().thousandSeparator = ',';
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1234.56"), 1234.56);
    EXPECT_DOUBLE_EQ(StrXMLToFloat("1,234.56"), 0.0);
    fmt::setEntryFormats(false);
}

// A minimal DOM node with the calls the node readers use.
struct FakeNode {
    QString value;
    QList<FakeNode> children;
    bool element = true;
    bool hasChildNodes() const { return !children.isEmpty(); }
    FakeNode firstChild() const { return children.value(0); }
    QString nodeValue() const { return element ? QString() : value; }
    FakeNode toElement() const
    {
        FakeNode n = *this;
        if (!element)
            n.value = QString(), n.children.clear();
        return n;
    }
    bool isNull() const { return !element; }
    QString text() const
    {
        QString t = value;
        for (const FakeNode &c : children)
            t += c.element ? c.text() : c.value;
        return t;
    }
};

TEST(XmlText, NodeReaders)
{
    FakeNode textChild{"  1234.50 ", {}, false};
    FakeNode importo{QString(), {textChild}, true};
    EXPECT_EQ(ValoreNodoStr(importo), "1234.50");
    EXPECT_DOUBLE_EQ(ValoreNodoFloat(importo), 1234.5);
    FakeNode data{QString(), {FakeNode{"2024-01-31", {}, false}}, true};
    EXPECT_EQ(ValoreNodoData(data), QDate(2024, 1, 31));
    FakeNode numero{QString(), {FakeNode{"42", {}, false}}, true};
    EXPECT_EQ(ValoreNodoInt(numero), 42);
    FakeNode vuoto{QString(), {}, true};
    EXPECT_EQ(ValoreNodoStr(vuoto), "");
    FakeNode ref{QString(), {FakeNode{"Rossi &amp; Figli", {}, false}}, true};
    EXPECT_EQ(ValoreNodoStr(ref), "Rossi & Figli");
}

TEST(Cp1252, TableAgainstKnownCharacters)
{
    EXPECT_EQ(cp1252::toUnicode(0x80), u'\u20AC');
    EXPECT_EQ(cp1252::toUnicode(0x9F), u'\u0178');
    EXPECT_EQ(cp1252::toUnicode(0xE8), u'\u00E8');
    EXPECT_EQ(cp1252::toUnicode(0x81), u'\u0081');
    unsigned char b = 0;
    EXPECT_TRUE(cp1252::fromUnicode(u'\u2019', b));
    EXPECT_EQ(b, 0x92);
    EXPECT_FALSE(cp1252::fromUnicode(u'\u0100', b));
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(cp1252::fromUnicode(cp1252::toUnicode(uchar(i)), b));
        EXPECT_EQ(b, i);
    }
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("è€😀")), QByteArray("\xE8\x80?"));
}

} // namespace
