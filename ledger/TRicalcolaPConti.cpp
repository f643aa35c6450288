#include "ledger/TRicalcolaPConti.h"
#include "platform/db/InUso.h"
#include "ledger/GenitoriPConti.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/TAggiornaPConti.h"
#include "ledger/TCalcoloProgrPConti.h"

#include "ledger/ArchivioContabile.h"
#include "platform/db/Schema.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace ledger {

namespace {

// An archive's refusal (one of its exceptions) stays its sentence alone and
// keeps its name, for whoever shows it. A row another user holds is no
// internal error: it is told as such (`cosa`, what the step was writing),
// and keeps its codes, so that a caller still knows it for a lock conflict.
db::Error erroreInterno(const QString &testo, const db::Error &e,
                        const QString &cosa = QStringLiteral("Un conto del piano dei conti"))
{
    if (const QString inUso = InUsoDaAltroUtente(e, cosa, testo); !inUso.isEmpty())
        return db::Error(inUso, e.codes(), e.sqlCode());
    db::Error errore(db::messaggioPasso(testo + "\r", e), e.codes(), e.sqlCode());
    if (!e.eccezioneArchivio().isEmpty())
        errore.setEccezioneArchivio(e.eccezioneArchivio(), e.testoMotore());
    return errore;
}

db::Error erroreAggiornamento(bool annoPrecedente, const QString &codice, const db::Error &e)
{
    // Another user's work on the account: said with the account, no
    // internal error.
    if (const QString inUso = db::inUso(e, QStringLiteral("Il conto \"%1\"").arg(codice)); !inUso.isEmpty())
        return db::Error(inUso, e.codes(), e.sqlCode());
    return erroreInterno((annoPrecedente ? QStringLiteral("Errore interno durante l'aggiornamento dei totali del conto ")
                                         : QStringLiteral("Errore interno durante l'aggiornamento dei progressivi del conto "))
                             + "\"" + codice + "\".",
                         e, QStringLiteral("Il conto \"%1\"").arg(codice.trimmed()));
}

// The zeroing writes every row of the chart in one statement, which the
// engine refuses whole when another user changed a row while this
// transaction waited for it; the engine names that user's transaction, and
// the row it left carries its number. The account, empty when it is not
// found (the engine named no transaction, or the reading fails).
QString contoCambiato(db::Database &a, const db::Error &e)
{
    static const QRegularExpression numero(QStringLiteral("concurrent transaction number is (\\d+)"));
    const QRegularExpressionMatch m = numero.match(e.testoMotore());
    if (!m.hasMatch())
        return QString();
    try {
        db::Transaction t(a, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(a, &t, "SELECT FIRST 1 CODICE FROM PCONTI WHERE RDB$RECORD_VERSION = ? ORDER BY CODICE");
        q.bind(0, m.captured(1).toLongLong());
        const QVariant v = q.scalar();
        t.commit();
        return v.isNull() ? QString() : v.toString().trimmed();
    } catch (const db::Error &) {
        return QString();
    }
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

using namespace progressivi;

TRicalcolaPConti::TRicalcolaPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction &tr)
    : QObject(owner), m_dm(dataModule), m_tr(tr)
{
}

void TRicalcolaPConti::OttimizzaIndici()
{
    try {
        db::recomputeIndexStatistics(m_dm.Archivio(), m_tr, {QStringLiteral("PNOTA"), QStringLiteral("PNOTAMOV")});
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
    db::Database &a = m_dm.Archivio();
    // 1. The codes, in code order, read in a transaction of their own.
    QStringList codici;
    qint64 totale = 0;
    {
        db::Transaction letture(a, db::TransactionParams::readCommitted());
        letture.start();
        const QString elenco = QStringLiteral("SELECT\n  CODICE\nFROM\n  PCONTI\nORDER BY\n  CODICE");
        if (Avanzamento) {
            db::Query c(a, &letture, "SELECT\n  COUNT(*) AS TOT\nFROM\n  (\n  SELECT\n  CODICE\nFROM\n  PCONTI\n  )");
            totale = c.scalar().toLongLong();
        }
        db::Query q(a, &letture, db::Sql::Composta(elenco));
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
    if (Avanzamento)
        Avanzamento(m_ultimo = 0);
    qint64 k = 0;
    for (const QString &codice : codici) {
        if (Avanzamento && totale > 0) {
            ++k;
            Avanzamento(m_ultimo = int(std::nearbyint(double(k) / double(totale) * 100)));
        }
        TProgrPConti p;
        m_dm.ResetProgrPConti(p);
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
        if (annoPrecedente)
            PianoDeiConti::Progressivi::AzzeraTotaliAnnoPrecedente(m_dm.Archivio(), m_tr, datati);
        else
            PianoDeiConti::Progressivi::AzzeraProgressivi(m_dm.Archivio(), m_tr, datati);
    } catch (const db::Error &e) {
        QString cosa = QStringLiteral("Un conto del piano dei conti");
        if (e.isLockConflict())
            if (const QString conto = contoCambiato(m_dm.Archivio(), e); !conto.isEmpty())
                cosa = QStringLiteral("Il conto \"%1\"").arg(conto);
        throw erroreInterno(
            annoPrecedente
                ? QStringLiteral("Errore interno durante l'azzeramento dei totali anno precedente del piano dei conti.")
                : QStringLiteral("Errore interno durante l'azzeramento dei progressivi del piano dei conti."),
            e, cosa);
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
    if (Avanzamento)
        Avanzamento(m_ultimo = 0);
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

// Told only when the percentage changes.
void TRicalcolaPConti::avanzamento(qint64 k, qint64 totale)
{
    if (!Avanzamento || totale <= 0)
        return;
    const int valore = int(std::nearbyint(double(k) / double(totale) * 100));
    if (valore == m_ultimo)
        return;
    Avanzamento(m_ultimo = valore);
}

} // namespace ledger
