-- The demo firm's schedule outputs: the RiBa data of its bank agreement,
-- our bank on the RiBa view, the reminders' contact line and operator, and
-- a reminder profile.

INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RIBA_CodiceSIACliente', 'A1B2C');
INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RIBA_NomeSupporto', 'BOTTEGARIBA');
UPDATE INTSCAC SET CODICENSBANCA = 1 WHERE ID = 12;

INSERT INTO LINCON (CODICE, DESCRIZIONE, COLORE) VALUES (1, 'SEGNALAZIONI', 255);
INSERT INTO OPERATOR (CODICE, DESCRIZIONE) VALUES ('1', 'Amministrazione');
INSERT INTO FRASISEGNALAZSCAD (ID, TITOLO, DESCRIZIONE, TESTO) VALUES (1, 'Sollecito cortese', 'Sollecito di pagamento',
  'Gentile cliente, risulta ancora aperta la rata <NUMERORATA> del documento <NUMERODOCUMENTO> del <DATADOCUMENTO>, scaduta il <DATASCADENZA>, di euro <IMPORTORATA>. La preghiamo di provvedere al pagamento.');

-- The bank's standard layout of the RiBa file: amounts in cents without a
-- separator, no CIN in record 14 (every field in its CBI position), town
-- and province in their own fields of record 40.
INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RIBA_SeparatoreDecimali', '2');
INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RIBA_PosCinRecord14', '3');
INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'RIBA_ProvinciaSeparata', '1');
