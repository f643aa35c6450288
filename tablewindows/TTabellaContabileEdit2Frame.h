#pragma once
// The edit frame of a table window over the accounting data module:
// DataModule is the accounting data module itself (see TTabellaContabile).

#include "framework/forms/TTabellaEdit2Frame.h"
#include "ledger/TDataModuleQuadrel.h"

namespace tablewindows {

class TTabellaContabileEdit2Frame : public TTabellaEdit2Frame {
public:
    using TTabellaEdit2Frame::TTabellaEdit2Frame;
    void ImpostaDataModule(QObject *dataModule) override
    {
        TTabellaEdit2Frame::ImpostaDataModule(dataModule);
        DataModule = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    }
    ledger::TDataModuleQuadrel *DataModule = nullptr;
};

} // namespace tablewindows
