#pragma once
// The ledger-card prints' four runs over their cards (LavoroStampa.h).

#include "journal/partitario/LavoroStampa.h"

namespace journal::partitario {

// The four runs of a print over its cards (one card or several): prepare
// the job, run the action, free the job. False when the user cancelled;
// print errors pass (stampa::ErroreStampa, db::Error).
template <class Carte> class LavoroStampaCarte : public LavoroStampa {
public:
    // A filled print job, owned by this object until the next one.
    virtual stampa::TStQXVStampa2 &PreparaStampa(const Carte &carte) = 0;

    bool Visualizza(const Carte &carte)
    {
        PreparaStampa(carte);
        return EseguiELibera(Azione::Anteprima);
    }
    bool Stampa(const Carte &carte)
    {
        PreparaStampa(carte);
        return EseguiELibera(Azione::Stampa);
    }
    bool EditaReport(const Carte &carte)
    {
        PreparaStampa(carte);
        return EseguiELibera(Azione::EditaReport);
    }
    bool EsportaPDF(const Carte &carte, const QString &file)
    {
        PreparaStampa(carte);
        return EseguiELibera(Azione::EsportaPDF, file);
    }

protected:
    using LavoroStampa::LavoroStampa;
    ~LavoroStampaCarte() = default;
};

} // namespace journal::partitario
