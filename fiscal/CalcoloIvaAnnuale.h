#pragma once
// The annual computation over the consolidated summary, on the records of
// IvaAnnuale.h.

#include "fiscal/IvaAnnuale.h"

#include <QString>

#include <functional>

namespace db {
class Database;
}

namespace fiscal::ivaann {

class CalcoloIvaAnnuale {
public:
    using Nota = std::function<void(const QString &)>;
    using Avanzamento = std::function<void(int)>; // 0 to 100

    // Fills `dati` (emptied first). `metodoDetr` 1 takes IMPOSTADETRAIBILE,
    // anything else IMPOSTADETRAIBILEPERC.
    static void Calcola(db::Database &archivio, int anno, const Intervallo &intervallo, int metodoDetr,
                        TDatiStampa &dati, const Nota &nota = {}, const Avanzamento &avanzamento = {});
};

} // namespace fiscal::ivaann
