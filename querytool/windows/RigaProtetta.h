#pragma once
// What the rows grid and the query window share: the rows whose condition
// is not typed (table, link and marker rows).

#include "querytool/Composizione.h"

namespace querytool::finestra {

inline bool rigaProtetta(int m)
{
    return m == mostra::LeftJoin || m == mostra::RightJoin || m == mostra::Collegamento || m == mostra::Blocco ||
           m == mostra::Successiva;
}

} // namespace querytool::finestra
