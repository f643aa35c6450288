#pragma once
// The guards', row deletion's and production's fixture: the order-transfer
// fixture (demo firm, empty stock ledger, the three data modules wired)
// with the note types' stock causals and small writers of stock movements
// and invoice rows.

#include "tests/orders/Fixture.h"

namespace guardie {

class GuardieTest : public ordini::OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG, COLLEGATOACLIOFOR) "
            "VALUES ('V', 'DDT', 'DDT di vendita', 'VEN', 'C')");
        sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG, COLLEGATOACLIOFOR) "
            "VALUES ('A', 'DDTF', 'DDT di carico', 'CAR', 'F')");
        // No launch of the demo firm's.
        sql("DELETE FROM BARCODEUNICILAV");
        sql("DELETE FROM LANCI");
    }
    // A stock movement of a document; returns its id.
    qint64 movMag(qint64 documento, const char *linea, const char *causale, const QString &articolo, int nriga,
                  const char *quantita = "1")
    {
        const qint64 id = scalar("SELECT GEN_ID(IDMOVMAGCOUNTER, 1) FROM RDB$DATABASE").toLongLong();
        sql("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, "
            "QUANTITA, PREZZO) VALUES (?, 1, ?, '2026-12-10', ?, ?, ?, ?, ?, 10)",
            {id, causale, documento, linea, nriga, articolo, quantita});
        return id;
    }
    // An invoice row (sales RIGHE or purchase RIGHEFATTURECAR).
    void rigaFattura(const char *tabella, qint64 fattura, int nriga, const QString &articolo, const QVariant &daNota,
                     const QVariant &rifMovMag = QVariant(), const QVariant &daddt = QVariant(1))
    {
        const bool vendita = QString(tabella) == "RIGHE";
        sql(QStringLiteral("INSERT INTO %1 (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITA, %2, RIFMOVMAG, "
                           "DADDT) VALUES (?, ?, ?, ?, 1, ?, ?, ?)")
                .arg(tabella, vendita ? "RIFDDT" : "RIFDDTCAR"),
            {fattura, nriga, articolo.isEmpty() ? QVariant() : QVariant(articolo), "Riga " + QString::number(nriga),
             daNota, rifMovMag, daddt});
    }
    // The column of a table's rows of one document, "NRIGA:value" in row order.
    QStringList colonna(const QString &tabella, const QString &chiave, qint64 id, const QString &col)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT NRIGA, %1 FROM %2 WHERE %3=? ORDER BY 1").arg(col, tabella, chiave)));
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            r << q.value(0).toString() + ":" + (q.value(1).isNull() ? QString("-") : q.value(1).toString());
        return r;
    }
    // What the last operation said, the log cleared.
    QString detto()
    {
        const QString t = script.log().join(" | ");
        script.reset();
        return t;
    }
};

} // namespace guardie
