/*
 * Resets a partitario by assigning a default-constructed one over it.
 */
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TPartitario.h"

void ledger::TDataModuleQuadrel::ResetPartitario(ledger::TPartitario &partitario) const { partitario = ledger::TPartitario(); }
