#include "framework/entry/EntryRoad.h"

namespace entry {
int run(Function, int, int) { return 0; }
} // namespace entry
