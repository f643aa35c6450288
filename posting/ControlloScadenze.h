#pragma once
// The check of the stored instalments: for every invoice of the filter, the
// instalments its payment terms give against those stored for it, by
// instalment number, due date and amount; and, for an invoice already
// posted, whether it still has bills that "Solo Effetti" would register (a
// posting cut short). It only reads and reports.

#include "posting/FiltroFatture.h"

#include <QStringList>

#include <functional>

class TTabXForm;

namespace posting {

struct EsitoControlloScadenze {
    QStringList Righe;   // one line per finding, then the summary
    int Analizzate = 0;  // instalments analysed
};

// `progresso` gets k / count x 100, rounded, for the k-th invoice of
// `totale`. Database failures pass on.
EsitoControlloScadenze ControllaScadenze(TTabXForm *sessione, const FiltroFatture &filtro, int totale,
                                         const std::function<void(int)> &progresso = {});

} // namespace posting
