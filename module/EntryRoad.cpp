#include "module/EntryRoad.h"

#include "documents/TDataModuleBruvoElab.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "module/ArchiveAdditions.h"
#include "platform/core/Formats.h"
#include "platform/ui/FineOrdinata.h"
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
        init = true;
        registerAllWindows();
    }
    return f;
}

void openWindow(Function f, QObject *dm, TTabXForm *s, int idFinestra)
{
    // The module's own tables, columns and indexes, before any window works
    // on an archive that another program of the suite created.
    if (s->IBDatabase1.connected())
        session::AggiornaArchivio(s->IBDatabase1, moduleArchiveAdditions());
    auto it = factories().find(f);
    if (it == factories().end() || !it->second) {
        // No window for this function yet: free what the road built.
        delete dm;
        delete s;
        return;
    }
    ModuleWindow *w = it->second(dm, s);
    if (!w) {
        delete dm;
        delete s;
        return;
    }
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
    if (!s->SetUserPerNum(utente)) {
        // An unknown user, or a user database that cannot be read: no
        // window opens on an empty name and firm.
        ui::error(s->ErroreUtente());
        delete s;
        return;
    }
    auto *dm = new TDataModuleQuadrel(nullptr, s);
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
    if (!s->SetUserPerNum(utente)) {
        // An unknown user, or a user database that cannot be read: no
        // window opens on an empty name and firm.
        ui::error(s->ErroreUtente());
        delete s;
        return;
    }
    if (f == Function::RiepFat)
        s->InserisciQRV(QStringLiteral("BinDir"), s->CaricaParametro(QStringLiteral("Directory bin")));
    s->InserisciQRV(QStringLiteral("Archivio"), s->CaricaParametro(QStringLiteral("Archivio")));
    s->IBDatabase1.disconnect();
    if (s->GetV(QStringLiteral("Archivio")).trimmed().isEmpty())
        ui::error(QStringLiteral("Errore apertura archivio")); // no archive named: nothing to open or create
    else
        s->ConnettiDatabase1(QStringLiteral("Archivio"));
    QObject *dm = nullptr;
    if (f == Function::RiepFat)
        dm = new TDataModuleBruvoElab(nullptr, s);
    else
        dm = new TDataModuleQuadrel(nullptr, s);
    openWindow(f, dm, s, idFinestra);
}
} // namespace

void registerWindow(Function f, WindowFactory factory) { factories()[f] = std::move(factory); }
void unregisterWindow(Function f) { factories().erase(f); }
bool hasWindow(Function f) { return factories().count(f) > 0; }
WindowFactory windowFactory(Function f)
{
    auto it = factories().find(f);
    return it == factories().end() ? WindowFactory() : it->second;
}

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
        // After the road's first connection, which gave the database client
        // its own handler of SIGTERM and SIGINT: the module's windows close
        // in order on those signals and the program ends.
        ui::installaFineOrdinata();
    } catch (...) {
    }
    return 0;
}

} // namespace entry
