#pragma once
// Waiting in widget tests: the event loop runs (timers fire) for a time, or
// until a condition holds. Waits on a timer of the code under test use the
// second form with a generous limit, so that a loaded machine, where a
// timer fires late, does not fail the test.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qt {

// Runs the event loop for `ms` milliseconds.
inline void attendi(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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
