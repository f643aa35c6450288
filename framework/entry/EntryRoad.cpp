/*
 * Takes a call for one of the module's functions through to an open window. run() looks the
 * function up in the table, sets the formats and picks one of two roads; each builds a session,
 * then a data module on it, and hands both to openWindow(), which asks the function's registered
 * factory for the window. Until a window exists, the code here owns session and data module and
 * deletes them on each early return, data module first. The factory map fills itself on first use,
 * so windows can be registered or looked up without a setup call.
 */
#include "framework/entry/EntryRoad.h"

#include "documents/TDataModuleBruvoElab.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Traduzioni.h"

#include <QApplication>

#include <map>

namespace entry {

void registerAllWindows(); // WindowTable.cpp

namespace {
std::map<Function, WindowFactory> &factories()
{
    static std::map<Function, WindowFactory> f;
    static bool init = false;
    if (!init) {
        // Set before the call, not after: registerAllWindows() goes through registerWindow(),
        // which comes back into factories(), and a flag still false would start the registration
        // again without end.
        init = true;
        registerAllWindows();
    }
    return f;
}

void openWindow(Function f, QObject *dm, TTabXForm *s, int idFinestra)
{
    auto it = factories().find(f);
    // registerWindow() accepts an empty std::function too, and calling one throws, so both cases
    // are tested.
    if (it == factories().end() || !it->second) {
        // No window for this function yet: free what the road built.
        delete dm;
        delete s;
        return;
    }
    ModuleWindow *w = it->second(dm, s);
    // The factories in registerAllWindows() cast the data module to the type they need and return
    // null when it is another one; nothing has taken the two objects then, so they are freed here.
    if (!w) {
        delete dm;
        delete s;
        return;
    }
    // winId() makes Qt create the native window if there is none yet, so the handle is recorded
    // under idFinestra before the window shows.
    const qint64 handle = qint64(w->winId());
    s->ScritturaHandleDiApertura(idFinestra, handle);
    w->setOpenedByEntryPoint(true);
    w->show();
}

void entryRoad(Function f, int utente, int idFinestra)
{
    auto *s = new TTabXForm(nullptr, 0);
    if (!s->userDatabaseOk()) {
        delete s;
        return;
    }
    s->SetUserPerNum(utente);
    auto *dm = new TDataModuleQuadrel(nullptr, s);
    // The connection is tested once the data module is built, so a failure here has two objects to
    // free; the module was given the session and goes first.
    if (!s->IBDatabase1.connected()) {
        delete dm;
        delete s;
        return;
    }
    openWindow(f, dm, s, idFinestra);
}

void otherRoad(Function f, int utente, int idFinestra)
{
    auto *s = new TTabXForm(nullptr, 0);
    if (!s->userDatabaseOk()) {
        delete s;
        return;
    }
    s->SetUserPerNum(utente);
    if (f == Function::RiepFat)
        s->InserisciQRV(QStringLiteral("BinDir"), s->CaricaParametro(QStringLiteral("Directory bin")));
    // The parameters are read before the connection is dropped; the archive name stays in the
    // session under "Archivio", the key the reconnection below is given.
    s->InserisciQRV(QStringLiteral("Archivio"), s->CaricaParametro(QStringLiteral("Archivio")));
    s->IBDatabase1.disconnect();
    if (s->GetV(QStringLiteral("Archivio")).trimmed().isEmpty())
        ui::error(QStringLiteral("Errore apertura archivio")); // no archive named: nothing to open or create
    else
        s->ConnettiDatabase1(QStringLiteral("Archivio"));
    // The invoice summary needs a different data module class; the common type is QObject, and the
    // factory casts it back.
    QObject *dm = nullptr;
    if (f == Function::RiepFat)
        dm = new TDataModuleBruvoElab(nullptr, s);
    else
        dm = new TDataModuleQuadrel(nullptr, s);
    openWindow(f, dm, s, idFinestra);
}
} // namespace

const std::vector<FunctionInfo> &functions()
{
    // The list runs opposite to the enum: Partita is the first enumerator but has ordinal 29,
    // ExportPnota the last with ordinal 1. An enum value is therefore no index into it, and info()
    // searches.
    static const std::vector<FunctionInfo> list = {
        {Function::ExportPnota, "ShowExportPnotaFormX", 1, true, false, "IVA, libri fiscali e chiusure", "Esportazione prima nota"},
        {Function::StRappres, "ShowStRappresFormX", 2, true, false, "Ritenute d'acconto", "Lettere agenti"},
        {Function::AcqFtElCli, "ShowAcqFtElCliFormX", 3, true, false, "Contabilizzazione fatture", "Acquisizione fatture elettroniche clienti"},
        {Function::IvaAnn, "ShowIvaAnnFormX", 4, true, false, "IVA, libri fiscali e chiusure", "Dati IVA annuali"},
        {Function::StEnasarco, "ShowStEnasarcoFormX", 5, true, false, "Ritenute d'acconto", "Lettere ENASARCO"},
        {Function::StRitAcc, "ShowStRitAccFormX", 6, true, false, "Ritenute d'acconto", "Lettere ritenute d'acconto"},
        {Function::CauRita, "ShowCauRitaFormX", 7, true, false, "Ritenute d'acconto", "Causali ritenute"},
        {Function::FattRa, "ShowFattRaFormX", 8, true, false, "Ritenute d'acconto", "Archivio fatture con ritenuta"},
        {Function::StPartMulti, "ShowStPartMultiFormX", 9, true, false, "Prima nota e partitari", "Stampa partitari"},
        {Function::StoChiuAper, "ShowStoChiuAperFormX", 10, true, false, "IVA, libri fiscali e chiusure", "Storico chiusure e aperture"},
        {Function::ChiuAperF, "ShowChiuAperFFormX", 11, true, false, "IVA, libri fiscali e chiusure", "Chiusura e apertura conti"},
        {Function::StBilancio, "ShowStBilancioFormX", 12, true, false, "IVA, libri fiscali e chiusure", "Stampa bilancio"},
        {Function::SLiqIvaFB, "ShowSLiqIvaFBFormX", 13, true, false, "IVA, libri fiscali e chiusure", "Liquidazione IVA periodica"},
        {Function::SLibGiornFB, "ShowSLibGiornFBFormX", 14, true, false, "IVA, libri fiscali e chiusure", "Libro giornale"},
        {Function::SRegIvaFB, "ShowSRegIvaFBFormX", 15, true, false, "IVA, libri fiscali e chiusure", "Stampa registri IVA"},
        {Function::CauPagF, "ShowCauPagFFormX", 16, true, false, "Tabelle contabili", "Causali pagamento fornitori"},
        {Function::CauPagC, "ShowCauPagCFormX", 17, true, false, "Tabelle contabili", "Causali pagamento clienti"},
        {Function::IniFtInt, "ShowIniFtIntFormX", 18, false, false, "Tabelle contabili", "Parametri fatture INTRA"},
        {Function::Sottoconti, "ShowSottocontiFormX", 19, false, false, "Piano dei conti", "Sottoconti"},
        {Function::Conti, "ShowContiFormX", 20, false, false, "Piano dei conti", "Conti"},
        {Function::Mastri, "ShowMastriFormX", 21, false, false, "Piano dei conti", "Mastri"},
        {Function::RiepFat, "ShowRiepFatFormX", 22, false, true, "Documenti", "Riepilogo mensile fatture"},
        {Function::Causali, "ShowCausaliFormX", 23, false, false, "Tabelle contabili", "Causali contabili"},
        {Function::RegIva, "ShowRegIvaFormX", 24, false, false, "Tabelle contabili", "Registri IVA"},
        {Function::TipoReg, "ShowTipoRegFormX", 25, false, false, "Tabelle contabili", "Tipi registro IVA"},
        {Function::ContFtCar, "ShowContFtCarFormX", 26, false, true, "Contabilizzazione fatture", "Contabilizzazione fatture di acquisto"},
        {Function::ContFt, "ShowContFtFormX", 27, false, true, "Contabilizzazione fatture", "Contabilizzazione fatture di vendita"},
        {Function::Impo, "ShowImpoFormX", 28, true, false, "Tabelle contabili", "Impostazioni contabilità"},
        {Function::Partita, "ShowPartitaFormX", 29, true, false, "Prima nota e partitari", "Prima nota"},
    };
    return list;
}

const FunctionInfo &info(Function f)
{
    for (const FunctionInfo &i : functions())
        if (i.function == f)
            return i;
    // A value outside the table gets the first entry, ExportPnota, so the reference is valid
    // whatever comes in.
    return functions().front();
}

// Replaces an earlier factory for the same function; the default windows are already in the map by
// then, so a registration made from elsewhere wins over them.
void registerWindow(Function f, WindowFactory factory) { factories()[f] = std::move(factory); }
void unregisterWindow(Function f) { factories().erase(f); }
bool hasWindow(Function f) { return factories().count(f) > 0; }
WindowFactory windowFactory(Function f)
{
    auto it = factories().find(f);
    return it == factories().end() ? WindowFactory() : it->second;
}

// The 0 says nothing about the outcome: it is the same for a missing application, a failed road
// and an open window.
int run(Function f, int utente, int idFinestra)
{
    try {
        if (!QApplication::instance())
            return 0; // the host must run a Qt application
        const FunctionInfo &fi = info(f);
        fmt::setEntryFormats(fi.sixFormats);
        // Standard buttons and dialogs speak Italian whatever the host did.
        ui::caricaTraduzioniQt();
        ui::guard([&] {
            if (fi.otherRoad)
                otherRoad(f, utente, idFinestra);
            else
                entryRoad(f, utente, idFinestra);
        });
    } catch (...) {
    }
    return 0;
}

} // namespace entry
