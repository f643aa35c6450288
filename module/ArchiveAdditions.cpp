#include "module/ArchiveAdditions.h"

#include "documents/ArchivioDocumenti.h"
#include "ledger/ArchivioContabile.h"
#include "stock/ArchivioMagazzino.h"

namespace entry {

std::vector<session::ArchiveAddition> moduleArchiveAdditions()
{
    std::vector<session::ArchiveAddition> all = session::frameworkAdditions();
    for (auto &&list : {ledger::ledgerAdditions(), stock::stockAdditions(), documents::documentsAdditions()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

} // namespace entry
