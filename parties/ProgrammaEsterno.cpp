/*
 * Starts a program, hands it its input and polls until it ends, the user cancels or the time limit
 * passes. The flags of the returned EsitoProgramma tell these outcomes apart, and the exit code
 * counts only when terminato is set.
 */
#include "parties/ProgrammaEsterno.h"

#include "platform/ui/Interaction.h"

#include <QElapsedTimer>
#include <QProcess>

namespace parties {

EsitoProgramma EseguiEAttendi(const Programma &p)
{
    EsitoProgramma e;
    QProcess proc;
    proc.setProgram(p.percorso);
    proc.setArguments(p.argomenti);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.start();
    if (!proc.waitForStarted(30000)) {
        e.errore = proc.errorString();
        return e;
    }
    e.avviato = true;
    if (!p.ingresso.isEmpty())
        proc.write(p.ingresso);
    proc.closeWriteChannel();

    QElapsedTimer t;
    t.start();
    ui::current().progressBegin(p.titolo, p.testo, 0);
    for (;;) {
        if (proc.waitForFinished(100)) {
            e.terminato = true;
            break;
        }
        // waitForFinished() also answers false for a process that has already ended, so the state
        // is checked before cancelling or timing out.
        if (proc.state() == QProcess::NotRunning) {
            e.terminato = true;
            break;
        }
        // The output is read only to empty QProcess's buffers, which would otherwise grow with a
        // talkative program.
        proc.readAllStandardOutput();
        proc.readAllStandardError();
        if (!ui::current().progressStep(0, p.testo)) {
            e.annullato = true;
            break;
        }
        if (p.tempoMassimoSecondi > 0 && t.elapsed() > qint64(p.tempoMassimoSecondi) * 1000) {
            e.scaduto = true;
            break;
        }
    }
    ui::current().progressEnd();
    if (!e.terminato) {
        proc.kill();
        proc.waitForFinished(5000);
        return e;
    }
    e.codiceUscita = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return e;
}

} // namespace parties
