#pragma once
// Account totals: one account's journal rows summed over a date range, the
// running and previous-year totals of the chart written and rolled up to the
// conto and mastro, the bulk recalculation of the whole chart.

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QProgressBar;
namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

struct TProgrPConti {
    QString Conto;
    platform::Importo TotaleDare;
    platform::Importo TotaleAvere;
    platform::Importo SaldoDare;   // TotaleDare - TotaleAvere when positive, else 0
    platform::Importo SaldoAvere;  // TotaleAvere - TotaleDare when positive, else 0
};

// Sums one account's rows: a row whose VAT code exists counts its tax, any
// other its total amount, each cut to two decimals; "D" rows add to Dare,
// "A" rows to Avere.
class TCalcoloProgrPConti : public QObject {
    Q_OBJECT
public:
    // `lettura`: the journal is read through that transaction (it sees the
    // caller's own uncommitted registrations); none: through a snapshot of
    // its own, renewed at each reading.
    TCalcoloProgrPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction *lettura = nullptr);
    ~TCalcoloProgrPConti() override;
    // Null dates: no bound.
    void Calcola(TProgrPConti &progressivi, const QDate &dataInizio, const QDate &dataFine);
    // Every account's totals over the range in one grouped pass over the
    // journal, the same figures Calcola gives each of them; accounts without
    // rows in the range are left out, codes as the rows hold them.
    std::vector<TProgrPConti> CalcolaTutti(const QDate &dataInizio, const QDate &dataFine);

private:
    TDataModuleQuadrel *&m_dm;
    bool m_righeConTestata = false; // the archive's key rules out rows without a header
    std::unique_ptr<db::Transaction> m_proprio;
    db::Transaction *m_tr = nullptr;
    std::unique_ptr<db::Query> m_q;
    std::unique_ptr<db::Query> m_qTutte;       // no date bound: every row of the account
    std::unique_ptr<db::Query> m_qFuoriLimiti; // ... less those of undated or out-of-range headers
    std::unique_ptr<db::Query> m_qTutti;       // every account at once
};

// Writes one account's totals and adds them to its conto and mastro.
class TAggiornaPConti : public QObject {
    Q_OBJECT
public:
    TAggiornaPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &transazione);
    ~TAggiornaPConti() override;
    void AggiornaProgressivi(const TProgrPConti &progressivi);
    void AggiornaTotaliAnnoPrecedente(const TProgrPConti &progressivi);
    // The account's own row only, set to the values given (its conto and
    // mastro are left as they are).
    void ScriviProgressivi(const TProgrPConti &progressivi);
    void ScriviTotaliAnnoPrecedente(const TProgrPConti &progressivi);

private:
    TDataModuleQuadrel *&m_dm;
    std::unique_ptr<db::Query> m_progressivi, m_progressiviSomma, m_annoPrecedente, m_annoPrecedenteSomma;
};

// Recalculates the totals of the whole chart from the journal. Nothing is
// committed: the caller commits or rolls back the write transaction.
class TRicalcolaPConti : public QObject {
    Q_OBJECT
public:
    TRicalcolaPConti(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &transazione);
    QProgressBar *BarraProgresso = nullptr;
    // By default the journal is read once, grouped per account, and each
    // row of the chart that ends up other than zero is written once with its
    // own totals plus those of the codes below it. Set, each account is
    // summed and written in turn, raising its conto and mastro as it goes.
    // Both roads leave the same columns.
    bool ContoPerConto = false;
    // Set, the journal is read through the write transaction itself, so
    // that registrations it wrote and has not committed count.
    bool LeggiNellaTransazione = false;

    void OttimizzaIndici();
    void RicalcolaProgressivi(const QDate &dataInizio, const QDate &dataFine);
    void RicalcolaTotaliAnnoPrecedente(const QDate &dataInizio, const QDate &dataFine);

private:
    TDataModuleQuadrel *&m_dm;
    db::Transaction &m_tr;
    void ricalcola(bool annoPrecedente, const QDate &dataInizio, const QDate &dataFine);
    void ricalcolaRaggruppato(bool annoPrecedente, const QStringList &codici, const QDate &dataInizio,
                              const QDate &dataFine);
    void azzera(bool annoPrecedente, bool datati);
    void avanzamento(qint64 k, qint64 totale);
};

} // namespace ledger
