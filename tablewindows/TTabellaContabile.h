#pragma once
// The table window over the accounting data module: the framework's piece
// (framework/forms/TTabellaForm.h) with the data module typed, for the
// windows of every area that keep rows of an accounting table. A window
// derives TTabellaContabile and its frames derive TTabellaContabileEdit1Frame
// and TTabellaContabileEdit2Frame; DataModule is then the accounting data
// module itself.
//
// It is a base, not a window of its own: it stands below every area's
// windows (the framework knows no area, so it cannot type the data module),
// and no domain sees it.

#include "framework/forms/TTabellaForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tablewindows/TTabellaContabileEdit1Frame.h"
#include "tablewindows/TTabellaContabileEdit2Frame.h"

namespace tablewindows {

class TTabellaContabile : public TTabellaForm {
public:
    // The project code of the data module (519 when it has none).
    TTabellaContabile(ledger::TDataModuleQuadrel *dm, const Impostazioni &imp, QWidget *parent = nullptr)
        : TTabellaForm(dm, dm->Sessione(), dm->CodiceProgetto ? dm->CodiceProgetto : 519, imp, parent), m_dm(dm)
    {
    }
    ledger::TDataModuleQuadrel *DataModule() const { return m_dm; }

private:
    ledger::TDataModuleQuadrel *m_dm;
};

} // namespace tablewindows
