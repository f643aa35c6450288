#pragma once
// The write of an editing session's marks into the live instalments: the
// session holds a lock on them in a transaction of its own, which would
// make the write's own update wait on it, so the lock is let go for the
// write and taken again after it, whether the write went through or threw.

#include <functional>

namespace schedule {

// Runs `scrivi` with the lock let go (`blocco(false)`) and takes it again
// (`blocco(true)`) after it; when it cannot be taken again none is held.
// `*ripreso` (when given) says whether it could, set before an exception
// of `scrivi` passes on. Without `blocco` it runs `scrivi` alone.
void ScriviRilasciandoBlocco(const std::function<bool(bool)> &blocco, const std::function<void()> &scrivi,
                             bool *ripreso);

} // namespace schedule
