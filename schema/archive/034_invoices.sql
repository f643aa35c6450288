-- The invoice headers that the invoice posting keeps, as far as the
-- journal-entry window reads them: the document behind an entry (IDPNOTA)
-- for the document viewer, and a purchase invoice's pension-fund amounts
-- for the withholding record. The invoice area completes them.

CREATE TABLE FATTURE (
  ID                          INTEGER NOT NULL,
  LINEA                       VARCHAR(20),
  DATADOCUMENTO               DATE,
  NDOCUMENTO                  VARCHAR(20),
  CODICECLIENTE               VARCHAR(20),
  TOTALEDOCUMENTO             NUMERIC(18,4),
  IDPNOTA                     INTEGER,
  CONSTRAINT PK_FATTURE PRIMARY KEY (ID)
);
CREATE INDEX FATTURE_IDPNOTA ON FATTURE (IDPNOTA);

CREATE TABLE FATTURECAR (
  ID                          INTEGER NOT NULL,
  LINEA                       VARCHAR(20),
  DATADOCUMENTO               DATE,
  NDOCUMENTO                  VARCHAR(20),
  CODICEFORNITORE             VARCHAR(20),
  TOTALEDOCUMENTO             NUMERIC(18,4),
  IMPORTOCONTRIBUTOCASSAPREV  NUMERIC(18,4),
  IMPONIBILECASSAPREV         NUMERIC(18,4),
  IDPNOTA                     INTEGER,
  CONSTRAINT PK_FATTURECAR PRIMARY KEY (ID)
);
CREATE INDEX FATTURECAR_IDPNOTA ON FATTURECAR (IDPNOTA);
CREATE INDEX FATTURECAR_DOCUMENTO ON FATTURECAR (CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO);
