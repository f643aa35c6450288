/*
 * Joins the archive additions of the framework, of eight areas and of the documents' serial
 * register into one list, in a fixed order.
 */
#include "module/ArchiveAdditions.h"

#include "documents/ArchivioDocumenti.h"
#include "fiscal/ArchivioFiscale.h"
#include "ledger/ArchivioContabile.h"
#include "parties/TDataModuleCliForF.h"
#include "posting/ArchivioFatture.h"
#include "schedule/ArchivioScadenze.h"
#include "stock/ArchivioMagazzino.h"
#include "withholding/ArchivioRitenute.h"

namespace entry {

std::vector<session::ArchiveAddition> moduleArchiveAdditions()
{
    std::vector<session::ArchiveAddition> all = session::frameworkAdditions();
    // The elements of a braced list are const, so these entries are copied.
    for (auto &&list : {ledger::ledgerAdditions(), parties::partiesAdditions(), schedule::scheduleAdditions(),
                        posting::postingAdditions(), fiscal::fiscalAdditions(), stock::stockAdditions(),
                        documents::documentsAdditions(), withholding::withholdingAdditions()})
        all.insert(all.end(), list.begin(), list.end());
    // The serial entries come last, after the additions of all the areas, and are moved into the
    // list.
    for (auto &a : documents::registroSeriali())
        all.push_back(std::move(a));
    return all;
}

} // namespace entry
