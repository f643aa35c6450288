/*
 * Runs the external program `aplay` for one file and holds the caller in a local event loop until
 * the process ends, reports an error or passes limiteMs.
 */
#include "stock/RiproduttoreAplay.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <stdexcept>

namespace stock {

void RiproduttoreAplay::Riproduci(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Impossibile aprire il file %1").arg(file).toStdString());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop attesa;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&p, &QProcess::finished, &attesa, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &attesa, &QEventLoop::quit);
    QObject::connect(&limite, &QTimer::timeout, &attesa, &QEventLoop::quit);
    p.start(QStringLiteral("aplay"), {QStringLiteral("-q"), file});
    if (!p.waitForStarted(3000))
        return; // no player on this machine: nothing to hear
    limite.start(limiteMs);
    // The process may already have ended inside waitForStarted; its finished signal then came
    // before the loop ran, and exec would sit idle until the timer fired.
    if (p.state() != QProcess::NotRunning)
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(1000);
    }
}

} // namespace stock
