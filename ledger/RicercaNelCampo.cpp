/*
 * Runs a data module search from a field's text and writes the picked code back, treating an empty
 * answer as no choice.
 */
#include "ledger/RicercaNelCampo.h"

#include "ledger/TDataModuleQuadrel.h"

#include <QLineEdit>

namespace ledger {

bool CercaNelCampo(TDataModuleQuadrel &dm, RicercaDaInizio ricerca, QLineEdit *campo)
{
    QString codice;
    (dm.*ricerca)(campo->text(), codice);
    if (codice.isEmpty())
        return false;
    campo->setFocus();
    campo->setText(codice);
    return true;
}

} // namespace ledger
