#pragma once
// What the single and the multiple ledger-card prints share: the bin and
// preview folders read from the session, the report engine, the print job
// (owned until the next one) and the run of a job's action that frees the
// job afterwards.

#include <QString>

#include <memory>

class TComunicazioneForm;
namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

namespace journal::partitario {

class LavoroStampa {
public:
    LavoroStampa(const LavoroStampa &) = delete;
    LavoroStampa &operator=(const LavoroStampa &) = delete;

    // The report engine of the jobs (null: our own); tests pass a recorder.
    report::Engine *Motore = nullptr;
    QString DirectoryBin;
    QString DirectoryTemp;

    // The job PreparaStampa filled, null once an action has run on it.
    stampa::TStQXVStampa2 *Job() const { return m_job.get(); }

protected:
    // The folders come from the session's BinDir and TabTempDir (none
    // without a data module or session).
    explicit LavoroStampa(ledger::TDataModuleQuadrel *dataModule);
    ~LavoroStampa();

    // A new job, in place of the previous one, over the shipped template
    // `modello` under the bin folder, its preview in the temporary folder.
    stampa::TStQXVStampa2 &NuovoJob(const QString &modello, const QString &titolo);

    // The notice "Preparazione stampa" while a job is filled, painted
    // before the caller goes on; null without a screen.
    static std::unique_ptr<TComunicazioneForm> AvvisoPreparazione();

    enum class Azione { Anteprima, Stampa, EditaReport, EsportaPDF };
    // Runs an action on the job filled last and frees the job, also when
    // the action throws; the action's result is returned. EsportaPDF
    // writes `file` without a progress bar.
    bool EseguiELibera(Azione azione, const QString &file = QString());

    ledger::TDataModuleQuadrel *m_dm;
    std::unique_ptr<stampa::TStQXVStampa2> m_job;
};

} // namespace journal::partitario
