#pragma once
// The search behind a code field's button.

class QLineEdit;
class QString;
namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

// One of the data module's searches that start from a typed beginning
// (RicercaCausale, RicercaPagamento, RicercaCodiceIva, ...).
using RicercaDaInizio = void (TDataModuleQuadrel::*)(const QString &inizio, QString &codice);

// Runs the search from the field's text. A picked code goes into the field,
// which takes the focus first, so that the field's own entry and exit
// handling sees the code as typed into it. False when nothing was picked
// (the field is left as it was).
bool CercaNelCampo(TDataModuleQuadrel &dm, RicercaDaInizio ricerca, QLineEdit *campo);

} // namespace ledger
