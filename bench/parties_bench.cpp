// Opening the customers window over 50,000 customers to its first rows,
// against a plain fetch of the same rows with the window's own statement, in
// the same run, on a temporary copy of the demo firm (bench/Installazione.h).
//
//   ratio parties_window <window time / plain time>
//
// The window's time runs from its construction until its first rows are in
// the grid and the current row is shown; the plain time prepares the same
// statement on the same attachment and reads as many rows as the grid took.
// Nothing in the window may ask the user: any message is printed and answered
// with Cancel, so the benchmark never waits.

#include "Installazione.h"
#include "Muta.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/windows/TClientiForm.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kClienti = bench::scala(50000);
constexpr int kGiri = 7;

// 50,000 customers written by the engine, with the columns a customer
// usually has filled.
void clienti(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                  "INSERT INTO CLIENTI (CODICE, RAGSOC, INDIRIZZO, CITTA, CAP, PROVINCIA, PI, CF, TELEFONO1, "
                  "EMAIL, CONTO, CODICEPAGAMENTO, TIPOPAESE, NOTE) VALUES ("
                  "'B' || LPAD(:I, 6, '0'), 'Cliente di prova numero ' || :I || ' S.r.l.', "
                  "'Via Roma ' || MOD(:I, 300), 'Bologna', '40100', 'BO', LPAD(:I, 11, '0'), "
                  "LPAD(:I, 11, '0'), '051 ' || :I, 'cliente' || :I || '@esempio.it', '05001' || LPAD(:I, 6, '0'), "
                  "4, 'I', 'Nota del cliente ' || :I); I = I + 1; END END")
                  .arg(kClienti)));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    bench::Muta muta;
    ui::install(&muta);
    const auto dir = bench::cartellaTemporanea();
    const QString archivio = bench::copiaModello("demo", dir->path() + "/dati", "archivio.fdb");
    try {
        QElapsedTimer gen;
        gen.start();
        clienti(archivio);
        const double genMs = gen.nsecsElapsed() / 1e6;
        bench::installazione(dir->path() + "/host", archivio);

        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        TTabXForm &sessione = utente.sessione;
        db::Database &database = sessione.IBDatabase1;

        // Once, to learn the window's final statement and how many rows it
        // reads (the first open also stores the grid's layout).
        QString sql;
        int righe = 0;
        {
            parties::TClientiForm w(nullptr, &sessione);
            grid::QXVDataset *ds = w.Query;
            sql = ds->sqlText();
            righe = ds->fetchedCount();
        }
        if (righe <= 0) {
            std::fprintf(stderr, "the window shows no rows\n");
            return 1;
        }

        std::vector<double> finestra, semplice, riapertura;
        const int giri = qEnvironmentVariableIntValue("PARTIES_BENCH_GIRI") > 0
                             ? qEnvironmentVariableIntValue("PARTIES_BENCH_GIRI")
                             : kGiri;
        for (int g = 0; g < giri; ++g) {
            QElapsedTimer t;
            t.start();
            {
                db::Transaction tr(database, db::TransactionParams::readCommitted());
                tr.start();
                db::Query q(database, &tr, db::Sql::Composta(sql));
                q.open();
                std::vector<std::vector<QVariant>> lette;
                lette.reserve(size_t(righe));
                while (!q.eof() && int(lette.size()) < righe) {
                    lette.push_back(q.row());
                    q.next();
                }
            }
            semplice.push_back(t.nsecsElapsed() / 1e6);

            t.restart();
            auto w = std::make_unique<parties::TClientiForm>(nullptr, &sessione);
            finestra.push_back(t.nsecsElapsed() / 1e6);
            if (w->Query->fetchedCount() != righe) {
                std::fprintf(stderr, "the window read %d rows, expected %d\n",
                             w->Query->fetchedCount(), righe);
                return 1;
            }
            t.restart();
            w->Refresh();
            riapertura.push_back(t.nsecsElapsed() / 1e6);
        }
        const double f = bench::mediana(finestra), s = bench::mediana(semplice);
        std::printf("ratio parties_window %.2f\n", f / s);
        bench::lati("parties_window", f / 1000, s / 1000);
        std::printf("  customers window over %d customers to its first %d rows: %.1f ms (median of %d); "
                    "plain fetch of the same rows %.1f ms; refresh of the open window %.1f ms; "
                    "customers written in %.0f ms\n",
                    kClienti, righe, f, giri, s, bench::mediana(riapertura), genMs);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
