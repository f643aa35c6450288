// Posting 2,000 paid instalments of an editing session, one entry each
// (ContabilizzazionePagamenti::Scrivi: the entries, the session rows' marks
// and the live instalments' rows, the session holding its lock), against writing the same registrations with the registration
// writer alone (ledger::ScritturaRegistrazioni) in the same run. Runs on
// temporary embedded databases made from the templates, in memory where the
// machine allows (bench/Installazione.h).

#include "Installazione.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/ContabilizzazionePagamenti.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kScadenze = bench::scala(2000);

// 2,000 paid instalments of the demo's three customers, due over a month.
void scadenze(const QString &archivio)
{
    bench::svuotaGiornale(archivio);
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
                  "      IMPORTODOCUMENTO, EMESSARICHIESTAPAGAMENTO, PAGATO, CODICENSBANCA, CONTABILIZZATO, TIPODOC)\n"
                  "    VALUES (:I, DATEADD(MOD(:I, 60) DAY TO DATE '2026-09-01'), :I, 'NO LINEA', 1, 1,\n"
                  "      'C00' || (MOD(:I, 3) + 1), DATEADD(MOD(:I, 30) DAY TO DATE '2026-11-01'), 1, 1,\n"
                  "      100 + MOD(:I, 997), 3000, 0, 1, 1, 0, 0);\n"
                  "  END\n"
                  "END")
                  .arg(kScadenze)));
    d.execute(db::Sql::Composta(QStringLiteral("SET GENERATOR CODICEINTERNOSCADCLICOUNTER TO %1").arg(kScadenze)));
}

struct Giro {
    double secondi = 0;
    int registrazioni = 0;
};

// The session, its preview and its entries composed; `posta` true: the
// posting road, false: the writer alone on the same registrations.
Giro giro(const QString &cartella, const QString &archivio, bool posta)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<schedule::TDataModuleScadPagF> utente;
    TTabXForm &sessione = utente.sessione;
    schedule::TDataModuleScadPagF &scad = utente.dm;
    ledger::TDataModuleQuadrel dm(nullptr, &sessione);
    const schedule::ModoScadenze modo{0, false};
    schedule::SessioniScadenze s(scad, modo);
    schedule::VistaScadenze v;
    v.id = 1;
    v.selezione = 4;
    v.selezione1 = 2;
    v.ordinamento = 0;
    const auto aperta = s.Apri(v);
    if (aperta.esito != schedule::SessioniScadenze::Apertura::Aperta) {
        std::fprintf(stderr, "session not opened: %s\n", qPrintable(aperta.errore));
        std::exit(1);
    }
    schedule::ContabilizzazionePagamenti c(dm, modo, aperta.sessione, false, false);
    auto righe = c.CaricaAnteprima();
    schedule::CausalePagamento causale;
    const QString rifiuto = c.Verifica(righe, QStringLiteral("1"), false, causale);
    if (!rifiuto.isEmpty() || int(righe.size()) != kScadenze) {
        std::fprintf(stderr, "preview %d rows: %s\n", int(righe.size()), qPrintable(rifiuto));
        std::exit(1);
    }
    auto registrazioni = c.Componi(righe, causale, false, 0);
    Giro g;
    QElapsedTimer t;
    t.start();
    if (posta) {
        c.Scrivi(registrazioni, righe, false);
    } else {
        ledger::ScritturaRegistrazioni w(dm);
        for (auto &r : registrazioni)
            w.Scrivi(r);
        w.Conferma();
    }
    g.secondi = t.elapsed() / 1000.0;
    db::Transaction lettura(sessione.IBDatabase1, db::TransactionParams::readCommitted());
    lettura.start();
    db::Query n(sessione.IBDatabase1, &lettura, u"SELECT COUNT(*) FROM PNOTA");
    g.registrazioni = n.scalar().toInt();
    lettura.rollback();
    return g;
}

// A road's seconds, once it has written one entry per instalment.
double secondi(const Giro &g)
{
    if (g.registrazioni != kScadenze) {
        std::fprintf(stderr, "entries written: %d\n", g.registrazioni);
        std::exit(1);
    }
    return g.secondi;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    // The writer alone is the plain road; it too works through a host folder,
    // its own beside its archive.
    const bench::Migliori m = bench::alterna(
        dir->path(), QStringLiteral("demo"), 2, scadenze,
        [](const QString &archivio) { return secondi(giro(archivio + QStringLiteral(".host"), archivio, false)); },
        [](const QString &cartella, const QString &archivio) { return secondi(giro(cartella, archivio, true)); });
    const double tPosta = m.nostra, tScrittore = m.semplice;
    std::printf("ratio posting_paid %.2f\n", tPosta / tScrittore);
    bench::lati("posting_paid", tPosta, tScrittore);
    std::printf("  %d paid instalments posted one entry each with their marks %.2f s, the same registrations "
                "by the writer alone %.2f s\n",
                kScadenze, tPosta, tScrittore);
    return 0;
}
