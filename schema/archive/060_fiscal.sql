-- VAT and fiscal books: the consolidated VAT summaries per register and
-- period, the histories of the definitive prints of the VAT registers and
-- of the journal book, and the VAT code attributes the summaries read.

-- VAT codes: excluded from the VAT communication, VAT chargeability
-- ("I" immediate, "D" deferred, "S" split payment).
ALTER TABLE CODIVA ADD ESCLCOMUNICAZIVA SMALLINT DEFAULT 0;
ALTER TABLE CODIVA ADD ESIGIBILITAIVA VARCHAR(1);

-- One row per year, period (first month), register and VAT code.
CREATE GENERATOR IDRIASSIVACOUNTER;

CREATE TABLE RIASSIVA (
  ID                      INTEGER NOT NULL,
  ANNO                    VARCHAR(4),
  MESE                    VARCHAR(2),
  TIPOREGISTRO            VARCHAR(1),
  NUMEROREGISTRO          INTEGER,
  CODICEIVA               VARCHAR(10),
  ALIQUOTA                NUMERIC(9,4),
  DESCRIZIONEIVA          VARCHAR(31),
  PERCINDETRAIBILITA      NUMERIC(9,4),
  IMPONIBILE              NUMERIC(18,4),
  IMPOSTA                 NUMERIC(18,4),
  IMPOSTADETRAIBILE       NUMERIC(18,4),
  IMPOSTADETRAIBILEPERC   NUMERIC(18,4),
  DATAULTIMOAGGIORNAMENTO DATE,
  LIQUIDAZIONEEFFETTUATA  SMALLINT DEFAULT 0,
  BLOCCO                  SMALLINT DEFAULT 0,
  CONSTRAINT PK_RIASSIVA PRIMARY KEY (ID)
);
CREATE INDEX RIASSIVA_PERIODO ON RIASSIVA (ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO);
-- One row per register, period and VAT code: two users consolidating a
-- period at once find its rows taken.
ALTER TABLE RIASSIVA ADD CONSTRAINT UQ_RIASSIVA_CODICE UNIQUE (ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA);

-- One row per definitive print of a VAT register and period.
CREATE GENERATOR IDSTREGIVACOUNTER;

CREATE TABLE STREGIVA (
  ID             INTEGER NOT NULL,
  DATASTAMPA     DATE,
  ANNO           VARCHAR(4),
  MESE           VARCHAR(2),
  PERIODICITA    VARCHAR(1),
  CODICEREGISTRO VARCHAR(1),
  NUMEROREGISTRO INTEGER,
  NPRIMAPAGINA   INTEGER,
  NULTIMAPAGINA  INTEGER,
  CONSTRAINT PK_STREGIVA PRIMARY KEY (ID)
);
CREATE INDEX STREGIVA_REGISTRO ON STREGIVA (CODICEREGISTRO, NUMEROREGISTRO, ANNO);
-- One row per register, year, period and periodicity: two users recording the
-- same definitive print at once find it taken.
ALTER TABLE STREGIVA ADD CONSTRAINT UQ_STREGIVA_PERIODO UNIQUE (CODICEREGISTRO, NUMEROREGISTRO, ANNO, MESE, PERIODICITA);

-- The register's print selects a month or quarter by the VAT period stored on
-- a registration, else its registration date: an expression, indexed with
-- the register as one key ("V1/202603"); the print's query repeats it word
-- for word (fiscal::ChiaveCompetenzaIva).
CREATE INDEX PNOTA_COMPETENZAIVA ON PNOTA COMPUTED BY (TIPOREGISTROIVA || NREGISTROIVA || '/' || LPAD(COALESCE(NULLIF(TRIM(ANNOCOMPLIQIVA), ''), EXTRACT(YEAR FROM DATAREGISTRAZIONE)), 4, '0') || LPAD(COALESCE(NULLIF(TRIM(MESECOMPLIQIVA), ''), EXTRACT(MONTH FROM DATAREGISTRAZIONE)), 2, '0'));

-- One row per definitive print of the journal book.
CREATE GENERATOR IDSTGIORNCOUNTER;

CREATE TABLE STGIORN (
  ID                   INTEGER NOT NULL,
  DATAINIZIALE         DATE,
  DATAFINALE           DATE,
  DATASTAMPA           DATE,
  NPRIMAPAGINA         INTEGER,
  NULTIMAPAGINA        INTEGER,
  NPRIMAREGISTRAZIONE  INTEGER,
  NULTIMAREGISTRAZIONE INTEGER,
  NREGISTRAZIONEINIZIALE INTEGER,
  NREGISTRAZIONEFINALE INTEGER,
  CONSTRAINT PK_STGIORN PRIMARY KEY (ID)
);
CREATE DESCENDING INDEX STGIORN_DATAFINALE ON STGIORN (DATAFINALE);
-- A range may begin and end in the middle of a day: the journal's
-- registration numbers of its first and last day (NULL: the whole day).
-- One row per start (day and number): two users recording the definitive
-- print proposed after the last one at once find it taken.
ALTER TABLE STGIORN ADD CONSTRAINT UQ_STGIORN_INIZIOREG UNIQUE (DATAINIZIALE, NREGISTRAZIONEINIZIALE);
