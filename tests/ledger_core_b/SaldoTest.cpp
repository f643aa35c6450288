#include "ledger/ProgressiviPConti.h"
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
    // No closing: every row; the unknown VAT code counts its total amount;
    // amounts are cut to cents row by row.
    dm->CalcolaSaldo("05002000001", saldo, colonna);
    EXPECT_NEAR(saldo.toDouble(), 1000 + 22 + 10 - 5.56, 1e-9);
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (1, '2023-12-31', '2024-01-01')");
    dm->CalcolaSaldo("05002000001", saldo, colonna);
    EXPECT_NEAR(saldo.toDouble(), 22 + 10 - 5.56, 1e-9);
    EXPECT_EQ(colonna, "A");

    TDataModuleQuadrel *d = dm;
    TCalcoloProgrPConti calcolo(nullptr, d);
    TProgrPConti p;
    p.Conto = "05002000001";
    calcolo.Calcola(p, QDate(2024, 1, 2), QDate(2024, 1, 2));
    EXPECT_DOUBLE_EQ(p.TotaleDare.toDouble(), 10);
    EXPECT_DOUBLE_EQ(p.SaldoDare.toDouble(), 10);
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

    TDataModuleQuadrel *d = dm;
    TCalcoloProgrPConti calcolo(nullptr, d);
    for (const auto &[inizio, fine] : {std::pair{QDate(), QDate()}, std::pair{QDate(2024, 1, 1), QDate()},
                                       std::pair{QDate(), QDate(2024, 12, 31)}}) {
        TProgrPConti p;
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
    TDataModuleQuadrel *d = dm;
    TRicalcolaPConti r(nullptr, d, tr);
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
