#include "ledger/ScritturaRegistrazioni.h"

#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TScriviDBRegistrazione.h"

namespace ledger {

namespace {
db::TransactionParams parametri(int attesaSecondi)
{
    db::TransactionParams p = db::TransactionParams::readCommitted(true);
    p.lockTimeout = attesaSecondi;
    return p;
}
} // namespace

ScritturaRegistrazioni::ScritturaRegistrazioni(TDataModuleQuadrel *&dataModule, int attesaSecondi)
    : m_dm(dataModule), m_attesa(attesaSecondi), m_scope(dataModule->Archivio(), parametri(attesaSecondi)),
      m_turniRegistrazione(dataModule->Archivio(), attesaSecondi)
{
}

ScritturaRegistrazioni::~ScritturaRegistrazioni() { Annulla(); }

TScriviDBRegistrazione &ScritturaRegistrazioni::scrittore()
{
    if (!m_scrittore)
        m_scrittore = std::make_unique<TScriviDBRegistrazione>(nullptr, m_dm, m_scope.transaction(),
                                                               TScriviDBRegistrazione::Conferma::DalChiamante,
                                                               &m_turniRegistrazione);
    return *m_scrittore;
}

void ScritturaRegistrazioni::Scrivi(TRegistrazione &registrazione)
{
    try {
        scrittore().Scrivi(registrazione);
    } catch (...) {
        fallita();
        throw;
    }
}

void ScritturaRegistrazioni::Riscrivi(TRegistrazione &registrazione)
{
    try {
        scrittore().Riscrivi(registrazione);
    } catch (...) {
        fallita();
        throw;
    }
}

bool ScritturaRegistrazioni::Elimina(qint64 codiceInterno)
{
    try {
        return scrittore().Elimina(codiceInterno);
    } catch (...) {
        fallita();
        throw;
    }
}

int ScritturaRegistrazioni::AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro)
{
    AssegnazioneProtocollo a(m_dm->Archivio(), m_dm->TransazionePrincipale(), m_scope.transaction(), m_turni);
    a.AttesaSecondi = m_attesa;
    try {
        return a.Assegna(codiceInterno, aggiornaRegistro);
    } catch (...) {
        fallita();
        throw;
    }
}

void ScritturaRegistrazioni::fallita() noexcept
{
    m_fallita = true;
    Annulla();
}

void ScritturaRegistrazioni::Conferma()
{
    if (m_fallita)
        throw db::Error(QStringLiteral("Scrittura annullata dopo un errore: nessuna registrazione è stata memorizzata"));
    m_scope.commit();
    m_turni.Rilascia();
    m_turniRegistrazione.Rilascia();
}

void ScritturaRegistrazioni::Annulla() noexcept
{
    // The writer's prepared statements go before their transaction ends.
    m_scrittore.reset();
    m_scope.rollback();
    m_turni.Rilascia();
    m_turniRegistrazione.Rilascia();
}

} // namespace ledger
