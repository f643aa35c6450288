#pragma once
// The road every entry point takes: formats, session, data module, window.

#include <QString>

#include <vector>

namespace entry {

enum class Function {
    Partita, Impo, ContFt, ContFtCar, TipoReg, RegIva, Causali, RiepFat, Mastri, Conti,
    Sottoconti, IniFtInt, CauPagC, CauPagF, SRegIvaFB, SLibGiornFB, SLiqIvaFB, StBilancio,
    ChiuAperF, StoChiuAper, StPartMulti, FattRa, CauRita, StRitAcc, StEnasarco, IvaAnn,
    AcqFtElCli, StRappres, ExportPnota
};

// Runs the road of one entry point; never throws, always returns 0.
int run(Function f, int utente, int idFinestra);

} // namespace entry
