#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TPartitario.h"

void TDataModuleQuadrel::ResetPartitario(TPartitario &partitario) const { partitario = TPartitario(); }
