#include "ledger/ArchivioContabile.h"

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions()
{
    using A = session::ArchiveAddition;
    return {
        A::newTable("PROTOCOLLOASSEGNAZIONE",
                    "CREATE TABLE PROTOCOLLOASSEGNAZIONE ("
                    " TIPOREGISTROIVA VARCHAR(1) NOT NULL,"
                    " NREGISTROIVA SMALLINT NOT NULL,"
                    " CONSTRAINT PK_PROTOCOLLOASSEGNAZIONE PRIMARY KEY (TIPOREGISTROIVA, NREGISTROIVA))"),
        A::index("PNOTA", "PNOTA_DATA_NREGISTRAZIONE",
                 "CREATE DESCENDING INDEX PNOTA_DATA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE)"),
        A::index("PNOTA", "PNOTA_REGISTRO_NPROTOCOLLO",
                 "CREATE DESCENDING INDEX PNOTA_REGISTRO_NPROTOCOLLO ON PNOTA (TIPOREGISTROIVA, NREGISTROIVA, "
                 "NPROTOCOLLO)"),
    };
}

} // namespace ledger
