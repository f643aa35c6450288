// The windows the entry points open, one registration per function. Each
// area adds its windows here as it builds them.
#include "module/EntryRoad.h"
#include "module/JournalHooks.h"
#include "module/SharedWindows.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TCausaliForm.h"
#include "ledger/windows/TContiForm.h"

#include "ledger/windows/TCauPagForm.h"
#include "ledger/windows/ImpoForm.h"
#include "ledger/windows/TIniFtIntForm.h"
#include "ledger/windows/TRegIvaForm.h"
#include "ledger/windows/TTipoRegForm.h"
#include "documents/windows/RiepFatForm.h"
#include "documents/windows/SceltaEsplosione.h"
#include "journal/FinestreEsterne.h"
#include "journal/windows/PartitaForm.h"
#include "journal/windows/StPartForm.h"
#include "journal/windows/StPartMultiForm.h"
#include "posting/windows/TAcqFtElCliForm.h"
#include "posting/windows/TContFtForm.h"
#include "fiscal/windows/SLibGiornFBForm.h"
#include "fiscal/windows/ChiuAperFForm.h"
#include "fiscal/windows/TStoChiuAperForm.h"
#include "fiscal/windows/TStBilancioForm.h"
#include "fiscal/windows/TExportPnotaForm.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "fiscal/windows/IvaAnnForm.h"
#include "fiscal/windows/TSLiqIvaFBForm.h"
#include "withholding/windows/TCauRitaForm.h"
#include "withholding/windows/TFattRaForm.h"
#include "withholding/windows/TStEnasarcoForm.h"
#include "withholding/windows/TStRappresForm.h"
#include "withholding/windows/TStRitAccForm.h"
#include "querytool/windows/TIBLQueryForm.h"
#include "framework/grid/QueryTool.h"

namespace entry {

// Runs from factories() at the first use of the window map. The flag there is set before this
// call, so each registerWindow below gets the map back instead of starting the registration again.
// A registration made from elsewhere comes after these and replaces the one here. A function left
// out would report 0 as its availability and its entry point would open nothing.
void registerAllWindows()
{
    registerWindow(Function::Causali, [](QObject *dm, TTabXForm *) -> ModuleWindow * {
        // The data module arrives as a plain QObject. If it is not a TDataModuleQuadrel the cast
        // gives null, the factory returns no window, and the road ends by freeing the session and
        // the data module.
        auto *d = qobject_cast<ledger::TDataModuleQuadrel *>(dm);
        return d ? new ledger::TCausaliForm(nullptr, d) : nullptr;
    });
    // One window class serves the three levels of the chart of accounts; the number picks the
    // level, so Conti opens TContiForm with 1.
    const std::pair<Function, int> livelli[] = {{Function::Mastri, 0}, {Function::Conti, 1}, {Function::Sottoconti, 2}};
    for (const auto &coppia : livelli) {
        // Copied into the lambda by value, because the factory is called long after this loop and
        // its array are gone.
        const int livello = coppia.second;
        registerWindow(coppia.first, [livello](QObject *dm, TTabXForm *) -> ModuleWindow * {
            auto *d = qobject_cast<ledger::TDataModuleQuadrel *>(dm);
            return d ? new ledger::TContiForm(nullptr, d, livello) : nullptr;
        });
    }
    registerWindow(Function::Impo, ledger::ShowImpoForm);
    registerWindow(Function::TipoReg, ledger::ShowTipoRegForm);
    registerWindow(Function::RegIva, ledger::ShowRegIvaForm);
    registerWindow(Function::CauPagC, ledger::ShowCauPagCForm);
    registerWindow(Function::CauPagF, ledger::ShowCauPagFForm);
    registerWindow(Function::IniFtInt, ledger::ShowIniFtIntForm);
    registerWindow(Function::Partita, journal::ShowPartitaForm);
    // A hook and not a map entry: no Function leads to this print, it is reached through
    // stampaPartitario().
    journal::stampaPartitario().Stampa = journal::MostraStampaPartitario;
    registerWindow(Function::StPartMulti, journal::ShowStPartMultiForm);
    registerWindow(Function::ContFt, posting::ShowContFtForm);
    registerWindow(Function::ContFtCar, posting::ShowContFtCarForm);
    registerWindow(Function::AcqFtElCli, posting::ShowAcqFtElCliForm);
    // The one factory that receives a TDataModuleBruvoElab, since otherRoad builds that data
    // module for RiepFat alone; a cast to TDataModuleQuadrel would give null here.
    registerWindow(Function::RiepFat, documents::ShowRiepFatForm);
    registerWindow(Function::SRegIvaFB, fiscal::ShowSRegIvaFBForm);
    registerWindow(Function::SLiqIvaFB, fiscal::liq::ShowSLiqIvaFBForm);
    registerWindow(Function::IvaAnn, fiscal::ivaann::ShowIvaAnnForm);
    registerWindow(Function::SLibGiornFB, fiscal::ShowSLibGiornFBForm);
    registerWindow(Function::ChiuAperF, fiscal::chiusura::ShowChiuAperFForm);
    registerWindow(Function::StoChiuAper, fiscal::chiusura::ShowStoChiuAperForm);
    registerWindow(Function::StBilancio, fiscal::ShowStBilancioForm);
    registerWindow(Function::ExportPnota, fiscal::exportpnota::ShowExportPnotaForm);
    registerWindow(Function::CauRita, withholding::ShowCauRitaForm);
    registerWindow(Function::FattRa, withholding::ShowFattRaForm);
    registerWindow(Function::StRitAcc, withholding::ShowStRitAccForm);
    registerWindow(Function::StRappres, withholding::ShowStRappresForm);
    registerWindow(Function::StEnasarco, withholding::ShowStEnasarcoForm);
    // The hooks are filled in the same pass as the map. openWindow looks up the map before it
    // builds a window, so they are in place by the time a window of the road can use them.
    registerJournalHooks();
    registerSharedWindows();
    documents::RegistraSceltaEsplosione();
    grid::registerQueryTool(&querytool::strumentoQuery());
}

} // namespace entry
