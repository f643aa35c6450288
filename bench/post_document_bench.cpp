// Posting a delivery note: a 500-row note posted into an archive of 200,000
// stock movements (a movement per row, the rows' references, the header
// mark and the recalculation of its 500 articles' progressives, one
// transaction), against the physical work of the same run: 500 prepared
// INSERTs of the same movements, 500 prepared row UPDATEs and one plain
// aggregate of those articles' movements, in one transaction. The undo of
// the posting is timed too.

#include "Installazione.h"
#include "ModuliDocumenti.h"

#include "ledger/TDataModuleQuadrel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const int kRighe = bench::scala(500);        // rows of the note, one article each
const int kArticoli = bench::scala(2000);    // articles of the ledger
constexpr int kMovimenti = 100;    // per article: 200,000 movements
constexpr int kDocumento = 900001; // the note's id

// The ledger, written by the engine itself: per article an opening movement
// and loads and sales over half a year, and its progressive row; the note
// with one row per article of the first 500.
void libro(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE k INTEGER; DECLARE a VARCHAR(30); "
                  "BEGIN WHILE (i < %1) DO BEGIN a = 'P' || LPAD(CAST(i AS VARCHAR(6)), 5, '0'); "
                  "INSERT INTO ANAMAG (CODICE, DESCRIZIONE, STATUS) VALUES (:a, 'Articolo ' || :a, 0); "
                  "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
                  "QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, 'APE', DATE '2026-07-01', "
                  "DATE '2026-07-01', 1, :a, 500, 10); k = 1; "
                  "WHILE (k < %2) DO BEGIN "
                  "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
                  "QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, IIF(MOD(:k, 2) = 0, 'CAR', 'VEN'), "
                  "DATEADD(MOD(:k * 7 + :i, 150) DAY TO DATE '2026-07-02'), DATE '2026-07-02', 1, :a, "
                  "1 + MOD(:k * 13 + :i, 9), 5 + MOD(:k * 17 + :i, 40) + 0.25); k = k + 1; END "
                  "INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE) VALUES (GEN_ID(IDPROGMAGCOUNTER, 1), 1, 2, :a); "
                  "IF (i < %3) THEN INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, "
                  "QUANTITAINCIFRE, PREZZOUNITARIO, SCONTO) VALUES (%4, :i + 1, :a, 'Articolo ' || :a, "
                  "1 + MOD(:i, 5), 12.5, 10); "
                  "i = i + 1; END END")
                  .arg(kArticoli)
                  .arg(kMovimenti)
                  .arg(kRighe)
                  .arg(kDocumento)),
              &t);
    d.execute(u"INSERT INTO LINEE (NOME, DESCRIZIONE, MAGAZZINOCOLLEGATO) VALUES ('BB', 'Bolle', 1)", &t);
    d.execute(u"INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('BB', 'DDTB', "
               "'DDT', 'VEN')",
              &t);
    d.execute(db::Sql::Composta(QStringLiteral("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, "
                             "SCARICATO) VALUES (%1, 'BB', 'DDTB', DATE '2026-12-01', '500', 'C001', 0)")
                  .arg(kDocumento)),
              &t);
    // The articles carry no serial numbers.
    d.execute(u"UPDATE TABX SET TESTO='0' WHERE NOME='AbilitaSerialiKit'", &t);
    t.commit();
}

// The physical work: the same 500 movements inserted by a prepared
// statement, the 500 rows' references updated, one aggregate of the
// articles' movements; rolled back so that each run finds the same ledger.
double semplice(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
    tr.start();
    db::Query gen(d, &tr, "SELECT GEN_ID(IDMOVMAGCOUNTER, 1) FROM RDB$DATABASE");
    db::Query ins(d, &tr,
                  "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, RIFLINEADOC, RIFDATADOC, "
                  "RIFNUMDOC, RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE, CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, "
                  "PREZZO, CODICEVALUTA, CAMBIOADOTTATO, PREZZOACQUISTO, NUMEROSERIALE, UBICAZIONE, DATASCADENZA, "
                  "MOVINVALUTA, SUBMAG, DATAREGISTRAZIONE) VALUES (?, 1, 'VEN', DATE '2026-12-01', 'DDT 500', ?, 'BB', "
                  "DATE '2026-12-01', '500', ?, 'C001', NULL, ?, NULL, ?, 11.25, NULL, NULL, NULL, NULL, NULL, NULL, "
                  "NULL, NULL, CURRENT_DATE)");
    db::Query upd(d, &tr, "UPDATE RIGHEDDT SET RIFMOVMAG=? WHERE CODICEDOCUMENTO=? AND NRIGA=?");
    for (int i = 0; i < kRighe; ++i) {
        const qint64 id = gen.scalar().toLongLong();
        ins.bind(0, id);
        ins.bind(1, kDocumento);
        ins.bind(2, i + 1);
        ins.bind(3, QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')));
        ins.bind(4, 1 + i % 5);
        ins.exec();
        upd.bind(0, id);
        upd.bind(1, kDocumento);
        upd.bind(2, i + 1);
        upd.exec();
    }
    db::Query q(d, &tr,
                "SELECT M.CODICEARTICOLO, SUM(M.QUANTITA*C.MOVIMENTAQPRESENTE), SUM(M.QUANTITA*C.MOVIMENTAQACQUISTATA), "
                "SUM(M.QUANTITA*C.MOVIMENTAQVENDUTA), MAX(M.DATA) FROM RIGHEDDT R JOIN MOVMAG M ON M.MAGAZZINO=1 AND "
                "M.CODICEARTICOLO=R.CODICEARTICOLO AND M.DATA>='2026-07-01' JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE "
                "WHERE R.CODICEDOCUMENTO=? GROUP BY 1");
    q.bind(0, kDocumento);
    int gruppi = 0;
    for (q.open(); !q.eof(); q.next())
        ++gruppi;
    q.close();
    const double secondi = t.elapsed() / 1000.0;
    tr.rollback();
    if (gruppi != kRighe) {
        std::fprintf(stderr, "aggregate: %d groups\n", gruppi);
        std::exit(1);
    }
    return secondi;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString archivio = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("post_document.fdb"));
    QElapsedTimer t;
    t.start();
    libro(archivio);
    const double preparazione = t.elapsed() / 1000.0;
    stock::TDataModuleMagF::setOggi(QDate(2026, 12, 31));

    bench::installazione(dir->path() + QStringLiteral("/host"), archivio);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    bench::ModuliDocumenti moduli(utente.sessione);
    documents::TDataModuleBruvoElab &elab = moduli.elab;
    const QString id = QString::number(kDocumento);

    std::vector<double> semplici, registrazioni, annullamenti;
    for (int giro = 0; giro < 3; ++giro) {
        semplici.push_back(semplice(archivio));
        t.restart();
        if (!elab.ScaricaArticoliDDTC(id)) {
            std::fprintf(stderr, "posting failed\n");
            return 1;
        }
        registrazioni.push_back(t.elapsed() / 1000.0);
        t.restart();
        if (!elab.AnnullaScaricaArticoliDDTC(id)) {
            std::fprintf(stderr, "undo failed\n");
            return 1;
        }
        annullamenti.push_back(t.elapsed() / 1000.0);
    }
    const double tSemplice = bench::mediana(semplici);
    const double tNostra = bench::mediana(registrazioni);
    std::printf("ratio post_document %.2f\n", tNostra / tSemplice);
    bench::lati("post_document", tNostra, tSemplice);
    std::printf("  a %d-row delivery note over %d stock movements: posted (movements, references, mark, %d articles' "
                "progressives) in %.3f s; 500 prepared INSERTs, 500 row UPDATEs and the aggregate of those articles' "
                "movements %.3f s (medians of 3); the undo %.3f s; ledger written in %.1f s\n",
                kRighe, kArticoli * kMovimenti, kRighe, tNostra, tSemplice, bench::mediana(annullamenti), preparazione);
    return 0;
}
