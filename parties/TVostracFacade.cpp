/*
 * Checks the parameters of a run of the external vostrac program, builds its argument list, runs
 * it and turns a failed run into an exception with a message in Italian for the user.
 * VerificaParametri has to come before Esegui: it fills in an empty DirectoryProgramma, which
 * PercorsoProgramma reads on each call, and Esegui repeats none of its checks.
 */
#include "parties/TVostracFacade.h"

#include "parties/ProgrammaEsterno.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace parties {

namespace {
[[noreturn]] void errore(const QString &m) { throw std::runtime_error(m.toStdString()); }
} // namespace

TVostracFacade::TVostracFacade(QObject *owner) : QObject(owner) {}

QString TVostracFacade::PercorsoProgramma() const
{
    return platform::withSlash(DirectoryProgramma) + QStringLiteral("vostrac");
}

void TVostracFacade::VerificaParametri()
{
    // Does not return, because errore throws, so the checks stop at the first missing parameter.
    // CodiceSoggetto is not checked and may be passed on empty.
    const auto manca = [](const char *nome) {
        errore(QStringLiteral("Errore di sistema, parametro \"%1\" non specificato").arg(QLatin1String(nome)));
    };
    if (Utente == 0)
        manca("UTENTE");
    if (Ditta.isEmpty())
        manca("DITTA");
    if (TipoSoggetto.isNull())
        manca("TIPOSOGGETTO");
    if (PIva.isEmpty())
        manca("PIVA");
    if (ApiToken.isEmpty())
        manca("APITOKEN");
    // The default is stored in the member, so the checks below and the later run use the same
    // folder.
    if (DirectoryProgramma.isEmpty())
        DirectoryProgramma = platform::findCaseInsensitive(platform::hostFolder() + QStringLiteral("Vostrac"));
    if (!QFileInfo(DirectoryProgramma).isDir())
        errore(QStringLiteral("Directory \"%1\" non trovata").arg(QDir::toNativeSeparators(DirectoryProgramma)));
    if (!QFileInfo(PercorsoProgramma()).isFile())
        errore(QStringLiteral("File \"%1\" non trovato").arg(PercorsoProgramma()));
}

QStringList TVostracFacade::Argomenti() const
{
    // Each option and its value are separate list elements, so a value with spaces needs no
    // quoting.
    return {QStringLiteral("-UTENTE"), QString::number(Utente), QStringLiteral("-DITTA"), Ditta,
            QStringLiteral("-TIPOSOGGETTO"), QString(TipoSoggetto), QStringLiteral("-PIVA"), PIva,
            QStringLiteral("-CODICESOGGETTO"), CodiceSoggetto};
}

void TVostracFacade::Esegui()
{
    parties::Programma p;
    p.percorso = PercorsoProgramma();
    p.argomenti = Argomenti();
    // The newline ends the key, so the program can read it as one line.
    p.ingresso = ApiToken.toUtf8() + '\n';
    p.tempoMassimoSecondi = TempoMassimoSecondi;
    p.titolo = QStringLiteral("Nuovo da Partita IVA");
    p.testo = QStringLiteral("Ricerca dei dati della partita IVA ") + PIva + QStringLiteral(" in corso...");
    const parties::EsitoProgramma e = parties::EseguiEAttendi(p);
    // A run that did not start is reported first, as only then does the message carry the reason
    // from the launcher.
    if (!e.avviato)
        errore(QStringLiteral("Fallita esecuzione %1:\n%2").arg(QStringLiteral("vostrac"), e.errore));
    if (e.annullato)
        errore(QStringLiteral("Operazione annullata dall'utente"));
    if (e.scaduto)
        errore(QStringLiteral("Il programma vostrac non ha risposto entro %1 secondi").arg(TempoMassimoSecondi));
}

} // namespace parties
