/*
 * Lets a lock go around a write and takes it again on both the normal and the throwing path.
 */
#include "schedule/RilascioBloccoSessione.h"

namespace schedule {

void ScriviRilasciandoBlocco(const std::function<bool(bool)> &blocco, const std::function<void()> &scrivi,
                             bool *ripreso)
{
    // Without a lock to take again the answer stays true.
    if (ripreso)
        *ripreso = true;
    if (!blocco) {
        scrivi();
        return;
    }
    blocco(false);
    auto riprendi = [&] {
        const bool ok = blocco(true);
        if (!ok)
            blocco(false);
        if (ripreso)
            *ripreso = ok;
    };
    try {
        scrivi();
    } catch (...) {
        riprendi();
        throw;
    }
    riprendi();
}

} // namespace schedule
