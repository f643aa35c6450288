#pragma once
// The orderly end of the program on SIGTERM and SIGINT (a logout, a service
// manager, Ctrl+C in a terminal): every window closes as on a normal close,
// work in progress is abandoned rather than committed half, and the
// application's event loops end so that the process exits.
//
// The signal only wakes the main thread (a byte through a pipe); all the
// work happens there, between two events. While the end is under way the
// interaction layer asks nobody anything: messages go to the standard error
// and every question gets its cancelling answer.
//
// The database client installs its own handler of these signals the first
// time it is used (it then shuts the engine down and leaves the process
// running): the database layer keeps a program's own handlers across its
// attaches; installaFineOrdinata() also puts this handler back in place
// whenever another one took it.

namespace ui {

// Installs (or puts back) the handlers. Needs a running Q(Core)Application;
// returns false without one.
bool installaFineOrdinata();

// True from the moment a signal arrived, whether this copy of the layer or
// another one in the process (the host's, the module's) took it: the end
// is marked on the application too.
bool fineInCorso();

// Runs the end as if a signal had arrived (for tests and for callers that
// learn of the end in another way).
void avviaFine();

} // namespace ui
