// Two attachments writing rows of one journal entry at once, as two users or
// another program of the suite beside the module, through the embedded
// engine and through a real Firebird server: every commit succeeds (the
// module keeps nothing derived that turns them into update conflicts), and
// the ledger card of every account of the entry shows the counter-accounts
// the rule finds on the rows as committed.

#include "journal/partitario/TCalcolaPartitario.h"
#include "tests/support/ControPartite.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"


#include <functional>
#include <memory>

namespace {

// The card check walks all five accounts, also those the entry does not use. Banca is in none of
// the starting rows: it enters an entry through the steps of a case.
const QString Cliente = "05001000001";
const QString Ricavi = "30001000001";
const QString Servizi = "30001000002";
const QString IvaVendite = "12002000001";
const QString Banca = "06001000001";
// The statements in casi() and the cleanup in the test spell this key out as 9001, so a new value
// has to be changed there too.
constexpr int Chiave = 9001;

// The archive of a test installation, reached through the embedded engine
// or through a server of its own (dati.ini beside the archive names it).
class Contropartite : public ::testing::TestWithParam<bool> {
protected:
    // The server has to stand before the session and the data module are made, because the module
    // connects while it is being set up. A failed ASSERT here skips the test body, but TearDown
    // still runs and copes with pointers that are still null.
    void SetUp() override
    {
        if (server()) {
            m_servito = std::make_unique<qt::ArchivioServito>(inst.archivePath());
            ASSERT_TRUE(m_servito->errore().isEmpty()) << m_servito->errore().toStdString();
        }
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(1);
        dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione.get());
        ASSERT_TRUE(dm->Connesso());
        if (server()) {
            // Proves that the server run really goes through the server: a module that quietly
            // opened the file with the embedded engine would pass the rest without testing
            // anything new.
            ASSERT_TRUE(dm->Archivio().name().startsWith(m_servito->server().host()));
        }
    }
    // The module goes before the session whose raw pointer it was given, and the server last, once
    // its client is gone. Left to the destructors the order would be wrong, as m_servito is
    // declared last and would be destroyed first.
    void TearDown() override
    {
        dm.reset();
        sessione.reset();
        m_servito.reset();
    }
    bool server() const { return GetParam(); }

    // Each call makes a new connection owned by the caller, so two calls give two independent
    // users. Transactions on it must be declared after it, so that they are destroyed first.
    std::unique_ptr<db::Database> attacca()
    {
        auto d = std::make_unique<db::Database>();
        db::ConnectParams p;
        if (server()) {
            p.database = m_servito->server().remote("ditta");
            p.user = qt::FirebirdServer::user();
            p.password = qt::FirebirdServer::password();
        } else
            p.database = inst.archivePath();
        d->connect(p);
        return d;
    }

    // The entry, committed: rows numbered as given (gaps, the limits of the
    // type), which the registration writer, numbering 1, 2, 3 ..., does not
    // store: raw SQL.
    void registrazione(const std::vector<std::tuple<int, QString, QString, QVariant>> &righe)
    {
        // Header and rows go in with one transaction, so the entry appears whole or not at all.
        // The amount is 10 on every row, whatever the side: the entries need not balance, since
        // accounts and sides are what these cases vary.
        auto d = attacca();
        db::Transaction t(*d);
        t.start();
        db::Query h(*d, &t, "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (?, ?, ?)");
        h.bind(0, Chiave);
        h.bind(1, QDate(2026, 11, 30));
        h.bind(2, 900);
        h.exec();
        db::Query r(*d, &t,
                    "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA) "
                    "VALUES (?, ?, ?, ?, 10, ?)");
        for (const auto &[n, conto, lato, iva] : righe) {
            r.bind(0, Chiave);
            r.bind(1, n);
            r.bind(2, conto);
            r.bind(3, lato);
            r.bind(4, iva);
            r.exec();
        }
        t.commit();
    }

    // Every account's card against the rule on the committed rows.
    void carteSecondoLaRegola()
    {
        // A fresh attachment whose transaction starts after the writers have ended, so the
        // reference rule sees what they committed.
        auto d = attacca();
        db::Transaction t(*d);
        t.start();
        qt::ControPartiteDiRiferimento riferimento(*d, t);
        journal::partitario::TCalcolaPartitario calcolo(nullptr, dm.get());
        int controllate = 0;
        for (const QString &conto : {Cliente, Ricavi, Servizi, IvaVendite, Banca}) {
            SCOPED_TRACE(conto.toStdString());
            ledger::TPartitario p;
            p.Conto = conto;
            calcolo.Calcola(p);
            // The lists are compared position by position, so this order has to match that of the
            // card's rows. The query takes every entry of the account, not just 9001, because the
            // card is asked for with nothing but the account set.
            db::Query q(*d, &t,
                        "SELECT A.CODICEREGISTRAZIONE, A.NRIGA, A.DAREAVERE FROM PNOTAMOV A INNER JOIN PNOTA B ON "
                        "A.CODICEREGISTRAZIONE=B.CODICEINTERNO WHERE A.CONTO=? ORDER BY B.DATAREGISTRAZIONE, "
                        "B.NREGISTRAZIONE, A.NRIGA, B.CODICEINTERNO");
            q.bind(0, conto);
            QStringList attese, mostrate;
            for (q.open(); !q.eof(); q.next()) {
                attese << riferimento.cerca(q.value(0), q.value(1), q.value(2), conto).testo();
                // Counts the rows of the entry under test. After the first case rows 1 to 4 belong
                // to Cliente, Ricavi, Banca and IvaVendite, which gives 4; without the check
                // below, empty lists on both sides would pass as equal.
                if (q.value(0).toInt() == Chiave)
                    ++controllate;
            }
            for (const ledger::TPartitario_Riga &r : p.Righe)
                mostrate << r.ControPartita;
            EXPECT_EQ(mostrate, attese);
        }
        EXPECT_GT(controllate, 0);
    }

    qt::TestInstallation inst{"demo"};
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<ledger::TDataModuleQuadrel> dm;

private:
    std::unique_ptr<qt::ArchivioServito> m_servito;
};

// Both transactions are driven from one thread, so an unlimited wait for the other one would never
// end: the step that frees the lock could not run. The isolation passed in is kept.
db::TransactionParams attesaBreve(db::TransactionParams p)
{
    p.wait = true;
    p.lockTimeout = 3; // a commit that would wait for the other one fails soon
    return p;
}

// Statements of two attachments, in the order they run; "commit A/B" ends
// a transaction. Each attachment's transaction starts before either writes.
struct Passo {
    char chi; // 'A' or 'B'
    QString sql; // empty: commit
};

// The parameters apply to both attachments; each tuple of righe is row number, account, side and
// VAT code, committed before the steps begin.
struct Caso {
    const char *nome;
    db::TransactionParams parametri;
    std::vector<std::tuple<int, QString, QString, QVariant>> righe;
    std::vector<Passo> passi;
};

std::vector<Caso> casi()
{
    const std::vector<std::tuple<int, QString, QString, QVariant>> vendita = {
        {1, Cliente, "D", QVariant()}, {2, Ricavi, "A", QVariant()}, {3, Servizi, "A", QVariant()},
        {4, IvaVendite, "A", 22}};
    // Both updates are pending together before either commit, on rows 3 and 1 of the same entry.
    const std::vector<Passo> righeDiverse = {
        {'A', "UPDATE PNOTAMOV SET CONTO='" + Banca + "' WHERE CODICEREGISTRAZIONE=9001 AND NRIGA=3"},
        {'B', "UPDATE PNOTAMOV SET IMPORTOTOTALE=200 WHERE CODICEREGISTRAZIONE=9001 AND NRIGA=1"},
        {'A', ""},
        {'B', ""},
    };
    // In the third case A's snapshot predates B's change of row 2, so A's write to row 1 would
    // conflict if it also touched row 2. In the fourth neither insert sees the other, yet the card
    // must show all three rows. The last puts rows at both ends of the 32-bit range, where adding
    // or subtracting one would overflow; the lowest is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    return {
        {"different rows, snapshot and wait", attesaBreve(db::TransactionParams()), vendita, righeDiverse},
        {"different rows, read committed", attesaBreve(db::TransactionParams::readCommitted()), vendita,
         righeDiverse},
        {"an older snapshot writes a row whose neighbour changed meanwhile",
         attesaBreve(db::TransactionParams()),
         vendita,
         {
             {'A', "SELECT COUNT(*) FROM PNOTAMOV"},
             {'B', "UPDATE PNOTAMOV SET CONTO='" + Banca + "' WHERE CODICEREGISTRAZIONE=9001 AND NRIGA=2"},
             {'B', ""},
             {'A', "UPDATE PNOTAMOV SET IMPORTOTOTALE=300 WHERE CODICEREGISTRAZIONE=9001 AND NRIGA=1"},
             {'A', ""},
         }},
        {"two snapshots insert rows into one entry",
         attesaBreve(db::TransactionParams()),
         {{1, Cliente, "D", QVariant()}},
         {
             {'A', "SELECT COUNT(*) FROM PNOTAMOV"},
             {'B', "SELECT COUNT(*) FROM PNOTAMOV"},
             {'A', "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
                   "VALUES (9001, 2, '" + Ricavi + "', 'A', 10)"},
             {'B', "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
                   "VALUES (9001, 3, '" + Servizi + "', 'A', 10)"},
             {'A', ""},
             {'B', ""},
         }},
        {"row numbers at the limits of their type",
         attesaBreve(db::TransactionParams()),
         {{2147483646, Cliente, "D", QVariant()}, {-2147483647 - 1, Servizi, "A", QVariant()}},
         {
             {'A', "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
                   "VALUES (9001, 2147483647, '" + Ricavi + "', 'A', 10)"},
             {'A', "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
                   "VALUES (9001, -2147483647, '" + Banca + "', 'D', 10)"},
             {'A', ""},
         }},
    };
}

TEST_P(Contropartite, CommitsOfTwoAttachmentsOnOneEntrySucceedAndTheCardFollowsTheRule)
{
    for (const Caso &c : casi()) {
        SCOPED_TRACE(c.nome);
        {
            // All cases share one archive and one key, so the previous entry is removed first,
            // rows before header.
            auto d = attacca();
            db::Transaction t(*d);
            t.start();
            d->execute("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=9001", &t);
            d->execute("DELETE FROM PNOTA WHERE CODICEINTERNO=9001", &t);
            t.commit();
        }
        registrazione(c.righe);
        auto a = attacca(), b = attacca();
        db::Transaction ta(*a, c.parametri), tb(*b, c.parametri);
        ta.start();
        tb.start();
        for (const Passo &p : c.passi) {
            db::Database &d = p.chi == 'A' ? *a : *b;
            db::Transaction &t = p.chi == 'A' ? ta : tb;
            SCOPED_TRACE(std::string(1, p.chi) + ": " + (p.sql.isEmpty() ? std::string("commit") : p.sql.toStdString()));
            // An error is recorded against the step named in the trace and the remaining steps
            // still run.
            try {
                if (p.sql.isEmpty())
                    t.commit();
                else {
                    db::Query q(d, &t, db::Sql::Composta(p.sql));
                    q.exec();
                }
            } catch (const db::Error &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
        // Ends what the steps left open, such as B in the last case, which has no step of its own,
        // or a transaction whose commit failed.
        for (db::Transaction *t : {&ta, &tb})
            if (t->active())
                t->rollback();
        carteSecondoLaRegola();
    }
}

// Runs the test twice, with false as Embedded and true as Server.
INSTANTIATE_TEST_SUITE_P(MotoreEServer, Contropartite, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Server" : "Embedded");
                         });

} // namespace
