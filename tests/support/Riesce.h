#pragma once
// A road called as a window calls it: behind ui::guard, so that a failure
// the road throws is shown as the window shows it (an error message, which
// a scripted test expects) and counts as not done.

#include "platform/ui/Interaction.h"

namespace qt {

// The road's answer, or false when it threw (its message shown).
template <typename F>
bool riesce(F strada)
{
    bool ok = false;
    return ui::guard([&] { ok = strada(); }) && ok;
}

} // namespace qt
