-- The demo firm's RiBa bills, agreeing with the rest of its data (after the
-- invoices of 070_demo_posting.sql): the bill of invoice 1, collected by
-- entry 9, had been presented to the bank; Bar Centrale pays its RiBa bills
-- at its own bank, named on the customer and on those bills.

UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO = 1 WHERE CODICEINTERNO = 1;

UPDATE CLIENTI SET CODICEBANCA = 'B02', DESCRIZIONEBANCA = 'Banca di Bologna - Ag. 4', CODICEBANCAABI = '08883', CODICESPORTELLOCAB = '02404', NCONTOCORRENTE = '000000765432' WHERE CODICE = 'C002';
UPDATE SCADCLI SET DESCRIZIONEBANCA = 'Banca di Bologna - Ag. 4', CODICEBANCAABI = '08883', CODICESPORTELLOCAB = '02404', NCONTOCORRENTE = '000000765432' WHERE CODICEPERSONA = 'C002' AND TIPOPAGAMENTO = 3;
