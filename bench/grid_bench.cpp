// Time for a grid over a large journal-like table to show its first rows,
// against the plain fetch of the same first rows with the same statement.
//
//   ratio grid_first_rows <grid time / plain time>
//
// The grid's time includes everything a window's open costs: its stored
// layout and sort, the primary-key order, the layout applied to the view.

#include "Installazione.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 300,000 rows, or 30,000 in the child run at a tenth of the size; both leave enough for the
// 10,000-row scroll below.
const int kRows = bench::scala(300000);
constexpr int kRounds = 15;

} // namespace

// Loads the table, opens the grid once untimed, then times both roads in turn over the same
// transaction and compares their medians. Scrolling and sorting are timed once afterwards and stay
// out of the ratio.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come first
    // for the run to need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared outside the try block and before dir, so its destructor starts the child run only
    // after the database is closed and the folder removed, while app still exists. An early return
    // leaves no measurements, and then no child starts.
    bench::Crescita crescita;
    // Not made by cartellaTemporanea(), so the database lies in Qt's default temporary folder and
    // LEDGER_BENCH_KEEP does not preserve it.
    QTemporaryDir dir;
    const QString path = dir.path() + "/bench.fdb";
    const QString templ = QStringLiteral(QUADREL_TEMPLATE_DIR) + "/archive.fdb";
    if (!QFile::copy(templ, path)) {
        std::fprintf(stderr, "template database missing: %s\n", qPrintable(templ));
        return 1;
    }
    try {
        db::Database database;
        db::ConnectParams cp;
        cp.database = path;
        database.connect(cp);
        database.execute("CREATE TABLE GRIDBENCH (CODICEINTERNO INTEGER NOT NULL PRIMARY KEY, DATAREGISTRAZIONE DATE, "
                         "NREGISTRAZIONE INTEGER, DESCRIZIONE VARCHAR(60), IMPORTO NUMERIC(18,4))");
        QElapsedTimer gen;
        gen.start();
        // Each block covers from inclusive to `to` exclusive and writes key I + 1: 0 to 100,000
        // gives keys 1 to 100,000, and the next block continues at 100,001. At 30,000 rows a
        // single block does it all.
        for (int from = 0; from < kRows; from += 100000) {
            const int to = std::min(kRows, from + 100000);
            database.execute(db::Sql::Composta(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                "INSERT INTO GRIDBENCH VALUES (:I + 1, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), :I / 3 + 1, "
                "'Registrazione n. ' || :I, MOD(:I, 100000) / 7.0); I = I + 1; END END")
                                 .arg(from)
                                 .arg(to)));
        }
        const double genMs = gen.nsecsElapsed() / 1e6;

        const db::Sql base(u"SELECT CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, DESCRIZIONE, IMPORTO\n"
                           "FROM GRIDBENCH");
        db::Transaction tr(database, db::TransactionParams::concurrencyNoWait());
        tr.start();

        grid::QXVDataset ds(database, &tr);
        grid::TQXVGrid g;
        g.resize(1000, 600);
        g.CodiceProgetto = 519;
        g.Utente = 1;
        g.setSituazione(99);
        g.NomeTabella = "GRIDBENCH";
        g.setSorgenteDati(&ds);
        g.TabellaPiccola = true;
        // The lambda holds base by reference, so base must outlive the grid; being declared
        // earlier, it is destroyed later.
        g.collegaFinestra([&] { return base; });
        const int firstRows = ds.firstBatch;

        // Warm up both roads once (the first open also stores the layout).
        ds.open();
        // Read after the open rather than taken from base, so that the plain side runs the
        // statement with whatever the grid added to it.
        const QString finalSql = ds.sqlText();
        ds.close();

        std::vector<double> gridMs, plainMs;
        for (int r = 0; r < kRounds; ++r) {
            QElapsedTimer t;
            t.start();
            {
                db::Query q(database, &tr, db::Sql::Composta(finalSql));
                q.open();
                int n = 0;
                std::vector<std::vector<QVariant>> rows;
                rows.reserve(size_t(firstRows));
                while (!q.eof() && n < firstRows) {
                    rows.push_back(q.row());
                    q.next();
                    ++n;
                }
            }
            // The inner block has ended, so this time includes preparing the query, copying the
            // rows and releasing both.
            plainMs.push_back(t.nsecsElapsed() / 1e6);

            t.restart();
            ds.open();
            const int shown = g.model()->rowCount();
            gridMs.push_back(t.nsecsElapsed() / 1e6);
            // A different count would mean the two sides had not fetched the same rows, and the
            // ratio would compare unequal work.
            if (shown != firstRows) {
                std::fprintf(stderr, "grid shows %d rows, expected %d\n", shown, firstRows);
                return 1;
            }
            ds.close();
        }

        // Scrolling to the end of the first ten thousand rows and a search.
        ds.open();
        QElapsedTimer s;
        s.start();
        // The open has already loaded the first batch, so only the rows after it are timed;
        // canFetchMore also ends the loop if the table runs out.
        while (g.model()->rowCount() < 10000 && g.model()->canFetchMore({}))
            g.model()->fetchMore({});
        const double scrollMs = s.nsecsElapsed() / 1e6;
        s.restart();
        // The table's only index is its primary key's, so ordering by DESCRIZIONE has to sort
        // every row.
        g.ordinaPerTitolo(g.colonnaDiCampo("DESCRIZIONE"), false);
        const double sortMs = s.nsecsElapsed() / 1e6;
        ds.close();

        const double gm = bench::mediana(gridMs), pm = bench::mediana(plainMs);
        std::printf("ratio grid_first_rows %.3f\n", gm / pm);
        // Milliseconds become seconds, the unit Crescita prints: 5 ms is passed as 0.005. A growth
        // near 1 means the first rows cost the same whatever the table's size.
        bench::lati("grid_first_rows", gm / 1000, pm / 1000);
        std::printf("grid first %d rows: %.3f ms (median of %d)\n", firstRows, gm, kRounds);
        std::printf("plain fetch of the same rows: %.3f ms\n", pm);
        std::printf("table of %d rows generated in %.0f ms; 10000 rows scrolled in %.1f ms; "
                    "unindexed title sort over the whole table %.1f ms\n",
                    kRows, genMs, scrollMs, sortMs);
        tr.commit();
    } catch (const db::Error &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
