#pragma once
// What the writers of the account totals share: which parents a code adds to.

#include <QString>

namespace ledger::progressivi {

// A conto's own postings go to its own row when it is written; rolled up, a
// code adds to each parent shorter than itself: a sottoconto to its conto and
// mastro, a conto to its mastro only. So every posting counts once per row.
inline bool haGenitore(const QString &codice, int lunghezzaGenitore) { return codice.size() > lunghezzaGenitore; }

} // namespace ledger::progressivi
