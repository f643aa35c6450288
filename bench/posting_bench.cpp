// Invoice posting: the analysis and the posting of 5,000 sales invoices,
// each with two VAT slots and two RiBa instalments (a document's unit and a
// bills' unit per invoice, each committed), against plain prepared SELECTs of
// the same source rows and INSERTs and UPDATEs of the same registrations and
// marks with the same commits, in the same run, on two copies of the demo
// archive.

#include "Installazione.h"

#include "ledger/TDataModuleQuadrel.h"
#include "posting/FiltroFatture.h"
#include "posting/TContabilizzazioneDoc.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using platform::Importo;

namespace {

// Both roads, the printed counts and the exit check depend on this figure, so scaling it keeps
// them consistent.
const int kFatture = bench::scala(5000);

// The dates run over 360 consecutive days and then start again, so i = 0 and i = 360 both give 1
// January 2027 and the last possible date is 26 December. All invoices therefore fall in one
// calendar year, while several share a date and compete for the registration numbers that are
// counted per date.
QDate dataDi(int i) { return QDate(2027, 1, 1).addDays(i % 360); }

// The invoices: 1000 + 220 at 22% and 500 + 50 at 10%, two rows, two bills.
void fatture(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    // The totals repeat the two VAT slots: 1000 + 500 = 1500 taxable, 220 + 50 = 270 VAT, 1770 to
    // pay. REGISTRATO starts at 0, which the guarded UPDATE in semplice needs in order to match
    // the row.
    db::Query f(d, &t,
                "INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, PAGAMENTO, "
                "IMPONIBILE1, CODIVA1, IMPOSTA1, IMPONIBILE2, CODIVA2, IMPOSTA2, TOTALEIMPONIBILE, TOTALEIVA, "
                "TOTALEDOCUMENTO, TOTNETTODAPAGARE, REGISTRATO) VALUES (?, 'FT', 'FT', ?, ?, 'C001', 7, 1000, '22', 220, "
                "500, '10', 50, 1500, 270, 1770, 1770, 0)");
    db::Query r(d, &t, "INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CONTO, IMPORTO) VALUES (?, ?, ?, ?)");
    db::Query s(d, &t,
                "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                "CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA) VALUES (?, ?, ?, 'FT', ?, "
                "'C001', ?, 7, 3, 885)");
    for (int i = 0; i < kFatture; ++i) {
        const int id = 10000 + i;
        // The document number is the id written as digits, so semplice can turn it back into a
        // protocol number with toInt().
        const QString numero = QString::number(id);
        f.bind(0, id);
        f.bind(1, dataDi(i));
        f.bind(2, numero);
        f.exec();
        for (int k = 0; k < 2; ++k) {
            r.bind(0, id);
            r.bind(1, k + 1);
            r.bind(2, k == 0 ? QStringLiteral("30001000001") : QStringLiteral("30001000002"));
            r.bind(3, k == 0 ? 1000 : 500);
            r.exec();
            // Doubling the id leaves room for two instalments without collisions: invoice 10000
            // gets 20000 and 20001, invoice 10001 gets 20002 and 20003.
            s.bind(0, id * 2 + k);
            s.bind(1, dataDi(i));
            s.bind(2, numero);
            s.bind(3, k + 1);
            // The instalments fall due one and two months after the invoice. addMonths stops at
            // the month's last day, so 31 January 2027 gives 28 February. Two instalments of 885
            // make up the 1770 of the document.
            s.bind(4, dataDi(i).addMonths(k + 1));
            s.exec();
        }
    }
    t.commit();
}

// The engine: the analysis run, then the posting run.
double nostra(const QString &cartella, const QString &archivio, int &scritte, double &analisi)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    ledger::TDataModuleQuadrel &dm = utente.dm;
    QElapsedTimer t;
    // The clock starts once the installation and the user session are ready, so neither counts in
    // the result; semplice likewise connects before it starts its own clock.
    t.start();
    std::vector<posting::AnteprimaDocumento> preparati;
    {
        // The analysis has a block of its own: its object, query and read-only transaction are
        // gone before the first registration is written, and only the prepared documents pass on
        // to the posting.
        posting::TContabilizzazioneDoc m(nullptr, &dm);
        m.SettaTipoDocumenti(0);
        m.SettaModalita(posting::Modalita::DocumentiEdEffetti);
        posting::FiltroFatture filtro;
        filtro.DataIniziale = QDate(2027, 1, 1);
        QVariantList p;
        db::TransactionParams tp;
        tp.readOnly = true;
        db::Transaction tr(dm.Archivio(), tp);
        tr.start();
        // Sql(p) returns the statement and fills p with its parameters, so p can be walked only
        // after this line; the values are then bound in the order of the list.
        db::Query q(dm.Archivio(), &tr, db::Sql::Composta(filtro.Sql(p)));
        for (int i = 0; i < p.size(); ++i)
            q.bind(i, p[i]);
        for (q.open(); !q.eof(); q.next()) {
            const QString id = q.asString("ID");
            // This p hides the parameter list of the same name, which is no longer needed once the
            // query is open.
            posting::AnteprimaDocumento p = m.AnalizzaDocumento(id);
            // An invoice with errors is reported and left out of the posting. It then adds nothing
            // to scritte, so the run goes on to the end but main returns 1.
            if (!p.Errori.isEmpty()) {
                std::fprintf(stderr, "invoice %s: %s\n", qPrintable(id), qPrintable(p.Errori.join("; ")));
                continue;
            }
            preparati.push_back(std::move(p));
        }
        q.close();
        tr.commit();
    }
    // The clock is not restarted here: the value returned at the end covers analysis and posting
    // together, and main subtracts this part to get the posting alone.
    analisi = t.elapsed() / 1000.0;
    {
        posting::TContabilizzazioneDoc m(nullptr, &dm);
        m.SettaTipoDocumenti(0);
        m.SettaModalita(posting::Modalita::DocumentiEdEffetti);
        for (posting::AnteprimaDocumento &p : preparati) {
            // Each invoice has its document registered first and its bills second, the same order
            // as the two scrivi calls of the plain road. The prepared document is passed to both
            // calls, and the pair counts as two registrations.
            m.ScriviRegistrazioneDocumento(p);
            m.ScriviRegistrazioneEffetti(p);
            scritte += 2;
        }
    }
    return t.elapsed() / 1000.0;
}

// The same reads with plain prepared SELECTs, the same rows with plain
// prepared INSERTs and UPDATEs, one commit per unit.
double semplice(const QString &archivio, double &letture)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::TransactionParams tp;
    tp.readOnly = true;
    db::Transaction tr(d, tp);
    tr.start();
    // The starting date bound here is the filter's DataIniziale in nostra, so both roads take
    // their invoices from the same day onwards.
    db::Query elenco(d, &tr, "SELECT ID FROM FATTURE WHERE DATADOCUMENTO>=? ORDER BY LINEA, DATADOCUMENTO, NDOCUMENTO");
    db::Query f(d, &tr, "SELECT * FROM FATTURE A LEFT JOIN PAGAMENT B ON A.PAGAMENTO=B.CODICE WHERE A.ID=?");
    db::Query c(d, &tr, "SELECT * FROM TIPIDOC A LEFT JOIN LINEE B ON A.LINEA=B.NOME WHERE A.LINEA=? AND A.TIPODOCUMENTO=?");
    db::Query cl(d, &tr, "SELECT RAGSOC, CONTO, CONTROPARTITAABITUALE FROM CLIENTI WHERE CODICE=?");
    db::Query r(d, &tr, "SELECT CONTO, SUM(IMPORTO) FROM RIGHE WHERE CODICEFATTURA=? GROUP BY CONTO");
    db::Query s(d, &tr, "SELECT * FROM SCADCLI WHERE DATADOCUMENTO=? AND NUMERODOCUMENTO=? AND LINEADOCUMENTO=? ORDER BY NUMERORATA");
    db::Query s1(d, &tr, "SELECT A.RAGGRUPPATO FROM SCADCLI A LEFT JOIN TIPIPAG B ON A.TIPOPAGAMENTO=B.CODICE WHERE A.CODICEINTERNO=?");
    db::Query pr(d, &tr, "SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 AND DATAREGISTRAZIONE>=? "
                         "AND DATAREGISTRAZIONE<=? AND NPROTOCOLLO=?");
    // What the writing phase needs from the reads: the invoice's id, date and number, and in rate
    // the CODICEINTERNO of each of its instalments, used later to mark them.
    struct Sorgente {
        int id;
        QDate data;
        QString numero;
        std::vector<int> rate;
    };
    std::vector<Sorgente> sorgenti;
    elenco.bind(0, QDate(2027, 1, 1));
    std::vector<int> ids;
    // The ids are collected and the list closed before the reads of the single invoices begin.
    for (elenco.open(); !elenco.eof(); elenco.next())
        ids.push_back(int(elenco.value(0).toLongLong()));
    elenco.close();
    for (int id : ids) {
        Sorgente so{id, {}, {}, {}};
        f.bind(0, id);
        f.open();
        so.data = f.asDate("DATADOCUMENTO");
        so.numero = f.asString("NDOCUMENTO");
        f.close();
        c.bind(0, QStringLiteral("FT"));
        c.bind(1, QStringLiteral("FT"));
        // The values of this row are not used: the query is run for its cost alone, as are those
        // on the customer, the instalment and the protocol.
        c.open();
        c.close();
        cl.bind(0, QStringLiteral("C001"));
        cl.open();
        cl.close();
        r.bind(0, id);
        // The empty body is deliberate: the loop fetches every group, so the reading of the rows
        // is timed as well as the execution.
        for (r.open(); !r.eof(); r.next()) {
        }
        r.close();
        s.bind(0, so.data);
        s.bind(1, so.numero);
        s.bind(2, QStringLiteral("FT"));
        for (s.open(); !s.eof(); s.next())
            so.rate.push_back(int(s.asInt("CODICEINTERNO")));
        s.close();
        for (int k : so.rate) {
            s1.bind(0, k);
            s1.open();
            s1.close();
        }
        // The protocol is looked up within the invoice's calendar year, from 1 January to 31
        // December.
        pr.bind(0, QDate(so.data.year(), 1, 1));
        pr.bind(1, QDate(so.data.year(), 12, 31));
        pr.bind(2, so.numero.toInt());
        pr.open();
        pr.close();
        sorgenti.push_back(so);
    }
    tr.commit();
    letture = t.elapsed() / 1000.0;

    // The transaction is created here but started by scrivi, once per unit; the statements below
    // are built once and used again through all those starts and commits.
    db::Transaction w(d, db::TransactionParams::readCommitted(true));
    db::Query gen(d, &w, "SELECT GEN_ID(PNOTACODICEINTERNO,1) FROM RDB$DATABASE");
    // Numbers restart on each date: a date without entries gives 0 + 1 = 1, and the next entry of
    // that date gets 2.
    db::Query nreg(d, &w, "SELECT COALESCE(MAX(NREGISTRAZIONE),0)+1 FROM PNOTA WHERE DATAREGISTRAZIONE=?");
    db::Query h(d, &w,
                "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, NDOCUMENTO, "
                "DATADOCUMENTO, LINEADOCUMENTO, IDDOCUMENTO, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICECLIENTE, "
                "IMPORTO, IMPONIBILE, PAGAMENTO, FLAGCLIFOR) VALUES (?, ?, ?, 'C', ?, ?, ?, 'FT', ?, ?, ?, ?, 'C001', ?, "
                "?, 7, 0)");
    db::Query m(d, &w,
                "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA, "
                "IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The condition on REGISTRATO lets only an unposted invoice be marked, with a null counting as
    // 0; the instalments' UPDATE below does the same with CONTABILIZZATO.
    db::Query uf(d, &w, "UPDATE FATTURE SET REGISTRATO=1, IDPNOTA=? WHERE ID=? AND COALESCE(REGISTRATO,0)=0");
    db::Query us(d, &w, "UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=? WHERE CODICEINTERNO=? "
                        "AND COALESCE(CONTABILIZZATO,0)=0");
    // A line fills either importo or the VAT trio imponibile, iva and imposta; the fields left as
    // {} are empty QVariants.
    struct Riga {
        const char *conto, *da;
        QVariant imponibile, iva, imposta, importo, descr;
    };
    // Writes one unit in a transaction of its own: key and number, header, lines, then the marks
    // on the source rows. With documento true it registers the invoice, with false its two bills.
    auto scrivi = [&](const Sorgente &so, bool documento) {
        w.start();
        gen.open();
        const qint64 codice = gen.value(0).toLongLong();
        gen.close();
        nreg.bind(0, so.data);
        nreg.open();
        const qint64 n = nreg.value(0).toLongLong();
        nreg.close();
        h.bind(0, codice);
        h.bind(1, so.data);
        h.bind(2, n);
        h.bind(3, documento ? 1 : 20);
        h.bind(4, so.numero);
        h.bind(5, so.data);
        h.bind(6, so.id);
        // Only the invoice carries the VAT register, its number and the protocol; the bills'
        // header gets empty values in these columns.
        h.bind(7, documento ? QVariant("V") : QVariant());
        h.bind(8, documento ? QVariant(1) : QVariant());
        h.bind(9, documento ? QVariant(so.numero.toInt()) : QVariant());
        h.bind(10, documento ? 1770 : 1770);
        h.bind(11, documento ? QVariant(1500) : QVariant());
        h.exec();
        std::vector<Riga> righe;
        // Both sets of lines balance. The invoice has 1770 in D against 1000 + 500 + (220 + 50) in
        // A; the bills have 1770 in A on the same first account against 885 + 885 in D.
        if (documento)
            righe = {{"05001000001", "D", {}, {}, {}, 1770, {}},
                     {"30001000001", "A", {}, {}, {}, 1000, {}},
                     {"30001000002", "A", {}, {}, {}, 500, {}},
                     {"12002000001", "A", 1000, 22, 220, {}, {}},
                     {"12002000001", "A", 500, 10, 50, {}, {}}};
        else
            righe = {{"05001000001", "A", {}, {}, {}, 1770, {}},
                     {"05004000001", "D", {}, {}, {}, 885, " al 01/02/2027"},
                     {"05004000001", "D", {}, {}, {}, 885, " al 01/03/2027"}};
        int nr = 0;
        for (const Riga &rr : righe) {
            m.bind(0, codice);
            m.bind(1, ++nr);
            m.bind(2, QString::fromLatin1(rr.conto));
            m.bind(3, QString::fromLatin1(rr.da));
            m.bind(4, rr.imponibile);
            m.bind(5, rr.iva);
            m.bind(6, rr.imposta);
            m.bind(7, rr.importo);
            m.bind(8, rr.descr);
            m.exec();
        }
        // The marks store the new entry's key and go in before the commit, so an entry and the
        // marks that point to it become permanent together.
        if (documento) {
            uf.bind(0, codice);
            uf.bind(1, so.id);
            uf.exec();
        } else {
            for (int k : so.rate) {
                us.bind(0, codice);
                us.bind(1, k);
                us.exec();
            }
        }
        w.commit();
    };
    // Two calls for each invoice mean two commits, so 5,000 invoices cost 10,000 of them.
    for (const Sorgente &so : sorgenti) {
        scrivi(so, true);
        scrivi(so, false);
    }
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when QApplication is constructed, so it must be set before; offscreen
    // lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    // Each road needs its own copy because posting changes the source rows: on a shared archive
    // the second road would find the invoices already marked.
    const QString na = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("nostra.fdb"));
    const QString nb = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("semplice.fdb"));
    fatture(na);
    fatture(nb);
    double letture = 0, analisi = 0;
    const double tSemplice = semplice(nb, letture);
    int scritte = 0;
    const double tNostra = nostra(dir->path() + QStringLiteral("/host"), na, scritte, analisi);
    std::printf("ratio invoice_posting %.2f\n", tNostra / tSemplice);
    bench::lati("invoice_posting", tNostra, tSemplice);
    std::printf("  %d sales invoices (2 VAT slots, 2 RiBa bills each): analysed and posted %.2f s (%d registrations), "
                "plain prepared selects, inserts and updates with the same commits %.2f s\n",
                kFatture, tNostra, scritte, tSemplice);
    // Each total includes its reading phase, so subtracting that leaves the time of the writes.
    std::printf("  of which the analysis %.2f s against the plain reads %.2f s; the posting %.2f s against the plain "
                "writes %.2f s\n",
                analisi, letture, tNostra - analisi, tSemplice - letture);
    // The exit code is 0 only if every invoice produced both its registrations; a slow ratio does
    // not make the run fail.
    return scritte == 2 * kFatture ? 0 : 1;
}
