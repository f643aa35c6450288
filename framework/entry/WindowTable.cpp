// The windows the entry points open, one registration per function. Each
// area adds its windows here as it builds them.
#include "framework/entry/EntryRoad.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TCausaliForm.h"
#include "ledger/windows/TContiForm.h"

namespace entry {

void registerAllWindows()
{
    registerWindow(Function::Causali, [](QObject *dm, TTabXForm *) -> ModuleWindow * {
        auto *d = qobject_cast<TDataModuleQuadrel *>(dm);
        return d ? new TCausaliForm(nullptr, d) : nullptr;
    });
    const std::pair<Function, int> livelli[] = {{Function::Mastri, 0}, {Function::Conti, 1}, {Function::Sottoconti, 2}};
    for (const auto &[f, livello] : livelli)
        registerWindow(f, [livello](QObject *dm, TTabXForm *) -> ModuleWindow * {
            auto *d = qobject_cast<TDataModuleQuadrel *>(dm);
            return d ? new TContiForm(nullptr, d, livello) : nullptr;
        });
}

} // namespace entry
