#pragma once
// The view frame of a table window over the accounting data module:
// DataModule is the accounting data module itself (see TTabellaContabile).

#include "framework/forms/TTabellaEdit1Frame.h"
#include "ledger/TDataModuleQuadrel.h"

namespace tablewindows {

class TTabellaContabileEdit1Frame : public TTabellaEdit1Frame {
public:
    using TTabellaEdit1Frame::TTabellaEdit1Frame;
    void ImpostaDataModule(QObject *dataModule) override
    {
        TTabellaEdit1Frame::ImpostaDataModule(dataModule);
        DataModule = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    }
    ledger::TDataModuleQuadrel *DataModule = nullptr;
};

} // namespace tablewindows
