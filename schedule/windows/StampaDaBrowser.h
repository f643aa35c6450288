#pragma once
// The browser's print road: what "&Stampa" of the instalments browser runs
// over its current view, and the bank-data check the browser shows before
// a print of customers' RiBa. The composition of the print is the
// schedule's (schedule/StampeScadenze.h).

#include <QtGlobal>

namespace schedule { class TIntScadForm; }

namespace schedule {

// The road of the browser's "&Stampa" (the browser's current view).
void StampaScadenze(TIntScadForm &browser);
// The bank-data check before a print (customers): true when there is
// nothing to report, else the notices were shown.
bool IntScad_VerificaDatiStampa(TIntScadForm &browser, qint64 sessione);

} // namespace schedule
