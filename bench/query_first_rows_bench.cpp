// The query tool over a journal of 1,000,000 rows (bench/GiornaleQuery.h):
// the time from "Esegui Query" until the result grid shows its first rows,
// for every column of the rows' table with no condition, and for rows
// joined to their header with a date range on it. Against the statement
// and values that ran, prepared and read plain for as many rows as the
// window took, in the same run.
//
//   ratio query_first_rows_table <window time / plain time>
//   ratio query_first_rows_join <...>

#include "GiornaleQuery.h"
#include "Installazione.h"
#include "Muta.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "querytool/CatalogoQuery.h"
#include "querytool/Composizione.h"
#include "querytool/RisultatoQuery.h"
#include "querytool/windows/TIBLQueryForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRipetizioni = 3;

double plain(db::Database &d, const QString &sql, const QVariantList &valori, int righe)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, db::Sql::Composta(sql));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    int n = 0;
    for (q.open(); !q.eof() && n < righe; q.next()) {
        q.row();
        ++n;
    }
    q.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}

struct Caso {
    const char *nome;
    querytool::Righe righe;
    double tFinestra = 1e9, tPlain = 1e9;
    int lette = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    bench::Muta muta;
    ui::install(&muta);
    fmt::setEntryFormats(true);
    const auto dir = bench::cartellaTemporanea();
    db::Database d;
    const double tPreparazione = bench::archivioConGiornale(dir->path() + "/a", d);

    using querytool::RigaQuery;
    QStringList colonne;
    {
        querytool::CatalogoQuery cat(d);
        for (const db::FieldInfo &f : cat.colonne("PNOTAMOV"))
            colonne << f.name;
    }
    Caso casi[] = {
        {"query_first_rows_table", querytool::RiempiTabIntTmp(colonne)},
        {"query_first_rows_join",
         {
             RigaQuery{1, "CODICEREGISTRAZIONE", 1, ""},
             RigaQuery{2, "CONTO", 1, ""},
             RigaQuery{3, "DAREAVERE", 1, ""},
             RigaQuery{4, "IMPORTOTOTALE", 1, ""},
             RigaQuery{5, "PNOTA = A", 9, ""},
             RigaQuery{6, "A.CODICEINTERNO", 8, "CODICEREGISTRAZIONE"},
             RigaQuery{7, "A.DATAREGISTRAZIONE", 1,
                       "(A.DATAREGISTRAZIONE>='01/03/2023')AND(A.DATAREGISTRAZIONE<='31/12/2023')"},
         }},
    };
    querytool::TIBLQueryForm w(nullptr, d, db::TransactionParams::readCommitted(), "PNOTAMOV", "", "", "DEMO", 0, nullptr);
    w.resize(1000, 600);
    w.show();
    for (Caso &c : casi) {
        for (int i = 0; i < kRipetizioni + 1; ++i) {
            w.TabIntTmp = c.righe;
            QElapsedTimer t;
            t.start();
            if (!w.EseguiQuery()) {
                std::fprintf(stderr, "%s: the query did not run\n", c.nome);
                return 1;
            }
            const double secondi = t.nsecsElapsed() / 1e9;
            c.lette = w.risultato().righeLette();
            const QString sql = w.risultato().sql();
            const QVariantList valori = w.risultato().valori();
            w.RitornaAQuery();
            const double p = plain(d, sql, valori, c.lette);
            if (i == 0)
                continue; // the first round warms the caches of both sides
            c.tFinestra = std::min(c.tFinestra, secondi);
            c.tPlain = std::min(c.tPlain, p);
        }
        if (c.lette <= 0) {
            std::fprintf(stderr, "%s: no rows\n", c.nome);
            return 1;
        }
    }
    for (const Caso &c : casi) {
        std::printf("ratio %s %.3f\n", c.nome, c.tFinestra / c.tPlain);
        bench::lati(c.nome, c.tFinestra, c.tPlain);
        std::printf("  \"Esegui Query\" to the first %d rows shown %.4f s, plain prepared SELECT of the same rows "
                    "%.4f s (journal of %d rows; best of %d)\n",
                    c.lette, c.tFinestra, c.tPlain, bench::kTestate * 4, kRipetizioni);
    }
    std::printf("  set-up %.1f s\n", tPreparazione);
    return 0;
}
