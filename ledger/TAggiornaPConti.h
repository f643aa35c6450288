#pragma once
// Writes one account's totals and adds them to its conto and mastro,
// through the chart's writer (PianoDeiConti::Progressivi) in the
// transaction given.

#include "ledger/PianoDeiConti.h"
#include "ledger/TProgrPConti.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

class TAggiornaPConti : public QObject {
    Q_OBJECT
public:
    TAggiornaPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction &transazione);
    ~TAggiornaPConti() override;
    void AggiornaProgressivi(const TProgrPConti &progressivi);
    void AggiornaTotaliAnnoPrecedente(const TProgrPConti &progressivi);
    // The account's own row only, set to the values given (its conto and
    // mastro are left as they are).
    void ScriviProgressivi(const TProgrPConti &progressivi);
    void ScriviTotaliAnnoPrecedente(const TProgrPConti &progressivi);

private:
    TDataModuleQuadrel &m_dm;
    std::unique_ptr<PianoDeiConti::Progressivi> m_piano;
};

} // namespace ledger
