// The query tool over a journal of 1,000,000 rows: rows showing the account,
// a date range on the joined header and a SUM column, composed (catalogue
// checked), run in the tool's read-only transaction and read to the last
// group as the window shows them, against the same statement and values
// prepared and read plain in the same run.

#include "GiornaleQuery.h"
#include "Installazione.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "querytool/TIBFQuer.h"
#include "querytool/RisultatoQuery.h"
#include "querytool/windows/ModelloRisultato.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using bench::kTestate;
constexpr int kRipetizioni = 3;

querytool::Righe righeQuery()
{
    using querytool::RigaQuery;
    return {
        RigaQuery{1, "CODICEREGISTRAZIONE", 0, ""},
        RigaQuery{2, "CONTO", 1, ""},
        RigaQuery{3, "IMPORTOTOTALE", 0, "(CALC (SUM(IMPORTOTOTALE)) AS TOTALE)"},
        RigaQuery{4, "PNOTA = A", 9, ""},
        RigaQuery{5, "A.CODICEINTERNO", 8, "CODICEREGISTRAZIONE"},
        RigaQuery{6, "A.DATAREGISTRAZIONE", 0, "(A.DATAREGISTRAZIONE>='01/03/2023')AND(A.DATAREGISTRAZIONE<='31/12/2023')"},
    };
}

// Composed, checked, run and read as the window shows each cell.
double conStrumento(db::Database &d, qint64 &gruppi)
{
    QElapsedTimer timer;
    timer.start();
    querytool::CatalogoQuery cat(d);
    querytool::TIBFQuer h(cat, "PNOTAMOV");
    const querytool::Composta c = h.EseguiInterrogazione(righeQuery(), false);
    querytool::RisultatoQuery r(d, db::TransactionParams::readCommitted());
    r.apri(c);
    r.leggiTutti();
    querytool::ModelloRisultato m(r, h);
    m.ricarica();
    qint64 caratteri = 0;
    for (int i = 0; i < r.righeLette(); ++i)
        for (int k = 0; k < int(r.campi().size()); ++k)
            caratteri += m.testo(i, k).size();
    gruppi = r.righeLette();
    (void)caratteri;
    return timer.nsecsElapsed() / 1e9;
}

// The same statement and values, prepared and read plain.
double plain(db::Database &d, const querytool::Composta &c, qint64 &gruppi)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, db::Sql::Composta(c.sql()));
    for (int i = 0; i < c.valori.size(); ++i)
        q.bind(i, c.valori[i]);
    gruppi = 0;
    for (q.open(); !q.eof(); q.next()) {
        q.row();
        ++gruppi;
    }
    q.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    fmt::setEntryFormats(true);
    const auto dir = bench::cartellaTemporanea();
    db::Database d;
    const double tPreparazione = bench::archivioConGiornale(dir->path() + "/a", d);

    querytool::Composta c;
    {
        querytool::CatalogoQuery cat(d);
        querytool::TIBFQuer h(cat, "PNOTAMOV");
        c = h.EseguiInterrogazione(righeQuery(), false);
    }
    double tStrumento = 1e9, tPlain = 1e9;
    qint64 gStrumento = 0, gPlain = 0;
    for (int i = 0; i < kRipetizioni; ++i) {
        tPlain = std::min(tPlain, plain(d, c, gPlain));
        tStrumento = std::min(tStrumento, conStrumento(d, gStrumento));
    }
    if (gStrumento != gPlain || gPlain == 0) {
        std::fprintf(stderr, "gruppi diversi: %lld / %lld\n", gStrumento, gPlain);
        return 1;
    }
    std::printf("ratio query_grouped %.3f\n", tStrumento / tPlain);
    bench::lati("query_grouped", tStrumento, tPlain);
    std::printf("  query tool %.3f s, plain prepared SELECT %.3f s (%lld groups over a journal of %d rows; best of %d; "
                "set-up %.1f s)\n",
                tStrumento, tPlain, gPlain, kTestate * 4, kRipetizioni, tPreparazione);
    return 0;
}
