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
