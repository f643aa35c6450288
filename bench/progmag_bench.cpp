// Stock progressives: the collector recalculating the rows of 10,000
// articles over 1,000,000 stock movements and 100,000 order movements in one
// transaction, against the plain SQL aggregate of the same quantities (one
// GROUP BY over the movements joined to their causals), in the same run on
// the same archive.

#include "Installazione.h"

#include "ledger/TDataModuleQuadrel.h"
#include "stock/TRicalcolatoreProgressivi.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const int kArticoli = bench::scala(10000);
// The opening movement is one of the hundred: the inner loop of libro starts from k = 1 and adds
// the other 99.
constexpr int kMovimenti = 100; // per article
constexpr int kOrdini = 10;     // per article

// Must give the same codes as the LPAD expression in libro, or the collector would be asked for
// articles that have no movements: 42 becomes B00042 in both. Five digits are enough up to 99999.
QString codice(int i) { return QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')); }

// The ledger, written by the engine itself: per article an opening movement
// on 01/07, loads, sales, returns, pre-loads and defective pieces over half
// a year, open orders, and an existing progressive row.
void libro(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    // Quantities, prices and dates come from remainders, so each run builds the same ledger. For i
    // = 0 and k = 1 the movement is a VEN of 9 July (2 July + 7 days), quantity 1 + 13 mod 9 = 5,
    // price 5 + 17 + 0.25 = 22.25. The chained arg calls fill %1, %2 and %3 in that order.
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE k INTEGER; DECLARE c VARCHAR(10); "
                  "DECLARE a VARCHAR(30); DECLARE g DATE; "
                  "BEGIN WHILE (i < %1) DO BEGIN a = 'B' || LPAD(CAST(i AS VARCHAR(6)), 5, '0'); "
                  "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
                  "QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, 'APE', DATE '2026-07-01', "
                  "DATE '2026-07-01', 1, :a, 20, 10); k = 1; "
                  "WHILE (k < %2) DO BEGIN "
                  "c = CASE MOD(k, 6) WHEN 0 THEN 'CAR' WHEN 1 THEN 'VEN' WHEN 2 THEN 'CAR' WHEN 3 THEN 'VEN' "
                  "WHEN 4 THEN 'RES' ELSE 'PRC' END; "
                  "g = DATEADD(MOD(k * 7 + i, 180) DAY TO DATE '2026-07-02'); "
                  "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
                  "QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, :c, :g, :g, MOD(:k, 4), :a, "
                  "1 + MOD(:k * 13 + :i, 9), 5 + MOD(:k * 17 + :i, 40) + 0.25); k = k + 1; END "
                  "k = 0; WHILE (k < %3) DO BEGIN "
                  "INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITAORDINATA, QUANTITAEVASA, "
                  "NOECOMMERCE) VALUES (GEN_ID(IDMOVORDCOUNTER, 1), 1, IIF(MOD(:k, 2) = 0, 'OC', 'OF'), "
                  "DATEADD(:k * 9 DAY TO DATE '2026-07-05'), :a, 5 + :k, MOD(:k, 3), MOD(:k, 2)); k = k + 1; END "
                  "INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE) VALUES (GEN_ID(IDPROGMAGCOUNTER, 1), 1, 2, :a); "
                  "i = i + 1; END END")
                  .arg(kArticoli)
                  .arg(kMovimenti)
                  .arg(kOrdini)),
              &t);
    // The articles carry no serial numbers: the serial lookups are left out.
    d.execute(u"UPDATE TABX SET TESTO='0' WHERE NOME='AbilitaSerialiKit'", &t);
    // The measured roads open connections of their own and see the ledger only once it is
    // committed.
    t.commit();
}

// The plain aggregate: the eight quantity totals per article in one GROUP BY.
double semplice(const QString &archivio, int &righe)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
    tr.start();
    // Each quantity is multiplied by the factors of its causal, so a factor of 0 keeps a movement
    // out of that total. The date limit is the day of the opening movements, which are therefore
    // included.
    db::Query q(d, &tr,
                "SELECT M.CODICEARTICOLO, M.ESTENSIONECODICEART, SUM(M.QUANTITA*C.MOVIMENTAQPRESENTE), "
                "SUM(M.QUANTITA*C.MOVIMENTAQACQUISTATA), SUM(M.QUANTITA*C.MOVIMENTAQVENDUTA), "
                "SUM(M.QUANTITA*C.MOVIMENTAQALTRICARICHI), SUM(M.QUANTITA*C.MOVIMENTAQALTRISCARICHI), "
                "SUM(M.QUANTITA*C.MOVIMENTAQPRECARICATA), SUM(M.QUANTITA*C.MOVIMENTAQPRESCARICATA), "
                "SUM(M.QUANTITA*C.MOVIMENTAQDIFETTOSA) FROM MOVMAG M JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE "
                "WHERE M.MAGAZZINO=1 AND M.DATA>='2026-07-01' GROUP BY 1, 2");
    // Reset here because main passes the same variable to three runs; the loop then fetches every
    // group, so the reading of the result is timed too.
    righe = 0;
    for (q.open(); !q.eof(); q.next())
        ++righe;
    q.close();
    tr.commit();
    return t.elapsed() / 1000.0;
}

double nostra(const QString &cartella, const QString &archivio, int &scritte)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    ledger::TDataModuleQuadrel &dm = utente.dm;
    QElapsedTimer t;
    t.start();
    // The collector works in this transaction, which the caller starts and commits, so the
    // progressives of all the articles become permanent together.
    db::Transaction tr(dm.Archivio(), db::TransactionParams::concurrencyNoWait());
    tr.start();
    stock::TRicalcolatoreProgressivi c(nullptr, &utente.sessione, tr);
    // Warehouse 1 and opening 2 are the values libro wrote in the PROGMAG rows; the check query
    // below looks for the same opening.
    c.SettaMagazzinoApertura(1, 2, QDate());
    for (int i = 0; i < kArticoli; ++i)
        c.AggiungiArticolo(codice(i), QString());
    c.Ricalcola(false);
    tr.commit();
    // The time is taken after the commit but before the check, so the count that follows is not
    // part of the measure.
    const double secondi = t.elapsed() / 1000.0;
    db::Transaction r(dm.Archivio());
    r.start();
    // libro leaves QUANTITAPRESENTE out of its INSERT, so a value other than 0 shows that the row
    // was recalculated. An article whose stock came to exactly 0 would not be counted, and main
    // would return 1: keep this in mind when changing the quantities of the ledger.
    db::Query q(dm.Archivio(), &r,
                "SELECT COUNT(*) FROM PROGMAG WHERE IDAPERTURA=2 AND CODICE STARTING WITH 'B' AND QUANTITAPRESENTE<>0");
    scritte = q.scalar().toInt();
    return secondi;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString archivio = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("progmag.fdb"));
    QElapsedTimer t;
    t.start();
    libro(archivio);
    const double preparazione = t.elapsed() / 1000.0;
    int righe = 0, scritte = 0;
    // The plain aggregate only reads, so it can be repeated on the archive the collector writes
    // to. One run comes before the collector and two after, and the median keeps a single unusual
    // run from deciding the ratio.
    std::vector<double> semplici{semplice(archivio, righe)};
    const double tNostra = nostra(dir->path() + QStringLiteral("/host"), archivio, scritte);
    semplici.push_back(semplice(archivio, righe));
    semplici.push_back(semplice(archivio, righe));
    const double tSemplice = bench::mediana(semplici);
    std::printf("ratio progmag %.2f\n", tNostra / tSemplice);
    bench::lati("progmag", tNostra, tSemplice);
    std::printf("  %d articles, %d stock movements, %d order movements: the collector recalculated and wrote %d rows "
                "in one transaction in %.2f s; the plain GROUP BY of the quantities (%d groups) %.2f s (median of 3); "
                "ledger written in %.1f s\n",
                kArticoli, kArticoli * kMovimenti, kArticoli * kOrdini, scritte, tNostra, righe, tSemplice,
                preparazione);
    // Succeeds only if each article has its recalculated row; the times do not affect the exit
    // code.
    return scritte == kArticoli ? 0 : 1;
}
