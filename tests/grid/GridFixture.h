/*
 * Gives each test a temporary database with one filled table, and a dataset and grid bound to it.
 * SetUp commits the rows before the dataset's lasting transaction is made. makeGrid can be called
 * again for another user while the database, with its stored layouts, stays. The helpers use short
 * transactions of their own, so they see only committed work.
 */
#pragma once
// A grid over a small table of a real embedded archive, set up the way a
// window sets it up.

#include "framework/grid/TQXVGrid.h"
#include "tests/support/TestSupport.h"

#include <QHeaderView>

#include <memory>

namespace gridtest {

struct GridFixture : ::testing::Test {
    // Members are destroyed in reverse order: the grid goes before its dataset, then the
    // transaction, then the database.
    qt::TempDb t;
    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<grid::QXVDataset> ds;
    std::unique_ptr<grid::TQXVGrid> g;
    QStringList baseSql{"SELECT CODICE, DESCRIZIONE, DATAREG, IMPORTO", "FROM GRIDPROVA"};

    void SetUp() override
    {
        t.db().execute("CREATE TABLE GRIDPROVA (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), "
                       "DATAREG DATE, IMPORTO NUMERIC(18,4))");
        db::Transaction w(t.db());
        db::Query ins(t.db(), &w, "INSERT INTO GRIDPROVA VALUES (:C, :D, :R, :I)");
        // The accented text is split in two literals because the hex escape would otherwise
        // swallow the "a" of "anno".
        const struct {
            int c;
            const char *d;
            QDate r;
            double i;
        } rows[] = {
            {1, "Rosa", QDate(2024, 1, 10), 10},       {2, "bianco", QDate(2024, 2, 1), 20},
            {3, "ROSMARINO", QDate(2024, 3, 5), 30},   {4, "l\xC2\xB4" "anno", QDate(2024, 3, 20), 40},
            {5, "verde prosa", QDate(2024, 4, 1), 50},
        };
        for (const auto &r : rows) {
            ins.bind("C", r.c);
            ins.bind("D", QString::fromUtf8(r.d));
            ins.bind("R", r.r);
            ins.bind("I", r.i);
            ins.exec();
        }
        w.commit();
        // A concurrency transaction reads a snapshot, so the rows have to be committed before it
        // starts.
        tr = std::make_unique<db::Transaction>(t.db(), db::TransactionParams::concurrencyNoWait());
        makeGrid(1);
    }

    void makeGrid(int user, bool small = true)
    {
        // The old grid still points at the old dataset, so it must go before the dataset is
        // replaced.
        g.reset();
        ds = std::make_unique<grid::QXVDataset>(t.db(), tr.get());
        g = std::make_unique<grid::TQXVGrid>();
        g->resize(800, 400);
        g->CodiceProgetto = 519;
        g->Utente = user;
        g->setSituazione(7);
        g->NomeTabella = "GRIDPROVA";
        g->setSorgenteDati(ds.get());
        g->TabellaPiccola = small;
        // baseSql is read when the grid asks, so a test can change it after makeGrid.
        g->collegaFinestra([this] { return db::Sql::Composta(baseSql.join(QLatin1Char('\n'))); });
    }

    void sql(const QString &text, const QVariantList &params = {})
    {
        db::Transaction w(t.db());
        db::Query q(t.db(), &w, db::Sql::Composta(text));
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        q.exec();
        w.commit();
    }
    QVariant scalar(const QString &text)
    {
        db::Transaction w(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &w, db::Sql::Composta(text));
        return q.scalar();
    }
    // Stored ORDINAMENTO by field of the grid's layout ("" for NULL).
    QMap<QString, QString> storedSort(int user = 1)
    {
        QMap<QString, QString> out;
        db::Transaction w(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &w, "SELECT NOMECAMPO, ORDINAMENTO FROM STOASP1 WHERE CODICEUTENTE=? AND CODICESITUAZIONE=7");
        q.bind(0, user);
        for (q.open(); !q.eof(); q.next())
            if (!q.value(1).isNull())
                out.insert(q.value(0).toString().trimmed(), q.value(1).toString());
        return out;
    }
    QStringList codes()
    {
        QStringList out;
        // Without this only the batches fetched so far would be listed.
        ds->fetchAll();
        for (int i = 0; i < ds->fetchedCount(); ++i)
            out << ds->row(i)[0].toString();
        return out;
    }
    int col(const char *field) { return g->colonnaDiCampo(field); }
};

} // namespace gridtest
