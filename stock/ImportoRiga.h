#pragma once
// The amount of a document row: unit price x quantity less three cascaded
// discounts, D = s1, then D + (100 - D) x s2 / 100, then D + (100 - D) x
// s3 / 100 (10, 10 and 10 give 27.1; a negative percentage is a
// surcharge), i.e. price x quantity x (100-s1)(100-s2)(100-s3) / 100^3,
// computed exactly and rounded once to `decimali` (0 to 4; more count as
// 4), halves away from zero. A result past the amount type's range is 0,
// as a gross amount that cannot be formed.

#include "platform/core/Importo.h"

namespace stock {

platform::Importo importoRiga(const platform::Importo &prezzo, const platform::Importo &quantita,
                              const platform::Importo &sconto1, const platform::Importo &sconto2,
                              const platform::Importo &sconto3, int decimali);

} // namespace stock
