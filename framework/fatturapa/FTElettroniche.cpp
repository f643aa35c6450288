/*
 * Turns the texts of an electronic invoice into values, and plain text into XML-safe text. Code
 * texts become ordinals through two helpers, a list search and a numbered series, with 0 for an
 * unknown code. Encoding and decoding work on Windows-1252 bytes and share one table of numeric
 * codes; the QString forms wrap them with the cp1252 conversions. The number and date readers
 * decode and trim first, then check the digits themselves before Qt converts, and answer 0 or a
 * null date instead of raising.
 */
#include "framework/fatturapa/FTElettroniche.h"

#include "framework/fatturapa/Cp1252.h"

#include <initializer_list>
#include <utility>

namespace {
using Voce = std::pair<const char *, std::uint8_t>;

std::uint8_t cerca(const QString &codice, std::initializer_list<Voce> voci)
{
    for (const Voce &v : voci)
        if (codice == QLatin1String(v.first))
            return v.second;
    return 0;
}

// "<prefisso>01" .. "<prefisso>NN" -> primo .. primo + NN - 1
std::uint8_t serie(const QString &codice, const char *prefisso, int da, int a, int primo, int cifre = 2)
{
    const QLatin1String p(prefisso);
    // The exact length makes "TD1" and "TD001" fail, and keeps "N2.1" from matching the plain "N"
    // series.
    if (!codice.startsWith(p) || codice.size() != p.size() + cifre)
        return 0;
    const QString num = codice.mid(p.size());
    // toInt() would also take a sign, so only ASCII digits get through.
    for (QChar c : num)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int n = num.toInt();
    // For "TD24" in the series 21 to 27 that starts at 15: 15 + 24 - 21 = 18.
    return (n >= da && n <= a) ? std::uint8_t(primo + n - da) : 0;
}
} // namespace

// RF03 is not in the list, so from RF04 on the ordinal is one below the code's number: RF19 gives
// 18. DescrizioneRegimeFiscale() relies on this numbering.
std::uint8_t StrToRegimeFiscale(const QString &c)
{
    return cerca(c, {{"RF01", 1}, {"RF02", 2}, {"RF04", 3}, {"RF05", 4}, {"RF06", 5}, {"RF07", 6},
                     {"RF08", 7}, {"RF09", 8}, {"RF10", 9}, {"RF11", 10}, {"RF12", 11}, {"RF13", 12},
                     {"RF14", 13}, {"RF15", 14}, {"RF16", 15}, {"RF17", 16}, {"RF18", 17}, {"RF19", 18}});
}

// The plain codes N1 to N7 take 1 to 7 and the subcodes follow without gaps: N2.1 and N2.2 give 8
// and 9, N3.1 to N3.6 give 10 to 15, N6.1 to N6.9 give 16 to 24.
std::uint8_t StrToNatura(const QString &c)
{
    if (std::uint8_t r = serie(c, "N", 1, 7, 1, 1))
        return r;
    if (std::uint8_t r = serie(c, "N2.", 1, 2, 8, 1))
        return r;
    if (std::uint8_t r = serie(c, "N3.", 1, 6, 10, 1))
        return r;
    return serie(c, "N6.", 1, 9, 16, 1);
}

std::uint8_t StrToTipoScontoMaggiorazione(const QString &c) { return cerca(c, {{"SC", 1}, {"MG", 2}}); }

// The ordinals do not follow the code numbers: TD01 to TD06 give 1 to 6, TD20 gives 10, TD16 to
// TD19 give 11 to 14, and TD21 to TD27 give 15 to 21. No code gives 7, 8 or 9.
std::uint8_t StrToTipoDocumento(const QString &c)
{
    if (std::uint8_t r = serie(c, "TD", 1, 6, 1))
        return r;
    if (std::uint8_t r = cerca(c, {{"TD20", 10}, {"TD16", 11}, {"TD17", 12}, {"TD18", 13}, {"TD19", 14}}))
        return r;
    return serie(c, "TD", 21, 27, 15);
}

std::uint8_t StrToEsigibilitaIVA(const QString &c) { return cerca(c, {{"I", 1}, {"D", 2}, {"S", 3}}); }

std::uint8_t StrToCondizioniPagamento(const QString &c) { return cerca(c, {{"TP01", 1}, {"TP02", 2}, {"TP03", 3}}); }

std::uint8_t StrToModalitaPagamento(const QString &c) { return serie(c, "MP", 1, 22, 1); }

std::uint8_t StrToTipoRitenuta(const QString &c) { return cerca(c, {{"RT01", 1}, {"RT02", 2}}); }

std::uint8_t StrToCausalePagamento(const QString &c)
{
    return cerca(c, {{"A", 1},   {"B", 2},   {"C", 3},   {"D", 4},   {"E", 5},   {"G", 6},   {"H", 7},
                     {"I", 8},   {"L", 9},   {"M", 10},  {"N", 11},  {"O", 12},  {"P", 13},  {"Q", 14},
                     {"R", 15},  {"S", 16},  {"T", 17},  {"U", 18},  {"V", 19},  {"W", 20},  {"X", 21},
                     {"Y", 22},  {"L1", 23}, {"M1", 24}, {"O1", 25}, {"V1", 26}});
}

std::uint8_t StrToTipoCassa(const QString &c) { return serie(c, "TC", 1, 22, 1); }

QString DescrizioneRegimeFiscale(std::uint8_t regime)
{
    // In the order of StrToRegimeFiscale(): entry 0 belongs to ordinal 1. A new regime needs a
    // line here, one there and a higher limit below.
    static const char *const testi[] = {
        "RF01 - Ordinario",
        "RF02 - Contribuenti minimi",
        "RF04 - Agricoltura e attività connesse e pesca",
        "RF05 - Vendita sali e tabacchi",
        "RF06 - Commercio dei fiammiferi",
        "RF07 - Editoria",
        "RF08 - Gestione di servizi di telefonia pubblica",
        "RF09 - Rivendita di documenti di trasporto pubblico e di sosta",
        "RF10 - Intrattenimenti, giochi e altre attività di cui alla tariffa allegata al D.P.R. n. 640/72",
        "RF11 - Agenzie di viaggi e turismo",
        "RF12 - Agriturismo",
        "RF13 - Vendite a domicilio",
        "RF14 - Rivendita di beni usati, di oggetti d'arte, d'antiquariato o da collezione",
        "RF15 - Agenzie di vendite all'asta di oggetti d'arte, antiquariato o da collezione",
        "RF16 - IVA per cassa P.A.",
        "RF17 - IVA per cassa",
        "RF18 - Altro",
        "RF19 - Forfettario",
    };
    if (regime < 1 || regime > 18)
        return QString();
    return QString::fromUtf8(testi[regime - 1]);
}

// ---------------------------------------------------------------------------
namespace {
// The values are Windows-1252 bytes, not Unicode numbers: euro is 128. Some bytes have two names,
// such as 181 for micro and mu, so a byte does not lead back to a single name.
const TFTE_EntitaXML kNominali[] = {
    {"exclamation", '!'}, {"quot", '"'}, {"percen", '%'}, {"amp", '&'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'},
    {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"yen", 165}, {"brvbar", 166}, {"sect", 167},
    {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171}, {"reg", 174}, {"macr", 175},
    {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181},
    {"para", 182}, {"middot", 183}, {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187},
    {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193},
    {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205},
    {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215}, {"Oslash", 216}, {"Ugrave", 217},
    {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223},
    {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229},
    {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239}, {"eth", 240}, {"ntilde", 241},
    {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245}, {"ouml", 246}, {"divide", 247},
    {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253},
    {"thorn", 254}, {"yuml", 255},
    {"OElig", 140}, {"oelig", 156}, {"Scaron", 138}, {"scaron", 154}, {"Yuml", 159}, {"fnof", 131},
    {"circ", 136}, {"tilde", 152}, {"beta", 223}, {"mu", 181}, {"euro", 128}, {"trade", 153}, {"asymp", 152},
};
constexpr int kQuantiNominali = int(sizeof kNominali / sizeof kNominali[0]);
static_assert(kQuantiNominali == 112);

// Every character of the code page's typographic block (128-159: quotes,
// dashes, the ellipsis a word processor types) is in: the print service
// reads each back, where a "?" would lose it.
struct TabellaNumerica {
    // Exactly filled by the constructor: 36 listed codes, then 3, 7 and 79 from the ranges make
    // 125. A further code needs a larger array first.
    unsigned char codici[125];
    int quanti = 0;
    // The same set indexed by byte, for the encoder's test; the decoder walks codici in order.
    bool presente[256] = {};
    TabellaNumerica()
    {
        auto add = [this](int c) {
            codici[quanti++] = static_cast<unsigned char>(c);
            presente[c] = true;
        };
        for (int c : {33, 34, 36, 38, 39, 60, 62, 96, 126, 128, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
                      140, 142, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 158, 159})
            add(c);
        for (int c = 161; c <= 163; ++c)
            add(c);
        for (int c = 165; c <= 171; ++c)
            add(c);
        for (int c = 176; c <= 254; ++c)
            add(c);
    }
};
const TabellaNumerica &numeriche()
{
    static const TabellaNumerica t;
    return t;
}

// Replaces every occurrence left to right; the text just put in is not
// searched again.
void sostituisci(QByteArray &testo, const QByteArray &da, const QByteArray &a)
{
    if (testo.indexOf(da) < 0)
        return;
    QByteArray out;
    out.reserve(testo.size());
    qsizetype p = 0;
    for (;;) {
        const qsizetype q = testo.indexOf(da, p);
        if (q < 0)
            break;
        out += testo.mid(p, q - p);
        out += a;
        // Moves past the match; da must not be empty, or p would stay put and the loop would not
        // end.
        p = q + da.size();
    }
    out += testo.mid(p);
    testo = out;
}
} // namespace

const TFTE_EntitaXML *EntitaXMLNominali(int &quante)
{
    quante = kQuantiNominali;
    return kNominali;
}

const unsigned char *EntitaXMLNumeriche(int &quante)
{
    quante = numeriche().quanti;
    return numeriche().codici;
}

QByteArray CodificaTestoXMLAnsi(const QByteArray &testoIn)
{
    // Characters written as they are. The ampersand, the angle brackets and the double quote are
    // not among them and so become numeric references.
    static const QByteArray ammessi =
        "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890 ,.-;:_\\/()[]=!?^*-+@#|%{}'";
    QByteArray testo = testoIn;
    // Done before the loop, because 0xB4 (180) is in the numeric table too and would come out as a
    // reference.
    testo.replace('\xB4', '\''); // stored apostrophes
    // The pair goes first: replaced one by one, CR and LF would leave two blanks.
    sostituisci(testo, "\r\n", " ");
    testo.replace('\r', ' ');
    testo.replace('\n', ' ');
    const TabellaNumerica &num = numeriche();
    QByteArray out;
    out.reserve(testo.size());
    for (char ch : testo) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The plain set wins over the table, which also lists "!" and the apostrophe. "A&B" gives
        // "A&#38;B", and a byte in neither set, such as a tab, gives "?".
        if (c != 0 && ammessi.contains(ch))
            out += ch;
        else if (num.presente[c])
            out += "&#" + QByteArray::number(int(c)) + ';';
        else
            out += '?';
    }
    return out;
}

QByteArray DecodificaTestoXMLAnsi(const QByteArray &testoIn)
{
    QByteArray testo = testoIn;
    // Every reference begins with "&", and only a replaced reference can
    // put one back: a text without any is left as it is by all of them.
    if (testo.contains('&')) {
        // The order of the table decides what a doubly written reference gives. "&amp;lt;" becomes
        // "&lt;" at the amp entry and a plain less-than sign at the later lt entry, while
        // "&amp;quot;" ends as "&quot;" because quot has already had its turn.
        for (const TFTE_EntitaXML &e : kNominali)
            sostituisci(testo, QByteArray("&") + e.nome + ';', QByteArray(1, char(e.carattere)));
        const TabellaNumerica &num = numeriche();
        // Only the decimal codes of the table are undone: "&#232;" becomes byte 232, while "&#65;"
        // or a hexadecimal reference stays as written.
        for (int i = 0; i < num.quanti; ++i)
            sostituisci(testo, "&#" + QByteArray::number(int(num.codici[i])) + ';',
                        QByteArray(1, char(num.codici[i])));
    }
    // Blanks and control characters at both ends go.
    qsizetype a = 0, b = testo.size();
    // The cast matters: where char is signed, accented letters are negative and would count as
    // blanks.
    while (a < b && static_cast<unsigned char>(testo[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(testo[b - 1]) <= ' ')
        --b;
    return testo.mid(a, b - a);
}

// The encoder's output is plain ASCII, so turning it back into a QString loses nothing; a
// character the code page cannot hold is already "?" by then.
QString CodificaTestoXML(const QString &testo) { return cp1252::decode(CodificaTestoXMLAnsi(cp1252::encode(testo))); }

QString DecodificaTestoXML(const QString &testo)
{
    // Plain ASCII without a reference, most of what an invoice holds, goes
    // through the code page and back unchanged: only its ends are trimmed,
    // without the two conversions. An empty or all-blank text takes the
    // long way, which gives it its usual empty value.
    const QChar *c = testo.constData();
    const qsizetype n = testo.size();
    bool semplice = true;
    for (qsizetype i = 0; i < n && semplice; ++i)
        semplice = c[i].unicode() < 0x80 && c[i] != QLatin1Char('&');
    if (semplice) {
        qsizetype a = 0, b = n;
        while (a < b && c[a].unicode() <= ' ')
            ++a;
        while (b > a && c[b - 1].unicode() <= ' ')
            --b;
        if (a < b)
            return a == 0 && b == n ? testo : testo.mid(a, b - a);
    }
    return cp1252::decode(DecodificaTestoXMLAnsi(cp1252::encode(testo)));
}

namespace {
bool soloCifre(const QString &s)
{
    // An empty text is no number, which lets the callers reject a lone sign, a missing exponent or
    // a short date with one test.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

std::int32_t StrXMLToInt(const QString &testo)
{
    QString t = DecodificaTestoXML(testo);
    QString cifre = t;
    // Only one sign is taken off, and only from the copy that is checked; t keeps it for the
    // conversion.
    if (cifre.startsWith(QLatin1Char('-')) || cifre.startsWith(QLatin1Char('+')))
        cifre = cifre.mid(1);
    if (!soloCifre(cifre))
        return 0;
    bool ok = false;
    // Digits beyond the 32-bit range make ok false, so "2147483648" gives 0.
    const int v = t.toInt(&ok); // C locale: no group separators
    return ok ? v : 0;
}

double StrXMLToFloat(const QString &testo)
{
    QString t = DecodificaTestoXML(testo);
    // Only the first point changes, so "1.234.56" becomes "1,234.56" and fails the digit test on
    // its decimals. A text already written with a comma passes: "1,5" gives 1.5.
    const int punto = t.indexOf(QLatin1Char('.'));
    if (punto >= 0)
        t[punto] = QLatin1Char(',');
    // The module's decimal separator is ","; no other separator is accepted.
    QString mantissa = t, esponente;
    const int e = t.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    // The exponent is checked apart from the mantissa. "-12.50E1" leaves "1" here and "12,50"
    // below, and converts to -125; "1E" has no digits after the E and gives 0.
    if (e >= 0) {
        mantissa = t.left(e);
        esponente = t.mid(e + 1);
        if (esponente.startsWith(QLatin1Char('-')) || esponente.startsWith(QLatin1Char('+')))
            esponente = esponente.mid(1);
        if (!soloCifre(esponente))
            return 0;
    }
    if (mantissa.startsWith(QLatin1Char('-')) || mantissa.startsWith(QLatin1Char('+')))
        mantissa = mantissa.mid(1);
    const int virgola = mantissa.indexOf(QLatin1Char(','));
    const QString intera = virgola < 0 ? mantissa : mantissa.left(virgola);
    const QString decimali = virgola < 0 ? QString() : mantissa.mid(virgola + 1);
    if (intera.isEmpty() && decimali.isEmpty())
        return 0;
    if ((!intera.isEmpty() && !soloCifre(intera)) || (!decimali.isEmpty() && !soloCifre(decimali)))
        return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok); // C locale
    return ok ? v : 0;
}

QDate StrXMLToData(const QString &testo)
{
    const QString t = DecodificaTestoXML(testo);
    // The parts are taken by position from YYYY-MM-DD. The characters between them are not looked
    // at, nor is what follows the tenth, so "2024-03-15+01:00" gives 15 March 2024.
    const QString a = t.mid(0, 4), m = t.mid(5, 2), g = t.mid(8, 2);
    if (!soloCifre(a) || !soloCifre(m) || !soloCifre(g))
        return QDate();
    const QDate d(a.toInt(), m.toInt(), g.toInt());
    return d.isValid() ? d : QDate();
}
