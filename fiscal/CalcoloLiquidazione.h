#pragma once
// The settlement's computation over the consolidated summary, on the records
// of LiquidazioneIva.h.

#include "fiscal/LiquidazioneIva.h"

#include <QChar>
#include <QString>

#include <functional>
#include <vector>

namespace fiscal::liq {

class CalcoloLiquidazione {
public:
    // A note the user reads before the computation goes on.
    using Nota = std::function<void(const QString &)>;
    // Progress 0 to 100.
    using Avanzamento = std::function<void(int)>;

    // Fills `dati` (emptied first) and gives the amounts to store.
    static ImportiLiquidazione Calcola(const std::vector<RegistroRiassunto> &registri, const ImpostazioniLiq &imp,
                                       const ValoriPeriodo &valori, TDatiStampa &dati, const Nota &nota = {},
                                       const Avanzamento &avanzamento = {});
    // The note on a consolidated deductible VAT that differs from the
    // computed one.
    static QString TestoNota(QChar tipo, int numero, const QString &descrizioneIva, const Importo &differenza);
};

} // namespace fiscal::liq
