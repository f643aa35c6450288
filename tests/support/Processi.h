#pragma once
// Waiting for a process a test started: for its answer and for its end, on
// the condition and never on a fixed time that a loaded machine overruns.
// The limit is only the suite's guard against a process that never
// answers; it stays under ctest's own per-test limit, so that a test that
// meets it fails saying so rather than being killed unheard.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace qt {

// Long enough for any process of the suite on a machine running other
// suites beside it.
inline constexpr int kLimiteProcessoMs = 200000;

// The next line of the process that starts with "@" (without it); what it
// wrote before goes to `uscita`. "(nessuna risposta)" and what it wrote to
// its error output when it ended or the limit ran out first.
inline QString rispostaDi(QProcess &p, QString *uscita = nullptr, int limiteMs = kLimiteProcessoMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        while (p.canReadLine()) {
            const QString r = QString::fromUtf8(p.readLine()).trimmed();
            if (uscita)
                *uscita += r + QLatin1Char('\n');
            if (r.startsWith(QLatin1Char('@')))
                return r.mid(1);
        }
        if (p.state() == QProcess::NotRunning || t.elapsed() >= limiteMs)
            break;
        p.waitForReadyRead(200);
    }
    return QStringLiteral("(nessuna risposta) ") + QString::fromUtf8(p.readAllStandardError());
}

// The process's end: true when it ended (by itself, or killed before);
// false when the limit ran out first, and then it is killed and reaped, so
// that nothing of it outlives the test (a QProcess destroyed while running
// would otherwise be left to its destructor).
inline bool attendiFine(QProcess &p, int limiteMs = kLimiteProcessoMs)
{
    if (p.state() == QProcess::NotRunning || p.waitForFinished(limiteMs))
        return true;
    p.kill();
    p.waitForFinished(-1);
    return false;
}

// A process that ends with its owner: killed and reaped when still running,
// so that a test stopped half way leaves nothing of it behind.
class ProcessoFiglio : public QProcess {
public:
    ~ProcessoFiglio() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished(-1);
        }
    }
};

} // namespace qt
