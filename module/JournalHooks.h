#pragma once
// Fills the hooks through which the journal-entry window opens the windows
// of later areas (journal/FinestreEsterne.h). Called by the window table;
// calling it again is harmless.

namespace entry {
void registerJournalHooks();
}
