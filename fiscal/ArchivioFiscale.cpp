#include "fiscal/ArchivioFiscale.h"

namespace fiscale {

std::vector<session::ArchiveAddition> fiscalAdditions()
{
    using A = session::ArchiveAddition;
    return {
        A::column("CODIVA", "ESCLCOMUNICAZIVA", "SMALLINT DEFAULT 0"),
        A::column("CODIVA", "ESIGIBILITAIVA", "VARCHAR(1)"),
        A::generator("IDRIASSIVACOUNTER"),
        A::newTable("RIASSIVA",
                    "CREATE TABLE RIASSIVA ("
                    " ID INTEGER NOT NULL,"
                    " ANNO VARCHAR(4),"
                    " MESE VARCHAR(2),"
                    " TIPOREGISTRO VARCHAR(1),"
                    " NUMEROREGISTRO INTEGER,"
                    " CODICEIVA VARCHAR(10),"
                    " ALIQUOTA NUMERIC(9,4),"
                    " DESCRIZIONEIVA VARCHAR(31),"
                    " PERCINDETRAIBILITA NUMERIC(9,4),"
                    " IMPONIBILE NUMERIC(18,4),"
                    " IMPOSTA NUMERIC(18,4),"
                    " IMPOSTADETRAIBILE NUMERIC(18,4),"
                    " IMPOSTADETRAIBILEPERC NUMERIC(18,4),"
                    " DATAULTIMOAGGIORNAMENTO DATE,"
                    " LIQUIDAZIONEEFFETTUATA SMALLINT DEFAULT 0,"
                    " BLOCCO SMALLINT DEFAULT 0,"
                    " CONSTRAINT PK_RIASSIVA PRIMARY KEY (ID))"),
        A::index("RIASSIVA", "RIASSIVA_PERIODO",
                 "CREATE INDEX RIASSIVA_PERIODO ON RIASSIVA (ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO)"),
        A::generator("IDSTREGIVACOUNTER"),
        A::newTable("STREGIVA",
                    "CREATE TABLE STREGIVA ("
                    " ID INTEGER NOT NULL,"
                    " DATASTAMPA DATE,"
                    " ANNO VARCHAR(4),"
                    " MESE VARCHAR(2),"
                    " PERIODICITA VARCHAR(1),"
                    " CODICEREGISTRO VARCHAR(1),"
                    " NUMEROREGISTRO INTEGER,"
                    " NPRIMAPAGINA INTEGER,"
                    " NULTIMAPAGINA INTEGER,"
                    " CONSTRAINT PK_STREGIVA PRIMARY KEY (ID))"),
        A::index("STREGIVA", "STREGIVA_REGISTRO",
                 "CREATE INDEX STREGIVA_REGISTRO ON STREGIVA (CODICEREGISTRO, NUMEROREGISTRO, ANNO)"),
        A::generator("IDSTGIORNCOUNTER"),
        A::newTable("STGIORN",
                    "CREATE TABLE STGIORN ("
                    " ID INTEGER NOT NULL,"
                    " DATAINIZIALE DATE,"
                    " DATAFINALE DATE,"
                    " DATASTAMPA DATE,"
                    " NPRIMAPAGINA INTEGER,"
                    " NULTIMAPAGINA INTEGER,"
                    " NPRIMAREGISTRAZIONE INTEGER,"
                    " NULTIMAREGISTRAZIONE INTEGER,"
                    " CONSTRAINT PK_STGIORN PRIMARY KEY (ID))"),
        A::index("STGIORN", "STGIORN_DATAFINALE",
                 "CREATE DESCENDING INDEX STGIORN_DATAFINALE ON STGIORN (DATAFINALE)"),
    };
}

} // namespace fiscale
