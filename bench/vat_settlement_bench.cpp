// A year of periodic VAT settlements: twelve monthly settlements fed by one
// read of the year's consolidated summary, computed and stored through each
// period's row lock, and the annual VAT data computed, over a RIASSIVA of 20
// registers of 40 VAT codes a month; against a plain prepared SELECT of the same rows
// (each month's, then the year's) in the same run. DETTAGLIO=1 prints the
// settlements' read, computation and store times of each round.

#include "fiscal/BloccoPeriodo.h"
#include "fiscal/CalcoloIvaAnnuale.h"
#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/IvaAnnuale.h"
#include "fiscal/LiquidazioneIva.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "Installazione.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The fill block parts sales from purchases at a literal 10. With 30 here, R = 20 to 29 would
// write A 1 to A 10 a second time.
constexpr int kRegistri = 20;
// At full size 20 registers, 40 codes and 12 months make 9,600 summary rows.
const int kCodici = bench::scala(40);
constexpr int kRipetizioni = 3;
// Kept as text because ANNO is written and bound as text; only the annual computation takes it as
// a number.
const QString kAnno = QStringLiteral("2027");

// Two digits, as the block's LPAD writes MESE: 3 gives "03". The same text is the key of the
// year's map, so an unpadded month would find nothing.
QString mese(int m) { return QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')); }

// Ten sales and ten purchase registers; 40 codes a register and month, a
// quarter of the purchase rows partly non-deductible.
void riempiArchivio(db::Database &d)
{
    db::Transaction t(d);
    t.start();
    d.execute("DELETE FROM RIASSIVA", &t);
    // Emptied so that the block can give the twelve periods the IDs 1 to 12.
    d.execute("DELETE FROM IVAMESI", &t);
    // The template may have some of these registers already, so each is added only if it is
    // missing.
    d.execute(u"EXECUTE BLOCK AS\n"
               "DECLARE N INTEGER = 1;\n"
               "BEGIN\n"
               "  WHILE (N <= 10) DO BEGIN\n"
               "    IF (NOT EXISTS (SELECT 1 FROM REGIVA WHERE CODICE = 'V' AND NUMERO = :N)) THEN\n"
               "      INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, REGISTROINTRA) VALUES ('V', :N, 'Vendite ' || :N, 0);\n"
               "    IF (NOT EXISTS (SELECT 1 FROM REGIVA WHERE CODICE = 'A' AND NUMERO = :N)) THEN\n"
               "      INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, REGISTROINTRA) VALUES ('A', :N, 'Acquisti ' || :N, 0);\n"
               "    N = N + 1;\n"
               "  END\n"
               "END",
              &t);
    // R below 10 is a sales register, the rest purchases, numbered MOD(R, 10) + 1. M = 1, R = 12,
    // C = 4 gives A 3, taxable 1000 + 37 + 132 + 4 = 1173, VAT 258.06, 40 % non-deductible and so
    // 154.836 deductible. Sales rows carry 0 as deductible. Each month's IVAMESI row takes M as
    // its ID, which settlements relies on.
    d.execute(db::Sql::Composta(QString("EXECUTE BLOCK AS\n"
                      "DECLARE M INTEGER = 1;\n"
                      "DECLARE R INTEGER;\n"
                      "DECLARE C INTEGER;\n"
                      "DECLARE P NUMERIC(9,4);\n"
                      "DECLARE I NUMERIC(18,4);\n"
                      "BEGIN\n"
                      "  WHILE (M <= 12) DO BEGIN\n"
                      "    R = 0;\n"
                      "    WHILE (R < %1) DO BEGIN\n"
                      "      C = 1;\n"
                      "      WHILE (C <= %2) DO BEGIN\n"
                      "        P = IIF(R >= 10 AND MOD(C, 4) = 0, 40, 0);\n"
                      "        I = (1000 + M * 37 + R * 11 + C) * 0.22;\n"
                      "        INSERT INTO RIASSIVA (ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, ALIQUOTA,\n"
                      "          DESCRIZIONEIVA, PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC)\n"
                      "        VALUES (GEN_ID(IDRIASSIVACOUNTER, 1), '%3', LPAD(:M, 2, '0'), IIF(:R < 10, 'V', 'A'),\n"
                      "          MOD(:R, 10) + 1, 1000 + :C, 22, 'IVA 22% cod. ' || :C, :P, 1000 + :M * 37 + :R * 11 + :C,\n"
                      "          :I, IIF(:R < 10, 0, :I - :I * :P / 100), IIF(:R < 10, 0, :I - :I * :P / 100));\n"
                      "        C = C + 1;\n"
                      "      END\n"
                      "      R = R + 1;\n"
                      "    END\n"
                      "    INSERT INTO IVAMESI (ID, ANNO, MESE, NUMEROPAGINABOLLATO, STAMPADEFINITIVA, CREDITOPRECEDENTE,\n"
                      "      PLAFONDDISPONIBINZIALE, DISABRIPDATILIQPREC, METTIINCOMPENSAZ, USAIVAINCOMPENSAZ, CONSOLIDAMENTO)\n"
                      "      VALUES (:M, '%3', LPAD(:M, 2, '0'), 1, 0, 0, 0, 0, 0, 0, 0);\n"
                      "    M = M + 1;\n"
                      "  END\n"
                      "END")
                  .arg(kRegistri)
                  .arg(kCodici)
                  .arg(kAnno)),
              &t);
    t.commit();
}

// The twelve settlements and the annual data; the rows' count read.
double settlements(db::Database &d, qint64 &righe)
{
    using namespace fiscal::liq;
    // Covers the whole year's work, from the read to the annual data; x is restarted for the
    // single parts.
    QElapsedTimer timer;
    timer.start();
    StoricoLiquidazioni storico(d);
    ImpostazioniLiq imp;
    righe = 0;
    qint64 tl = 0, tc = 0, ts = 0;
    QElapsedTimer x;
    x.start();
    // One read of the year's summary feeds every period.
    const std::map<QString, std::vector<RegistroRiassunto>> anno = storico.LeggiRiassuntoAnno(kAnno, 0);
    tl += x.nsecsElapsed();
    for (int m = 1; m <= 12; ++m) {
        // A month without rows is computed on an empty list. It is static so that the reference
        // below always has something to refer to, and find leaves the const map as it is.
        static const std::vector<RegistroRiassunto> nessuno;
        const auto p = anno.find(mese(m));
        const std::vector<RegistroRiassunto> &registri = p == anno.end() ? nessuno : p->second;
        for (const RegistroRiassunto &r : registri)
            righe += qint64(r.righe.size());
        TDatiStampa dati;
        x.restart();
        // Each month gets fresh ValoriPeriodo and the same settings, so this loop carries no
        // amount from one month to the next.
        const ImportiLiquidazione importi = CalcoloLiquidazione::Calcola(registri, imp, ValoriPeriodo{}, dati);
        tc += x.nsecsElapsed();
        x.restart();
        // The period is known by the ID of its IVAMESI row, which the fill set to the month's
        // number. The lock comes before the store, which writes through it, and each month has its
        // own commit, so twelve commits are in the measured time.
        BloccoPeriodo b(d, m);
        StoricoLiquidazioni::ScriviCalcolo(b, importi);
        b.commit();
        ts += x.nsecsElapsed();
    }
    if (qEnvironmentVariableIsSet("DETTAGLIO"))
        std::printf("  read %.4f compute %.4f store %.4f\n", tl / 1e9, tc / 1e9, ts / 1e9);
    // The time up to here; what the returned total adds to it is mostly the annual computation.
    if (qEnvironmentVariableIsSet("DETTAGLIO"))
        std::printf("  settlements %.4f\n", timer.nsecsElapsed() / 1e9);
    // Written with its namespace because fiscal::liq, opened above, has a TDatiStampa of its own.
    fiscal::ivaann::TDatiStampa annuale;
    // Unlike the settlements it is not handed the summary read above but the database itself.
    fiscal::ivaann::CalcoloIvaAnnuale::Calcola(d, kAnno.toInt(), {}, 0, annuale);
    return timer.nsecsElapsed() / 1e9;
}

// The same rows read plainly: each month's, then the year's.
double lettura(db::Database &d, qint64 &righe)
{
    QElapsedTimer timer;
    timer.start();
    // Counts both passes, so each summary row comes in twice: 19,200 at full size.
    righe = 0;
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    // Rows are only stepped through and counted; no column value is asked for.
    db::Query q(d, &t,
                "SELECT TIPOREGISTRO, NUMEROREGISTRO, DESCRIZIONEIVA, ALIQUOTA, PERCINDETRAIBILITA, IMPONIBILE, "
                "IMPOSTA, IMPOSTADETRAIBILEPERC FROM RIASSIVA WHERE ANNO = ? AND MESE = ?");
    for (int m = 1; m <= 12; ++m) {
        q.bind(0, kAnno);
        q.bind(1, mese(m));
        for (q.open(); !q.eof(); q.next())
            ++righe;
        q.close();
    }
    // The second pass has no month in its condition and stands for the read of the annual data.
    db::Query a(d, &t,
                "SELECT TIPOREGISTRO, NUMEROREGISTRO, DESCRIZIONEIVA, ALIQUOTA, PERCINDETRAIBILITA, IMPONIBILE, "
                "IMPOSTA, IMPOSTADETRAIBILEPERC FROM RIASSIVA WHERE ANNO = ?");
    a.bind(0, kAnno);
    for (a.open(); !a.eof(); a.next())
        ++righe;
    a.close();
    t.commit();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // No window is opened here, so the core application is enough.
    QCoreApplication app(argc, argv);
    bench::Crescita crescita;
    auto dir = bench::cartellaTemporanea();
    const QString archivio = bench::copiaModello(QStringLiteral("demo"), dir->path(), QStringLiteral("archivio.fdb"));
    db::Database d;
    bench::connetti(d, archivio);
    riempiArchivio(d);
    std::vector<double> tCalcolo, tLettura;
    // Both functions reset their count, so what is printed belongs to the last round alone.
    qint64 righeCalcolo = 0, righeLettura = 0;
    // A first round of each warms the caches of both sides.
    settlements(d, righeCalcolo);
    lettura(d, righeLettura);
    // The two sides take turns, so a machine that slows down midway weighs on both. The
    // settlements are stored again over the same twelve periods.
    for (int i = 0; i < kRipetizioni; ++i) {
        tCalcolo.push_back(settlements(d, righeCalcolo));
        tLettura.push_back(lettura(d, righeLettura));
    }
    const double c = bench::mediana(tCalcolo), l = bench::mediana(tLettura);
    // Above 1 the settlements and annual data take longer than the plain read. The warm-up round
    // is not in either list.
    std::printf("ratio vat_settlement_year %.3f\n", c / l);
    bench::lati("vat_settlement_year", c, l);
    std::printf("  12 settlements computed and stored + annual VAT data (%lld summary rows read by the settlements) "
                "%.4f s\n",
                righeCalcolo, c);
    std::printf("  plain prepared SELECT of the same rows, month by month and the year (%lld rows) %.4f s\n",
                righeLettura, l);
    return 0;
}
