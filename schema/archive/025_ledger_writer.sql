-- Registration writer and protocol numbering.

-- The next registration number of a date is read as the highest of the day:
-- a descending index on (date, number) answers it without a scan of the day.
CREATE DESCENDING INDEX PNOTA_DATA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE);

-- New-entry placeholders (a header holding nothing but its code, date,
-- number, year and reason) left behind by a window that ended: the journal
-- window looks for them at every open, through this index and not by a read
-- of every header (ledger::EspressioneSegnaposto gives the same text).
CREATE INDEX PNOTA_SEGNAPOSTO ON PNOTA COMPUTED BY (IIF(ESERCIZIO='C' AND IMPORTO IS NULL AND IMPONIBILE IS NULL AND NDOCUMENTO IS NULL AND DATADOCUMENTO IS NULL AND TIPOREGISTROIVA IS NULL AND NREGISTROIVA IS NULL AND NPROTOCOLLO IS NULL AND CODICECLIENTE IS NULL AND CODICEFORNITORE IS NULL AND DESCRIZIONESUPPLEMENTARE IS NULL AND NOTE IS NULL AND IDDOCUMENTO IS NULL AND LINEADOCUMENTO IS NULL AND PAGAMENTO IS NULL AND DIVISA IS NULL AND CAMBIO IS NULL AND ANNOCOMPLIQIVA IS NULL AND MESECOMPLIQIVA IS NULL AND NUMEROPARTITA IS NULL AND FLAGCLIFOR IS NULL AND COALESCE(NRIGABOLLATO, 0)=0, 1, NULL));

-- Protocol numbers per register and year.
CREATE DESCENDING INDEX PNOTA_REGISTRO_NPROTOCOLLO ON PNOTA (TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO);

-- The highest protocol of a register in a year: the first key starting with
-- "V|1|2024|" (ledger::ChiaveProtocolloAnno gives the same text).
CREATE DESCENDING INDEX PNOTA_PROTOCOLLO_ANNO ON PNOTA COMPUTED BY (TIPOREGISTROIVA || '|' || NREGISTROIVA || '|' || EXTRACT(YEAR FROM DATAREGISTRAZIONE) || '|' || LPAD(NPROTOCOLLO, 10, '0'));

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
