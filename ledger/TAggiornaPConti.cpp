/*
 * Sets an account's own totals and adds the same amounts to its parents' rows, so 12002000002 also
 * reaches 12002 and 12. The constructor starts the caller's transaction before building the writer
 * on it; nothing here commits, which is left to the caller. Parents are added to, not set, so
 * repeating a call adds the amounts to them again.
 */
#include "ledger/TAggiornaPConti.h"
#include "ledger/GenitoriPConti.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace ledger {

using namespace progressivi;

TAggiornaPConti::TAggiornaPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction &tr)
    : QObject(owner), m_dm(dataModule)
{
    tr.start();
    m_piano = std::make_unique<PianoDeiConti::Progressivi>(m_dm.Archivio(), tr);
}

TAggiornaPConti::~TAggiornaPConti() = default;

void TAggiornaPConti::ScriviProgressivi(const TProgrPConti &p) { m_piano->ScriviProgressivi(p.Conto, p); }

void TAggiornaPConti::ScriviTotaliAnnoPrecedente(const TProgrPConti &p) { m_piano->ScriviTotaliAnnoPrecedente(p.Conto, p); }

void TAggiornaPConti::AggiornaProgressivi(const TProgrPConti &p)
{
    m_piano->ScriviProgressivi(p.Conto, p);
    if (haGenitore(p.Conto, 5))
        m_piano->SommaProgressivi(p.Conto.left(5), p);
    // The length test keeps codes of four characters or fewer from being added to a mastro.
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        m_piano->SommaProgressivi(p.Conto.left(2), p);
}

void TAggiornaPConti::AggiornaTotaliAnnoPrecedente(const TProgrPConti &p)
{
    m_piano->ScriviTotaliAnnoPrecedente(p.Conto, p);
    if (haGenitore(p.Conto, 5))
        m_piano->SommaTotaliAnnoPrecedente(p.Conto.left(5), p);
    if (haGenitore(p.Conto, 2) && p.Conto.size() > 4)
        m_piano->SommaTotaliAnnoPrecedente(p.Conto.left(2), p);
}

} // namespace ledger
