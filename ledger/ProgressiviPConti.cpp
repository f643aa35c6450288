#include "ledger/ProgressiviPConti.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QCoreApplication>
#include <QHash>
#include <QProgressBar>

#include <cmath>

namespace ledger {

namespace {

db::Error erroreInterno(const QString &testo, const db::Error &e)
{
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

// A conto's own postings go to its own row when it is written; rolled up, a
// code adds to each parent shorter than itself: a sottoconto to its conto and
// mastro, a conto to its mastro only. So every posting counts once per row.
bool haGenitore(const QString &codice, int lunghezzaGenitore) { return codice.size() > lunghezzaGenitore; }

db::Error erroreAggiornamento(bool annoPrecedente, const QString &codice, const db::Error &e)
{
    return erroreInterno((annoPrecedente ? QStringLiteral("Errore interno durante l'aggiornamento dei totali del conto ")
                                         : QStringLiteral("Errore interno durante l'aggiornamento dei progressivi del conto "))
                             + "\"" + codice + "\".",
                         e);
}

void saldi(TProgrPConti &p)
{
    const platform::Importo d = p.TotaleDare - p.TotaleAvere;
    p.SaldoDare = d > 0 ? d : platform::Importo();
    p.SaldoAvere = d < 0 ? -d : platform::Importo();
}

void aggiungi(TProgrPConti &a, const TProgrPConti &b)
{
    a.TotaleDare += b.TotaleDare;
    a.TotaleAvere += b.TotaleAvere;
    a.SaldoDare += b.SaldoDare;
    a.SaldoAvere += b.SaldoAvere;
}

bool nullo(const TProgrPConti &p)
{
    return p.TotaleDare.isZero() && p.TotaleAvere.isZero() && p.SaldoDare.isZero() && p.SaldoAvere.isZero();
}

// A code as the database compares it: trailing blanks do not count.
QString chiave(const QString &codice)
{
    qsizetype n = codice.size();
    while (n > 0 && codice.at(n - 1) == QLatin1Char(' '))
        --n;
    return codice.left(n);
}

} // namespace

// ---------------------------------------------------------------------------
TCalcoloProgrPConti::TCalcoloProgrPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction *lettura)
    : QObject(owner), m_dm(dataModule)
{
    m_righeConTestata = m_dm->RigheConTestataGarantite();
    if (lettura) {
        m_tr = lettura;
    } else {
        m_proprio = std::make_unique<db::Transaction>(m_dm->Archivio());
        m_proprio->start();
        m_tr = m_proprio.get();
    }
    const QString somma = QStringLiteral("  SUM(\n"
                                         "    IIF(\n"
                                         "      A.DAREAVERE='%1',\n"
                                         "      IIF(\n"
                                         "        B.CODICE IS NULL,\n"
                                         "        CAST(A.IMPORTOTOTALE AS DECIMAL(18,2)),\n"
                                         "        CAST(A.IMPOSTA AS DECIMAL(18,2))\n"
                                         "        ),\n"
                                         "      0\n"
                                         "    )\n"
                                         "  ) AS %2");
    const QString totali = somma.arg("D", "TOT_DARE") + ",\n" + somma.arg("A", "TOT_AVERE") + "\nFROM\n";
    const QString somme = "SELECT\n" + totali;
    m_q = std::make_unique<db::Query>(m_dm->Archivio(), m_tr,
                                      somme
                                          + "  PNOTAMOV A\n"
                                            "  LEFT JOIN CODIVA B ON\n"
                                            "  A.CODICEIVA IS NOT NULL AND A.CODICEIVA=B.CODICE\n"
                                            "  INNER JOIN PNOTA C ON\n"
                                            "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                                            "WHERE\n"
                                            "  A.CONTO=:CONTO\n"
                                            "  AND\n"
                                            "  C.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                                            "  AND\n"
                                            "  C.DATAREGISTRAZIONE<=:DATAFINE");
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
    m_qTutte = std::make_unique<db::Query>(m_dm->Archivio(), m_tr,
                                           somme
                                               + "  PNOTAMOV A\n"
                                                 "  LEFT JOIN CODIVA B ON\n"
                                                 "  A.CODICEIVA IS NOT NULL AND A.CODICEIVA=B.CODICE\n"
                                                 "WHERE\n"
                                                 "  A.CONTO=:CONTO");
    m_qFuoriLimiti = std::make_unique<db::Query>(m_dm->Archivio(), m_tr,
                                                 somme
                                                     + "  PNOTA C\n"
                                                       "  INNER JOIN PNOTAMOV A ON\n"
                                                       "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO+0\n"
                                                       "  LEFT JOIN CODIVA B ON\n"
                                                       "  A.CODICEIVA IS NOT NULL AND A.CODICEIVA=B.CODICE\n"
                                                       "WHERE\n"
                                                       "  (\n"
                                                       "    C.DATAREGISTRAZIONE IS NULL\n"
                                                       "    OR\n"
                                                       "    C.DATAREGISTRAZIONE<DATE '1900-01-01'\n"
                                                       "    OR\n"
                                                       "    C.DATAREGISTRAZIONE>DATE '2100-12-31'\n"
                                                       "  )\n"
                                                       "  AND\n"
                                                       "  A.CONTO||''=:CONTO");
    // Every account at once: the headers of the range through the date
    // index, their rows through the key, one sort by account.
    m_qTutti = std::make_unique<db::Query>(m_dm->Archivio(), m_tr,
                                           "SELECT\n"
                                           "  A.CONTO,\n"
                                               + totali
                                               + "  PNOTA C\n"
                                                 "  INNER JOIN PNOTAMOV A ON\n"
                                                 "  A.CODICEREGISTRAZIONE=C.CODICEINTERNO\n"
                                                 "  LEFT JOIN CODIVA B ON\n"
                                                 "  A.CODICEIVA IS NOT NULL AND A.CODICEIVA=B.CODICE\n"
                                                 "WHERE\n"
                                                 "  C.DATAREGISTRAZIONE>=:DATAINIZIO\n"
                                                 "  AND\n"
                                                 "  C.DATAREGISTRAZIONE<=:DATAFINE\n"
                                                 "GROUP BY\n"
                                                 "  A.CONTO");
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

// ---------------------------------------------------------------------------
TAggiornaPConti::TAggiornaPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &tr)
    : QObject(owner), m_dm(dataModule)
{
    db::Database &a = m_dm->Archivio();
    tr.start();
    m_progressivi = std::make_unique<db::Query>(a, &tr,
                                                "UPDATE PCONTI SET\n"
                                                "PROGRDARE=:PROGRDARE,\n"
                                                "PROGRAVERE=:PROGRAVERE,\n"
                                                "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                "WHERE\n"
                                                "  CODICE=:CODICE");
    m_progressiviSomma = std::make_unique<db::Query>(a, &tr,
                                                     "UPDATE PCONTI SET\n"
                                                     "PROGRDARE=COALESCE(PROGRDARE,0)+:PROGRDARE,\n"
                                                     "PROGRAVERE=COALESCE(PROGRAVERE,0)+:PROGRAVERE,\n"
                                                     "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                     "WHERE\n"
                                                     "  CODICE=:CODICE");
    m_annoPrecedente = std::make_unique<db::Query>(a, &tr,
                                                   "UPDATE PCONTI SET\n"
                                                   "TOTALEAPDARE=:TOTALEAPDARE,\n"
                                                   "TOTALEAPAVERE=:TOTALEAPAVERE,\n"
                                                   "SALDOAPERTURADARE=:SALDOAPERTURADARE,\n"
                                                   "SALDOAPERTURAAVERE=:SALDOAPERTURAAVERE,\n"
                                                   "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
                                                   "WHERE\n"
                                                   "  CODICE=:CODICE");
    m_annoPrecedenteSomma = std::make_unique<db::Query>(
        a, &tr,
        "UPDATE PCONTI SET\n"
        "TOTALEAPDARE=COALESCE(TOTALEAPDARE,0)+:TOTALEAPDARE,\n"
        "TOTALEAPAVERE=COALESCE(TOTALEAPAVERE,0)+:TOTALEAPAVERE,\n"
        "SALDOAPERTURADARE=COALESCE(SALDOAPERTURADARE,0)+:SALDOAPERTURADARE,\n"
        "SALDOAPERTURAAVERE=COALESCE(SALDOAPERTURAAVERE,0)+:SALDOAPERTURAAVERE,\n"
        "DATAULTIMOAGGIORNAMENTO=CURRENT_DATE\n"
        "WHERE\n"
        "  CODICE=:CODICE");
    m_progressivi->prepare();
    m_progressiviSomma->prepare();
    m_annoPrecedente->prepare();
    m_annoPrecedenteSomma->prepare();
}

TAggiornaPConti::~TAggiornaPConti() = default;

namespace {

void scriviProgressivi(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("PROGRDARE", p.TotaleDare);
    q.bind("PROGRAVERE", p.TotaleAvere);
    q.bind("CODICE", codice);
    q.exec();
}

void scriviAnnoPrecedente(db::Query &q, const TProgrPConti &p, const QString &codice)
{
    q.bind("TOTALEAPDARE", p.TotaleDare);
    q.bind("TOTALEAPAVERE", p.TotaleAvere);
    q.bind("SALDOAPERTURADARE", p.SaldoDare);
    q.bind("SALDOAPERTURAAVERE", p.SaldoAvere);
    q.bind("CODICE", codice);
    q.exec();
}

} // namespace

void TAggiornaPConti::ScriviProgressivi(const TProgrPConti &p) { scriviProgressivi(*m_progressivi, p, p.Conto); }

void TAggiornaPConti::ScriviTotaliAnnoPrecedente(const TProgrPConti &p) { scriviAnnoPrecedente(*m_annoPrecedente, p, p.Conto); }

void TAggiornaPConti::AggiornaProgressivi(const TProgrPConti &p)
{
    const auto esegui = [&](db::Query &q, const QString &codice) { scriviProgressivi(q, p, codice); };
    esegui(*m_progressivi, p.Conto);
    if (haGenitore(p.Conto, 5))
        esegui(*m_progressiviSomma, p.Conto.left(5));
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        esegui(*m_progressiviSomma, p.Conto.left(2));
}

void TAggiornaPConti::AggiornaTotaliAnnoPrecedente(const TProgrPConti &p)
{
    const auto esegui = [&](db::Query &q, const QString &codice) { scriviAnnoPrecedente(q, p, codice); };
    esegui(*m_annoPrecedente, p.Conto);
    if (haGenitore(p.Conto, 5))
        esegui(*m_annoPrecedenteSomma, p.Conto.left(5));
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        esegui(*m_annoPrecedenteSomma, p.Conto.left(2));
}

// ---------------------------------------------------------------------------
TRicalcolaPConti::TRicalcolaPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &tr)
    : QObject(owner), m_dm(dataModule), m_tr(tr)
{
}

void TRicalcolaPConti::OttimizzaIndici()
{
    try {
        m_tr.start();
        db::Query q(m_dm->Archivio(), &m_tr,
                    "EXECUTE BLOCK\n"
                    "AS\n"
                    "  DECLARE VARIABLE NOMEINDICE VARCHAR(31);\n"
                    "BEGIN\n"
                    "  FOR\n"
                    "    SELECT\n"
                    "      RDB$INDEX_NAME\n"
                    "    FROM\n"
                    "      RDB$INDICES\n"
                    "    WHERE\n"
                    "      (\n"
                    "        RDB$RELATION_NAME='PNOTA'\n"
                    "        OR\n"
                    "        RDB$RELATION_NAME='PNOTAMOV'\n"
                    "      )\n"
                    "      AND\n"
                    "      RDB$INDEX_NAME NOT CONTAINING '$'\n"
                    "    ORDER BY\n"
                    "      RDB$RELATION_NAME\n"
                    "  INTO\n"
                    "    :NOMEINDICE\n"
                    "  DO\n"
                    "  BEGIN\n"
                    "    EXECUTE STATEMENT 'SET STATISTICS INDEX \"'||TRIM(:NOMEINDICE)||'\"';\n"
                    "  END\n"
                    "END");
        q.exec();
    } catch (const db::Error &e) {
        throw erroreInterno(QStringLiteral("Errore interno durante l'ottimizzazione degli indici"), e);
    }
}

void TRicalcolaPConti::RicalcolaProgressivi(const QDate &dataInizio, const QDate &dataFine)
{
    ricalcola(false, dataInizio, dataFine);
}

void TRicalcolaPConti::RicalcolaTotaliAnnoPrecedente(const QDate &dataInizio, const QDate &dataFine)
{
    ricalcola(true, dataInizio, dataFine);
}

void TRicalcolaPConti::ricalcola(bool annoPrecedente, const QDate &dataInizio, const QDate &dataFine)
{
    db::Database &a = m_dm->Archivio();
    // 1. The codes, in code order, read in a transaction of their own.
    QStringList codici;
    qint64 totale = 0;
    {
        db::Transaction letture(a, db::TransactionParams::readCommitted());
        letture.start();
        const QString elenco = QStringLiteral("SELECT\n  CODICE\nFROM\n  PCONTI\nORDER BY\n  CODICE");
        if (BarraProgresso) {
            db::Query c(a, &letture, "SELECT\n  COUNT(*) AS TOT\nFROM\n  (\n  SELECT\n  CODICE\nFROM\n  PCONTI\n  )");
            totale = c.scalar().toLongLong();
        }
        db::Query q(a, &letture, elenco);
        for (q.open(); !q.eof(); q.next())
            codici << q.asString("CODICE");
        q.close();
    }
    if (!ContoPerConto) {
        ricalcolaRaggruppato(annoPrecedente, codici, dataInizio, dataFine);
        return;
    }
    // 2.
    TCalcoloProgrPConti *calcolo = new TCalcoloProgrPConti(this, m_dm, LeggiNellaTransazione ? &m_tr : nullptr);
    TAggiornaPConti *aggiorna = new TAggiornaPConti(this, m_dm, m_tr);
    // 3. Zeroing.
    azzera(annoPrecedente, false);
    // 4. Every account in code order: a mastro and a conto are set from
    // their own rows before the codes below them add to them.
    if (BarraProgresso)
        BarraProgresso->setValue(0);
    qint64 k = 0;
    for (const QString &codice : codici) {
        if (BarraProgresso && totale > 0) {
            ++k;
            BarraProgresso->setValue(int(std::nearbyint(double(k) / double(totale) * 100)));
            QCoreApplication::processEvents();
        }
        TProgrPConti p;
        m_dm->ResetProgrPConti(p);
        p.Conto = codice;
        calcolo->Calcola(p, dataInizio, dataFine);
        try {
            if (annoPrecedente)
                aggiorna->AggiornaTotaliAnnoPrecedente(p);
            else
                aggiorna->AggiornaProgressivi(p);
        } catch (const db::Error &e) {
            throw erroreAggiornamento(annoPrecedente, codice, e);
        }
    }
}

void TRicalcolaPConti::azzera(bool annoPrecedente, bool datati)
{
    try {
        QString sql = annoPrecedente ? QStringLiteral("UPDATE PCONTI SET\nTOTALEAPDARE=0,\nTOTALEAPAVERE=0,\n"
                                                      "SALDOAPERTURADARE=0,\nSALDOAPERTURAAVERE=0")
                                     : QStringLiteral("UPDATE PCONTI SET\nPROGRDARE=0,\nPROGRAVERE=0");
        if (datati)
            sql += QStringLiteral(",\nDATAULTIMOAGGIORNAMENTO=CURRENT_DATE");
        db::Query z(m_dm->Archivio(), &m_tr, sql);
        z.exec();
    } catch (const db::Error &e) {
        throw erroreInterno(
            annoPrecedente
                ? QStringLiteral("Errore interno durante l'azzeramento dei totali anno precedente del piano dei conti.")
                : QStringLiteral("Errore interno durante l'azzeramento dei progressivi del piano dei conti."),
            e);
    }
}

// The account-by-account road sets each row from its own journal rows, in
// code order, then adds them to the row of the code's first five characters
// (when it is longer than five) and of its first two (when longer than four);
// a shorter code comes first, so every row ends as its own totals plus those
// of the codes that add to it. The grouped road computes the same sums from
// one reading of the journal and writes each row once: the rows that stay at
// zero only get the zeroing (dated, as every row is dated by the other road).
void TRicalcolaPConti::ricalcolaRaggruppato(bool annoPrecedente, const QStringList &codici, const QDate &dataInizio,
                                            const QDate &dataFine)
{
    // 1. The journal, once, grouped per account.
    std::vector<TProgrPConti> propri;
    {
        TCalcoloProgrPConti calcolo(nullptr, m_dm, LeggiNellaTransazione ? &m_tr : nullptr);
        propri = calcolo.CalcolaTutti(dataInizio, dataFine);
    }
    // 2. The rows of the chart: each account's totals on its own row and on
    // those of its conto and mastro. Accounts outside the chart count nowhere.
    QHash<QString, qsizetype> posizione;
    posizione.reserve(codici.size());
    for (qsizetype i = 0; i < codici.size(); ++i)
        posizione.insert(chiave(codici[i]), i);
    std::vector<TProgrPConti> totali(size_t(codici.size()));
    const auto aggiungiA = [&](const QString &codice, const TProgrPConti &p) {
        const auto it = posizione.constFind(chiave(codice));
        if (it != posizione.cend())
            aggiungi(totali[size_t(*it)], p);
    };
    for (const TProgrPConti &p : propri) {
        const auto it = posizione.constFind(chiave(p.Conto));
        if (it == posizione.cend())
            continue;
        const QString &codice = codici[*it];
        aggiungi(totali[size_t(*it)], p);
        if (haGenitore(codice, 5))
            aggiungiA(codice.left(5), p);
        if (haGenitore(codice, 2) && codice.size() > 4)
            aggiungiA(codice.left(2), p);
    }
    // 3. Zeroing, then one write per row that is not zero.
    azzera(annoPrecedente, true);
    TAggiornaPConti aggiorna(nullptr, m_dm, m_tr);
    if (BarraProgresso)
        BarraProgresso->setValue(0);
    for (qsizetype i = 0; i < codici.size(); ++i) {
        avanzamento(i + 1, codici.size());
        TProgrPConti &p = totali[size_t(i)];
        if (nullo(p))
            continue;
        p.Conto = codici[i];
        try {
            if (annoPrecedente)
                aggiorna.ScriviTotaliAnnoPrecedente(p);
            else
                aggiorna.ScriviProgressivi(p);
        } catch (const db::Error &e) {
            throw erroreAggiornamento(annoPrecedente, p.Conto, e);
        }
    }
}

// The bar moves, and the window is repainted, when the percentage changes.
void TRicalcolaPConti::avanzamento(qint64 k, qint64 totale)
{
    if (!BarraProgresso || totale <= 0)
        return;
    const int valore = int(std::nearbyint(double(k) / double(totale) * 100));
    if (valore == BarraProgresso->value())
        return;
    BarraProgresso->setValue(valore);
    QCoreApplication::processEvents();
}

// --- the data module's balance -------------------------------------------------

void TDataModuleQuadrel::ResetProgrPConti(TProgrPConti &progressivi) const { progressivi = TProgrPConti(); }

bool TDataModuleQuadrel::RigheConTestataGarantite()
{
    if (!m_righeConTestata)
        m_righeConTestata = ledger::RigheConTestataGarantite(Archivio());
    return *m_righeConTestata;
}

void TDataModuleQuadrel::CalcolaSaldo(const QString &conto, platform::Importo &saldo, QString &colonna)
{
    saldo = platform::Importo();
    colonna.clear();
    const QDate chiusura = DataUltimaChiusura();
    const QDate inizio = chiusura.isValid() ? chiusura.addDays(1) : QDate();
    TProgrPConti p;
    p.Conto = conto;
    if (!m_calcoloSaldo)
        m_calcoloSaldo = std::make_unique<TCalcoloProgrPConti>(nullptr, m_self);
    m_calcoloSaldo->Calcola(p, inizio, QDate());
    const bool maggiore = Sessione()->ValoreTabX(QStringLiteral("ColonnaRiportoSaldo"), false) == "1";
    if (p.TotaleDare > p.TotaleAvere) {
        saldo = p.TotaleDare - p.TotaleAvere;
        colonna = maggiore ? QStringLiteral("D") : QStringLiteral("A");
    } else if (p.TotaleAvere > p.TotaleDare) {
        saldo = p.TotaleAvere - p.TotaleDare;
        colonna = maggiore ? QStringLiteral("A") : QStringLiteral("D");
    }
}

} // namespace ledger
