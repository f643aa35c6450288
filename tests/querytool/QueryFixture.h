#pragma once
// Small tables of a real embedded archive for the query tool's tests.

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/TIBFQuer.h"
#include "querytool/RisultatoQuery.h"
#include "tests/support/TestSupport.h"

#include "platform/core/Formats.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <string>

namespace qtest {

// QPROVA: every kind of column the generator tells apart; QCLI: a table to
// join. Rows: D'ANGELO, ROSSI, a date-shaped name, a long description.
inline void creaTabelle(db::Database &d)
{
    fmt::setEntryFormats(true); // the library's Italian formats, as the entry points set them
    d.execute("CREATE TABLE QPROVA (CODICE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), DATA DATE, "
              "DATAREG DATE, IMPORTO NUMERIC(18,4), PREZZO DOUBLE PRECISION, NOTE BLOB SUB_TYPE TEXT, "
              "DESCR VARCHAR(400), CLIENTE INTEGER)");
    d.execute("CREATE TABLE QCLI (CODICE INTEGER NOT NULL PRIMARY KEY, RAGSOC VARCHAR(60), CITTA VARCHAR(40))");
    d.execute("CREATE TABLE QZONE (CITTA VARCHAR(40) NOT NULL PRIMARY KEY, ZONA VARCHAR(10))");
    d.execute("CREATE GENERATOR QGEN");
    db::Transaction w(d);
    db::Query q(d, &w,
                "INSERT INTO QPROVA (CODICE, NOME, DATA, DATAREG, IMPORTO, PREZZO, NOTE, DESCR, CLIENTE) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString lunga = QString(300, QLatin1Char('x')) + QStringLiteral(" AGO");
    const struct {
        int c;
        const char *n;
        QDate d;
        const char *i;
        double p;
        const char *note;
        QString descr;
        int cli;
    } righe[] = {
        {1, "D'ANGELO", QDate(2024, 2, 1), "10.5", 1.25, "nota uno", QStringLiteral("breve"), 1},
        {2, "ROSSI", QDate(2024, 1, 2), "20", 2.5, "seconda NOTA", lunga, 2},
        {3, "01/02/2024", QDate(2024, 3, 15), "0", -3.75, "", QStringLiteral("data"), 1},
        {4, "rossini", QDate(2024, 2, 20), "-4.25", 0, "altra", QStringLiteral("ago lungo"), 3},
    };
    for (const auto &r : righe) {
        q.bind(0, r.c);
        q.bind(1, QString::fromUtf8(r.n));
        q.bind(2, r.d);
        q.bind(3, r.d.addDays(1));
        q.bind(4, platform::Importo::fromDouble(std::stod(r.i)));
        q.bind(5, r.p);
        q.bind(6, QString::fromUtf8(r.note));
        q.bind(7, r.descr);
        q.bind(8, r.cli);
        q.exec();
    }
    db::Query c(d, &w, "INSERT INTO QCLI VALUES (?, ?, ?)");
    const char *clienti[][2] = {{"Alfa srl", "MILANO"}, {"Beta spa", "ROMA"}, {"Gamma", "MILANO"}};
    for (int i = 0; i < 3; ++i) {
        c.bind(0, i + 1);
        c.bind(1, QString::fromUtf8(clienti[i][0]));
        c.bind(2, QString::fromUtf8(clienti[i][1]));
        c.exec();
    }
    db::Query z(d, &w, "INSERT INTO QZONE VALUES (?, ?)");
    z.bind(0, QStringLiteral("MILANO"));
    z.bind(1, QStringLiteral("NORD"));
    z.exec();
    w.commit();
}

// Rows of a list: Nome, Mostra, Condizione (Numero from 1).
struct R {
    const char *nome;
    int mostra;
    const char *cond = "";
};
inline querytool::Righe righe(std::initializer_list<R> l)
{
    querytool::Righe out;
    int n = 0;
    for (const R &r : l)
        out.push_back({++n, QString::fromUtf8(r.nome), r.mostra, QString::fromUtf8(r.cond)});
    return out;
}

// Runs a composed statement and reads every row.
inline std::vector<std::vector<QVariant>> esegui(db::Database &d, const querytool::Composta &c,
                                                 const QStringList &ordine = {})
{
    querytool::RisultatoQuery r(d, db::TransactionParams::readCommitted());
    r.apri(c, ordine);
    r.leggiTutti();
    std::vector<std::vector<QVariant>> out;
    for (int i = 0; i < r.righeLette(); ++i)
        out.push_back(r.riga(i));
    return out;
}

// Rows of QPROVA that make a slow read: the first 250 or so come at once,
// then (CODICE 5000) the engine works until it is told to stop. With this
// condition on CODICE a result opens with its first block at once, while a
// read of every row waits for "Annulla" (the engine works out a CASE branch
// only when it is taken).
inline const char *CondizioneLenta =
    "(CASE WHEN CODICE < 1000 THEN 1 ELSE (SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C) END > 0)";
inline void righeLente(db::Database &d)
{
    d.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 260) DO BEGIN "
              "INSERT INTO QPROVA (CODICE, NOME, IMPORTO) VALUES (:I, 'riga', :I); I = I + 1; END "
              "INSERT INTO QPROVA (CODICE, NOME, IMPORTO) VALUES (5000, 'lenta', 1); END");
}

// Presses "Annulla" on the waiting notice as soon as it shows.
struct PremiAnnulla {
    QTimer timer;
    int premuto = 0;
    PremiAnnulla()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *x : QApplication::topLevelWidgets())
                if (auto *a = qobject_cast<querytool::TAttesaQueryForm *>(x);
                    a && a->isVisible() && a->ButtonAnnulla->isEnabled()) {
                    ++premuto;
                    a->ButtonAnnulla->click();
                }
        });
        timer.start(30);
    }
};

} // namespace qtest
