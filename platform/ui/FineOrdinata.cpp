#include "platform/ui/FineOrdinata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {
std::atomic<bool> g_fine{false};
int g_pipe[2] = {-1, -1};
QPointer<QSocketNotifier> g_notifier;
bool g_chiusuraAvviata = false;

const int kSegnali[] = {SIGTERM, SIGINT};

// The end as the application knows it: the host and the module it loads
// each have their own copy of this layer, and a signal reaches the copy
// whose handler is in place; both must stop asking and working.
const char *const kProprieta = "quadrel.fineInCorso";

void segnaFine()
{
    g_fine.store(true);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(kProprieta, true);
}

// Signal context: only an atomic store and a write().
void alSegnale(int)
{
    g_fine.store(true);
    if (g_pipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t r = ::write(g_pipe[1], &c, 1);
    }
}

// Main thread, between two events.
void chiudiTutto()
{
    if (g_chiusuraAvviata)
        return;
    g_chiusuraAvviata = true;
    segnaFine();
    // Modal dialogs first (their loops end), then every window, each with
    // its own close: positions stored, work in progress abandoned, sessions
    // freed when the deletions run.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    // After the deletions that the closes posted: end every event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}
} // namespace

bool installaFineOrdinata()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (!g_notifier) {
        if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return false;
        }
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
        QObject::connect(g_notifier.data(), &QSocketNotifier::activated, app, [] {
            char buf[16];
            while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            }
            chiudiTutto();
        });
    }
    for (int sig : kSegnali) {
        struct sigaction attuale = {};
        ::sigaction(sig, nullptr, &attuale);
        if (!(attuale.sa_flags & SA_SIGINFO) && attuale.sa_handler == &alSegnale)
            continue;
        struct sigaction nuova = {};
        nuova.sa_handler = &alSegnale;
        sigemptyset(&nuova.sa_mask);
        nuova.sa_flags = SA_RESTART;
        ::sigaction(sig, &nuova, nullptr);
    }
    return true;
}

bool fineInCorso()
{
    if (g_fine.load())
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread() && app->property(kProprieta).toBool();
}

void avviaFine()
{
    segnaFine();
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { chiudiTutto(); });
}

} // namespace ui
