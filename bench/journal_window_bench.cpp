// The journal window over a journal of 1,000,000 rows (250,000 entries of
// four rows, bench/GiornaleQuery.h): the window opened until its entry list
// shows its first rows and the current entry with its rows, and two searches
// of the search page ("Attiva selezione") until the list shows what they
// found: one by registration date, one by a word of the description that no
// entry holds (the engine reads every header). Each against the window's own
// final statement and values, prepared and read plain for as many rows as
// the list took, in the same run.
//
//   ratio journal_window_open <window time / plain time>
//   ratio journal_window_search_date <...>
//   ratio journal_window_search_text <...>
//
// Nothing in the window may ask the user: any message is printed and
// answered with Cancel (bench/Muta.h).

#include "GiornaleQuery.h"
#include "Installazione.h"
#include "Muta.h"
#include "framework/grid/QXVDataset.h"
#include "journal/windows/FramePartitaRicerche.h"
#include "journal/windows/PartitaForm.h"
#include "journal/Regole.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRipetizioni = 3;

// The window's statement and values read plain: prepared, bound by name as
// the list binds them, `righe` rows fetched.
double plain(db::Database &d, const QString &sql, const QVariantMap &valori, int righe)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, db::Sql::Composta(sql));
    q.prepare();
    const QStringList nomi = q.paramNames();
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        if (nomi.contains(it.key().toUpper()))
            q.bind(it.key(), it.value());
    int n = 0;
    for (q.open(); !q.eof() && n < righe; q.next()) {
        q.row();
        ++n;
    }
    q.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}

struct Ricerca {
    const char *nome;
    QLineEdit *journal::TFramePartitaRicerche::*campo;
    QString valore;
    double tFinestra = 1e9, tPlain = 1e9;
    int righe = 0;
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
    double tPreparazione = 0;
    {
        db::Database d;
        tPreparazione = bench::archivioConGiornale(dir->path() + "/a", d);
    }
    bench::installazione(dir->path() + "/host", dir->path() + "/a/archivio.fdb");
    try {
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        db::Database &d = utente.sessione.IBDatabase1;

        // Once, so that the grid's stored layout exists and the caches are
        // warm for both sides alike.
        QString sql;
        int righe = 0;
        {
            journal::TPartitaForm w(nullptr, &utente.dm);
            sql = w.QueryPNota->sqlText();
            righe = w.QueryPNota->fetchedCount();
        }
        if (righe <= 0) {
            std::fprintf(stderr, "the window shows no entries\n");
            return 1;
        }

        double tApertura = 1e9, tApPlain = 1e9;
        for (int i = 0; i < kRipetizioni; ++i) {
            tApPlain = std::min(tApPlain, plain(d, sql, {}, righe));
            QElapsedTimer t;
            t.start();
            auto w = std::make_unique<journal::TPartitaForm>(nullptr, &utente.dm);
            w->show();
            const int mostrate = w->RigheLista();
            tApertura = std::min(tApertura, t.nsecsElapsed() / 1e9);
            if (mostrate != righe) {
                std::fprintf(stderr, "the window shows %d entries, expected %d\n", mostrate, righe);
                return 1;
            }
        }

        // The parts of the open that read the whole journal, timed alone.
        double tSegnaposti = 1e9, tChiusura = 1e9;
        for (int i = 0; i < kRipetizioni; ++i) {
            QElapsedTimer t;
            t.start();
            journal::RimuoviSegnapostiAbbandonati(d);
            tSegnaposti = std::min(tSegnaposti, t.nsecsElapsed() / 1e9);
            t.restart();
            utente.dm.DataUltimaChiusura();
            tChiusura = std::min(tChiusura, t.nsecsElapsed() / 1e9);
        }

        Ricerca ricerche[] = {
            {"journal_window_search_date", &journal::TFramePartitaRicerche::EditDataRegistrazione, "15/03/2023"},
            {"journal_window_search_text", &journal::TFramePartitaRicerche::EditDescrizioneSupplementare, "introvabile"},
        };
        journal::TPartitaForm w(nullptr, &utente.dm);
        w.show();
        for (Ricerca &r : ricerche) {
            for (int i = 0; i < kRipetizioni; ++i) {
                w.FramePartitaRicerche1->AnnullaCriteriDiRicerca();
                (w.FramePartitaRicerche1->*r.campo)->setText(r.valore);
                QElapsedTimer t;
                t.start();
                w.AttivaSelezione();
                r.tFinestra = std::min(r.tFinestra, t.nsecsElapsed() / 1e9);
                r.righe = w.RigheLista();
                const QString sqlRicerca = w.QueryPNota->sqlText();
                const QVariantMap valori = w.QueryPNota->params;
                w.AnnullaSelezione();
                r.tPlain = std::min(r.tPlain, plain(d, sqlRicerca, valori, std::max(1, r.righe)));
            }
        }

        std::printf("ratio journal_window_open %.3f\n", tApertura / tApPlain);
        bench::lati("journal_window_open", tApertura, tApPlain);
        std::printf("  journal window opened to its first %d entries and the current entry shown %.4f s, plain fetch "
                    "of the same rows %.4f s (journal of %d rows; best of %d; set-up %.1f s)\n",
                    righe, tApertura, tApPlain, bench::kTestate * 4, kRipetizioni, tPreparazione);
        std::printf("  of which, timed alone: the search for new-entry placeholders left behind %.4f s, the last "
                    "closing's date %.4f s\n",
                    tSegnaposti, tChiusura);
        for (const Ricerca &r : ricerche) {
            std::printf("ratio %s %.3f\n", r.nome, r.tFinestra / r.tPlain);
            bench::lati(r.nome, r.tFinestra, r.tPlain);
            std::printf("  search \"%s\" to the list's first %d entries %.4f s, plain fetch %.4f s\n",
                        qPrintable(r.valore), r.righe, r.tFinestra, r.tPlain);
        }
    } catch (const db::Error &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.message()));
        return 1;
    }
    platform::setHostFolderOverride(QString());
    return 0;
}
