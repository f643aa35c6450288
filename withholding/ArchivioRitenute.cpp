#include "withholding/ArchivioRitenute.h"

namespace withholding {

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
    };
}

} // namespace withholding
