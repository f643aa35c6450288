// The preview of 2,000 electronic invoices issued to customers as the
// import window runs it (each file read, checked as text, parsed with
// libxml2 and loaded into the invoice model, its summary totalled exactly,
// the duplicate and protocol checks against the journal), against reading
// and parsing the same files with libxml2 alone plus the same prepared
// duplicate and protocol queries per file, in the same run. Runs on temporary embedded databases made from
// the templates, in memory where the machine allows (bench/Installazione.h).

#include "Installazione.h"
#include "platform/db/Database.h"
#include "posting/AcquisizioneFtElCli.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const int kFile = bench::scala(2000);
constexpr int kCausale = 40;

// 2,000 files made from the demo folder's first invoice, each with its own
// number and date.
bool scriviFile(const QString &cartella)
{
    QFile modello(QStringLiteral(QUADREL_SOURCE_DIR "/schema/demo/fatture_elettroniche/FE_2026_0001.xml"));
    if (!modello.open(QIODevice::ReadOnly))
        return false;
    const QByteArray testo = modello.readAll();
    if (!testo.contains("<Numero>1/FE</Numero>") || !testo.contains("<Data>2026-11-02</Data>"))
        return false;
    QDir().mkpath(cartella);
    for (int i = 1; i <= kFile; ++i) {
        QByteArray t = testo;
        t.replace("<Numero>1/FE</Numero>", "<Numero>" + QByteArray::number(i) + "/BENCH</Numero>");
        t.replace("<Data>2026-11-02</Data>",
                  "<Data>" + QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate).toLatin1() + "</Data>");
        QFile f(cartella + QStringLiteral("/FE_%1.xml").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(t) != t.size())
            return false;
    }
    return true;
}

double anteprima(const QString &archivio, const QStringList &files, int &daAcquisire)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    const posting::EsitoAnteprimaFtEl e = posting::CaricaAnteprimaFtEl(d, kCausale, files);
    const double s = t.nsecsElapsed() / 1e9;
    daAcquisire = e.DaAcquisire;
    return s;
}

// The text of the first element named `nome` (local name) under `n`.
QByteArray testo(xmlNode *n, const char *nome)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char *>(n->name), nome) == 0) {
            xmlChar *c = xmlNodeGetContent(n);
            QByteArray r(reinterpret_cast<const char *>(c));
            xmlFree(c);
            return r;
        }
        const QByteArray r = testo(n->children, nome);
        if (!r.isNull())
            return r;
    }
    return QByteArray();
}

double diretto(const QString &archivio, const QStringList &files, int &letti)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction tr(d, tp);
    tr.start();
    db::Query doppi(d, &tr,
                    u"SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=:CAUSALE "
                     "AND DATADOCUMENTO=:DATADOCUMENTO AND NDOCUMENTO=:NDOCUMENTO");
    doppi.prepare();
    // The protocol of the reason's register (the demo's V 2) in the year.
    db::Query protocolli(d, &tr,
                         u"SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=? "
                          "AND DATAREGISTRAZIONE>=? AND DATAREGISTRAZIONE<=? AND NPROTOCOLLO=? "
                          "AND CODICEINTERNO<>?");
    protocolli.prepare();
    xmlParserCtxt *ctxt = xmlNewParserCtxt();
    letti = 0;
    for (const QString &p : files) {
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray dati = f.readAll();
        xmlDoc *doc = xmlCtxtReadMemory(ctxt, dati.constData(), int(dati.size()), nullptr, "UTF-8",
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc)
            continue;
        xmlNode *radice = xmlDocGetRootElement(doc);
        const QByteArray data = testo(radice, "Data");
        const QByteArray numero = testo(radice, "Numero");
        xmlFreeDoc(doc);
        doppi.bind("CAUSALE", qint64(kCausale));
        doppi.bind("DATADOCUMENTO", QDate::fromString(QString::fromLatin1(data), Qt::ISODate));
        doppi.bind("NDOCUMENTO", QString::fromUtf8(numero));
        const QDate giorno = QDate::fromString(QString::fromLatin1(data), Qt::ISODate);
        protocolli.bind(0, QStringLiteral("V"));
        protocolli.bind(1, qint64(2));
        protocolli.bind(2, QDate(giorno.year(), 1, 1));
        protocolli.bind(3, QDate(giorno.year(), 12, 31));
        protocolli.bind(4, qint64(numero.left(numero.indexOf('/')).toLongLong()));
        protocolli.bind(5, qint64(0));
        if (doppi.scalar().toLongLong() == 0 && protocolli.scalar().toLongLong() == 0)
            ++letti;
    }
    xmlFreeParserCtxt(ctxt);
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString cartella = dir->path() + QStringLiteral("/fatture");
    if (!scriviFile(cartella)) {
        std::fprintf(stderr, "cannot write the invoice files\n");
        return 1;
    }
    const QString archivio = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("demo.fdb"));
    const QStringList files = posting::FileFattureElettroniche(cartella);
    if (files.size() != kFile) {
        std::fprintf(stderr, "files found: %d\n", int(files.size()));
        return 1;
    }
    // Alternate the two roads and keep the best of each, so that a busy
    // machine weighs on both alike.
    double tAnteprima = 1e9, tDiretto = 1e9;
    for (int i = 0; i < 3; ++i) {
        int daAcquisire = 0, letti = 0;
        tDiretto = std::min(tDiretto, diretto(archivio, files, letti));
        tAnteprima = std::min(tAnteprima, anteprima(archivio, files, daAcquisire));
        if (daAcquisire != kFile || letti != kFile) {
            std::fprintf(stderr, "documents to import: %d, read directly: %d\n", daAcquisire, letti);
            return 1;
        }
    }
    std::printf("ratio einvoice_preview %.2f\n", tAnteprima / tDiretto);
    bench::lati("einvoice_preview", tAnteprima, tDiretto);
    std::printf("  %d files previewed %.3f s, read and parsed with libxml2 plus the same duplicate and protocol counts %.3f s\n",
                kFile, tAnteprima, tDiretto);
    return 0;
}
