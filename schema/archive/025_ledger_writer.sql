-- Registration writer and protocol numbering.

-- The next registration number of a date is read as the highest of the day:
-- a descending index on (date, number) answers it without a scan of the day.
CREATE DESCENDING INDEX PNOTA_DATA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE);

-- Protocol numbers per register and year.
CREATE DESCENDING INDEX PNOTA_REGISTRO_NPROTOCOLLO ON PNOTA (TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO);

-- Turn of the protocol assignment: one row per VAT register. An assignment
-- updates its register's row (to itself) in a waiting transaction and keeps
-- it until its number is committed, so that assignments on one register run
-- one after the other. A register's row is added, and committed at once, by
-- its first assignment when it is not there yet.
CREATE TABLE PROTOCOLLOASSEGNAZIONE (
  TIPOREGISTROIVA VARCHAR(1) NOT NULL,
  NREGISTROIVA    SMALLINT NOT NULL,
  CONSTRAINT PK_PROTOCOLLOASSEGNAZIONE PRIMARY KEY (TIPOREGISTROIVA, NREGISTROIVA)
);

-- Turn of the registration numbers: one row per registration date. A writer
-- that numbers an entry updates its date's row (to itself) in a waiting
-- transaction and keeps it until the entry's number is committed, so that the
-- writers of one date number one after the other. A date's row is added, and
-- committed at once, by its first numbering when it is not there yet.
CREATE TABLE REGISTRAZIONEASSEGNAZIONE (
  DATAREGISTRAZIONE DATE NOT NULL,
  CONSTRAINT PK_REGISTRAZIONEASSEGNAZIONE PRIMARY KEY (DATAREGISTRAZIONE)
);
