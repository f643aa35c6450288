/*
 * Carries a print from template to finished action. A derived class gets a job from NuovoJob and
 * fills it, then EseguiELibera runs one action on it; m_job links the two steps, so every run
 * needs a fresh NuovoJob first.
 */
#include "journal/partitario/LavoroStampa.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QApplication>

namespace journal::partitario {

LavoroStampa::LavoroStampa(ledger::TDataModuleQuadrel *dataModule) : m_dm(dataModule)
{
    if (m_dm && m_dm->Sessione()) {
        DirectoryBin = m_dm->Sessione()->GetV(QStringLiteral("BinDir"));
        DirectoryTemp = m_dm->Sessione()->GetV(QStringLiteral("TabTempDir"));
    }
}

LavoroStampa::~LavoroStampa() = default;

// The returned reference dies with the next NuovoJob or EseguiELibera, so callers must not keep
// it.
stampa::TStQXVStampa2 &LavoroStampa::NuovoJob(const QString &modello, const QString &titolo)
{
    m_job = std::make_unique<stampa::TStQXVStampa2>(QApplication::activeWindow(), Motore);
    m_job->Report = ProgettoReport(DirectoryBin, modello);
    m_job->DirectoryAnteprima = DirectoryTemp;
    m_job->TitoloStampa = titolo;
    return *m_job;
}

std::unique_ptr<TComunicazioneForm> LavoroStampa::AvvisoPreparazione()
{
    // Widgets need a QApplication; under a plain QCoreApplication, or none, the cast yields null.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    auto avviso = std::make_unique<TComunicazioneForm>(nullptr, QStringLiteral("Preparazione stampa"), true);
    avviso->show();
    // Showing only queues the painting, so pending events are run before the caller blocks the
    // event loop.
    QCoreApplication::processEvents();
    return avviso;
}

bool LavoroStampa::EseguiELibera(Azione azione, const QString &file)
{
    // The destructor runs after the return value is computed, so the job outlives its action.
    struct Libera {
        std::unique_ptr<stampa::TStQXVStampa2> &job;
        ~Libera() { job.reset(); }
    } libera{m_job};
    switch (azione) {
    case Azione::Anteprima:
        return m_job->Anteprima();
    case Azione::Stampa:
        return m_job->Stampa();
    case Azione::EditaReport:
        return m_job->EditaReport();
    case Azione::EsportaPDF:
        m_job->MostraProgressBar = false;
        return m_job->EsportaPDF(file, false);
    }
    return false;
}

} // namespace journal::partitario
