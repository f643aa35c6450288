#include "module/ArchiveAdditions.h"

#include "fiscal/ArchivioFiscale.h"
#include "ledger/ArchivioContabile.h"
#include "posting/ArchivioFatture.h"
#include "withholding/ArchivioRitenute.h"

namespace entry {

std::vector<session::ArchiveAddition> moduleArchiveAdditions()
{
    std::vector<session::ArchiveAddition> all = session::frameworkAdditions();
    for (auto &&list : {ledger::ledgerAdditions(), posting::postingAdditions(), fiscale::fiscalAdditions(),
                       ritenute::withholdingAdditions()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

} // namespace entry
