#pragma once
// "Raggruppa tutte scadenze": every group of the session proposed at once.

#include "schedule/windows/TAnteprimaRaggruppamento.h"

#include <vector>

namespace schedule {

struct TRaggScadenze {
    int32_t CodiceInterno = 0;
    schedule::ArrayOfInteger Membri;
};

class TRaggTuttoForm : public TAnteprimaRaggruppamento {
    Q_OBJECT
public:
    TRaggTuttoForm(QWidget *owner, schedule::TDataModuleScadPagF *dm);
    // True when at least one group is proposed.
    bool CaricaAnteprima(int32_t sessione, uint8_t tipo);
    void OkClick() override;
    std::vector<TRaggScadenze> Gruppi;
};

} // namespace schedule
