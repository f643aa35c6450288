#include "withholding/ArchivioRitenute.h"

namespace withholding {

namespace {

// As the schema script declares it.
const char *const kChiaveRata =
    "CREATE UNIQUE INDEX UQ_FATTRA_RATA ON FATTRA COMPUTED BY (IIF(FORNITORE IS NULL OR DATAFATTURA IS NULL OR "
    "NUMEROFATTURA IS NULL OR RATA IS NULL, NULL, FORNITORE || '|' || DATAFATTURA || '|' || NUMEROFATTURA || '|' || "
    "RATA))";

} // namespace

std::vector<session::ArchiveAddition> withholdingAdditions()
{
    using A = session::ArchiveAddition;
    return {
        A::column("CAURITA", "CODICETRIBUTO", "VARCHAR(4)"),
        A::column("CAURITA", "RIGUARDAAGENTIRAPPRES", "VARCHAR(1)"),
        A::column("CAURITA", "CAUSALEGIRORITENUTA", "INTEGER"),
        A::index("FATTRA", "FATTRA_DATASCADENZAVERS",
                 "CREATE INDEX FATTRA_DATASCADENZAVERS ON FATTRA (DATASCADENZAVERS)"),
        A::index("FATTRA", "FATTRA_DATAPAGAMENTO", "CREATE INDEX FATTRA_DATAPAGAMENTO ON FATTRA (DATAPAGAMENTO)"),
        // One record per instalment of a supplier's invoice, where the
        // archive's rows allow it: two users storing the record of one
        // invoice at once would otherwise both store it. A record without
        // all of its references (kept by other programs) is no key.
        A::uniqueIndex("FATTRA", "UQ_FATTRA_RATA", QString::fromLatin1(kChiaveRata),
                       "SELECT FIRST 1 1 FROM FATTRA WHERE FORNITORE IS NOT NULL AND DATAFATTURA IS NOT NULL AND "
                       "NUMEROFATTURA IS NOT NULL AND RATA IS NOT NULL GROUP BY FORNITORE, DATAFATTURA, "
                       "NUMEROFATTURA, RATA HAVING COUNT(*)>1"),
    };
}

} // namespace withholding
