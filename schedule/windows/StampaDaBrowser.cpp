/*
 * Prints the instalments of the browser's current view by way of a temporary session.
 * StampaScadenze first makes sure that there is a view, that it can be taken and that it has rows,
 * and only then creates and fills the session, shows the bank-data notices for customers, composes
 * the request and runs it. Each failed step tells the user and ends the print. The session code is
 * shared with a local guard, which clears the session on the way out.
 */
#include "schedule/windows/StampaDaBrowser.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVXml.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/ControlliRiba.h"
#include "schedule/FlussoRiba.h"
#include "schedule/StampeScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/SegnalazioniScadForm.h"

#include <QApplication>

namespace schedule {

// The session must already be filled, because both the keys and the comparison are read through
// its code. The notices open with Chiudi alone, so the user can read them but is offered no
// choice.
bool IntScad_VerificaDatiStampa(TIntScadForm &browser, qint64 sessione)
{
    TDataModuleScadPagF &dm = *browser.DataModule();
    const ArrayOfInteger chiavi = schedule::ChiaviRiba(dm, int32_t(sessione));
    ArrayOfSegnalazioniScad segnalazioni;
    CheckDiscrepanzeDatiBancari(dm, int32_t(sessione), chiavi, segnalazioni);
    if (segnalazioni.empty())
        return true;
    MostraSegnalazioni(&browser, &dm, QStringLiteral("Errori banche"),
                       QStringLiteral("Elenco discrepanze dati banche anagrafica cliente/scadenze"), segnalazioni, 1);
    return false;
}

void StampaScadenze(TIntScadForm &browser)
{
    TDataModuleScadPagF &dm = *browser.DataModule();
    const schedule::ModoScadenze modo = browser.Modo();
    schedule::VistaScadenze vista;
    if (!browser.VistaCorrente(vista)) {
        ui::warning(QStringLiteral("Nessuna interrogazione selezionata"));
        return;
    }
    // Historical views skip this test. For the others, the call with true tells whether the view
    // can be taken, and the call with an empty key and false follows before the answer is looked
    // at, so it runs on both outcomes.
    if (!modo.storico) {
        const QString k = QString::number(vista.id);
        const bool preso = modo.fornitori() ? dm.CheckLockIntScaF(k, true) : dm.CheckLockIntScaC(k, true);
        if (modo.fornitori())
            dm.CheckLockIntScaF(QString(), false);
        else
            dm.CheckLockIntScaC(QString(), false);
        if (!preso) {
            ui::warning(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o "
                                       "è stata eliminata"));
            return;
        }
    }
    // Counting before the session exists means that an empty view ends here with nothing to clear.
    if (browser.EditaSca_ConteggioInterrogazione(true) == 0) {
        ui::warning(modo.storico ? QStringLiteral("Non sono state trovati dettagli per questa storicizzazione")
                                 : QStringLiteral("Non sono state trovate scadenze con i criteri impostati "
                                                  "nell'interrogazione corrente"));
        return;
    }
    schedule::SessioniScadenze sessioni(dm, modo);
    qint64 sessione = 0;
    // The temporary session goes in every case.
    struct Rimuovi {
        // References, not copies: the code is still 0 when the guard is built, and the destructor
        // must see the value assigned later.
        schedule::SessioniScadenze &sessioni;
        qint64 &sessione;
        ~Rimuovi()
        {
            // Still 0 when no code was obtained, so there is nothing to clear.
            if (!sessione)
                return;
            // A database error is reported here because an exception leaving a destructor would
            // end the program.
            try {
                sessioni.Azzera(sessione);
            } catch (const db::Error &e) {
                ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'azzeramento della sessione di "
                                                            "editazione scadenze:\r"),
                                             e));
            }
        }
    } rimuovi{sessioni, sessione};
    {
        // The inner block closes the waiting notice before the bank check or the print can open a
        // window of its own. Events are processed once so that the notice is drawn before the long
        // work starts.
        TComunicazioneForm avviso(&browser, QStringLiteral("Caricamento scadenze"), false);
        avviso.show();
        QApplication::processEvents();
        try {
            // The code is stored before the session is filled, so if Inizializza fails, the return
            // below still has the guard clear what was written.
            sessione = sessioni.NuovoCodiceSessione();
            sessioni.Azzera(sessione);
            sessioni.Inizializza(sessione, vista, browser.UtenteSessione(), browser.SituazioneGrigliaSessione());
        } catch (const db::Error &e) {
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la preparazione della stampa:\r"), e));
            return;
        }
    }
    // The print goes on whatever the check finds.
    if (!modo.fornitori())
        IntScad_VerificaDatiStampa(browser, sessione);
    stampa::TStQXVStampa richiesta;
    schedule::ComponiStampaScadenze(dm, modo, vista, sessione, QDate::currentDate(), richiesta);
    try {
        // An executor, when one is set, receives the composed request in place of the normal run.
        if (auto &esegui = schedule::EsecutoreStampaScadenze())
            esegui(richiesta);
        else
            richiesta.Esegui();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore durante la stampa:\r") + QString::fromUtf8(e.what()));
    }
}

} // namespace schedule
