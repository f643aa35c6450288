#pragma once
// The road every entry point takes: formats, session, data module, window.

#include "module/FunctionTable.h"

#include <functional>

class ModuleWindow;
class QObject;
class TTabXForm;

namespace entry {

// A window factory: builds the function's window over the data module it is
// given (TDataModuleQuadrel, or the document-processing one for the invoice
// summary). The window table (WindowTable.cpp) registers one per built
// function; tests may put their own in its place.
using WindowFactory = std::function<ModuleWindow *(QObject *dataModule, TTabXForm *session)>;
void registerWindow(Function f, WindowFactory factory);
void unregisterWindow(Function f);
bool hasWindow(Function f);
// The registered factory (empty when the function has no window).
WindowFactory windowFactory(Function f);

// Runs the road of one entry point; never throws, always returns 0.
int run(Function f, int utente, int idFinestra);

} // namespace entry
