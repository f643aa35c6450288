#pragma once
// The ledger's own additions to a firm's archive (see ArchiveUpgrade.h): the
// withdrawal of the counter-account upkeep that earlier versions added, the
// turn tables of the protocol assignment and of the registration numbers,
// the indexes of the registration writer's numbering reads, the index of
// new-entry placeholders (PNOTA_SEGNAPOSTO), and the key that
// ties every journal row (PNOTAMOV) to its header (PNOTA), added only to an
// archive that has no row without a header.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions();

// Whether the archive's catalogue has a foreign key from
// PNOTAMOV.CODICEREGISTRAZIONE to PNOTA's key (under any name): then no
// journal row lacks its header.
bool RigheConTestataGarantite(db::Database &archivio);

// 1 for a journal header that holds nothing but its code, date, number, year
// "C" and reason (what "Nuovo" writes before the entry is typed), NULL for
// any other: the expression of the index PNOTA_SEGNAPOSTO, by which the
// journal window finds placeholders left behind without reading every
// header. `alias` qualifies the columns ("P" gives "P.IMPORTO"); a query
// is served by the index when it compares this very text with 1.
QString EspressioneSegnaposto(const QString &alias);

} // namespace ledger
