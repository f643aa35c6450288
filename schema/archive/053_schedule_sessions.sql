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
