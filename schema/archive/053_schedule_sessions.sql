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
