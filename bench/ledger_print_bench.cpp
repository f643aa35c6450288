// The multiple ledger-card print of 2,000 accounts to a PDF file (cards
// computed, print job prepared, pages laid out and written) against
// computing the same cards without printing, in the same run. The journal:
// 20,000 entries of two rows over 2,000 sub-accounts (20 rows a card, an
// opening row each), on a temporary embedded database. LEDGER_PRINT_PDF=file
// keeps a copy of the PDF (file.decimo.pdf for the run at a tenth).

#include "journal/partitario/TCalcolaPartitario.h"
#include "journal/partitario/TStampaPartitariMultipli.h"
#include "ledger/TDataModuleQuadrel.h"
#include "Installazione.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const int kConti = bench::scala(2000);
const int kRegistrazioni = bench::scala(20000);
constexpr int kRipetizioni = 2;

// 2,000 sub-accounts of mastro 15 and a year of entries between them: entry
// i posts Dare on account i mod 2000 and Avere on account (i + 777) mod 2000.
void riempiArchivio(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    d.execute(db::Sql::Composta(QString("EXECUTE BLOCK AS\n"
                      "DECLARE I INTEGER = 0;\n"
                      "DECLARE T NUMERIC(18,4);\n"
                      "BEGIN\n"
                      "  INSERT INTO PCONTI (CODICE, MASTRO, DESCRIZIONE, NATURA, TIPO) VALUES ('15', '15', 'CREDITI DIVERSI', 'PA', 1);\n"
                      "  INSERT INTO PCONTI (CODICE, MASTRO, CONTO, DESCRIZIONE, NATURA, TIPO)\n"
                      "    VALUES ('15001', '15', '001', 'CREDITI VERSO TERZI', 'PA', 2);\n"
                      "  WHILE (I < %1) DO BEGIN\n"
                      "    INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, NATURA, TIPO)\n"
                      "      VALUES ('15001' || LPAD(:I + 1, 6, '0'), '15', '001', LPAD(:I + 1, 6, '0'),\n"
                      "        'Conto di prova ' || (:I + 1), 'PA', 3);\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "  I = 1;\n"
                      "  WHILE (I <= %2) DO BEGIN\n"
                      "    T = 100 + MOD(I, 997) + MOD(I, 7) / 100.0;\n"
                      "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE,\n"
                      "      DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, DATADOCUMENTO)\n"
                      "    VALUES (:I + 1000, DATEADD(MOD(:I, 365) DAY TO DATE '2026-01-01'), :I, 1,\n"
                      "      'Giroconto ' || :I, :I, DATEADD(MOD(:I, 365) DAY TO DATE '2026-01-01'));\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "      VALUES (:I + 1000, 1, '15001' || LPAD(MOD(:I, %1) + 1, 6, '0'), 'D', :T);\n"
                      "    INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "      VALUES (:I + 1000, 2, '15001' || LPAD(MOD(:I + 777, %1) + 1, 6, '0'), 'A', :T);\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END")
                  .arg(kConti)
                  .arg(kRegistrazioni)),
              &t);
    t.commit();
    d.execute("SET STATISTICS INDEX PNOTAMOV_CONTO");
}

QString codice(int i) { return QStringLiteral("15001") + QString::number(i + 1).rightJustified(6, QLatin1Char('0')); }

ledger::TPartitari calcola(ledger::TDataModuleQuadrel *dm, const QDate &inizio)
{
    journal::partitario::TCalcolaPartitario calcolo(nullptr, dm);
    calcolo.DataInizio = inizio;
    calcolo.RiportaTotaliIniziali = true;
    ledger::TPartitari out;
    out.reserve(kConti);
    for (int i = 0; i < kConti; ++i) {
        ledger::TPartitario p;
        dm->ResetPartitario(p);
        p.Conto = codice(i);
        calcolo.Calcola(p);
        out.push_back(std::move(p));
    }
    return out;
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
    const QString archivio = bench::copiaModello("demo", base + "/a", "archivio.fdb");
    riempiArchivio(archivio);
    bench::installazione(base + "/host", archivio);
    const double tPreparazione = preparazione.nsecsElapsed() / 1e9;

    const QDate inizio(2026, 4, 1);
    double tCalcolo = 1e9, tStampa = 1e9, tPdf = 0;
    size_t righe = 0;
    qint64 byte = 0;
    {
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        ledger::TDataModuleQuadrel *dm = &utente.dm;
        const QString pdf = base + "/partitari.pdf";
        // Interleaved runs, the best of each: the load of the machine weighs
        // on both alike.
        for (int r = 0; r < kRipetizioni; ++r) {
            QElapsedTimer timer;
            timer.start();
            ledger::TPartitari soli = calcola(dm, inizio);
            tCalcolo = std::min(tCalcolo, timer.nsecsElapsed() / 1e9);
            righe = 0;
            for (const ledger::TPartitario &p : soli)
                righe += p.Righe.size();

            timer.restart();
            ledger::TPartitari cards = calcola(dm, inizio);
            journal::partitario::TStampaPartitariMultipli stampa(dm);
            stampa.MostraAvviso = false;
            QElapsedTimer fase;
            fase.start();
            if (!stampa.EsportaPDF(cards, pdf)) {
                std::fprintf(stderr, "stampa non riuscita\n");
                return 1;
            }
            const double t = timer.nsecsElapsed() / 1e9;
            if (t < tStampa) {
                tStampa = t;
                tPdf = fase.nsecsElapsed() / 1e9;
            }
            byte = QFileInfo(pdf).size();
        }
        // LEDGER_PRINT_PDF=file keeps a copy of the print, to look at its
        // pages (and compare them with another build's).
        const QString copia = qEnvironmentVariable("LEDGER_PRINT_PDF");
        if (!copia.isEmpty()) {
            const QString nome = bench::decimo() ? copia + QStringLiteral(".decimo.pdf") : copia;
            QFile::remove(nome);
            QFile::copy(pdf, nome);
        }
    }
    std::printf("ratio ledger_print %.3f\n", tStampa / tCalcolo);
    bench::lati("ledger_print", tStampa, tCalcolo);
    std::printf("  %d cards computed and printed to PDF %.2f s (of which print job filled, laid out "
                "and written %.2f s; PDF %lld bytes), computed alone %.2f s (%zu card rows; best of %d; "
                "set-up %.1f s)\n",
                kConti, tStampa, tPdf, byte, tCalcolo, righe, kRipetizioni, tPreparazione);
    return 0;
}
