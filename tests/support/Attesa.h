#pragma once
// Waiting in widget tests: the event loop runs (timers fire) until a
// condition holds, with a generous limit, so that a loaded machine, where a
// timer fires late, does not fail the test. There is no wait for a time: a
// test waits for what it expects to happen.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qt {

// Runs the event loop until `condizione` holds or `limiteMs` have passed;
// tells whether it holds.
template <typename F>
bool attendiFinche(F condizione, int limiteMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condizione()) {
        if (t.elapsed() >= limiteMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace qt
