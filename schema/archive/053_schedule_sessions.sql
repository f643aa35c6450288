-- The editing sessions that hold their instalments: one row a session (its
-- instalments are those copied into EDITASCA under its code), kept from its
-- first lock until the session is reset. While the session is open its lock
-- transaction holds the row (an update never committed), so one held row
-- stands for every instalment of the session: opening a session does not
-- rewrite its instalments. Every writer of instalments of this module meets
-- the rows of the sessions that have what it wrote (schedule/BlocchiSessioni).
CREATE TABLE EDITASCABLOCCO (
  CODICESESSIONE INTEGER NOT NULL,
  TABELLA        VARCHAR(10) NOT NULL,
  CONSTRAINT PK_EDITASCABLOCCO PRIMARY KEY (CODICESESSIONE)
);

-- The editing sessions whose program is still there: while a session has
-- rows in EDITASCA, its program keeps the session's code inserted here by
-- a transaction that stays open and is never committed, so the table never
-- holds a committed row. Another user's insert of the same code meets it as
-- a duplicate while that program lives; once its transaction is gone (the
-- session reset, or the program killed, its computer switched off, its
-- connection lost) the engine undoes it and the insert goes through: the
-- session's rows are then leftovers that the next opening of the schedule
-- browser removes (schedule/PresenzaSessione).
CREATE TABLE EDITASCAPRESENZA (
  CODICESESSIONE INTEGER NOT NULL,
  CONSTRAINT PK_EDITASCAPRESENZA PRIMARY KEY (CODICESESSIONE)
);

-- The oldest version of the program that may work on this archive (one row,
-- ID 1; platform/core/Versione.h). A program writes no presence before the
-- version that raised it, so the sessions it opens could not be told from
-- leftovers: the archive refuses a session of a program that does not say
-- it is at least that version (every connection of the program says its
-- version in its context), before its first row is written.
-- ULTIMASESSIONEPRECEDENTE is the last session code given out before the
-- archive was raised: a session up to that code without a presence may be
-- an older program's still at work, and is left to it.
CREATE TABLE VERSIONEARCHIVIO (
  ID                       SMALLINT NOT NULL,
  VERSIONEMINIMA           INTEGER NOT NULL,
  ULTIMASESSIONEPRECEDENTE INTEGER,
  CONSTRAINT PK_VERSIONEARCHIVIO PRIMARY KEY (ID)
);

CREATE EXCEPTION PROGRAMMA_DA_AGGIORNARE 'Programma da aggiornare';

SET TERM ^ ;

CREATE TRIGGER EDITASCA_VERSIONE FOR EDITASCA
ACTIVE BEFORE INSERT POSITION 0
AS
DECLARE VARIABLE MINIMA INTEGER;
DECLARE VARIABLE X INTEGER;
BEGIN
  -- Once a transaction: a session's copy inserts every row at once.
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'QUADREL_VERSIONE_VISTA') IS NULL) THEN
  BEGIN
    MINIMA = COALESCE((SELECT VERSIONEMINIMA FROM VERSIONEARCHIVIO WHERE ID = 1), 0);
    IF (COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'QUADREL_VERSIONE') AS INTEGER), 0) < MINIMA) THEN
      EXCEPTION PROGRAMMA_DA_AGGIORNARE
        'Questo archivio richiede la versione ' || (MINIMA / 10000) || '.'
        || LPAD(CAST(MOD(MINIMA / 100, 100) AS VARCHAR(2)), 2, '0') || '.'
        || LPAD(CAST(MOD(MINIMA, 100) AS VARCHAR(2)), 2, '0')
        || ' o successiva del programma di contabilità: aggiornare il programma su questa postazione prima di lavorare sulle scadenze.';
    X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QUADREL_VERSIONE_VISTA', '1');
  END
END^

SET TERM ; ^

INSERT INTO VERSIONEARCHIVIO (ID, VERSIONEMINIMA, ULTIMASESSIONEPRECEDENTE) VALUES (1, 20261217, 0);
