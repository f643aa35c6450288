// Opening an editing session over a view of 50,000 customer instalments:
// a new session code, the copy into EDITASCA numbered in the view's order,
// and the lock of the live instalments (SessioniScadenze::Apri: the
// session's one lock row held, its instalments read once), against a plain
// INSERT ... SELECT of the same rows into EDITASCA (no numbering, no lock)
// in the same run. The writers' side of that lock is printed too: 5,000
// marks by key of instalments outside the open session, each followed by
// the writers' look at the sessions' rows (BlocchiSessioni::RispettaChiave),
// against the same updates alone. Runs on temporary embedded databases made
// from the templates, in memory where the machine allows
// (bench/Installazione.h).

#include "Installazione.h"
#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/TScritturaScadenze.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kScadenze = bench::scala(50000);
const int kMarche = bench::scala(5000);

// The writers' side, best of the rounds: marks with the look at the
// sessions' rows, and the same updates alone.
double gMarcheConSessioni = 1e9, gMarcheSole = 1e9, gPulizia = 1e9;

// 50,000 instalments of 500 customers' invoices, due over two years.
void scadenze(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(u"DELETE FROM SCADCLI");
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS\n"
                  "DECLARE I INTEGER = 0;\n"
                  "BEGIN\n"
                  "  WHILE (I < %1) DO\n"
                  "  BEGIN\n"
                  "    I = I + 1;\n"
                  "    INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA,\n"
                  "      TOTALERATE, CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA,\n"
                  "      IMPORTODOCUMENTO, CODICEBANCAABI, CODICESPORTELLOCAB, EMESSARICHIESTAPAGAMENTO, PAGATO,\n"
                  "      CODICENSBANCA, CONTABILIZZATO, TIPODOC)\n"
                  "    VALUES (:I, DATEADD(MOD(:I, 700) DAY TO DATE '2025-01-01'), :I / 3, 'NO LINEA', MOD(:I, 3) + 1,\n"
                  "      3, 'C' || LPAD(MOD(:I, 500), 3, '0'), DATEADD(MOD(:I * 7, 730) DAY TO DATE '2025-02-01'),\n"
                  "      4, 3, 100 + MOD(:I, 997), 3000, '03069', '01600', 0, 0, 1, 0, 0);\n"
                  "  END\n"
                  "END")
                  .arg(kScadenze)));
    d.execute(db::Sql::Composta(QStringLiteral("SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO %1").arg(kScadenze)));
}

// kMarche marks by key of instalments the open session does not have, in
// one transaction, with or without the writers' look at the sessions.
double marche(const QString &archivio, bool sessioni)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
    tr.start();
    db::Query q(d, &tr, u"UPDATE SCADCLI SET NOTE=? WHERE CODICEINTERNO=?");
    const QString nota = sessioni ? QStringLiteral("con") : QStringLiteral("senza");
    QElapsedTimer t;
    t.start();
    for (int k = kScadenze + 1; k <= kScadenze + kMarche; ++k) {
        q.bind(0, nota);
        q.bind(1, k);
        q.exec();
        if (sessioni)
            schedule::BlocchiSessioni::RispettaChiave(tr, schedule::LatoScadenze::Clienti, k);
    }
    tr.commit();
    return t.elapsed() / 1000.0;
}

// The instalments the marks write, added once the session is open.
void fuoriSessione(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(db::Sql::Composta(QStringLiteral("EXECUTE BLOCK AS\n"
                             "DECLARE I INTEGER = %1;\n"
                             "BEGIN\n"
                             "  WHILE (I < %2) DO\n"
                             "  BEGIN\n"
                             "    I = I + 1;\n"
                             "    INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO,\n"
                             "      NUMERORATA, TOTALERATE, CODICEPERSONA, DATASCADENZA, IMPORTORATA)\n"
                             "    VALUES (:I, DATE '2026-01-01', :I, 'NO LINEA', 1, 1, 'C001', DATE '2026-02-01', 10);\n"
                             "  END\n"
                             "END")
                  .arg(kScadenze)
                  .arg(kScadenze + kMarche)));
}

schedule::VistaScadenze vista()
{
    schedule::VistaScadenze v;
    v.id = 1;
    v.selezione = 4;
    v.selezione1 = 2;
    v.ordinamento = 0;
    return v;
}

double nostra(const QString &cartella, const QString &archivio)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<schedule::TDataModuleScadPagF> utente;
    schedule::TDataModuleScadPagF &dm = utente.dm;
    schedule::SessioniScadenze s(dm, {0, false});
    QElapsedTimer t;
    t.start();
    const auto aperta = s.Apri(vista());
    const double secondi = t.elapsed() / 1000.0;
    if (qEnvironmentVariableIsSet("SESSION_BENCH_PARTS")) {
        QElapsedTimer p;
        p.start();
        const qint64 altra = s.NuovoCodiceSessione();
        s.Inizializza(altra, vista());
        std::printf("  copy and number: %.2f s\n", p.elapsed() / 1000.0);
        p.restart();
        s.BloccaScadenze(aperta.sessione, false);
        s.BloccaScadenze(altra, true);
        std::printf("  lock: %.2f s\n", p.elapsed() / 1000.0);
    }
    if (aperta.esito != schedule::SessioniScadenze::Apertura::Aperta) {
        std::fprintf(stderr, "session not opened: %s\n", qPrintable(aperta.errore));
        std::exit(1);
    }
    // The writers' side, with the session open.
    fuoriSessione(archivio);
    for (int i = 0; i < 2; ++i) {
        gMarcheSole = std::min(gMarcheSole, marche(archivio, false));
        gMarcheConSessioni = std::min(gMarcheConSessioni, marche(archivio, true));
    }
    // What the browser's opening pays for the sessions' leftovers while
    // this one is open (it stays).
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer p;
        p.start();
        schedule::SessioniScadenze::RimuoviAbbandonate(dm.Archivio());
        gPulizia = std::min(gPulizia, p.elapsed() / 1000.0);
    }
    return secondi;
}

// The same rows copied by one INSERT ... SELECT, numbered by nobody, locked
// by nobody.
double semplice(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    const schedule::ModoScadenze modo{0, false};
    const schedule::SqlVista v = schedule::ComponiSQLInterrogazione(modo, vista());
    const QStringList colonne = schedule::colonneSessione(modo);
    QString sql = QStringLiteral("INSERT INTO EDITASCA(CODICESESSIONE, CODICEINTERNO, ") + colonne.join(QStringLiteral(", "))
                  + QStringLiteral(")\nSELECT 1, AA.CODICEINTERNO, AA.") + colonne.join(QStringLiteral(", AA."))
                  + QStringLiteral("\n") + v.origine.join(QLatin1Char('\n'));
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d);
    tr.start();
    db::Query q(d, &tr, db::Sql::Composta(sql));
    schedule::legaParametri(q, v.parametri);
    q.exec();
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
    const bench::Migliori m = bench::alterna(dir->path(), QStringLiteral("demo"), 2, scadenze, semplice, nostra);
    const double tNostra = m.nostra, tSemplice = m.semplice;
    std::printf("ratio session_open %.2f\n", tNostra / tSemplice);
    bench::lati("session_open", tNostra, tSemplice);
    std::printf("  session of %d instalments: copied, numbered and locked %.2f s, plain INSERT ... SELECT %.2f s\n",
                kScadenze, tNostra, tSemplice);
    std::printf("  writers' side: %d marks by key with the look at the sessions' rows %.3f s, the same updates "
                "alone %.3f s (%.2f)\n",
                kMarche, gMarcheConSessioni, gMarcheSole, gMarcheConSessioni / gMarcheSole);
    std::printf("  browser's opening with the session open: look for sessions left by a killed program %.3f s\n",
                gPulizia);
    return 0;
}
