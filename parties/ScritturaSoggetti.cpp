#include "parties/ScritturaSoggetti.h"

#include "platform/db/WriteScope.h"

namespace parties {

namespace {

// Both writes name the supplier: one that hits no row means it is gone.
void sulFornitore(db::Query &q, const QString &fornitore)
{
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::Error(QStringLiteral("il fornitore \"") + fornitore + QStringLiteral("\" non esiste più"));
}

} // namespace

void ScritturaSoggetti::NuovoSoggetto(bool clienti, const QString &codice, const QStringList &colonne,
                                      const QVariantList &valori)
{
    QStringList segni;
    for (qsizetype i = 0; i < valori.size(); ++i)
        segni << QStringLiteral("?");
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_db, &w.transaction(),
                QStringLiteral("INSERT INTO ") + (clienti ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO")) +
                    QStringLiteral("(CODICE,DATACREAZIONE,") + colonne.join(QLatin1Char(',')) +
                    QStringLiteral(")\nVALUES(?,CURRENT_DATE,") + segni.join(QLatin1Char(',')) + QStringLiteral(")"));
    int i = 0;
    q.bind(i++, codice);
    for (const QVariant &v : valori)
        q.bind(i++, v);
    q.exec();
    w.commit();
}

void ScritturaSoggetti::ClienteDaFornitore(const QString &codice, const QString &conto, const QString &fornitore)
{
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_db, &w.transaction(),
                "INSERT INTO CLIENTI(\nCODICE,\nCONTO,\nRAGSOC,\nINDIRIZZO,\nPI,\nTIPOPAESE,\nALLEGATOIVA,\n"
                "DATACREAZIONE\n)\nSELECT\n  CAST(:CODICE AS VARCHAR(20)),\n  CAST(:CONTO AS VARCHAR(11)),\n"
                "  RAGSOC,\n  INDIRIZZO,\n  PI,\n  'C',\n  0,\n  CURRENT_DATE\nFROM\n  FORNITO\nWHERE\n"
                "  CODICE=:FORNITORE");
    q.bind("CODICE", codice);
    q.bind("CONTO", conto);
    q.bind("FORNITORE", fornitore);
    sulFornitore(q, fornitore);
    w.commit();
}

void ScritturaSoggetti::CollegaCliente(const QString &fornitore, const QString &campo, const QString &cliente)
{
    if (campo.isEmpty())
        throw db::Error(QStringLiteral("il campo del cliente di riferimento non è impostato"));
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    db::Query q(m_db, &w.transaction(),
                QStringLiteral("UPDATE FORNITO SET\n  %1=:CODICE\nWHERE\n  CODICE=:FORNITORE").arg(campo));
    q.bind("CODICE", cliente);
    q.bind("FORNITORE", fornitore);
    sulFornitore(q, fornitore);
    w.commit();
}

} // namespace parties
