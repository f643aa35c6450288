-- Currencies read by the journal-entry window (kept by the suite's tables
-- programs): code, description and the usual exchange rate.
CREATE TABLE DIVISE (
  CODICE      SMALLINT NOT NULL,
  DESCRIZIONE VARCHAR(40),
  CAMBIO      NUMERIC(18,6),
  CONSTRAINT PK_DIVISE PRIMARY KEY (CODICE)
);
