#pragma once
// The module's function table: the 29 entry points with their export names,
// ordinals and captions. Plain data: the host links it to list and call the
// functions without linking the module.

#include <vector>

namespace entry {

enum class Function {
    Partita, Impo, ContFt, ContFtCar, TipoReg, RegIva, Causali, RiepFat, Mastri, Conti,
    Sottoconti, IniFtInt, CauPagC, CauPagF, SRegIvaFB, SLibGiornFB, SLiqIvaFB, StBilancio,
    ChiuAperF, StoChiuAper, StPartMulti, FattRa, CauRita, StRitAcc, StEnasarco, IvaAnn,
    AcqFtElCli, StRappres, ExportPnota
};

struct FunctionInfo {
    Function function;
    const char *exportName;
    int ordinal;
    bool sixFormats;  // also date and time separators and long time format
    bool otherRoad;   // the invoice postings and the invoice summary
    const char *area; // for the host's list
    const char *caption;
};

// The 29 functions, in ordinal order (1..29).
const std::vector<FunctionInfo> &functions();
const FunctionInfo &info(Function f);

} // namespace entry
