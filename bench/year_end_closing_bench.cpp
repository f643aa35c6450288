// The year-end closing with reopening as its window runs it (the checks, the
// previous-year totals of the chart, the seven registrations and the log row
// in one transaction, then the new period's running totals), over 20,000
// sottoconti and 400,000 journal rows in the year; against plain statements
// doing the same work in the same run: a grouped SELECT of the accounts'
// totals, one UPDATE per account, prepared INSERTs of the same registrations
// and log row, then the new period's totals the same way. Runs on temporary
// embedded databases made from the demo template, in memory where the
// machine allows (bench/Installazione.h).

#include "Installazione.h"
#include "fiscal/ChiusuraConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Rows per sottoconto follow from the two counts together: 50,000 registrations over 5,000
// sottoconti give 10 rows in each of the two passes of archivio's inner loop, so 20 in all.
const int kPerConto = bench::scala(5000);          // sottoconti under each of the four conti
const int kRegistrazioni = bench::scala(50000);    // eight rows each
const int kSottoconti = 4 * kPerConto;
const int kRighe = 8 * kRegistrazioni;
const QDate kChiusura(2026, 12, 31);
const QDate kApertura(2027, 1, 1);

// The demo firm's closing settings (accounts and reasons).
const QString kProfittiPerdite = QStringLiteral("95001000001");
const QString kUtile = QStringLiteral("10001000002");
const QString kPerdita = QStringLiteral("10001000003");
const QString kBilChiusura = QStringLiteral("95001000002");
const QString kBilApertura = QStringLiteral("95001000003");

// 5,000 customers (PA), suppliers (PP), cost (EC) and revenue (ER)
// sottoconti; 50,000 registrations spread over 2026, each two sales to
// customers and two purchases from suppliers (a tenth of the revenue rows
// with a VAT code, counting their tax), so every sottoconto has 20 rows; the
// 2025 closing logged, so the period is the year.
void archivio(const QString &percorso)
{
    // The rows written below take CODICEINTERNO from 1 upwards, so no other registration may still
    // hold those numbers.
    bench::svuotaGiornale(percorso);
    db::Database d;
    bench::connetti(d, percorso);
    // Each pass adds one sottoconto to each of the four contos: I = 0 gives 05001100000,
    // 12001100000, 20001100000 and 30001100000. The journal block rebuilds these codes with MOD
    // over the same count, so the two ranges have to stay equal. LPAD cuts at five digits, which
    // limits a conto to 100,000 sottoconti.
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS\n"
                  "DECLARE I INTEGER = 0;\n"
                  "BEGIN\n"
                  "  WHILE (I < %1) DO\n"
                  "  BEGIN\n"
                  "    INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, NATURA, TIPO, PROGRDARE,\n"
                  "      PROGRAVERE, TOTALEAPDARE, TOTALEAPAVERE, SALDOAPERTURADARE, SALDOAPERTURAAVERE)\n"
                  "    SELECT '05001' || S, '05', '001', S, 'Cliente ' || S, 'PA', 3, 0, 0, 0, 0, 0, 0\n"
                  "      FROM (SELECT '1' || LPAD(:I, 5, '0') AS S FROM RDB$DATABASE)\n"
                  "    UNION ALL SELECT '12001' || S, '12', '001', S, 'Fornitore ' || S, 'PP', 3, 0, 0, 0, 0, 0, 0\n"
                  "      FROM (SELECT '1' || LPAD(:I, 5, '0') AS S FROM RDB$DATABASE)\n"
                  "    UNION ALL SELECT '20001' || S, '20', '001', S, 'Costo ' || S, 'EC', 3, 0, 0, 0, 0, 0, 0\n"
                  "      FROM (SELECT '1' || LPAD(:I, 5, '0') AS S FROM RDB$DATABASE)\n"
                  "    UNION ALL SELECT '30001' || S, '30', '001', S, 'Ricavo ' || S, 'ER', 3, 0, 0, 0, 0, 0, 0\n"
                  "      FROM (SELECT '1' || LPAD(:I, 5, '0') AS S FROM RDB$DATABASE);\n"
                  "    I = I + 1;\n"
                  "  END\n"
                  "END")
                  .arg(kPerConto)));
    // The journal's own indexes are built once at the end, as a restore
    // builds them, rather than row by row.
    const QStringList indici{"PNOTA_DATAREGISTRAZIONE", "PNOTA_DATAREGISTRAZIONE_DESC", "PNOTA_REGISTROIVA",
                             "PNOTA_CAUSALE", "PNOTA_CODICECLIENTE", "PNOTA_CODICEFORNITORE", "PNOTA_DOCUMENTO",
                             "PNOTA_DATA_NREGISTRAZIONE", "PNOTAMOV_CONTO", "PNOTAMOV_CODICEIVA"};
    for (const QString &i : indici)
        d.execute(db::Sql::Composta("ALTER INDEX " + i + " INACTIVE"));
    // Each pass of K writes two balanced pairs, customer against revenue for V and cost against
    // supplier for A. R = 1 with K = 0 gives V = 100.37 on customer 100001 and A = 50.53 on
    // supplier 100007. The multipliers 1, 3, 7 and 11 share no factor with 5,000, so the codes are
    // visited evenly. MOD(R, 365) runs from 0 to 364, which keeps every date between 1 January and
    // 31 December 2026.
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS\n"
                  "DECLARE R INTEGER = 1;\n"
                  "DECLARE K INTEGER;\n"
                  "DECLARE V NUMERIC(18,4);\n"
                  "DECLARE A NUMERIC(18,4);\n"
                  "DECLARE C VARCHAR(6);\n"
                  "DECLARE F VARCHAR(6);\n"
                  "BEGIN\n"
                  "  WHILE (R <= %1) DO\n"
                  "  BEGIN\n"
                  "    INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, IMPORTO)\n"
                  "      VALUES (:R, DATEADD(MOD(:R, 365) DAY TO DATE '2026-01-01'), :R, 1, 0);\n"
                  "    K = 0;\n"
                  "    WHILE (K < 2) DO\n"
                  "    BEGIN\n"
                  "      V = 100 + MOD(R + K, 997) * 0.37;\n"
                  "      A = 50 + MOD(R + K, 389) * 0.53;\n"
                  "      C = '1' || LPAD(MOD(R * IIF(K = 0, 1, 3), %2), 5, '0');\n"
                  "      F = '1' || LPAD(MOD(R * IIF(K = 0, 7, 11), %2), 5, '0');\n"
                  "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,\n"
                  "        IMPORTOTOTALE) VALUES (:R, 4 * :K + 1, '05001' || :C, 'D', 0, NULL, 0, :V);\n"
                  "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,\n"
                  "        IMPORTOTOTALE) VALUES (:R, 4 * :K + 2, '30001' || :C, 'A', :V, IIF(MOD(:R, 10) = 0, 22, NULL),\n"
                  "        IIF(MOD(:R, 10) = 0, :V * 0.18, 0), :V);\n"
                  "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,\n"
                  "        IMPORTOTOTALE) VALUES (:R, 4 * :K + 3, '20001' || :F, 'D', 0, NULL, 0, :A);\n"
                  "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,\n"
                  "        IMPORTOTOTALE) VALUES (:R, 4 * :K + 4, '12001' || :F, 'A', 0, NULL, 0, :A);\n"
                  "      K = K + 1;\n"
                  "    END\n"
                  "    R = R + 1;\n"
                  "  END\n"
                  "END")
                  .arg(kRegistrazioni)
                  .arg(kPerConto)));
    for (const QString &i : indici)
        d.execute(db::Sql::Composta("ALTER INDEX " + i + " ACTIVE"));
    // Statistics as a live archive has them.
    for (const QString &i : indici + QStringList{"PK_PNOTA", "PK_PNOTAMOV", "FK_PNOTAMOV_PNOTA"})
        d.execute(db::Sql::Composta("SET STATISTICS INDEX " + i));
    d.execute(u"INSERT INTO LOGCHIUAPECONT (ID, DATAOPERAZIONE, OPERATORE, DATACHIUSURA, DATAAPERTURA) "
               "VALUES (GEN_ID(IDLOGCHIUAPECONTCOUNTER, 1), CURRENT_DATE, 1, '2025-12-31', '2026-01-01')");
    d.execute(u"UPDATE PCONTI SET TOTALEAPDARE = 0, TOTALEAPAVERE = 0, SALDOAPERTURADARE = 0, "
               "SALDOAPERTURAAVERE = 0");
    // The block numbered the registrations itself, so the generator has to catch up. With 50,000
    // of them the next number drawn is 50,001, the same one diretto gives its first registration.
    d.execute(db::Sql::Composta(QStringLiteral("SET GENERATOR PNOTACODICEINTERNO TO %1").arg(kRegistrazioni)));
}

// What a closing leaves, to check that both roads did the same work.
struct Esito {
    // Times in seconds. They stay out of the comparison, and controlli remains zero on the direct
    // road, which has no separate checks.
    double secondi = 0, controlli = 0;
    qint64 righe = 0;
    // Sums kept as canonical text, so that equality is exact and a difference can be printed as it
    // stands.
    QString importi, saldi, progressivi;
    bool operator==(const Esito &o) const
    {
        return righe == o.righe && importi == o.importi && saldi == o.saldi && progressivi == o.progressivi;
    }
};

// Reads the result back in a transaction of its own, after the work is done. The caller evaluates
// the elapsed time as an argument, before this body runs, so these queries never weigh on the
// measure.
Esito esito(db::Database &d, double secondi)
{
    Esito e;
    e.secondi = secondi;
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    // Reasons 9 to 12 are those diretto gives its seven registrations, while the generated journal
    // uses reason 1, so the count leaves the year's own rows out.
    db::Query q(d, &t,
                u"SELECT COUNT(*), SUM(M.IMPORTOTOTALE) FROM PNOTAMOV M JOIN PNOTA P ON "
                 "P.CODICEINTERNO = M.CODICEREGISTRAZIONE WHERE P.CAUSALE IN (9, 10, 11, 12)");
    q.open();
    e.righe = q.value(0).toLongLong();
    e.importi = q.asImporto(1).toCanonical();
    q.close();
    // Totals over all the sottoconti, not account by account: amounts swapped between two accounts
    // on the same side would not show here.
    db::Query s(d, &t,
                u"SELECT SUM(SALDOAPERTURADARE), SUM(SALDOAPERTURAAVERE), SUM(PROGRDARE), "
                 "SUM(PROGRAVERE) FROM PCONTI WHERE TIPO = 3");
    s.open();
    e.saldi = s.asImporto(0).toCanonical() + ' ' + s.asImporto(1).toCanonical();
    e.progressivi = s.asImporto(2).toCanonical() + ' ' + s.asImporto(3).toCanonical();
    return e;
}

// The window's road: the checks, then the run.
Esito chiusura(const QString &cartella, const QString &percorso)
{
    // Installation and session are set up before the timer starts, just as diretto connects before
    // starting its own.
    bench::installazione(cartella, percorso);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    ledger::TDataModuleQuadrel *dmPtr = &utente.dm;
    QElapsedTimer t;
    t.start();
    fiscal::chiusura::ChiusuraConti c(*dmPtr);
    fiscal::chiusura::Richiesta rq;
    // The dates go in as text, as typed in a window. An empty answer means the closing may run,
    // and rq then carries the request on to Esegui.
    const QString avviso = c.Controlla(kChiusura.toString("dd/MM/yyyy"), kApertura.toString("dd/MM/yyyy"), rq);
    if (!avviso.isEmpty()) {
        std::fprintf(stderr, "closing refused: %s\n", qPrintable(avviso));
        std::exit(1);
    }
    // A partial reading of the same timer, so the total taken after Esegui includes the checks.
    const double controlli = t.elapsed() / 1000.0;
    c.Esegui(rq);
    Esito e = esito(utente.sessione.IBDatabase1, t.elapsed() / 1000.0);
    e.controlli = controlli;
    return e;
}

// The same work by plain statements.
Esito diretto(const QString &percorso)
{
    db::Database d;
    bench::connetti(d, percorso);
    QElapsedTimer t;
    t.start();
    db::Transaction tr(d, db::TransactionParams::readCommitted());
    tr.start();
    struct Conto {
        QString codice;
        platform::Importo dare, avere;
    };
    // The accounts' totals of a period, grouped per account.
    const auto totali = [&](const QDate &inizio, const QDate &fine) {
        std::vector<Conto> conti;
        // The LEFT JOIN keeps rows without a VAT code, which count their full amount; a row whose
        // code is found in CODIVA counts its tax instead. The cast rounds each row to cents before
        // the sum: R = 10 with K = 0 has V = 103.70 and a tax of 18.666, counted as 18.67.
        // Rounding the sum instead could give other totals.
        db::Query q(d, &tr,
                    
                        u"SELECT A.CONTO,\n"
          "  SUM(IIF(A.DAREAVERE = 'D', IIF(B.CODICE IS NULL, CAST(A.IMPORTOTOTALE AS DECIMAL(18,2)),\n"
          "    CAST(A.IMPOSTA AS DECIMAL(18,2))), 0)),\n"
          "  SUM(IIF(A.DAREAVERE = 'A', IIF(B.CODICE IS NULL, CAST(A.IMPORTOTOTALE AS DECIMAL(18,2)),\n"
          "    CAST(A.IMPOSTA AS DECIMAL(18,2))), 0))\n"
          "FROM PNOTA C JOIN PNOTAMOV A ON A.CODICEREGISTRAZIONE = C.CODICEINTERNO\n"
          "  LEFT JOIN CODIVA B ON A.CODICEIVA = B.CODICE\n"
          "WHERE C.DATAREGISTRAZIONE BETWEEN ? AND ?\n"
          "GROUP BY A.CONTO");
        q.bind(0, inizio);
        q.bind(1, fine);
        for (q.open(); !q.eof(); q.next())
            conti.push_back({q.value(0).toString(), q.asImporto(1), q.asImporto(2)});
        return conti;
    };
    // 1. The balances of the year, one UPDATE per account.
    const std::vector<Conto> anno = totali(QDate(2026, 1, 1), kChiusura);
    {
        db::Query u(d, &tr,
                    u"UPDATE PCONTI SET TOTALEAPDARE = ?, TOTALEAPAVERE = ?, SALDOAPERTURADARE = ?, "
                     "SALDOAPERTURAAVERE = ? WHERE CODICE = ?");
        u.prepare();
        // Accounts without rows in the year are not in the list and keep the zeros archivio left.
        for (const Conto &c : anno) {
            const platform::Importo s = c.dare - c.avere;
            u.bind(0, c.dare);
            u.bind(1, c.avere);
            // The balance goes to one side only, as a positive amount: 300 debit and 500 credit
            // give s = -200, stored as 0 in SALDOAPERTURADARE and 200 in SALDOAPERTURAAVERE.
            u.bind(2, s > 0 ? s : platform::Importo());
            u.bind(3, s < 0 ? -s : platform::Importo());
            u.bind(4, c.codice);
            u.exec();
        }
    }
    // 2. The registrations' rows from the balances and the natures.
    QHash<QString, QString> nature;
    {
        // Natures are loaded in one pass, so the loop below needs no query per account. An account
        // missing from the map gives an empty nature and is skipped there.
        db::Query q(d, &tr, u"SELECT CODICE, NATURA FROM PCONTI WHERE TIPO = 3");
        for (q.open(); !q.eof(); q.next())
            nature.insert(q.value(0).toString(), q.value(1).toString());
    }
    // The side is carried by lato, 'D' or 'A', and importo is never negative.
    struct Riga {
        QString conto;
        char lato;
        platform::Importo importo;
    };
    // By index: 0 closes economic accounts with a credit balance, 1 those with a debit balance, 2
    // moves the result, 3 and 4 close the balance sheet accounts with credit and debit balances, 5
    // and 6 reopen them. tot holds the amount of each registration's header.
    std::vector<Riga> regs[7];
    platform::Importo tot[7];
    std::vector<Conto> ordinati = anno;
    // GROUP BY promises no order, so the sort is what makes the row numbers follow the account
    // codes.
    std::sort(ordinati.begin(), ordinati.end(), [](const Conto &a, const Conto &b) { return a.codice < b.codice; });
    for (const Conto &c : ordinati) {
        const QString n = nature.value(c.codice);
        const bool economico = n == "EC" || n == "ER";
        if (!economico && n != "PA" && n != "PP")
            continue;
        const platform::Importo s = c.dare - c.avere;
        // A balanced account needs no closing row.
        if (s.isZero())
            continue;
        // The closing row takes the side opposite to the balance and so brings the account to
        // zero. A cost with s = 500 goes to registration 1 as 'A' 500; a supplier with s = -300
        // goes to registration 3 as 'D' 300.
        const int r = (economico ? 0 : 3) + (s > 0 ? 1 : 0);
        regs[r].push_back({c.codice, s > 0 ? 'A' : 'D', s > 0 ? s : -s});
        tot[r] += s > 0 ? s : -s;
    }
    const platform::Importo R = tot[0], C = tot[1];
    // One counterpart row for the whole registration: its rows are all 'D' and add up to R, so
    // profit and loss takes R on 'A'. Registration 1 mirrors this with C.
    if (R > 0)
        regs[0].push_back({kProfittiPerdite, 'A', R});
    if (C > 0)
        regs[1].push_back({kProfittiPerdite, 'D', C});
    // Equal revenue and cost count as a profit of zero, and registration 2 is then still written
    // with zero amounts.
    const bool utile = !(R < C);
    tot[2] = utile ? R - C : C - R;
    // Clears what the first two registrations left on profit and loss. R = 1000 and C = 600 leave
    // 400 on 'A', so 400 goes on 'D' there and on 'A' to the profit account; a loss reverses the
    // sides and uses kPerdita.
    regs[2] = {{kProfittiPerdite, utile ? 'D' : 'A', tot[2]}, {utile ? kUtile : kPerdita, utile ? 'A' : 'D', tot[2]}};
    // The result account now has a balance of its own and must be closed with the balance sheet.
    // This has to come before the counterpart rows below, which take the whole of tot[3] and
    // tot[4].
    regs[utile ? 3 : 4].push_back({utile ? kUtile : kPerdita, utile ? 'D' : 'A', tot[2]});
    tot[utile ? 3 : 4] += tot[2];
    if (tot[3] > 0)
        regs[3].push_back({kBilChiusura, 'A', tot[3]});
    if (tot[4] > 0)
        regs[4].push_back({kBilChiusura, 'D', tot[4]});
    // The reopening repeats registrations 3 and 4 with the sides swapped and the opening account
    // in place of the closing one. Each row is copied, so the closing rows stay as they are.
    for (int k = 3; k <= 4; ++k) {
        tot[k + 2] = tot[k];
        for (Riga r : regs[k]) {
            r.lato = r.lato == 'D' ? 'A' : 'D';
            if (r.conto == kBilChiusura)
                r.conto = kBilApertura;
            regs[k + 2].push_back(r);
        }
    }
    // 3. Prepared INSERTs of the seven registrations and the log row.
    {
        db::Query h(d, &tr,
                    u"INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, "
                     "CAUSALE, IMPORTO) VALUES (?, ?, ?, 'C', ?, ?)");
        db::Query m(d, &tr,
                    u"INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
                     "VALUES (?, ?, ?, ?, ?)");
        h.prepare();
        m.prepare();
        // One reason per registration, in the order of regs: economic accounts, result, balance
        // sheet closing, reopening. esito finds the rows by these numbers.
        const int causali[7] = {9, 9, 10, 11, 11, 12, 12};
        for (int k = 0; k < 7; ++k) {
            // Numbers continue after those archivio wrote, so they cannot meet an existing
            // registration.
            const int codice = kRegistrazioni + 1 + k;
            h.bind(0, codice);
            // The first five registrations fall on the closing date, the two reopening ones on the
            // opening date, which puts them in the period totalled in step 4.
            h.bind(1, k < 5 ? kChiusura : kApertura);
            h.bind(2, k < 5 ? 1001 + k : 1 + k);
            h.bind(3, causali[k]);
            h.bind(4, tot[k]);
            h.exec();
            int n = 0;
            for (const Riga &r : regs[k]) {
                m.bind(0, codice);
                m.bind(1, ++n);
                m.bind(2, r.conto);
                m.bind(3, QString(QChar(r.lato)));
                m.bind(4, r.importo);
                m.exec();
            }
        }
        db::Query l(d, &tr,
                    u"INSERT INTO LOGCHIUAPECONT (ID, DATAOPERAZIONE, OPERATORE, DATACHIUSURA, "
                     "DATAAPERTURA) VALUES (GEN_ID(IDLOGCHIUAPECONTCOUNTER, 1), CURRENT_DATE, 1, ?, ?)");
        l.bind(0, kChiusura);
        l.bind(1, kApertura);
        l.exec();
    }
    tr.commit();
    // 4. The new period's running totals, one UPDATE per account.
    tr.start();
    {
        // A far end date leaves the new period open. The generated journal stops at 31 December
        // 2026, so just the two reopening registrations are found.
        const std::vector<Conto> nuovo = totali(kApertura, QDate(2100, 12, 31));
        db::Query u(d, &tr, u"UPDATE PCONTI SET PROGRDARE = ?, PROGRAVERE = ? WHERE CODICE = ?");
        u.prepare();
        for (const Conto &c : nuovo) {
            u.bind(0, c.dare);
            u.bind(1, c.avere);
            u.bind(2, c.codice);
            u.exec();
        }
    }
    tr.commit();
    return esito(d, t.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this must be set
    // first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    QElapsedTimer preparazione;
    preparazione.start();
    const QString modello = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("modello.fdb"));
    // Built once and then copied for each run, since a closing changes the archive it works on.
    // Its time is reported apart from the ratio.
    archivio(modello);
    const double tPreparazione = preparazione.elapsed() / 1000.0;
    // Alternate the two roads and keep the best of each, so that a busy
    // machine weighs on both alike.
    double tChiusura = 1e9, tDiretto = 1e9, tControlli = 1e9;
    for (int i = 0; i < 2; ++i) {
        const QString na = dir->path() + QStringLiteral("/dati/c%1.fdb").arg(i);
        const QString nb = dir->path() + QStringLiteral("/dati/d%1.fdb").arg(i);
        QFile::copy(modello, na);
        QFile::copy(modello, nb);
        const Esito d = diretto(nb);
        const Esito c = chiusura(dir->path() + QStringLiteral("/host%1").arg(i), na);
        // Equal results are not enough: two roads that both wrote nothing would agree too, hence
        // the test on the row count.
        if (!(c == d) || c.righe == 0) {
            std::fprintf(stderr, "the two roads differ: rows %lld and %lld, amounts %s and %s, balances %s and %s, "
                                 "running totals %s and %s\n",
                         c.righe, d.righe, qPrintable(c.importi), qPrintable(d.importi), qPrintable(c.saldi),
                         qPrintable(d.saldi), qPrintable(c.progressivi), qPrintable(d.progressivi));
            return 1;
        }
        // Each minimum is taken on its own, so the time of the checks may come from a different
        // round than the total.
        tChiusura = std::min(tChiusura, c.secondi);
        tControlli = std::min(tControlli, c.controlli);
        tDiretto = std::min(tDiretto, d.secondi);
        QFile::remove(na);
        QFile::remove(nb);
    }
    // Above 1 the window's road is the slower one.
    std::printf("ratio year_end_closing %.2f\n", tChiusura / tDiretto);
    bench::lati("year_end_closing", tChiusura, tDiretto);
    std::printf("  closing with reopening over %d sottoconti and %d journal rows of the year %.2f s, "
                "the same work by plain statements %.2f s\n",
                kSottoconti, kRighe, tChiusura, tDiretto);
    std::printf("  of which the checks before the run %.2f s; archive prepared in %.2f s\n", tControlli,
                tPreparazione);
    return 0;
}
