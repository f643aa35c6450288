// The query tool's text export over a journal of 1,000,000 rows: the result
// run in the tool's read-only transaction and exported (count, a second
// forward-only read, cells by type, the CSV writer in Windows-1252) against
// a plain prepared SELECT of the same rows written as ";"-joined lines in
// the same run.

#include "GiornaleQuery.h"
#include "Installazione.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "querytool/TIBFQuer.h"
#include "querytool/Esportazione.h"
#include "querytool/RisultatoQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRipetizioni = 3;

// Both sides take their SQL from here, so they run the same text. It has no parameters, which is
// why plain() binds nothing, and no ORDER BY, so only the number of rows is compared.
querytool::Composta statement()
{
    querytool::Composta c;
    c.righe = {"SELECT XX.CODICEREGISTRAZIONE, XX.NRIGA, XX.CONTO, XX.DAREAVERE, XX.IMPORTOTOTALE, XX.IMPONIBILE",
               "FROM PNOTAMOV XX"};
    return c;
}

// Returns the seconds of the export alone and sets righe by reading the written file back. A
// failed export returns -1 and leaves righe at 0, which can't match a plain run that read rows.
double conStrumento(db::Database &d, const QString &file, qint64 &righe)
{
    QElapsedTimer timer;
    timer.start();
    querytool::CatalogoQuery cat(d);
    querytool::TIBFQuer h(cat, "PNOTAMOV");
    querytool::RisultatoQuery r(d, db::TransactionParams::readCommitted());
    r.apri(statement());
    righe = 0;
    if (!querytool::EsportaTesto(r, h, file, querytool::OpzioniTesto(), [&](int) { return true; }))
        return -1;
    // The clock is read before the file is opened again, so counting its lines costs the tool
    // nothing.
    const double t = timer.nsecsElapsed() / 1e9;
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    while (!f.atEnd()) {
        f.readLine();
        ++righe;
    }
    --righe; // the header
    return t;
}

// Transaction, prepare, fetch, text conversion and writing all fall inside the measured time. No
// header is written, so righe is counted directly, one per fetched row.
double plain(db::Database &d, const QString &file, qint64 &righe)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, db::Sql::Composta(statement().sql()));
    QFile f(file);
    // Each round writes to the same path, so Truncate drops the previous round's rows.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    righe = 0;
    for (q.open(); !q.eof(); q.next()) {
        const auto r = q.row();
        QStringList celle;
        for (const QVariant &v : r)
            celle << v.toString();
        f.write((celle.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toLatin1());
        ++righe;
    }
    // Closing flushes QFile's buffer, so the last bytes are written before the clock is read.
    f.close();
    q.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    fmt::setEntryFormats(true);
    const auto dir = bench::cartellaTemporanea();
    db::Database d;
    const double tPreparazione = bench::archivioConGiornale(dir->path() + "/a", d);

    // The start values lie far above a real run, so the first round's times replace them.
    double tStrumento = 1e9, tPlain = 1e9;
    qint64 rStrumento = 0, rPlain = 0;
    for (int i = 0; i < kRipetizioni; ++i) {
        tPlain = std::min(tPlain, plain(d, dir->path() + "/plain.csv", rPlain));
        tStrumento = std::min(tStrumento, conStrumento(d, dir->path() + "/export.csv", rStrumento));
    }
    // A ratio means something only if both sides handled the same rows, and at least one. The
    // counts compared are those of the last round.
    if (rStrumento != rPlain || rPlain == 0) {
        std::fprintf(stderr, "righe diverse: %lld / %lld\n", rStrumento, rPlain);
        return 1;
    }
    std::printf("ratio query_export %.3f\n", tStrumento / tPlain);
    bench::lati("query_export", tStrumento, tPlain);
    std::printf("  text export %.3f s, plain prepared SELECT written as ;-joined lines %.3f s (%lld rows; best of %d; "
                "set-up %.1f s)\n",
                tStrumento, tPlain, rPlain, kRipetizioni, tPreparazione);
    return 0;
}
