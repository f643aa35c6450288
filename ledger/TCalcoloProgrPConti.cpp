#include "ledger/TCalcoloProgrPConti.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace ledger {

namespace {

void saldi(TProgrPConti &p)
{
    const platform::Importo d = p.TotaleDare - p.TotaleAvere;
    p.SaldoDare = d > 0 ? d : platform::Importo();
    p.SaldoAvere = d < 0 ? -d : platform::Importo();
}

} // namespace

TCalcoloProgrPConti::TCalcoloProgrPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction *lettura)
    : QObject(owner), m_dm(dataModule)
{
    m_righeConTestata = m_dm.RigheConTestataGarantite();
    if (lettura) {
        m_tr = lettura;
    } else {
        m_proprio = std::make_unique<db::Transaction>(m_dm.Archivio());
        m_proprio->start();
        m_tr = m_proprio.get();
    }
    // A VAT row (its code above 0) counts its tax, whether or not its code
    // is still in CODIVA, as the ledger card counts its rows: an account's
    // balance never depends on the range it is read over.
    const QString somma = QStringLiteral("  SUM(\n"
                                         "    IIF(\n"
                                         "      A.DAREAVERE='%1',\n"
                                         "      IIF(\n"
                                         "        COALESCE(A.CODICEIVA,0)>0,\n"
                                         "        CAST(A.IMPOSTA AS DECIMAL(18,2)),\n"
                                         "        CAST(A.IMPORTOTOTALE AS DECIMAL(18,2))\n"
                                         "        ),\n"
                                         "      0\n"
                                         "    )\n"
                                         "  ) AS %2");
    const QString totali = somma.arg("D", "TOT_DARE") + ",\n" + somma.arg("A", "TOT_AVERE") + "\nFROM\n";
    const QString somme = "SELECT\n" + totali;
    m_q = std::make_unique<db::Query>(m_dm.Archivio(), m_tr,
                                      db::Sql::Composta(somme
                                          + "  PNOTAMOV A\n"
                                            "  INNER JOIN PNOTA C ON\n"
                                            "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                                            "WHERE\n"
                                            "  A.CONTO=:CONTO\n"
                                            "  AND\n"
                                            "  C.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                                            "  AND\n"
                                            "  C.DATAREGISTRAZIONE<=:DATAFINE"));
    // Without a date bound, on an archive whose key ties every row to its
    // header, the rows are summed without reading their headers, which
    // spares one lookup per row; what rows of undated headers or of headers
    // dated outside 1900-2100 add is then taken off, so that they count as
    // the bounded query counts them (nowhere). Those headers are found
    // through the date index, and only their rows are read: the account's
    // index and the header's key are kept out of the join's choices
    // (CONTO||'', CODICEINTERNO+0), or every row of the account would be
    // joined to its header again. An archive without that key may hold rows
    // whose header is gone, which count nowhere either: there the bounded
    // query runs with the widest bounds.
    m_qTutte = std::make_unique<db::Query>(m_dm.Archivio(), m_tr,
                                           db::Sql::Composta(somme
                                               + "  PNOTAMOV A\n"
                                                 "WHERE\n"
                                                 "  A.CONTO=:CONTO"));
    m_qFuoriLimiti = std::make_unique<db::Query>(m_dm.Archivio(), m_tr,
                                                 db::Sql::Composta(somme
                                                     + "  PNOTA C\n"
                                                       "  INNER JOIN PNOTAMOV A ON\n"
                                                       "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO+0\n"
                                                       "WHERE\n"
                                                       "  (\n"
                                                       "    C.DATAREGISTRAZIONE IS NULL\n"
                                                       "    OR\n"
                                                       "    C.DATAREGISTRAZIONE<DATE '1900-01-01'\n"
                                                       "    OR\n"
                                                       "    C.DATAREGISTRAZIONE>DATE '2100-12-31'\n"
                                                       "  )\n"
                                                       "  AND\n"
                                                       "  A.CONTO||''=:CONTO"));
    // Every account at once: the headers of the range through the date
    // index, their rows through the key, one sort by account.
    m_qTutti = std::make_unique<db::Query>(m_dm.Archivio(), m_tr,
                                           db::Sql::Composta("SELECT\n"
                                           "  A.CONTO,\n"
                                               + totali
                                               + "  PNOTA C\n"
                                                 "  INNER JOIN PNOTAMOV A ON\n"
                                                 "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                                                 "WHERE\n"
                                                 "  C.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                                                 "  AND\n"
                                                 "  C.DATAREGISTRAZIONE<=:DATAFINE\n"
                                                 "GROUP BY\n"
                                                 "  A.CONTO"));
}

TCalcoloProgrPConti::~TCalcoloProgrPConti()
{
    m_q.reset();
    m_qTutte.reset();
    m_qFuoriLimiti.reset();
    m_qTutti.reset();
    if (m_proprio && m_proprio->active())
        m_proprio->rollback();
}

void TCalcoloProgrPConti::Calcola(TProgrPConti &p, const QDate &dataInizio, const QDate &dataFine)
{
    m_q->close();
    m_qTutte->close();
    m_qFuoriLimiti->close();
    if (m_proprio)
        m_proprio->restart();
    const bool senzaLimiti = !dataInizio.isValid() && !dataFine.isValid() && m_righeConTestata;
    db::Query *q = senzaLimiti ? m_qTutte.get() : m_q.get();
    if (!q->prepared())
        q->prepare();
    if (!senzaLimiti) {
        q->bind("DATAINIZIO", dataInizio.isValid() ? dataInizio : QDate(1900, 1, 1));
        q->bind("DATAFINE", dataFine.isValid() ? dataFine : QDate(2100, 12, 31));
    }
    q->bind("CONTO", p.Conto);
    q->open();
    p.TotaleDare = q->eof() ? platform::Importo() : q->asImporto(0);
    p.TotaleAvere = q->eof() ? platform::Importo() : q->asImporto(1);
    q->close();
    if (senzaLimiti) {
        if (!m_qFuoriLimiti->prepared())
            m_qFuoriLimiti->prepare();
        m_qFuoriLimiti->bind("CONTO", p.Conto);
        m_qFuoriLimiti->open();
        if (!m_qFuoriLimiti->eof()) {
            p.TotaleDare -= m_qFuoriLimiti->asImporto(0);
            p.TotaleAvere -= m_qFuoriLimiti->asImporto(1);
        }
        m_qFuoriLimiti->close();
    }
    saldi(p);
}

std::vector<TProgrPConti> TCalcoloProgrPConti::CalcolaTutti(const QDate &dataInizio, const QDate &dataFine)
{
    m_q->close();
    m_qTutte->close();
    m_qFuoriLimiti->close();
    m_qTutti->close();
    if (m_proprio)
        m_proprio->restart();
    // The widest bounds count as Calcola counts without any: rows of
    // undated headers, of headers outside them or without a header nowhere.
    db::Query &q = *m_qTutti;
    if (!q.prepared())
        q.prepare();
    q.bind("DATAINIZIO", dataInizio.isValid() ? dataInizio : QDate(1900, 1, 1));
    q.bind("DATAFINE", dataFine.isValid() ? dataFine : QDate(2100, 12, 31));
    std::vector<TProgrPConti> conti;
    for (q.open(); !q.eof(); q.next()) {
        const QVariant conto = q.value(0);
        if (conto.isNull())
            continue;
        TProgrPConti p;
        p.Conto = conto.toString();
        p.TotaleDare = q.asImporto(1);
        p.TotaleAvere = q.asImporto(2);
        saldi(p);
        conti.push_back(p);
    }
    q.close();
    return conti;
}

} // namespace ledger
