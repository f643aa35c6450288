#pragma once
// The road every entry point takes: formats, session, data module, window.

#include <QString>

#include <functional>
#include <vector>

class ModuleWindow;
class QObject;
class TTabXForm;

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

// A window factory: builds the function's window over the data module it is
// given (TDataModuleQuadrel, or the document-processing one for the invoice
// summary). Registered by the areas that build the windows.
using WindowFactory = std::function<ModuleWindow *(QObject *dataModule, TTabXForm *session)>;
void registerWindow(Function f, WindowFactory factory);
void unregisterWindow(Function f);
bool hasWindow(Function f);
// The registered factory (empty when the function has no window).
WindowFactory windowFactory(Function f);

// Runs the road of one entry point; never throws, always returns 0.
int run(Function f, int utente, int idFinestra);

} // namespace entry
