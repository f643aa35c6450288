// The 29 exported entry points of libQuadrel.so.
#include "module/EntryRoad.h"

#define QUADREL_EXPORT extern "C" __attribute__((visibility("default")))

#define ENTRY(name, id)                                                                              \
    QUADREL_EXPORT int name(int utente, int idFinestra) { return entry::run(entry::Function::id, utente, idFinestra); }

ENTRY(ShowPartitaFormX, Partita)
ENTRY(ShowImpoFormX, Impo)
ENTRY(ShowContFtFormX, ContFt)
ENTRY(ShowContFtCarFormX, ContFtCar)
ENTRY(ShowTipoRegFormX, TipoReg)
ENTRY(ShowRegIvaFormX, RegIva)
ENTRY(ShowCausaliFormX, Causali)
ENTRY(ShowRiepFatFormX, RiepFat)
ENTRY(ShowMastriFormX, Mastri)
ENTRY(ShowContiFormX, Conti)
ENTRY(ShowSottocontiFormX, Sottoconti)
ENTRY(ShowIniFtIntFormX, IniFtInt)
ENTRY(ShowCauPagCFormX, CauPagC)
ENTRY(ShowCauPagFFormX, CauPagF)
ENTRY(ShowSRegIvaFBFormX, SRegIvaFB)
ENTRY(ShowSLibGiornFBFormX, SLibGiornFB)
ENTRY(ShowSLiqIvaFBFormX, SLiqIvaFB)
ENTRY(ShowStBilancioFormX, StBilancio)
ENTRY(ShowChiuAperFFormX, ChiuAperF)
ENTRY(ShowStoChiuAperFormX, StoChiuAper)
ENTRY(ShowStPartMultiFormX, StPartMulti)
ENTRY(ShowFattRaFormX, FattRa)
ENTRY(ShowCauRitaFormX, CauRita)
ENTRY(ShowStRitAccFormX, StRitAcc)
ENTRY(ShowStEnasarcoFormX, StEnasarco)
ENTRY(ShowIvaAnnFormX, IvaAnn)
ENTRY(ShowAcqFtElCliFormX, AcqFtElCli)
ENTRY(ShowStRappresFormX, StRappres)
ENTRY(ShowExportPnotaFormX, ExportPnota)

// 1 when the function of that ordinal has a window in this installation, 0
// when it has none (or no function has that ordinal): the host marks the
// functions it cannot open.
QUADREL_EXPORT int QuadrelFunzioneDisponibile(int ordinale)
{
    for (const entry::FunctionInfo &f : entry::functions())
        if (f.ordinal == ordinale)
            return entry::hasWindow(f.function) ? 1 : 0;
    return 0;
}
