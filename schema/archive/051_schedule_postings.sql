-- The postings of the schedule read from our bank: the accounting reason
-- and the expenses of an unpaid bill, and whether the bank takes RiBa bills
-- "giro in cassa effetti" (1: posted when issued, moved to the bank at due
-- date with the reason CAUSALE_GIRO_EFFETTI_A_BANCA).
ALTER TABLE BANCHE ADD CAUSALECONTABILEINSOLUTO INTEGER;
ALTER TABLE BANCHE ADD SPESEINSOLUTO NUMERIC(18,4);
ALTER TABLE BANCHE ADD CRITERI_CONTAB_SCAD_RIBA SMALLINT DEFAULT 0;
ALTER TABLE BANCHE ADD CAUSALE_GIRO_EFFETTI_A_BANCA INTEGER;
