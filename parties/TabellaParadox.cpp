#include "parties/TabellaParadox.h"

#include "platform/core/Importo.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <iconv.h>
#include <paradox.h>
}

namespace parties {

namespace {

// The library reports through a callback; its words become part of the
// reason the user reads.
void raccogliErrore(pxdoc_t *, int livello, const char *messaggio, void *dati)
{
    if (livello == PX_Warning || !messaggio || !dati)
        return;
    auto *errori = static_cast<QStringList *>(dati);
    const QString m = QString::fromLocal8Bit(messaggio).trimmed();
    if (!m.isEmpty() && !errori->contains(m))
        errori->append(m);
}

struct Documento {
    pxdoc_t *doc = nullptr;
    FILE *fp = nullptr;
    ~Documento()
    {
        if (doc)
            PX_delete(doc);
        if (fp)
            std::fclose(fp);
    }
};

struct Conversione {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Conversione()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    // False when the bytes are not text of the file's code page.
    bool testo(const char *dati, int lunghezza, QString &out) const
    {
        const int n = int(strnlen(dati, size_t(lunghezza)));
        QByteArray in(dati, n), buf(n * 4 + 4, '\0');
        char *ip = in.data(), *op = buf.data();
        size_t il = size_t(n), ol = size_t(buf.size());
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1))
            return false;
        out = QString::fromUtf8(buf.constData(), int(op - buf.data()));
        return true;
    }
};

// The file's bytes, read once, handed to the library as a stream. The
// library follows the chain of data blocks that the file itself describes
// while it opens the table, and a damaged file (a chain that comes back to
// an earlier block, a header that garbles the blocks' links) keeps it going
// for ever. So while it opens the table the stream refuses a position past
// the end of the file and answers a bounded number of calls, some times
// what reading every byte of the file one at a time takes; a refusal is an
// error the library reports.
struct Sorgente {
    QByteArray dati;
    qint64 posizione = 0;
    qint64 chiamate = 0;
    qint64 limite = -1; // no bound: -1

    bool esaurita() { return limite >= 0 && ++chiamate > limite; }

    static ssize_t leggi(void *c, char *buf, size_t n)
    {
        auto *s = static_cast<Sorgente *>(c);
        if (s->esaurita())
            return -1;
        const qint64 resto = s->dati.size() - s->posizione;
        const size_t k = resto > 0 ? std::min<size_t>(n, size_t(resto)) : 0;
        if (k > 0)
            std::memcpy(buf, s->dati.constData() + s->posizione, k);
        s->posizione += qint64(k);
        return ssize_t(k);
    }
    static int sposta(void *c, off64_t *scarto, int da)
    {
        auto *s = static_cast<Sorgente *>(c);
        if (s->esaurita())
            return -1;
        const qint64 base = da == SEEK_SET ? 0 : da == SEEK_CUR ? s->posizione : s->dati.size();
        const qint64 p = base + qint64(*scarto);
        if (p < 0 || (s->limite >= 0 && p > s->dati.size()))
            return -1;
        s->posizione = p;
        *scarto = p;
        return 0;
    }
};

} // namespace

bool TabellaParadox::Leggi(const QString &file, const QStringList &campi, std::vector<Riga> &righe, QString &errore)
{
    righe.clear();
    const QFileInfo info(file);
    if (!info.exists()) {
        errore = QStringLiteral("il file \"%1\" non esiste").arg(file);
        return false;
    }
    if (!info.isFile()) {
        errore = QStringLiteral("\"%1\" non è un file").arg(file);
        return false;
    }
    QStringList erroriLibreria;
    auto conMotivo = [&](const QString &testo) {
        errore = QStringLiteral("%1: %2").arg(file, testo);
        if (!erroriLibreria.isEmpty())
            errore += QStringLiteral(" (") + erroriLibreria.join(QStringLiteral("; ")) + QLatin1Char(')');
        return false;
    };

    // Read only, whole, at once: the old program may still be using its
    // files.
    Sorgente sorgente;
    {
        FILE *fp = std::fopen(QFile::encodeName(file).constData(), "rb");
        if (!fp) {
            errore = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        char blocco[1 << 16];
        size_t n;
        while ((n = std::fread(blocco, 1, sizeof blocco, fp)) > 0)
            sorgente.dati.append(blocco, qsizetype(n));
        const bool letto = !std::ferror(fp);
        const int codice = errno;
        std::fclose(fp);
        if (!letto) {
            errore = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(codice)));
            return false;
        }
    }
    Documento d;
    // Unbuffered: every read and move reaches the stream and is counted.
    d.fp = fopencookie(&sorgente, "rb", cookie_io_functions_t{Sorgente::leggi, nullptr, Sorgente::sposta, nullptr});
    if (!d.fp || std::setvbuf(d.fp, nullptr, _IONBF, 0) != 0)
        return conMotivo(QStringLiteral("impossibile preparare la lettura"));
    d.doc = PX_new3(raccogliErrore, nullptr, nullptr, nullptr, &erroriLibreria);
    if (!d.doc)
        return conMotivo(QStringLiteral("impossibile preparare la lettura"));
    sorgente.limite = 4 * qint64(sorgente.dati.size()) + (1 << 20);
    if (PX_open_fp(d.doc, d.fp) < 0) {
        // The library frees the index it was building when a block cannot be
        // read but leaves the document pointing at it: not freed twice.
        d.doc->px_indexdata = nullptr;
        d.doc->px_indexdatalen = 0;
        return conMotivo(QStringLiteral("file danneggiato o non in formato Paradox"));
    }
    sorgente.limite = -1;
    // From here the library closes the file with its document.
    d.doc->px_stream->close = px_true;
    d.fp = nullptr;
    const pxhead_t *h = d.doc->px_head;
    if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB)
        return conMotivo(QStringLiteral("il file non è una tabella Paradox"));
    // A file cut short would be read past its end as if it held records.
    const qint64 atteso = qint64(h->px_headersize) + qint64(h->px_fileblocks) * h->px_maxtablesize * 0x400;
    if (h->px_recordsize <= 0 || h->px_numrecords < 0 || sorgente.dati.size() < atteso)
        return conMotivo(QStringLiteral("file danneggiato (più corto di quanto dice la sua intestazione)"));

    // Text fields: from the file's code page, through the same conversion
    // the library offers; a code page it cannot convert stops the read.
    Conversione conv;
    if (PX_set_targetencoding(d.doc, "UTF-8") < 0)
        return conMotivo(QStringLiteral("codifica del file (code page %1) non leggibile").arg(h->px_doscodepage));
    conv.cd = iconv_open("UTF-8", QByteArray("CP" + QByteArray::number(h->px_doscodepage)).constData());
    if (conv.cd == reinterpret_cast<iconv_t>(-1))
        return conMotivo(QStringLiteral("codifica del file (code page %1) non leggibile").arg(h->px_doscodepage));

    struct Campo {
        int posizione = -1, lunghezza = 0, decimali = 0;
        char tipo = 0;
        QString nome;
    };
    std::vector<Campo> scelti;
    for (const QString &nome : campi) {
        Campo c;
        c.nome = nome;
        int posizione = 0;
        for (int i = 0; i < h->px_numfields; ++i) {
            const pxfield_t &f = h->px_fields[i];
            if (f.px_fname && QString::fromLatin1(f.px_fname).compare(nome, Qt::CaseInsensitive) == 0) {
                c.posizione = posizione;
                c.lunghezza = f.px_flen;
                c.decimali = f.px_fdc;
                c.tipo = f.px_ftype;
                break;
            }
            posizione += f.px_flen;
        }
        if (c.posizione < 0)
            return conMotivo(QStringLiteral("manca il campo \"%1\"").arg(nome));
        if (c.posizione + c.lunghezza > h->px_recordsize)
            return conMotivo(QStringLiteral("file danneggiato (campo \"%1\" oltre il record)").arg(nome));
        scelti.push_back(c);
    }

    std::vector<char> record(size_t(h->px_recordsize) + 1, '\0');
    for (int r = 0; r < h->px_numrecords; ++r) {
        if (!PX_get_record(d.doc, r, record.data()))
            return conMotivo(QStringLiteral("file danneggiato (record %1 non leggibile)").arg(r + 1));
        Riga riga;
        riga.reserve(scelti.size());
        for (const Campo &c : scelti) {
            char *dati = record.data() + c.posizione;
            QVariant v;
            try {
                switch (c.tipo) {
                case pxfAlpha: {
                    QString t;
                    if (!conv.testo(dati, c.lunghezza, t))
                        return conMotivo(QStringLiteral("testo del campo \"%1\" (record %2) non leggibile nella code "
                                                        "page %3")
                                             .arg(c.nome)
                                             .arg(r + 1)
                                             .arg(h->px_doscodepage));
                    if (!t.isEmpty())
                        v = t;
                    break;
                }
                case pxfShort: {
                    short n = 0;
                    if (PX_get_data_short(d.doc, dati, c.lunghezza, &n) > 0)
                        v = qint64(n);
                    break;
                }
                case pxfLong:
                case pxfAutoInc:
                case pxfDate: {
                    // Decoded here: the library's reader of these fields looks
                    // past their four bytes on 64-bit machines and reads an
                    // empty field as -2147483648. Big-endian, sign bit
                    // flipped, all zeros for empty.
                    const auto *b = reinterpret_cast<const unsigned char *>(dati);
                    const quint32 u = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
                    if (u != 0)
                        v = qint64(qint32(u ^ 0x80000000u));
                    break;
                }
                case pxfLogical: {
                    char n = 0;
                    if (PX_get_data_byte(d.doc, dati, c.lunghezza, &n) > 0)
                        v = qint64(n);
                    break;
                }
                case pxfCurrency:
                case pxfNumber: {
                    // The file holds a binary real: it becomes an exact amount
                    // once, here, and is summed as one.
                    double n = 0;
                    if (PX_get_data_double(d.doc, dati, c.lunghezza, &n) > 0)
                        v = QVariant::fromValue(platform::Importo::fromDouble(n));
                    break;
                }
                case pxfBCD: {
                    char *testo = nullptr;
                    const int esito = PX_get_data_bcd(d.doc, reinterpret_cast<unsigned char *>(dati), c.decimali, &testo);
                    if (esito < 0)
                        return conMotivo(QStringLiteral("valore del campo \"%1\" (record %2) non leggibile")
                                             .arg(c.nome)
                                             .arg(r + 1));
                    if (esito > 0 && testo) {
                        const auto importo = platform::Importo::fromCanonical(QString::fromLatin1(testo));
                        d.doc->free(d.doc, testo);
                        if (!importo)
                            return conMotivo(QStringLiteral("valore del campo \"%1\" (record %2) non leggibile")
                                                 .arg(c.nome)
                                                 .arg(r + 1));
                        v = QVariant::fromValue(*importo);
                    }
                    break;
                }
                default:
                    return conMotivo(QStringLiteral("il campo \"%1\" è di un tipo che non si può leggere").arg(c.nome));
                }
            } catch (const platform::ImportoOverflow &) {
                return conMotivo(QStringLiteral("valore del campo \"%1\" (record %2) fuori misura").arg(c.nome).arg(r + 1));
            }
            riga.push_back(v);
        }
        righe.push_back(std::move(riga));
    }
    return true;
}

} // namespace parties
