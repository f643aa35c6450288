#pragma once
// Fills the hooks through which the windows of later areas open the ledger's
// windows (ledger/FinestreContabili.h), the journal-entry window
// (journal/FinestraPartita.h) and the IBAN dialog (parties/FinestraIban.h).
// Called by the window table; calling it again is harmless.

namespace entry {
void registerSharedWindows();
}
