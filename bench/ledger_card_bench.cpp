// The ledger card of one account, computed and made the shown display
// session, against a plain SELECT of the same rows (with their entries'
// headers and reasons, in card order, read to the end) in the same run. The
// window's grid takes the card's rows from memory; the figure of writing
// them to PARTITARI, which the first sort, search, query or grid print of
// the card pays, is printed beside it. A journal of 1,000,000 rows, 80,000 of them on the
// card's account, on a temporary embedded database.

#include "journal/partitario/TCalcolaPartitario.h"
#include "journal/partitario/TMostraPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "Installazione.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int kTestate = bench::scala(250000);   // 4 rows each: 1,000,000 rows
constexpr int kOgni = 25;          // of every 25 entries ...
constexpr int kSulConto = 8;       // ... 8 post on the card's account: 80,000 rows
constexpr int kRipetizioni = 3;
const char *const kConto = "05001000001";

// The journal, written by the engine itself: sales invoices (customer,
// revenue, VAT) and payments, three years of them; every 25 entries 8 are
// on the card's customer, the others on 40 other customers. The card works
// each row's counter-account out from its entry's rows when it is read.
void riempiGiornale(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    d.execute(db::Sql::Composta(QString("EXECUTE BLOCK AS\n"
                      "DECLARE I INTEGER = 1;\n"
                      "DECLARE C VARCHAR(11);\n"
                      "DECLARE T NUMERIC(18,4);\n"
                      "BEGIN\n"
                      "  WHILE (I <= %1) DO BEGIN\n"
                      "    IF (MOD(I, %2) < %3) THEN C = '%4';\n"
                      "    ELSE C = '05001' || LPAD(MOD(I, 40) + 100, 6, '0');\n"
                      "    T = 100 + MOD(I, 997) + MOD(I, 7) / 100.0;\n"
                      "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE,\n"
                      "      DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, DATADOCUMENTO, NPROTOCOLLO)\n"
                      "    VALUES (:I, DATEADD(MOD(:I, 1095) DAY TO DATE '2022-01-01'), :I, IIF(MOD(:I, 3) = 0, 5, 1),\n"
                      "      'Registrazione ' || :I, :I, DATEADD(MOD(:I, 1095) DAY TO DATE '2022-01-01'),\n"
                      "      IIF(MOD(:I, 3) = 0, NULL, :I));\n"
                      "    IF (MOD(I, 3) = 0) THEN BEGIN\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE,\n"
                      "        DESCRIZIONESUPPLEMENTARE)\n"
                      "        VALUES (:I, 1, '06001000001', 'D', :T, 'Incasso');\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 2, :C, 'A', :T - 2);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 3, '20002000003', 'D', 2);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 4, '06001000001', 'A', 2);\n"
                      "    END ELSE BEGIN\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 1, :C, 'D', :T * 1.22);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 2, '30001000001', 'A', :T / 2);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 3, '30001000002', 'A', :T / 2);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA,\n"
                      "        IMPOSTA, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 4, '12002000001', 'A', :T, 22, :T * 0.22, :T * 1.22);\n"
                      "    END\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END")
                  .arg(kTestate)
                  .arg(kOgni)
                  .arg(kSulConto)
                  .arg(kConto)),
              &t);
    t.commit();
    d.execute("SET STATISTICS INDEX PNOTAMOV_CONTO");
    d.execute("SET STATISTICS INDEX PK_PNOTAMOV");
}

// The process's processor time, all threads (the engine's included): on a
// loaded machine steadier than the wall time.
double cpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The rows the card is made of, with their entries' headers and reasons, in
// card order, read to the end.
double selectSemplice(db::Database &d, const QDate &inizio, qint64 &righe)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d);
    t.start();
    db::Query q(d, &t,
                "SELECT\n"
                "  A.CONTO, A.DAREAVERE, A.IMPORTOTOTALE, A.IMPOSTA, A.CODICEIVA,\n"
                "  A.DESCRIZIONESUPPLEMENTARE AS PNOTAMOV_DESCR, A.NRIGA, B.CODICEINTERNO, B.DATAREGISTRAZIONE,\n"
                "  B.NREGISTRAZIONE, B.DESCRIZIONESUPPLEMENTARE AS PNOTA_DESCR, B.NPROTOCOLLO, B.NDOCUMENTO,\n"
                "  B.DATADOCUMENTO, C.CODICE AS CAUSALE_CODICE, C.DESCRIZIONE AS CAUSALE_DESCRIZIONE,\n"
                "  C.AUTOCOMPDESCRSINT, C.DESCRIZIONESINTETICA AS CAUSALE_DESCRSINT, C.AUTOCOMPNUMDOC,\n"
                "  C.AUTOCOMPSEPNUMDATA, C.AUTOCOMPDATADOC\n"
                "FROM\n"
                "  PNOTAMOV A\n"
                "  INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                "  LEFT JOIN CAUSALI C ON B.CAUSALE=C.CODICE\n"
                "WHERE\n"
                "  A.CONTO=:CONTO\n"
                "  AND\n"
                "  B.DATAREGISTRAZIONE+0>=:DATAINIZIO\n"
                "ORDER BY\n"
                "  B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, A.NRIGA");
    q.bind("CONTO", kConto);
    q.bind("DATAINIZIO", inizio);
    righe = 0;
    for (q.open(); !q.eof(); q.next())
        ++righe;
    q.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}


// Where the card's read spends its time, for LEDGER_CARD_DETAIL: the
// engine's part of the card's statement (its rows fetched to the end, no
// value decoded), the same without the entries' candidate rows, and the
// card rows alone with their entries' dates in card order. Beside them, the
// other ways of reading the candidates, each slower than the card's one
// statement: the candidates by a second narrow statement (whose time adds to
// the read without candidates), the wide columns sent on the card row's own
// result row only (every row of the entry joined), and the card's join with
// only the columns the choice needs (what the wide columns repeated per
// candidate cost).
void partiDellaLettura(db::Database &d, const QDate &inizio)
{
    static const char *const kColonne =
        "A.CODICEREGISTRAZIONE, A.NRIGA, A.DAREAVERE, A.IMPORTOTOTALE, A.IMPOSTA, A.CODICEIVA,\n"
        "  A.DESCRIZIONESUPPLEMENTARE, B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, B.DESCRIZIONESUPPLEMENTARE,\n"
        "  B.NPROTOCOLLO, B.NDOCUMENTO, B.DATADOCUMENTO, C.CODICE, C.DESCRIZIONE, C.AUTOCOMPDESCRSINT,\n"
        "  C.DESCRIZIONESINTETICA, C.AUTOCOMPNUMDOC, C.AUTOCOMPSEPNUMDATA, C.AUTOCOMPDATADOC";
    const struct {
        const char *nome;
        QString sql;
    } letture[] = {
        {"card read, engine only",
         QString("SELECT %1, M.NRIGA, M.CONTO, M.CODICEIVA\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "  LEFT JOIN CAUSALI C ON C.CODICE=B.CAUSALE\n"
                 "  LEFT JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n"
                 "  AND M.DAREAVERE IS DISTINCT FROM A.DAREAVERE AND M.CONTO IS DISTINCT FROM A.CONTO\n"
                 "  AND B.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                 "WHERE A.CONTO=:CONTO")
             .arg(kColonne)},
        {"  without candidates",
         QString("SELECT %1\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "  LEFT JOIN CAUSALI C ON C.CODICE=B.CAUSALE\n"
                 "WHERE A.CONTO=:CONTO AND B.DATAREGISTRAZIONE+0>=:DATAINIZIO")
             .arg(kColonne)},
        {"  candidates alone, second narrow statement",
         QString("SELECT A.CODICEREGISTRAZIONE, A.NRIGA, M.NRIGA, M.CONTO, M.CODICEIVA\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "  INNER JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n"
                 "  AND M.DAREAVERE IS DISTINCT FROM A.DAREAVERE AND M.CONTO IS DISTINCT FROM A.CONTO\n"
                 "WHERE A.CONTO=:CONTO AND B.DATAREGISTRAZIONE+0>=:DATAINIZIO")},
        {"  wide columns on the row's own result row only",
         QString("SELECT A.CODICEREGISTRAZIONE, A.NRIGA, M.NRIGA, M.CONTO, M.CODICEIVA, M.DAREAVERE,\n"
                 "  IIF(M.NRIGA=A.NRIGA, A.DESCRIZIONESUPPLEMENTARE, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, B.DESCRIZIONESUPPLEMENTARE, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, C.DESCRIZIONE, NULL), IIF(M.NRIGA=A.NRIGA, C.DESCRIZIONESINTETICA, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, A.DAREAVERE, NULL), IIF(M.NRIGA=A.NRIGA, A.IMPORTOTOTALE, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, A.IMPOSTA, NULL), IIF(M.NRIGA=A.NRIGA, A.CODICEIVA, NULL),\n"
                 "  B.DATAREGISTRAZIONE, IIF(M.NRIGA=A.NRIGA, B.NREGISTRAZIONE, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, B.NPROTOCOLLO, NULL), IIF(M.NRIGA=A.NRIGA, B.NDOCUMENTO, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, B.DATADOCUMENTO, NULL), IIF(M.NRIGA=A.NRIGA, C.CODICE, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, C.AUTOCOMPDESCRSINT, NULL), IIF(M.NRIGA=A.NRIGA, C.AUTOCOMPNUMDOC, NULL),\n"
                 "  IIF(M.NRIGA=A.NRIGA, C.AUTOCOMPSEPNUMDATA, NULL), IIF(M.NRIGA=A.NRIGA, C.AUTOCOMPDATADOC, NULL)\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "  LEFT JOIN CAUSALI C ON C.CODICE=B.CAUSALE\n"
                 "  INNER JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n"
                 "  AND (M.NRIGA=A.NRIGA OR M.DAREAVERE IS DISTINCT FROM A.DAREAVERE\n"
                 "  AND M.CONTO IS DISTINCT FROM A.CONTO AND B.DATAREGISTRAZIONE>=:DATAINIZIO)\n"
                 "WHERE A.CONTO=:CONTO")},
        {"  card's join, narrow columns",
         QString("SELECT A.CODICEREGISTRAZIONE, A.NRIGA, M.NRIGA, M.CONTO, M.CODICEIVA\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "  LEFT JOIN CAUSALI C ON C.CODICE=B.CAUSALE\n"
                 "  LEFT JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE\n"
                 "  AND M.DAREAVERE IS DISTINCT FROM A.DAREAVERE AND M.CONTO IS DISTINCT FROM A.CONTO\n"
                 "  AND B.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                 "WHERE A.CONTO=:CONTO")},
        {"  card rows' keys and dates, sorted",
         QString("SELECT A.CODICEREGISTRAZIONE, A.NRIGA, B.DATAREGISTRAZIONE, B.NREGISTRAZIONE\n"
                 "FROM PNOTAMOV A INNER JOIN PNOTA B ON A.CODICEREGISTRAZIONE=B.CODICEINTERNO\n"
                 "WHERE A.CONTO=:CONTO AND B.DATAREGISTRAZIONE+0>=:DATAINIZIO\n"
                 "ORDER BY B.DATAREGISTRAZIONE, B.NREGISTRAZIONE, A.NRIGA")},
    };
    for (const auto &l : letture) {
        QElapsedTimer timer;
        timer.start();
        db::Transaction t(d);
        t.start();
        db::Query q(d, &t, db::Sql::Composta(l.sql));
        q.setDecodeOnDemand(true);
        q.bind("CONTO", kConto);
        q.bind("DATAINIZIO", inizio);
        qint64 n = 0;
        for (q.open(); !q.eof(); q.next())
            ++n;
        q.close();
        t.commit();
        std::printf("  %s %.3f s (%lld rows)\n", l.nome, timer.nsecsElapsed() / 1e9, n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString base = dir->path();

    QElapsedTimer preparazione;
    preparazione.start();
    // LEDGER_CARD_REUSE=<folder kept by an earlier run (LEDGER_BENCH_KEEP)>
    // measures again on that journal without writing it anew.
    const QString riuso = qEnvironmentVariable("LEDGER_CARD_REUSE");
    QString archivio;
    if (!riuso.isEmpty()) {
        archivio = riuso + "/a/archivio.fdb";
        bench::installazione(base + "/host", archivio);
    } else {
        archivio = bench::copiaModello("demo", base + "/a", "archivio.fdb");
        bench::svuotaGiornale(archivio);
        riempiGiornale(archivio);
        bench::installazione(base + "/host", archivio);
    }
    const double tPreparazione = preparazione.nsecsElapsed() / 1e9;

    // The card from the first day of the journal, with the opening totals:
    // the whole road of a display.
    const QDate inizio(2022, 1, 1);
    double tScheda = 1e9, tSelect = 1e9, tScrittura = 0, cpuScheda = 1e9, cpuSelect = 1e9;
    qint64 righe = 0;
    size_t righeScheda = 0;
    {
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        ledger::TDataModuleQuadrel *dm = &utente.dm;
        db::Database d;
        bench::connetti(d, archivio);
        {
            journal::partitario::TMostraPartitario mostra(dm);
            mostra.DataInizio = inizio;
            mostra.RiportaTotaliIniziali = true;
            // Interleaved runs, the best of each: the load of the machine
            // weighs on both alike.
            for (int i = 0; i < kRipetizioni; ++i) {
                double c = cpu();
                tSelect = std::min(tSelect, selectSemplice(d, inizio, righe));
                cpuSelect = std::min(cpuSelect, cpu() - c);
                QElapsedTimer timer;
                timer.start();
                c = cpu();
                mostra.Mostra(kConto);
                tScheda = std::min(tScheda, timer.nsecsElapsed() / 1e9);
                cpuScheda = std::min(cpuScheda, cpu() - c);
            }
            righeScheda = mostra.OttieniPartitario().Righe.size();
            {
                QElapsedTimer timer;
                timer.start();
                mostra.ScriviRighe();
                tScrittura = timer.nsecsElapsed() / 1e9;
            }
            if (std::getenv("LEDGER_CARD_DETAIL")) {
                journal::partitario::TCalcolaPartitario calcolo(nullptr, dm);
                calcolo.DataInizio = inizio;
                calcolo.RiportaTotaliIniziali = true;
                // Wall time and the process's processor time.
                for (int i = 0; i < 3; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    double c = cpu();
                    ledger::TPartitario p;
                    p.Conto = kConto;
                    calcolo.Calcola(p);
                    std::printf("  computation alone %.3f s (cpu %.3f s)\n", timer.nsecsElapsed() / 1e9, cpu() - c);
                    timer.restart();
                    c = cpu();
                    mostra.ScriviSessione();
                    std::printf("  writing alone %.3f s (cpu %.3f s)\n", timer.nsecsElapsed() / 1e9, cpu() - c);
                    timer.restart();
                    c = cpu();
                    selectSemplice(d, inizio, righe);
                    std::printf("  plain SELECT %.3f s (cpu %.3f s)\n", timer.nsecsElapsed() / 1e9, cpu() - c);
                    partiDellaLettura(d, inizio);
                }
            }
        }
    }
    std::printf("ratio ledger_card %.3f\n", tScheda / tSelect);
    bench::lati("ledger_card", tScheda, tSelect);
    std::printf("  card computed and shown %.3f s, plain SELECT %.3f s (%lld rows, card of %zu rows, journal of "
                "%d rows; best of %d; set-up %.1f s)\n",
                tScheda, tSelect, righe, righeScheda, kTestate * 4, kRipetizioni, tPreparazione);
    std::printf("  processor time: card %.3f s, plain SELECT %.3f s (%.3f)\n", cpuScheda, cpuSelect,
                cpuScheda / cpuSelect);
    std::printf("  card's rows written to PARTITARI (the first sort, search, query or grid print of the card) "
                "%.3f s\n",
                tScrittura);
    if (bench::conserva())
        std::printf("databases kept in %s\n", qPrintable(base));
    return 0;
}
