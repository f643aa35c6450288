// The data module's side of the account totals: an emptied record, whether
// the archive's key rules out rows without a header, and an account's
// balance since the last closing.

#include "ledger/TCalcoloProgrPConti.h"

#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace ledger {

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
        m_calcoloSaldo = std::make_unique<TCalcoloProgrPConti>(nullptr, *this);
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
