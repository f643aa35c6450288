#include "ledger/TCalcoloProgrPConti.h"
#include "ledger/TRicalcolaPConti.h"
#include "tests/ledger_core_b/Fixture.h"

namespace {

using Saldo = lcb::Archivio;

TEST_F(Saldo, BalanceAndItsColumn)
{
    struct Caso {
        const char *nome;
        double dare, avere;
        const char *impostazione;
        double saldo;
        const char *colonna;
    };
    const Caso casi[] = {
        {"dare maggiore, impostazione assente", 300, 100, nullptr, 200, "A"},
        {"dare maggiore, colonna maggiore", 300, 100, "1", 200, "D"},
        {"avere maggiore", 50, 80.25, nullptr, 30.25, "D"},
        {"avere maggiore, colonna maggiore", 50, 80.25, "1", 30.25, "A"},
        {"pari", 70, 70, nullptr, 0, ""},
        {"nessuna riga", 0, 0, nullptr, 0, ""},
    };
    int codice = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM PNOTAMOV");
        sql("DELETE FROM PNOTA");
        sessione->SettaValoreTabX("ColonnaRiportoSaldo", c.impostazione ? c.impostazione : "0", false);
        if (c.dare)
            registrazione(++codice, QDate(2024, 1, 10), {{"05001000001", "D", c.dare, {}, 0}});
        if (c.avere)
            registrazione(++codice, QDate(2024, 1, 11), {{"05001000001", "A", c.avere, {}, 0}});
        platform::Importo saldo = -1;
        QString colonna = "X";
        dm->CalcolaSaldo("05001000001", saldo, colonna);
        EXPECT_DOUBLE_EQ(saldo.toDouble(), c.saldo);
        EXPECT_EQ(colonna, c.colonna);
    }
}

TEST_F(Saldo, RowsSinceTheLastClosingAndVatRowsByTheirTax)
{
    registrazione(1, QDate(2023, 12, 31), {{"05002000001", "D", 1000, {}, 0}});
    registrazione(2, QDate(2024, 1, 1), {{"05002000001", "D", 999, 22, 22}, {"05002000001", "A", 5.555, {}, 0}});
    registrazione(3, QDate(2024, 1, 2), {{"05002000001", "D", 10, 77, 3}});
    platform::Importo saldo;
    QString colonna;
    // No closing: every row; a VAT row counts its tax, its code in CODIVA
    // or not (77 is not), as the ledger card counts it; amounts are cut to
    // cents row by row.
    dm->CalcolaSaldo("05002000001", saldo, colonna);
    EXPECT_NEAR(saldo.toDouble(), 1000 + 22 + 3 - 5.56, 1e-9);
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (1, '2023-12-31', '2024-01-01')");
    dm->CalcolaSaldo("05002000001", saldo, colonna);
    EXPECT_NEAR(saldo.toDouble(), 22 + 3 - 5.56, 1e-9);
    EXPECT_EQ(colonna, "A");

    ledger::TDataModuleQuadrel *d = dm;
    ledger::TCalcoloProgrPConti calcolo(nullptr, *d);
    ledger::TProgrPConti p;
    p.Conto = "05002000001";
    calcolo.Calcola(p, QDate(2024, 1, 2), QDate(2024, 1, 2));
    EXPECT_DOUBLE_EQ(p.TotaleDare.toDouble(), 3);
    EXPECT_DOUBLE_EQ(p.SaldoDare.toDouble(), 3);
    EXPECT_DOUBLE_EQ(p.SaldoAvere.toDouble(), 0);
    p.Conto = "40001000001";
    calcolo.Calcola(p, QDate(), QDate());
    EXPECT_TRUE((p.TotaleDare + p.TotaleAvere + p.SaldoDare + p.SaldoAvere).isZero());
}

// A row whose header is undated, dated outside the widest bounds or gone
// counts nowhere, with date limits or without; the prepared queries still see
// what was committed after the previous balance. An archive made by the
// module refuses a row without its header; one that another program made may
// lack that key and hold such rows, and its totals are the same.
class SaldoRigheSenzaData : public lcb::Archivio, public ::testing::WithParamInterface<bool> {};

TEST_P(SaldoRigheSenzaData, CountTheSameWithAndWithoutLimits)
{
    const bool senzaChiave = GetParam();
    // Before any journal row is written: the counter-account upkeep, once
    // it has run, holds the key's index.
    if (senzaChiave)
        sql("ALTER TABLE PNOTAMOV DROP CONSTRAINT FK_PNOTAMOV_PNOTA");
    registrazione(1, QDate(2024, 1, 10), {{"05003000001", "D", 100, {}, 0}});
    // Another program's archive: a header without a date, rows without a
    // header.
    sql("INSERT INTO PNOTA (CODICEINTERNO, NREGISTRAZIONE) VALUES (901, 901)");
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
        "VALUES (901, 1, '05003000001', 'D', 7)");
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
        "VALUES (901, 2, '30001000001', 'A', 7)");
    registrazione(902, QDate(1899, 12, 30), {{"05003000001", "A", 3, {}, 0}});
    registrazione(903, QDate(2101, 1, 1), {{"05003000001", "D", 2, {}, 0}, {"05003000001", "A", 0.25, {}, 0}});
    const QString senzaTestata = "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, "
                                 "CODICEIVA, IMPOSTA) VALUES (?, ?, '05003000001', ?, ?, ?, ?)";
    if (senzaChiave) {
        sql(senzaTestata, {904, 1, "D", 40, QVariant(), 0});
        sql(senzaTestata, {904, 2, "A", 0.10, QVariant(), 0});
        sql(senzaTestata, {905, 1, "D", 0, 22, 8.80}); // a VAT row counts its tax
    } else {
        EXPECT_THROW(sql(senzaTestata, {904, 1, "D", 40, QVariant(), 0}), db::Error);
    }
    EXPECT_EQ(dm->RigheConTestataGarantite(), !senzaChiave);

    platform::Importo saldo;
    QString colonna;
    dm->CalcolaSaldo("05003000001", saldo, colonna);
    EXPECT_EQ(saldo, 100);
    EXPECT_EQ(colonna, "A");

    ledger::TDataModuleQuadrel *d = dm;
    ledger::TCalcoloProgrPConti calcolo(nullptr, *d);
    for (const auto &[inizio, fine] : {std::pair{QDate(), QDate()}, std::pair{QDate(2024, 1, 1), QDate()},
                                       std::pair{QDate(), QDate(2024, 12, 31)}}) {
        ledger::TProgrPConti p;
        p.Conto = "05003000001";
        calcolo.Calcola(p, inizio, fine);
        EXPECT_EQ(p.TotaleDare, 100) << inizio.toString().toStdString();
        EXPECT_EQ(p.TotaleAvere, 0) << inizio.toString().toStdString();
    }

    registrazione(2, QDate(2024, 2, 1), {{"05003000001", "D", 0.5, {}, 0}});
    dm->CalcolaSaldo("05003000001", saldo, colonna);
    EXPECT_EQ(saldo, platform::Importo::fromCents(10050));
}

INSTANTIATE_TEST_SUITE_P(Archivi, SaldoRigheSenzaData, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "SenzaChiave" : "ConChiave"; });

TEST_F(Saldo, BulkRecalculationRollsUpEachPostingOnce)
{
    registrazione(1, QDate(2024, 2, 1),
                  {{"05001000001", "D", 100, {}, 0}, {"30001000001", "A", 100, {}, 0}});
    // A posting on a conto of its own, and one on a mastro.
    registrazione(2, QDate(2024, 2, 2), {{"05001", "D", 40, {}, 0}, {"05", "A", 40, {}, 0}});
    registrazione(3, QDate(2023, 6, 1), {{"05001000001", "A", 25, {}, 0}});
    sql("UPDATE PCONTI SET PROGRDARE=999, PROGRAVERE=999");

    db::Transaction tr(dm->Archivio());
    ledger::TDataModuleQuadrel *d = dm;
    ledger::TRicalcolaPConti r(nullptr, *d, tr);
    r.OttimizzaIndici();
    r.RicalcolaProgressivi(QDate(2024, 1, 1), QDate());
    r.RicalcolaTotaliAnnoPrecedente(QDate(2023, 1, 1), QDate(2023, 12, 31));
    tr.commit();

    struct Atteso {
        const char *conto;
        double dare, avere, apDare, apAvere, saldoApDare, saldoApAvere;
    };
    const Atteso attesi[] = {
        {"05001000001", 100, 0, 0, 25, 0, 25},
        {"05001", 140, 0, 0, 25, 0, 25},
        {"05", 140, 40, 0, 25, 0, 25},
        {"30001000001", 0, 100, 0, 0, 0, 0},
        {"30001", 0, 100, 0, 0, 0, 0},
        {"30", 0, 100, 0, 0, 0, 0},
        {"40", 0, 0, 0, 0, 0, 0},
    };
    for (const auto &a : attesi) {
        SCOPED_TRACE(a.conto);
        const QString cols[] = {"PROGRDARE", "PROGRAVERE", "TOTALEAPDARE", "TOTALEAPAVERE", "SALDOAPERTURADARE",
                                "SALDOAPERTURAAVERE"};
        const double valori[] = {a.dare, a.avere, a.apDare, a.apAvere, a.saldoApDare, a.saldoApAvere};
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(scalar(QString("SELECT %1 FROM PCONTI WHERE CODICE=?").arg(cols[i]), {a.conto}).toDouble(),
                             valori[i])
                << cols[i].toStdString();
    }
}

} // namespace

namespace {

// Every row of the chart with the six totals and the date of the update.
QStringList pianoDeiConti(db::Database &d)
{
    QStringList righe;
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t,
                "SELECT CODICE, PROGRDARE, PROGRAVERE, TOTALEAPDARE, TOTALEAPAVERE, SALDOAPERTURADARE, "
                "SALDOAPERTURAAVERE, DATAULTIMOAGGIORNAMENTO FROM PCONTI ORDER BY CODICE");
    for (q.open(); !q.eof(); q.next()) {
        QStringList r{q.asString("CODICE")};
        for (const char *c : {"PROGRDARE", "PROGRAVERE", "TOTALEAPDARE", "TOTALEAPAVERE", "SALDOAPERTURADARE",
                              "SALDOAPERTURAAVERE"})
            r << q.asImporto(QString::fromLatin1(c)).toCanonical();
        r << q.asDate("DATAULTIMOAGGIORNAMENTO").toString(Qt::ISODate);
        righe << r.join(' ');
    }
    return righe;
}

} // namespace

// The grouped recalculation (one reading of the journal) leaves the chart
// exactly as the account-by-account road does, over a journal with both
// sides, customers and suppliers, postings on a conto and a mastro, VAT rows,
// amounts past the cent, codes outside the chart or with a trailing blank,
// rows of other sides, and headers outside the range or undated.
TEST_F(Saldo, BulkRecalculationMatchesTheAccountByAccountRoad)
{
    sql("INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('05001000002', 'Bianchi', 3)");
    sql("INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('12001000002', 'Verdi', 3)");
    registrazione(1, QDate(2024, 3, 1),
                  {{"05001000001", "D", 122.005, {}, 0},
                   {"30001000001", "A", 100, {}, 0},
                   {"12002000001", "A", 0, 22, 22.004}});
    registrazione(2, QDate(2024, 4, 1),
                  {{"40001000001", "D", 50.5, {}, 0},
                   {"05002000001", "D", 0, 60, 11.11},
                   {"12001000001", "A", 61.61, {}, 0},
                   {"05001000002", "A", 5, 77, 1}}); // a VAT code no longer coded counts its tax too
    registrazione(3, QDate(2024, 5, 1),
                  {{"05001", "D", 40, {}, 0}, {"05", "A", 40, {}, 0}, {"40001 ", "D", 3, {}, 0},
                   {"99001000001", "A", 3, {}, 0}, {"12001000002", "X", 9, {}, 0}});
    registrazione(4, QDate(2024, 6, 1), {{"05001000002", "D", 5, {}, 0}, {"12001000002", "A", 7.25, {}, 0}});
    registrazione(5, QDate(2023, 12, 31), {{"05001000001", "A", 1000, {}, 0}, {"12001000001", "D", 1000, {}, 0}});
    registrazione(6, QDate(2025, 1, 1), {{"30001000001", "D", 30, {}, 0}, {"12001000002", "D", 30, {}, 0}});
    // A header without a date, as another program may leave one.
    sql("INSERT INTO PNOTA (CODICEINTERNO, NREGISTRAZIONE) VALUES (7, 7)");
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
        "VALUES (7, 1, '05001000001', 'D', 70)");

    ledger::TDataModuleQuadrel *d = dm;
    const auto esegui = [&](bool contoPerConto, bool annoPrecedente, const QDate &inizio, const QDate &fine) {
        sql("UPDATE PCONTI SET PROGRDARE=999, PROGRAVERE=999, TOTALEAPDARE=999, TOTALEAPAVERE=999, "
            "SALDOAPERTURADARE=999, SALDOAPERTURAAVERE=999, DATAULTIMOAGGIORNAMENTO='2000-01-01'");
        db::Transaction tr(dm->Archivio());
        ledger::TRicalcolaPConti r(nullptr, *d, tr);
        r.ContoPerConto = contoPerConto;
        if (annoPrecedente)
            r.RicalcolaTotaliAnnoPrecedente(inizio, fine);
        else
            r.RicalcolaProgressivi(inizio, fine);
        tr.commit();
        return pianoDeiConti(dm->Archivio());
    };
    const std::pair<QDate, QDate> periodi[] = {{QDate(2024, 1, 1), QDate(2024, 12, 31)},
                                               {QDate(2024, 4, 1), QDate()},
                                               {QDate(), QDate(2024, 3, 31)},
                                               {QDate(), QDate()}};
    for (const auto &[inizio, fine] : periodi) {
        for (const bool annoPrecedente : {false, true}) {
            SCOPED_TRACE(inizio.toString(Qt::ISODate).toStdString() + ".." + fine.toString(Qt::ISODate).toStdString()
                         + (annoPrecedente ? " anno precedente" : " progressivi"));
            const QStringList contoPerConto = esegui(true, annoPrecedente, inizio, fine);
            const QStringList raggruppato = esegui(false, annoPrecedente, inizio, fine);
            EXPECT_EQ(raggruppato.join('\n').toStdString(), contoPerConto.join('\n').toStdString());
        }
    }
    // The figures themselves, for the year: the customer's conto holds its
    // own posting and both customers; the mastro its own and the conto's.
    const QStringList anno = esegui(false, true, QDate(2024, 1, 1), QDate(2024, 12, 31));
    const QString oggi = QDate::currentDate().toString(Qt::ISODate);
    for (const QString &atteso : {"05 999 999 178.12 41 177.12 40 " + oggi, "05001 999 999 167.01 1 166.01 0 " + oggi,
                                  "05001000001 999 999 122.01 0 122.01 0 " + oggi,
                                  "05001000002 999 999 5 1 4 0 " + oggi,
                                  "12001000002 999 999 0 7.25 0 7.25 " + oggi,
                                  "12002000001 999 999 0 22 0 22 " + oggi, "40001 999 999 53.5 0 53.5 0 " + oggi})
        EXPECT_TRUE(anno.contains(atteso)) << atteso.toStdString() << "\n" << anno.join('\n').toStdString();
}
