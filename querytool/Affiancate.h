#pragma once
// Side-by-side queries: parts of the rows, each ending at its lock marker
// (Mostra 7), joined by the generator with UNION. The first part is the
// rows up to the first marker; each added part starts with a separator row
// (Mostra 9, the main table, "UNION") and ends with a marker holding
// "UNION". While parts are added the first part's shown fields are frozen
// (Mostra 6).

#include "querytool/Composizione.h"

namespace querytool {

// The message when no field is shown.
QString MessaggioNessunCampo();

// Adds a part repeating the first part as it stands (its fields, joined
// tables, links and conditions). False, with the rows unchanged, when no
// row is a shown field (Mostra 1).
bool AggiungiParteAffiancata(Righe &righe, const QString &tabella);

// Removes the last part and its separator; answers whether parts remain
// (the union flag). With none left the first part's fields are shown
// again (Mostra 6 back to 1).
bool TogliParteAffiancata(Righe &righe);

} // namespace querytool
