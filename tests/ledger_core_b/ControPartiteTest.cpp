// Each journal row keeps its counter-account (kind and account), kept by the
// engine whoever writes the rows: after every commit the kept values are
// those the ledger card's rule finds with its neighbour statements.
#include "ledger/TScriviDBRegistrazione.h"
#include "tests/support/ControPartite.h"
#include "tests/support/DataModuleTest.h"

#include <QSet>

namespace {

using ControPartite = qt::DataModuleTest;

const QString Cliente = "05001000001";
const QString Ricavi = "30001000001";
const QString Servizi = "30001000002";
const QString IvaVendite = "12002000001";
const QString Banca = "06001000001";

struct Riga {
    QVariant conto;
    QVariant lato;
    QVariant iva = {};
    int nriga = 0; // 0: its place in the entry
};

// A long entry of runs on both sides, rows on no side, the same accounts
// over and over and VAT rows here and there (the same every run).
std::vector<Riga> misto()
{
    const QVariant conti[] = {Cliente, Ricavi, Servizi, Banca, IvaVendite, QVariant()};
    const QVariant lati[] = {"D", "D", "D", "A", "A", "A", QVariant(), "X"};
    std::vector<Riga> righe;
    unsigned x = 7, lato = 0;
    for (int i = 0; i < 80; ++i) {
        x = x * 1103515245u + 12345u;
        const unsigned r = x >> 8;
        if ((r / 48) % 4 == 0) // a new run
            lato = (r / 192) % 8;
        righe.push_back({conti[r % 6], lati[lato], (r / 6) % 8 == 0 ? QVariant(22) : QVariant()});
    }
    return righe;
}

// The rule's cases, one entry each.
const std::vector<std::vector<Riga>> &casi()
{
    static const std::vector<std::vector<Riga>> c = {
        {{Cliente, "D"}, {Ricavi, "A"}, {IvaVendite, "A", 22}},                // sale: VAT row second, not DIVERSI
        {{Cliente, "D"}, {Ricavi, "A"}, {Servizi, "A"}, {IvaVendite, "A", 22}}, // DIVERSI forwards
        {{Ricavi, "A"}, {Servizi, "A"}, {Cliente, "D"}},                       // DIVERSI backwards
        {{Cliente, "D"}, {IvaVendite, "A", 22}, {Ricavi, "A"}},                // VAT row first, revenue adjacent
        {{Cliente, "D"}, {Ricavi, "A"}, {Cliente, "D"}, {Servizi, "A"}},       // second not adjacent
        {{Cliente, "D"}, {Ricavi, "A"}, {Ricavi, "A"}},                        // same account twice
        {{Cliente, "D"}, {Cliente, "A"}},                                      // other side on its own account only
        {{Cliente, "A"}, {Ricavi, "A"}, {Servizi, "A"}},                       // other accounts on the same side only
        {{Cliente, "D"}, {QVariant(), "A"}},                                   // the row found has no account
        {{Cliente, "D"}, {"99999999999", "A"}},                                // an account not in the chart
        {{Cliente, QVariant()}, {Ricavi, "A"}, {Banca, "X"}},                  // rows on no side
        {{Ricavi, "A", {}, 30}, {Cliente, "D", {}, 10}, {Servizi, "A", {}, 20}, {IvaVendite, "A", 22, 5}}, // out of order
        {{Cliente, "D"}},                                                      // one row
        misto(),
    };
    return c;
}

// Writes each case as an entry (keys from `primo` on) through `t`.
void scriviCasi(db::Database &a, db::Transaction &t, int primo)
{
    db::Query testata(a, &t, "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (?, ?, ?)");
    db::Query riga(a, &t,
                   "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA) "
                   "VALUES (?, ?, ?, ?, 10, ?)");
    int codice = primo;
    for (const auto &caso : casi()) {
        testata.bind(0, codice);
        testata.bind(1, QDate(2026, 12, 1));
        testata.bind(2, codice);
        testata.exec();
        int n = 0;
        for (const Riga &r : caso) {
            ++n;
            riga.bind(0, codice);
            riga.bind(1, r.nriga ? r.nriga : n);
            riga.bind(2, r.conto);
            riga.bind(3, r.lato);
            riga.bind(4, r.iva);
            riga.exec();
        }
        ++codice;
    }
}

QString mostra(const QVariant &tipo, const QVariant &conto)
{
    return (tipo.isNull() ? QString("NULL") : QString::number(tipo.toInt())) + " "
           + (conto.isNull() ? QString("-") : conto.toString());
}

// Compares every journal row's kept counter-account, as committed, with the
// reference; gives the kinds kept.
QSet<int> confronta(db::Database &a)
{
    db::Transaction t(a, db::TransactionParams::readCommitted());
    t.start();
    qt::ControPartiteDiRiferimento riferimento(a, t);
    db::Query q(a, &t,
                "SELECT CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, TIPOCONTROPARTITA, CONTOCONTROPARTITA "
                "FROM PNOTAMOV ORDER BY CODICEREGISTRAZIONE, NRIGA");
    QSet<int> tipi;
    for (q.open(); !q.eof(); q.next()) {
        const qt::ControPartita c = riferimento.cerca(q.value(0), q.value(1), q.value(3), q.value(2));
        EXPECT_EQ(mostra(q.value(4), q.value(5)), mostra(c.tipo, c.tipo == 1 ? c.conto : QVariant()))
            << "registrazione " << q.value(0).toInt() << " riga " << q.value(1).toInt();
        tipi << q.value(4).toInt();
    }
    return tipi;
}

TEST_F(ControPartite, TheDemoJournalAndEntriesWrittenInOneTransactionKeepTheRuleSCounterAccount)
{
    db::Database &a = dm->Archivio();
    EXPECT_EQ(confronta(a), (QSet<int>{1, 2})); // the demo script's rows
    svuotaGiornale();
    {
        db::Transaction t(a);
        t.start();
        scriviCasi(a, t, 1);
        // Nothing is worked out before the commit.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), 0);
        t.commit();
    }
    EXPECT_EQ(confronta(a), (QSet<int>{0, 1, 2}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE TIPOCONTROPARTITA IS NULL").toInt(), 0);
}

TEST_F(ControPartite, RowsChangedDeletedMovedAndRenumberedAfterAFirstCommit)
{
    db::Database &a = dm->Archivio();
    svuotaGiornale();
    {
        db::Transaction t(a);
        t.start();
        scriviCasi(a, t, 1);
        t.commit();
    }
    // Every change that moves a counter-account, in one transaction.
    {
        db::Transaction t(a);
        t.start();
        for (const char *s : {
                 "UPDATE PNOTAMOV SET CONTO='06001000001' WHERE CODICEREGISTRAZIONE=1 AND NRIGA=2",
                 "UPDATE PNOTAMOV SET DAREAVERE='D' WHERE CODICEREGISTRAZIONE=2 AND NRIGA=3",
                 "UPDATE PNOTAMOV SET CODICEIVA=22 WHERE CODICEREGISTRAZIONE=3 AND NRIGA=1",
                 "UPDATE PNOTAMOV SET CODICEIVA=NULL WHERE CODICEREGISTRAZIONE=4 AND NRIGA=2",
                 "DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=5 AND NRIGA=2",
                 // a row moved to another entry
                 "UPDATE PNOTAMOV SET CODICEREGISTRAZIONE=13, NRIGA=2 WHERE CODICEREGISTRAZIONE=6 AND NRIGA=1",
                 // rows numbered the other way round
                 "UPDATE PNOTAMOV SET NRIGA=100-NRIGA WHERE CODICEREGISTRAZIONE=12",
                 // a whole entry gone
                 "DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=7",
                 // amounts and descriptions move nothing
                 "UPDATE PNOTAMOV SET IMPORTOTOTALE=99, DESCRIZIONESUPPLEMENTARE='x' WHERE CODICEREGISTRAZIONE=8",
             })
            a.execute(s, &t);
        t.commit();
    }
    EXPECT_EQ(confronta(a), (QSet<int>{0, 1, 2}));
    // One statement per commit, and rows written by an autonomous
    // transaction inside another.
    sql("UPDATE PNOTAMOV SET CONTO=NULL WHERE CODICEREGISTRAZIONE=1 AND NRIGA=1");
    sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE) VALUES (9, 3, '30001000002', 'A')");
    sql("EXECUTE BLOCK AS BEGIN IN AUTONOMOUS TRANSACTION DO "
        "UPDATE PNOTAMOV SET DAREAVERE='D' WHERE CODICEREGISTRAZIONE=8 AND NRIGA=1; END");
    EXPECT_EQ(mostra(scalar("SELECT TIPOCONTROPARTITA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=8 AND NRIGA=1"),
                     scalar("SELECT CONTOCONTROPARTITA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=8 AND NRIGA=1")),
              "2 -");
    confronta(a);
}

TEST_F(ControPartite, ARollbackLeavesTheKeptValuesAsTheyWere)
{
    db::Database &a = dm->Archivio();
    svuotaGiornale();
    {
        db::Transaction t(a);
        t.start();
        scriviCasi(a, t, 1);
        t.commit();
    }
    const QString prima = scalar("SELECT LIST(TIPOCONTROPARTITA || COALESCE(CONTOCONTROPARTITA, '-'), ' ') "
                                 "FROM (SELECT * FROM PNOTAMOV ORDER BY CODICEREGISTRAZIONE, NRIGA)")
                              .toString();
    {
        db::Transaction t(a);
        t.start();
        a.execute("UPDATE PNOTAMOV SET DAREAVERE=IIF(DAREAVERE='D', 'A', 'D')", &t);
        a.execute("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=2", &t);
        t.rollback();
    }
    // Nothing noted survives the rollback: the next commit on the same
    // attachment works out nothing.
    {
        db::Transaction t(a);
        t.start();
        a.execute("UPDATE PNOTAMOV SET IMPORTOTOTALE=IMPORTOTOTALE WHERE CODICEREGISTRAZIONE=1", &t);
        t.commit();
    }
    EXPECT_EQ(scalar("SELECT LIST(TIPOCONTROPARTITA || COALESCE(CONTOCONTROPARTITA, '-'), ' ') "
                     "FROM (SELECT * FROM PNOTAMOV ORDER BY CODICEREGISTRAZIONE, NRIGA)")
                  .toString(),
              prima);
    confronta(a);
}

// The registration writer commits with retaining after each registration:
// each is worked out at that commit, seen at once by another transaction.
TEST_F(ControPartite, TheRegistrationWriterCommittingWithRetainingKeepsEachRegistrationRight)
{
    svuotaGiornale();
    TDataModuleQuadrel *modulo = dm.get();
    db::Transaction tr(modulo->Archivio());
    tr.start();
    TScriviDBRegistrazione scrittore(nullptr, modulo, tr);
    const std::vector<std::vector<std::pair<QString, QString>>> registrazioni = {
        {{Cliente, "D"}, {Ricavi, "A"}, {IvaVendite, "A"}},
        {{Cliente, "D"}, {Ricavi, "A"}, {Servizi, "A"}},
        {{Banca, "D"}, {Cliente, "A"}},
    };
    for (const auto &righe : registrazioni) {
        TRegistrazione r;
        modulo->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 12, 2);
        r.PNota.Esercizio = "C";
        for (const auto &[conto, lato] : righe) {
            modulo->AggiungiMovimento(r.Movimenti);
            r.Movimenti.back().Conto = conto;
            r.Movimenti.back().DareAvere = lato;
            r.Movimenti.back().ImportoTotale = platform::Importo::fromInt(5);
        }
        ASSERT_NO_THROW(scrittore.Scrivi(r));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND TIPOCONTROPARTITA IS NOT NULL",
                         {r.PNota.CodiceInterno})
                      .toInt(),
                  int(righe.size()));
    }
    tr.commit();
    EXPECT_EQ(confronta(modulo->Archivio()), (QSet<int>{1, 2}));
}

// The upkeep runs for every user that may write the rows, whatever else the
// user may do; a commit of a user that may read nothing of it costs nothing
// and fails in nothing.
TEST_F(ControPartite, AUserWhoMayOnlyWriteTheRowsKeepsThemRight)
{
    sql("GRANT SELECT, UPDATE ON PNOTAMOV TO OSPITE");
    db::Database ospite;
    db::ConnectParams p;
    p.database = inst.archivePath();
    p.user = "OSPITE";
    ospite.connect(p);
    {
        db::TransactionParams sola;
        sola.readOnly = true;
        db::Transaction t(ospite, sola);
        t.start();
        t.commit();
    }
    {
        db::Transaction t(ospite);
        t.start();
        ospite.execute("UPDATE PNOTAMOV SET DAREAVERE=IIF(DAREAVERE='D', 'A', 'D') WHERE CODICEREGISTRAZIONE<=3", &t);
        t.commit();
    }
    ospite.disconnect();
    confronta(dm->Archivio());
}

} // namespace
