// The windows the entry points open, one registration per function. Each
// area adds its windows here as it builds them.
#include "framework/entry/EntryRoad.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TCausaliForm.h"

namespace entry {

void registerAllWindows()
{
    registerWindow(Function::Causali, [](QObject *dm, TTabXForm *) -> ModuleWindow * {
        auto *d = qobject_cast<TDataModuleQuadrel *>(dm);
        return d ? new TCausaliForm(nullptr, d) : nullptr;
    });
}

} // namespace entry
