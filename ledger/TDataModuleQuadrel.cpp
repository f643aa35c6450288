/*
 * Prepares the accounting module on a session: it copies the parameters in, checks that the
 * archive is present, connects if needed and starts the lock transactions. The order matters, as
 * each step relies on the one before. An early return still leaves a constructed object, but
 * without lock transactions.
 */
#include "ledger/TDataModuleQuadrel.h"

#include "ledger/TCalcoloProgrPConti.h"
#include "framework/session/PresenzaArchivio.h"
#include "platform/ui/Interaction.h"


namespace ledger {

TDataModuleQuadrel::TDataModuleQuadrel(QObject *owner, TTabXForm *session) : QObject(owner), m_session(session)
{
    const QStringList valori = m_session->CaricaParametri(
        {QStringLiteral("Archivio"), QStringLiteral("Directory bin"), QStringLiteral("Directory tabelle temporanee")});
    // Names pair by position with the parameters requested above; a missing value is inserted as
    // an empty string.
    const QStringList nomi{QStringLiteral("Archivio"), QStringLiteral("BinDir"), QStringLiteral("TabTempDir")};
    for (qsizetype i = 0; i < nomi.size(); ++i)
        m_session->InserisciQRV(nomi[i], valori.value(i));

    const QString archivio = m_session->GetV(QStringLiteral("Archivio"));
    if (!session::ArchivioPresente(archivio)) {
        ui::message(ui::Kind::Warning,
                    QStringLiteral("Attenzione: l'archivio non è stato trovato.") + "\r\n"
                        + QStringLiteral("Impossibile procedere"),
                    ui::Ok, ui::Ok);
        return;
    }
    if (!m_session->IBDatabase1.connected())
        m_session->ConnettiDatabase1(QStringLiteral("Archivio"));
    if (!m_session->IBDatabase1.connected())
        return;

    db::Database &arch = m_session->IBDatabase1;
    std::unique_ptr<db::Transaction> *locks[] = {
        &TransactionLockPNota,   &TransactionLockTipoReg, &TransactionLockRegIva, &TransactionLockCausali,
        &TransactionLockPConti,  &TransactionLockIniFtInt, &TransactionLockCauPagC, &TransactionLockCauPagF,
        &TransactionLockCauRita, &TransactionLockFattRa,
    };
    // With no-wait transactions, a lock held elsewhere fails at once instead of blocking the user.
    for (auto *l : locks) {
        *l = std::make_unique<db::Transaction>(arch, db::TransactionParams::concurrencyNoWait());
        (*l)->start();
    }
    CodiceProgetto = 519;
    // Each number sits at its own index, so element 0 is not set here.
    for (int n = 1; n <= 63; ++n)
        CodiciSituazione[size_t(n)] = n;
}

TDataModuleQuadrel::~TDataModuleQuadrel() = default;

} // namespace ledger
