#pragma once
// Sums one account's rows: a row whose VAT code exists counts its tax, any
// other its total amount, each cut to two decimals; "D" rows add to Dare,
// "A" rows to Avere.

#include "ledger/TProgrPConti.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

class TCalcoloProgrPConti : public QObject {
    Q_OBJECT
public:
    // `lettura`: the journal is read through that transaction (it sees the
    // caller's own uncommitted registrations); none: through a snapshot of
    // its own, renewed at each reading.
    TCalcoloProgrPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction *lettura = nullptr);
    ~TCalcoloProgrPConti() override;
    // Null dates: no bound.
    void Calcola(TProgrPConti &progressivi, const QDate &dataInizio, const QDate &dataFine);
    // Every account's totals over the range in one grouped pass over the
    // journal, the same figures Calcola gives each of them; accounts without
    // rows in the range are left out, codes as the rows hold them.
    std::vector<TProgrPConti> CalcolaTutti(const QDate &dataInizio, const QDate &dataFine);

private:
    TDataModuleQuadrel &m_dm;
    bool m_righeConTestata = false; // the archive's key rules out rows without a header
    std::unique_ptr<db::Transaction> m_proprio;
    db::Transaction *m_tr = nullptr;
    std::unique_ptr<db::Query> m_q;
    std::unique_ptr<db::Query> m_qTutte;       // no date bound: every row of the account
    std::unique_ptr<db::Query> m_qFuoriLimiti; // ... less those of undated or out-of-range headers
    std::unique_ptr<db::Query> m_qTutti;       // every account at once
};

} // namespace ledger
