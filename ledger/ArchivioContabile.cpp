#include "ledger/ArchivioContabile.h"

#include <QStringList>

namespace ledger {

std::vector<session::ArchiveAddition> ledgerAdditions()
{
    using A = session::ArchiveAddition;
    using K = session::ArchiveAddition::Kind;
    return {
        // Earlier versions kept each journal row's counter-account by a
        // trigger of the rows and one of every commit: taken away (the
        // commit trigger first, then what it ran, then their table). The
        // ledger card works the counter-account out when it is read; the
        // columns PNOTAMOV.TIPOCONTROPARTITA and CONTOCONTROPARTITA stay
        // where they were added, unused.
        A::withdrawal(K::Trigger, "PNOTAMOV_CONTROPARTITE_COMMIT"),
        A::withdrawal(K::Trigger, "PNOTAMOV_CONTROPARTITE_RIGA", "PNOTAMOV"),
        A::withdrawal(K::Procedure, "PNOTAMOV_CONTROPARTITE_NOTATE"),
        A::withdrawal(K::Procedure, "PNOTAMOV_CONTROPARTITE"),
        A::withdrawal(K::Table, "PNOTAMOV_DARICALCOLARE"),
        A::newTable("PROTOCOLLOASSEGNAZIONE",
                    "CREATE TABLE PROTOCOLLOASSEGNAZIONE ("
                    " TIPOREGISTROIVA VARCHAR(1) NOT NULL,"
                    " NREGISTROIVA SMALLINT NOT NULL,"
                    " CONSTRAINT PK_PROTOCOLLOASSEGNAZIONE PRIMARY KEY (TIPOREGISTROIVA, NREGISTROIVA))"),
        A::newTable("REGISTRAZIONEASSEGNAZIONE",
                    "CREATE TABLE REGISTRAZIONEASSEGNAZIONE ("
                    " DATAREGISTRAZIONE DATE NOT NULL,"
                    " CONSTRAINT PK_REGISTRAZIONEASSEGNAZIONE PRIMARY KEY (DATAREGISTRAZIONE))"),
        A::index("PNOTA", "PNOTA_DATA_NREGISTRAZIONE",
                 "CREATE DESCENDING INDEX PNOTA_DATA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE)"),
        A::index("PNOTA", "PNOTA_REGISTRO_NPROTOCOLLO",
                 "CREATE DESCENDING INDEX PNOTA_REGISTRO_NPROTOCOLLO ON PNOTA (TIPOREGISTROIVA, NREGISTROIVA, "
                 "NPROTOCOLLO)"),
        // The highest protocol of a register in a year is its first key:
        // without it the year's range was read through the dates' index,
        // every register's entries of the year at each assignment, within
        // the register's turn.
        A::index("PNOTA", "PNOTA_PROTOCOLLO_ANNO",
                 QStringLiteral("CREATE DESCENDING INDEX PNOTA_PROTOCOLLO_ANNO ON PNOTA COMPUTED BY (%1)")
                     .arg(ChiaveProtocolloAnno(QString()))),
        // New-entry placeholders left behind, found at every open of the
        // journal window without a read of every header.
        A::index("PNOTA", "PNOTA_SEGNAPOSTO",
                 QStringLiteral("CREATE INDEX PNOTA_SEGNAPOSTO ON PNOTA COMPUTED BY (%1)").arg(EspressioneSegnaposto(QString()))),
        A::constraint("PNOTAMOV", "FK_PNOTAMOV_PNOTA",
                      "ALTER TABLE PNOTAMOV ADD CONSTRAINT FK_PNOTAMOV_PNOTA FOREIGN KEY (CODICEREGISTRAZIONE) "
                      "REFERENCES PNOTA (CODICEINTERNO)",
                      SqlChiaveRigheTestata(),
                      "SELECT FIRST 1 1 FROM PNOTAMOV A WHERE NOT EXISTS "
                      "(SELECT 1 FROM PNOTA C WHERE C.CODICEINTERNO=A.CODICEREGISTRAZIONE)"),
    };
}

} // namespace ledger
