// The bulk transfer of 2,000 withholding rows to the tax account as the
// archive window runs it (every row checked first, then each row checked
// again, its registration written with the row's mark and committed),
// against plain prepared INSERTs of the same registrations (header and two
// rows) and UPDATEs of the rows, committed row by row as well, in the same
// run. Runs on temporary embedded databases made from the templates, in
// memory where the machine allows (bench/Installazione.h).

#include "Installazione.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "withholding/TGiroRitenutaComponent.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kRighe = bench::scala(2000);
const QDate kData(2026, 12, 16);

// 2,000 untransferred rows of the demo professional, due on one day.
void righe(const QString &archivio)
{
    bench::svuotaGiornale(archivio);
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(db::Sql::Composta(QStringLiteral("EXECUTE BLOCK AS\n"
                             "DECLARE I INTEGER = 0;\n"
                             "BEGIN\n"
                             "  WHILE (I < %1) DO\n"
                             "  BEGIN\n"
                             "    I = I + 1;\n"
                             "    INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI,\n"
                             "      TOTALEFATTURA, PERCDAASSARITENUTA, IMPONIBILEIRPEF, PERCRITENUTA, IMPORTORITENUTA,\n"
                             "      COMPENSONETTO, DATASCADENZAVERS)\n"
                             "    VALUES (:I, DATEADD(MOD(:I, 28) DAY TO DATE '2026-11-01'), :I || '/2026', 'F002', 1,\n"
                             "      1000 + MOD(:I, 97), 1220 + MOD(:I, 97), 100, 1000 + MOD(:I, 97), 20,\n"
                             "      200 + MOD(:I, 97) * 0.2, 800, '2026-12-16');\n"
                             "  END\n"
                             "END")
                  .arg(kRighe)));
    d.execute(db::Sql::Composta(QStringLiteral("SET GENERATOR IDFATTRACOUNTER TO %1").arg(kRighe)));
}

struct Esito {
    double secondi = 0, verifica = 0;
    int registrazioni = 0, girate = 0;
};

Esito conta(db::Database &d, double secondi)
{
    Esito e;
    e.secondi = secondi;
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    e.registrazioni = db::Query(d, &t, u"SELECT COUNT(*) FROM PNOTA").scalar().toInt();
    e.girate = db::Query(d, &t, u"SELECT COUNT(*) FROM FATTRA WHERE GIRORITENUTA IS NOT NULL")
                   .scalar()
                   .toInt();
    return e;
}

// The window's road: the check pass, then check and post row by row.
Esito giro(const QString &cartella, const QString &archivio)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    QElapsedTimer t;
    t.start();
    withholding::TGiroRitenutaComponent g(utente.dm);
    g.SettaDataRegistrazione(kData);
    for (int i = 1; i <= kRighe; ++i) {
        g.ID = i;
        g.PreparaRegistrazione();
    }
    const double verifica = t.elapsed() / 1000.0;
    for (int i = 1; i <= kRighe; ++i) {
        g.ID = i;
        g.PreparaRegistrazione();
        g.EseguiGiro();
    }
    Esito e = conta(utente.sessione.IBDatabase1, t.elapsed() / 1000.0);
    e.verifica = verifica;
    return e;
}

// The same registrations and marks by plain prepared statements, the values
// read in one pass and the keys and numbers known beforehand.
Esito diretto(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::readCommitted());
    tr.start();
    struct Riga {
        qint64 id;
        QDate data;
        QString numero;
        platform::Importo ritenuta;
    };
    std::vector<Riga> dati;
    {
        db::Query q(d, &tr, u"SELECT ID, DATAFATTURA, NUMEROFATTURA, IMPORTORITENUTA FROM FATTRA ORDER BY ID");
        for (q.open(); !q.eof(); q.next())
            dati.push_back({q.asInt("ID"), q.asDate("DATAFATTURA"), q.asString("NUMEROFATTURA"), q.asImporto("IMPORTORITENUTA")});
    }
    db::Query testata(d, &tr,
                      u"INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, "
                       "NDOCUMENTO, DATADOCUMENTO, CODICEFORNITORE, IMPORTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    db::Query riga(d, &tr,
                   u"INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, "
                    "IMPOSTA, IMPORTOTOTALE) VALUES (?, ?, ?, ?, 0, 0, ?)");
    db::Query segno(d, &tr, u"UPDATE FATTRA SET GIRORITENUTA=? WHERE ID=?");
    testata.prepare();
    riga.prepare();
    segno.prepare();
    int n = 0;
    for (const Riga &r : dati) {
        ++n;
        testata.bind(0, n);
        testata.bind(1, kData);
        testata.bind(2, n);
        testata.bind(3, QStringLiteral("84"));
        testata.bind(4, r.numero);
        testata.bind(5, r.data);
        testata.bind(6, QStringLiteral("F002"));
        testata.bind(7, r.ritenuta);
        testata.exec();
        for (int k = 1; k <= 2; ++k) {
            riga.bind(0, n);
            riga.bind(1, k);
            riga.bind(2, k == 1 ? QStringLiteral("12001000002") : QStringLiteral("12002000002"));
            riga.bind(3, k == 1 ? QStringLiteral("D") : QStringLiteral("A"));
            riga.bind(4, r.ritenuta);
            riga.exec();
        }
        segno.bind(0, n);
        segno.bind(1, r.id);
        segno.exec();
        tr.commitRetaining();
    }
    tr.commit();
    return conta(d, t.elapsed() / 1000.0);
}

// A road's seconds, once it has written one entry per row and marked every
// row.
double secondi(const Esito &e)
{
    if (e.registrazioni != kRighe || e.girate != kRighe) {
        std::fprintf(stderr, "entries written: %d, rows marked: %d\n", e.registrazioni, e.girate);
        std::exit(1);
    }
    return e.secondi;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    double tVerifica = 1e9;
    const bench::Migliori m = bench::alterna(dir->path(), QStringLiteral("demo"), 2, righe,
                                             [](const QString &archivio) { return secondi(diretto(archivio)); },
                                             [&](const QString &cartella, const QString &archivio) {
                                                 const Esito g = giro(cartella, archivio);
                                                 tVerifica = std::min(tVerifica, g.verifica);
                                                 return secondi(g);
                                             });
    const double tGiro = m.nostra, tDiretto = m.semplice;
    std::printf("ratio withholding_transfer %.2f\n", tGiro / tDiretto);
    bench::lati("withholding_transfer", tGiro, tDiretto);
    std::printf("  %d withholding rows checked and transferred one registration each with their marks %.2f s, "
                "the same registrations and marks by plain prepared statements %.2f s\n",
                kRighe, tGiro, tDiretto);
    std::printf("  of which the check pass over every row before posting %.2f s\n", tVerifica);
    return 0;
}
