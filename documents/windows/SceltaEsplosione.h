#pragma once
// The kit-explosion dialog as the documents' transfer asks for it
// (documents::SceltaEsplosione): opened over the kit, its selection
// commands hidden and the order row's quantity and discounts locked.

namespace documents {

struct RichiestaEsplosione;

// Shows the dialog modally; the mode of its result (1 when it was closed
// without one).
int ScegliEsplosione(const RichiestaEsplosione &richiesta);

// Fills documents::SceltaEsplosione with ScegliEsplosione; calling it again
// is harmless.
void RegistraSceltaEsplosione();

} // namespace documents
