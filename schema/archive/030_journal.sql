-- Journal area: the display sessions of the ledger card.

-- One row per ledger-card row of a display session; sessions are kept
-- apart by a code taken from the generator, one per card shown.
CREATE GENERATOR SESSIONE_PARTITARI_COUNTER;

CREATE TABLE PARTITARI (
  CODICESESSIONE           INTEGER NOT NULL,
  NRIGA                    INTEGER NOT NULL,
  DATAREGISTRAZIONE        DATE,
  NREGISTRAZIONE           INTEGER,
  CAUSALE                  VARCHAR(30),
  DESCRIZIONESUPPLEMENTARE VARCHAR(30),
  DARE                     NUMERIC(18,4),
  AVERE                    NUMERIC(18,4),
  CONTROPARTITA            VARCHAR(30),
  DESCRIZIONEOPERAZIONE    VARCHAR(60),
  NPROTOCOLLO              INTEGER,
  SALDOPROG                NUMERIC(18,4),
  CODICEINTERNOREG         INTEGER,
  DATADOCUMENTO            DATE,
  NUMERODOCUMENTO          VARCHAR(30),
  CONSTRAINT PK_PARTITARI PRIMARY KEY (CODICESESSIONE, NRIGA)
);

-- The display sessions still shown by an open window. A window holds a
-- pending update of its session's row for as long as it shows it; clearing
-- old sessions skips every row it cannot take, so it never removes a card
-- another window still shows.
CREATE TABLE PARTITARI_SESSIONI (
  CODICESESSIONE INTEGER NOT NULL,
  CREATA         TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_PARTITARI_SESSIONI PRIMARY KEY (CODICESESSIONE)
);
