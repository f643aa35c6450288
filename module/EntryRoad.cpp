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
#include "stock/ProgressiviSospesi.h"

#include <QApplication>

#include <map>
#include <memory>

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

// Builds the function's window over what the road opened and hands it the
// session and data module: the window frees them when it goes. Without a
// window they go when the road ends.
void openWindow(Function f, OwnedSession opened, int idFinestra)
{
    TTabXForm *s = opened.session.get();
    // The program is ending (a signal came while the road showed a
    // message): nothing more is done on its archive.
    if (ui::fineInCorso())
        return;
    // The module's own tables, columns and indexes, before any window works
    // on an archive that another program of the suite created.
    if (s->IBDatabase1.connected()) {
        session::AggiornaArchivio(s->IBDatabase1, moduleArchiveAdditions());
        // The stock totals a save left owed (the program stopped after its
        // commit, or another user held a totals row): brought up to date at
        // any opening, whatever the function, without waiting for another
        // user; what is held stays owed for the next save or opening. With
        // nothing owed, one look at an empty table.
        const stock::EsitoSospesi esito = stock::SaldaProgressiviSospesi(s, 0);
        if (!esito.riuscito)
            qWarning("Progressivi di magazzino ancora da ricalcolare: %s", qUtf8Printable(esito.motivo));
    }
    auto it = factories().find(f);
    if (it == factories().end() || !it->second)
        return;
    ModuleWindow *w = it->second(opened.dataModule.get(), s);
    if (!w)
        return;
    w->takeOwnership(std::move(opened));
    s->ScritturaHandleDiApertura(idFinestra, qint64(w->winId()));
    w->show();
}

// The session of the entry point's user; empty when the user database or
// the user cannot be read (already said to the user).
std::unique_ptr<TTabXForm> sessioneUtente(int utente)
{
    auto s = std::make_unique<TTabXForm>(nullptr, 0);
    if (!s->userDatabaseOk() || ui::fineInCorso())
        return nullptr;
    if (!s->SetUserPerNum(utente)) {
        // An unknown user, or a user database that cannot be read: no
        // window opens on an empty name and firm.
        ui::error(s->ErroreUtente());
        return nullptr;
    }
    return s;
}

void entryRoad(Function f, int utente, int idFinestra)
{
    auto s = sessioneUtente(utente);
    if (!s)
        return;
    auto dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, s.get());
    OwnedSession opened(std::move(dm), std::move(s));
    if (!opened.session->IBDatabase1.connected())
        return;
    openWindow(f, std::move(opened), idFinestra);
}

void otherRoad(Function f, int utente, int idFinestra)
{
    auto s = sessioneUtente(utente);
    if (!s)
        return;
    if (f == Function::RiepFat)
        s->InserisciQRV(QStringLiteral("BinDir"), s->CaricaParametro(QStringLiteral("Directory bin")));
    s->InserisciQRV(QStringLiteral("Archivio"), s->CaricaParametro(QStringLiteral("Archivio")));
    s->IBDatabase1.disconnect();
    if (s->GetV(QStringLiteral("Archivio")).trimmed().isEmpty())
        ui::error(QStringLiteral("Errore apertura archivio")); // no archive named: nothing to open or create
    else
        s->ConnettiDatabase1(QStringLiteral("Archivio"));
    std::unique_ptr<QObject> dm;
    if (f == Function::RiepFat)
        dm = std::make_unique<documents::TDataModuleBruvoElab>(nullptr, s.get());
    else
        dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, s.get());
    openWindow(f, OwnedSession(std::move(dm), std::move(s)), idFinestra);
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
        if (ui::fineInCorso())
            return 0; // the program is ending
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
