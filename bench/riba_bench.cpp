// The RiBa file of 3,000 instalments of an editing session with its checks:
// the instalments and their customers read once, the key list, CheckRiBa,
// CheckDiscrepanzeDatiBancari, the records composed as the file's bytes and
// the file written whole (as the export writes it); against a plain SELECT
// of the same rows (instalment and customer columns, one query) in the same
// run. Both sides start on a connection of their own: the embedded engine
// keeps a page cache and table descriptions per connection, so both read
// the rows from the file and describe the tables once. Runs on temporary
// embedded databases made from the templates (bench/Installazione.h).

#include "Installazione.h"
#include "platform/core/FileCompleto.h"
#include "platform/db/Database.h"
#include "schedule/ControlliRiba.h"
#include "schedule/FlussoRiba.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kRate = bench::scala(3000);
constexpr int kSessione = 77;

// 3,000 instalments of 300 customers in session 77.
void dati(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    d.execute(db::Sql::Composta(QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 0;\n"
        "BEGIN\n"
        "  WHILE (I < 300) DO\n"
        "  BEGIN\n"
        "    INSERT INTO CLIENTI (CODICE, RAGSOC, PI, INDIRIZZO, CAP, CITTA, PROVINCIA, DESCRIZIONEBANCA,\n"
        "      CODICEBANCAABI, CODICESPORTELLOCAB)\n"
        "    VALUES ('B' || LPAD(:I, 4, '0'), 'Cliente di prova ' || :I, LPAD(:I, 11, '0'), 'Via Roma ' || :I,\n"
        "      '20121', 'Milano', 'MI', 'Banca Lombarda', '03069', '01603');\n"
        "    I = I + 1;\n"
        "  END\n"
        "  I = 0;\n"
        "  WHILE (I < %1) DO\n"
        "  BEGIN\n"
        "    I = I + 1;\n"
        "    INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA, DATADOCUMENTO, NUMERODOCUMENTO,\n"
        "      NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, DESCRIZIONEBANCA, CODICEBANCAABI,\n"
        "      CODICESPORTELLOCAB, NCONTOCORRENTE, NOTE, TIPODOC)\n"
        "    VALUES (%2, :I, :I, DATE '2026-11-01', :I / 3, MOD(:I, 3) + 1, 'B' || LPAD(MOD(:I, 300), 4, '0'),\n"
        "      DATEADD(MOD(:I, 90) DAY TO DATE '2027-01-01'), 100 + MOD(:I, 997), 'Banca Lombarda', '03069',\n"
        "      '01603', 'CC' || :I, 'Rif. ordine ' || :I, 0);\n"
        "  END\n"
        "END")
                  .arg(kRate)
                  .arg(kSessione)));
}

double nostra(const QString &cartella, const QString &archivio, const QString &file)
{
    bench::installazione(cartella, archivio);
    bench::Sessione<schedule::TDataModuleScadPagF> utente;
    schedule::TDataModuleScadPagF &dm = utente.dm;
    const bool parti = qEnvironmentVariableIsSet("RIBA_BENCH_PARTS");
    QElapsedTimer t, p;
    t.start();
    p.start();
    auto parte = [&](const char *nome) {
        if (parti)
            std::printf("  %s: %.3f s\n", nome, p.restart() / 1000.0);
    };
    // As the export does: the settings, then the session's rows read once
    // for the keys, both checks and the file.
    schedule::TBanca banca;
    dm.DecodificaBanca(1, banca);
    const schedule::ImpostazioniRiba imp = schedule::ImpostazioniRiba::Leggi(utente.sessione);
    parte("bank and settings");
    const schedule::SessioneRiba righe = schedule::LeggiSessioneRiba(dm, kSessione, imp.codPersAlternativo);
    parte("instalments read");
    const schedule::ArrayOfInteger chiavi = schedule::ChiaviRiba(righe);
    parte("keys");
    schedule::ArrayOfSegnalazioniScad segnalazioni;
    schedule::CheckRiBa(dm, 1, righe, chiavi, segnalazioni);
    parte("CheckRiBa");
    schedule::CheckDiscrepanzeDatiBancari(righe, chiavi, segnalazioni);
    parte("CheckDiscrepanzeDatiBancari");
    const schedule::FlussoRiba f = schedule::ComponiFlussoRiba(imp, banca, QDate::currentDate(), righe, chiavi);
    parte("records");
    // Written once and whole, as the export writes it.
    platform::scriviFileCompleto(file, schedule::TestoFileRiba(f.righe));
    parte("file");
    const double secondi = t.elapsed() / 1000.0;
    if (int(chiavi.size()) != kRate || f.righe.size() != 7 * kRate + 2 || !segnalazioni.empty()) {
        std::fprintf(stderr, "unexpected file: %d keys, %d lines, %d notices\n", int(chiavi.size()),
                     int(f.righe.size()), int(segnalazioni.size()));
        std::exit(1);
    }
    return secondi;
}

// The same rows by one plain SELECT (in no particular order), every value
// read.
double semplice(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(d, &tr,
                u"SELECT A.CODICEINTERNO, A.IMPORTORATA, A.DATASCADENZA, A.DATADOCUMENTO, "
                 "A.NUMERODOCUMENTO, A.NUMERORATA, A.TIPODOC, A.CODICEPERSONA, A.CODICEBANCAABI, "
                 "A.CODICESPORTELLOCAB, A.NCONTOCORRENTE, A.DESCRIZIONEBANCA, A.NOTE, B.RAGSOC, "
                 "B.INDIRIZZO, B.CAP, B.CITTA, B.PROVINCIA, B.PI, B.PIESTERA, B.CF, B.DESCRIZIONEBANCA, "
                 "B.CODICEBANCAABI, B.CODICESPORTELLOCAB FROM EDITASCA A LEFT JOIN CLIENTI B ON "
                 "A.CODICEPERSONA=B.CODICE WHERE A.CODICESESSIONE=?");
    q.bind(0, kSessione);
    int n = 0;
    for (q.open(); !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i)
            (void)q.value(i);
        ++n;
    }
    tr.commit();
    if (n != kRate)
        std::exit(1);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    // Each side once a round, first in turn: the best of as many runs on
    // each side (the best of more runs is the lower on a busy machine), and
    // neither always after the other.
    double tNostra = 1e9, tSemplice = 1e9;
    for (int giro = 0; giro < 4; ++giro) {
        const QString a = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("r%1.fdb").arg(giro));
        dati(a);
        auto laNostra = [&] {
            tNostra = std::min(tNostra, nostra(dir->path() + QStringLiteral("/host%1").arg(giro), a,
                                               dir->path() + QStringLiteral("/riba%1.txt").arg(giro)));
        };
        if (giro % 2 == 0)
            laNostra();
        tSemplice = std::min(tSemplice, semplice(a));
        if (giro % 2 == 1)
            laNostra();
    }
    std::printf("ratio riba_file %.2f\n", tNostra / tSemplice);
    bench::lati("riba_file", tNostra, tSemplice);
    std::printf("  RiBa file of %d instalments with its checks %.3f s, plain SELECT of the rows %.3f s\n", kRate,
                tNostra, tSemplice);
    return 0;
}
