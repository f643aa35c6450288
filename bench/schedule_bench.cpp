// Instalments of 10,000 invoices of three instalments each: computed from
// their payment terms through the schedule data module (start date and
// instalments by one read of the terms, as a document's instalments are
// computed) and written by the instalment writer (delete of the document's
// rows, then the inserts), one commit per document; against plain prepared
// inserts of the same rows with the same commits. Runs on temporary embedded
// databases made from the templates, in memory where the machine allows
// (bench/Installazione.h), so that both roads pay what the engine does rather
// than the disk's flush.

#include "Installazione.h"
#include "platform/db/Database.h"
#include "schedule/CalcoloScadenze.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const int kFatture = bench::scala(10000);
constexpr int kPagamento = 90; // three instalments, 30/60/90 days end of month

// Stores the payment terms that nostra() names by code. semplice() doesn't read this row but
// repeats its values in a TPagamento, so a change to start, number of instalments, days, interval
// or VAT flag must be made in both places.
void termini(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(db::Sql::Composta(QStringLiteral("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO, DECORRENZA, NUMERORATE, "
                             "DIFFGGRATA1DADECORR, INTERVALLOMESITRARATE, IVASUPRIMARATA) "
                             "VALUES (%1, 'RiBa 30/60/90 d.f.f.m.', 3, 1, 3, 30, 1, 1)")
                  .arg(kPagamento)));
}

// Depends on i alone, so both sides get identical documents without sharing data. For i = 1234 the
// date is 1 January 2026 plus 154 days (4 June), the customer C034 and the total 12200 + 37 * 234
// = 20858 cents, or 208.58. Dates repeat after 360 documents, customers after 50 and totals after
// 1000, but the document number stays unique.
schedule::TDocumentoScadenze documento(int i)
{
    schedule::TDocumentoScadenze d;
    d.Tipo = schedule::ScadenzeClienti;
    d.DataDocumento = QDate(2026, 1, 1).addDays(i % 360);
    d.NumeroDocumento = QString::number(i);
    d.CodicePersona = QStringLiteral("C%1").arg(i % 50, 3, 10, QChar('0'));
    d.CodicePagamento = kPagamento;
    d.CodiceTipoPagamento = 3;
    d.TotaleDocumento = Importo::fromCents(12200 + 37 * (i % 1000));
    d.ABI = QStringLiteral("03069");
    d.CAB = QStringLiteral("01600");
    return d;
}

// The VAT contained in a gross total at 22%: the total less its net, which is rounded to two
// decimals. 122.00 gives 122.00 - 100.00 = 22.00, and 122.37 gives 122.37 - 100.30 = 22.07.
Importo iva(const schedule::TDocumentoScadenze &d) { return d.TotaleDocumento - d.TotaleDocumento.dividedBy(Importo::fromDecimal(122, 2), 2); }

// The installation and the user session are set up before the clock starts. The time covers
// computing and writing the instalments together with the commits.
double nostra(const QString &cartella, const QString &archivio)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<schedule::TDataModuleScadPagF> utente;
    schedule::TDataModuleScadPagF &dm = utente.dm;
    QElapsedTimer t;
    t.start();
    db::Transaction tr(dm.Archivio(), db::TransactionParams::concurrencyNoWait());
    tr.start();
    {
        // The writer works on tr, so the inner block ends its life before the final commit closes
        // that transaction.
        schedule::TScritturaScadenze scrittura(dm.Archivio(), tr);
        // One array serves all documents. It must hold only the current document's instalments
        // when Scrivi gets it.
        schedule::ArrayOfScadenze scadenze;
        for (int i = 0; i < kFatture; ++i) {
            const schedule::TDocumentoScadenze d = documento(i);
            dm.CalcolaScadenzeDocumento(kPagamento, 1, d.TotaleDocumento, iva(d), d.DataDocumento, scadenze);
            scrittura.Scrivi(d, scadenze);
            // Commits this document but keeps the transaction context open, so the writer can go
            // on using tr for the next one.
            tr.commitRetaining();
        }
    }
    tr.commit();
    return t.elapsed() / 1000.0;
}

// The same rows, computed beforehand, inserted by one prepared statement.
double semplice(const QString &archivio)
{
    // Pairs a document with its instalments, so that the timed loop below only has to bind values.
    struct Riga {
        schedule::TDocumentoScadenze d;
        schedule::ArrayOfScadenze s;
    };
    std::vector<Riga> righe;
    righe.reserve(kFatture);
    {
        // The same terms as the row stored by termini(), filled in by hand because this side
        // computes before it opens the archive.
        schedule::TPagamento p;
        p.Codice = kPagamento;
        p.Decorrenza = 1;
        p.NumeroRate = 3;
        p.DiffGgRata1DaDecorr = 30;
        p.IntervalloMesiTraRate = 1;
        p.IvaSuPrimaRata = true;
        for (int i = 0; i < kFatture; ++i) {
            Riga r{documento(i), {}};
            schedule::CalcolaScadenze(p, 1, r.d.TotaleDocumento, iva(r.d),
                                      schedule::CalcolaDecorrenza(p, r.d.DataDocumento), r.s);
            righe.push_back(std::move(r));
        }
    }
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
    tr.start();
    {
        db::Query q(d, &tr,
                    "INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                    "CODICEPERSONA, TOTALERATE, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA, "
                    "IMPORTODOCUMENTO, CODICEBANCAABI, CODICESPORTELLOCAB, EMESSARICHIESTAPAGAMENTO, PAGATO, "
                    "CODICENSBANCA, CONTABILIZZATO, TIPODOC, CONTABILIZZATO_INS, CONTABILIZZATO_PAGINS) "
                    "VALUES (?, ?, ?, 'NO LINEA', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, 0, 0, 0, 0)");
        // Prepared once for the whole run, inside the measured time; each exec() then only sends
        // new values.
        q.prepare();
        // The key runs on across documents and is never reset: the first takes 1 to 3, the second
        // 4 to 6.
        int chiave = 0;
        for (const Riga &r : righe) {
            for (const schedule::TScadenza &s : r.s) {
                // Parameters are bound by position, so these calls must keep the order of the
                // question marks. The literals in VALUES take no index: NUMERORATA, the fifth
                // column, is parameter 3 because 'NO LINEA' stands before it.
                int i = 0;
                q.bind(i++, ++chiave);
                q.bind(i++, r.d.DataDocumento);
                q.bind(i++, r.d.NumeroDocumento);
                q.bind(i++, int(s.NumeroRata));
                q.bind(i++, r.d.CodicePersona);
                q.bind(i++, int(r.s.size()));
                q.bind(i++, s.DataScadenza);
                q.bind(i++, r.d.CodicePagamento);
                q.bind(i++, r.d.CodiceTipoPagamento);
                q.bind(i++, schedule::ValoreImporto(s.Importo));
                q.bind(i++, schedule::ValoreImporto(r.d.TotaleDocumento));
                q.bind(i++, r.d.ABI);
                q.bind(i++, r.d.CAB);
                q.bind(i++, s.CodiceNsBanca);
                q.exec();
            }
            // Placed after the inner loop so that a document's instalments share one commit, as in
            // nostra().
            tr.commitRetaining();
        }
    }
    tr.commit();
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const bench::Migliori m = bench::alterna(dir->path(), QStringLiteral("archive"), 2, termini, semplice, nostra);
    const double tNostra = m.nostra, tSemplice = m.semplice;
    // Above 1 the module's road is the slower one. Its time includes computing the instalments,
    // which the plain side does before its clock starts.
    std::printf("ratio instalments %.2f\n", tNostra / tSemplice);
    bench::lati("instalments", tNostra, tSemplice);
    std::printf("  instalments of %d invoices x 3: computed and stored %.2f s, plain prepared inserts %.2f s\n",
                kFatture, tNostra, tSemplice);
    return 0;
}
