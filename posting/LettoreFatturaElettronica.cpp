#include "posting/LettoreFatturaElettronica.h"

#include "framework/fatturapa/Cp1252.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>

#include <cstring>
#include <new>

namespace posting {

namespace {

bool spazio(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the valid UTF-8 sequence at p (1 to 4), or 0 when the bytes
// there are no valid sequence (overlong forms and surrogates included).
int sequenzaUtf8(const unsigned char *p, const unsigned char *fine)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int n;
    unsigned int min, v;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, v = c & 0x07;
    } else
        return 0;
    if (fine - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    return n;
}

void aggiungiUtf8(QByteArray &out, char16_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-8 as it stands where valid; every other byte as its Windows-1252
// character. The `n` bytes from `inizio` of `file`.
QByteArray utf8ConRipiego(const QByteArray &file, qsizetype inizio, qsizetype n)
{
    const char *dati = file.constData() + inizio;
    const auto *p = reinterpret_cast<const unsigned char *>(dati);
    const unsigned char *fine = p + n;
    const unsigned char *q = p;
    while (q < fine) {
        // Eight plain ASCII bytes at a time: most of a file.
        if (fine - q >= 8) {
            quint64 otto;
            std::memcpy(&otto, q, 8);
            if ((otto & 0x8080808080808080ULL) == 0) {
                q += 8;
                continue;
            }
        }
        const int l = sequenzaUtf8(q, fine);
        if (l == 0)
            break;
        q += l;
    }
    if (q == fine)
        return file.mid(inizio, n); // valid throughout: as it is, not copied when whole
    QByteArray out;
    out.reserve(n + 16);
    out.append(dati, q - p);
    while (q < fine) {
        const int l = sequenzaUtf8(q, fine);
        if (l > 0) {
            out.append(reinterpret_cast<const char *>(q), l);
            q += l;
        } else {
            aggiungiUtf8(out, cp1252::toUnicode(*q));
            ++q;
        }
    }
    return out;
}

// The encoding named by the XML declaration at the start of `t` (lower case),
// empty when none is declared.
QByteArray codificaDichiarata(const char *t, qsizetype n)
{
    if (n < 5 || std::strncmp(t, "<?xml", 5) != 0)
        return {};
    const QByteArray testa = QByteArray(t, qMin<qsizetype>(n, 256));
    const qsizetype fine = testa.indexOf("?>");
    const QByteArray dich = fine < 0 ? testa : testa.left(fine);
    const qsizetype e = dich.indexOf("encoding");
    if (e < 0)
        return {};
    qsizetype i = e + 8;
    while (i < dich.size() && spazio(uchar(dich[i])))
        ++i;
    if (i >= dich.size() || dich[i] != '=')
        return {};
    ++i;
    while (i < dich.size() && spazio(uchar(dich[i])))
        ++i;
    if (i >= dich.size() || (dich[i] != '"' && dich[i] != '\''))
        return {};
    const char virgolette = dich[i];
    const qsizetype chiusa = dich.indexOf(virgolette, i + 1);
    if (chiusa < 0)
        return {};
    return dich.mid(i + 1, chiusa - i - 1).trimmed().toLower();
}

// Drops leading blanks; false when what is left does not start with "<".
bool daPrimoMinore(QByteArray &t)
{
    qsizetype i = 0;
    while (i < t.size() && spazio(uchar(t[i])))
        ++i;
    if (i >= t.size() || t[i] != '<')
        return false;
    if (i > 0)
        t.remove(0, i);
    return true;
}

QByteArray daUtf16(const unsigned char *p, qsizetype n, bool bigEndian)
{
    QString s;
    s.resize(n / 2);
    for (qsizetype i = 0; i + 1 < n; i += 2)
        s[i / 2] = QChar(bigEndian ? char16_t((p[i] << 8) | p[i + 1]) : char16_t(p[i] | (p[i + 1] << 8)));
    return s.toUtf8();
}

} // namespace

bool TestoXmlUtf8(const QByteArray &file, QByteArray &utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(file.constData());
    const qsizetype n = file.size();
    utf8.clear();
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        utf8 = daUtf16(p + 2, n - 2, p[0] == 0xFE);
        return daPrimoMinore(utf8);
    }
    // UTF-16 without a mark: the first character (a blank or "<") has a zero
    // byte beside it.
    if (n >= 2 && (p[1] == 0) != (p[0] == 0)) {
        utf8 = daUtf16(p, n, p[0] == 0);
        return daPrimoMinore(utf8);
    }
    const bool marcaUtf8 = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    qsizetype inizio = marcaUtf8 ? 3 : 0;
    while (inizio < n && spazio(p[inizio]))
        ++inizio;
    if (inizio >= n || p[inizio] != '<')
        return false;
    const char *t = file.constData() + inizio;
    const qsizetype m = n - inizio;
    // The mark says UTF-8 whatever the declaration says.
    const QByteArray codifica = marcaUtf8 ? QByteArray() : codificaDichiarata(t, m);
    if (codifica == "iso-8859-1" || codifica == "iso8859-1" || codifica == "iso_8859-1" || codifica == "latin1"
        || codifica == "latin-1" || codifica == "l1") {
        utf8 = QString::fromLatin1(t, m).toUtf8();
    } else if (codifica == "windows-1252" || codifica == "cp1252" || codifica == "x-cp1252") {
        utf8 = cp1252::decode(QByteArray::fromRawData(t, m)).toUtf8();
    } else {
        utf8 = utf8ConRipiego(file, inizio, m);
    }
    return true;
}

LettoreFatturaElettronica::LettoreFatturaElettronica()
{
    xmlInitParser();
    m_ctxt = xmlNewParserCtxt();
    if (!m_ctxt)
        throw std::bad_alloc();
    // Comments and processing instructions are no content: never made into
    // nodes, so the text around one stays one text ("12<!-- -->/FE" reads as
    // "12/FE") and a value is never read from a comment's text.
    m_ctxt->sax->comment = nullptr;
    m_ctxt->sax->processingInstruction = nullptr;
}

LettoreFatturaElettronica::~LettoreFatturaElettronica() { xmlFreeParserCtxt(m_ctxt); }

bool LettoreFatturaElettronica::Leggi(const QString &percorso, TFTE_FatturaElettronica &fattura, int *corpi)
{
    fattura.Reset();
    if (corpi)
        *corpi = 0;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return Leggi(f, fattura, corpi);
}

bool LettoreFatturaElettronica::Leggi(QFile &file, TFTE_FatturaElettronica &fattura, int *corpi)
{
    fattura.Reset();
    if (corpi)
        *corpi = 0;
    const qint64 dimensione = file.size();
    if (dimensione > DimensioneMassimaFile)
        return false;
    // As many bytes as the file has, and one more: a buffer of the limit's
    // size for every file would cost its allocation each time. A file grown
    // since its size was asked is read on up to one byte past the limit,
    // and refused past it, never loaded whole.
    QByteArray dati = file.read(dimensione + 1);
    if (dati.size() > dimensione)
        dati += file.read(DimensioneMassimaFile + 1 - dati.size());
    if (dati.size() > DimensioneMassimaFile)
        return false;
    return LeggiDati(dati, fattura, corpi);
}

bool LettoreFatturaElettronica::LeggiDati(const QByteArray &dati, TFTE_FatturaElettronica &fattura, int *corpi)
{
    fattura.Reset();
    if (corpi)
        *corpi = 0;
    QByteArray utf8;
    if (!TestoXmlUtf8(dati, utf8))
        return false;
    // No network, no DTD loaded, no entity expanded (so no external one is
    // ever fetched); the text is UTF-8 whatever its declaration says.
    const int opzioni = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING
                        | XML_PARSE_NOCDATA;
    xmlDoc *doc = xmlCtxtReadMemory(m_ctxt, utf8.constData(), int(utf8.size()), nullptr, "UTF-8", opzioni);
    if (!doc)
        return false;
    struct Libera {
        xmlDoc *d;
        ~Libera() { xmlFreeDoc(d); }
    } libera{doc};
    if (!m_ctxt->wellFormed)
        return false;
    xmlNode *radice = xmlDocGetRootElement(doc);
    if (!radice)
        return false;
    const NodoXml documento(radice);
    if (corpi)
        for (NodoXml n = documento.firstChild(); !n.isNull(); n = n.nextSibling())
            if (n.nomeLocaleUguale("FatturaElettronicaBody"))
                ++*corpi;
    try {
        fattura.CaricaDaNodo(documento);
    } catch (const TFTE_Errore &) {
        return false;
    }
    return true;
}

} // namespace posting
