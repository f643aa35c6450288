#include "schedule/ArchivioScadenze.h"

namespace schedule {

std::vector<session::ArchiveAddition> scheduleAdditions()
{
    using A = session::ArchiveAddition;
    return {A::column("BANCHE", "CAUSALECONTABILEINSOLUTO", "INTEGER"),
            A::column("BANCHE", "SPESEINSOLUTO", "NUMERIC(18,4)"),
            A::column("BANCHE", "CRITERI_CONTAB_SCAD_RIBA", "SMALLINT DEFAULT 0"),
            A::column("BANCHE", "CAUSALE_GIRO_EFFETTI_A_BANCA", "INTEGER")};
}

} // namespace schedule
