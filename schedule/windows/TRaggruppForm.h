#pragma once
// "Raggruppa scadenze": one group formed from the current instalment.

#include "schedule/windows/TAnteprimaRaggruppamento.h"

namespace schedule {

class TRaggruppForm : public TAnteprimaRaggruppamento {
    Q_OBJECT
public:
    TRaggruppForm(QWidget *owner, schedule::TDataModuleScadPagF *dm);
    void CaricaAnteprima(int32_t sessione, int32_t partenza, uint8_t tipo, const schedule::ArrayOfInteger &compatibili);
    void OkClick() override;
    int32_t Testa = 0; // the group head formed

private:
    int32_t m_partenza = 0;
};

} // namespace schedule
