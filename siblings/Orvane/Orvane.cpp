// The search form library: ShowQXVRicercheFormY reads the descriptor, opens
// the user's firm archive, checks every table and column it names against
// the catalogue, shows the search window modally and answers with the
// chosen row's return value(s).

#include "QXVRicercheForm.h"
#include "QXVTabellaForm.h"

#include "contracts/QXVFormTabella.h"

#include "contracts/QXVDescrittore.h"
#include "platform/core/Paths.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QFileInfo>

#include <cstdint>

namespace {

// The user's firm archive: the parameter "Archivio" of the user's current
// company in the host's user database.
QString archivioUtente(int utente)
{
    // Reads the user's current DITTA first, then the Archivio value stored for that user and firm,
    // both in one transaction. An absent user database gives an empty string, which the callers
    // report as an archive not found. Database exceptions are not caught here and reach the
    // callers' handlers.
    const QString userDb = platform::hostFolder() + "user/user.fdb";
    if (!QFileInfo::exists(userDb))
        return QString();
    db::Database u;
    db::ConnectParams p;
    p.database = userDb;
    u.connect(p);
    db::Transaction tr(u, db::TransactionParams::readCommitted());
    tr.start();
    db::Query d(u, &tr, "SELECT DITTA FROM UTENTI WHERE CODICE = ?");
    d.bind(0, QString::number(utente));
    const QString ditta = d.scalar().toString();
    db::Query a(u, &tr, "SELECT VALORE FROM TABQUORVEN WHERE UTENTE = ? AND INTESTAZIONE = ? AND PARAMETRO = ?");
    a.bind(0, QString::number(utente));
    a.bind(1, ditta);
    a.bind(2, QStringLiteral("Archivio"));
    const QString archivio = a.scalar().toString();
    tr.commit();
    return archivio;
}

// Copies the text as UTF-16 units into the caller's buffer. The capacity counts the closing zero
// too: with a capacity of 8 at most 7 units are copied and longer text is cut. A null buffer, or a
// capacity of 0 or less, writes nothing.
void scrivi(const QString &testo, char16_t *risposta, int32_t capacita)
{
    if (!risposta || capacita <= 0)
        return;
    const int n = std::min<int>(int(testo.size()), capacita - 1);
    for (int i = 0; i < n; ++i)
        risposta[i] = char16_t(testo[i].unicode());
    risposta[n] = u'\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ShowQXVRicercheFormY(int32_t utente, int32_t handle,
                                                                           const char *descrittore,
                                                                           char16_t *risposta, int32_t capacita)
{
    Q_UNUSED(handle);
    // Emptied before anything can fail, so that a warning, an exception or a cancelled search
    // leaves the caller an empty string instead of whatever the buffer held.
    scrivi(QString(), risposta, capacita);
    try {
        QXVDescrittore d;
        if (!descrittore || !QXVDescrittore::leggi(QString::fromUtf8(descrittore), d)) {
            ui::warning(QStringLiteral("Attenzione: descrittore di ricerca non valido"));
            return;
        }
        const QString archivio = archivioUtente(utente);
        if (archivio.isEmpty() || !QFileInfo::exists(archivio)) {
            ui::warning(QStringLiteral("Attenzione: archivio dell'utente non trovato"));
            return;
        }
        db::Database db;
        db::ConnectParams p;
        p.database = archivio;
        db.connect(p);

        // The form joins these names into its SQL text, because a placeholder can stand for a
        // value but not for an identifier. They are gathered here so that each one is checked
        // against the catalogue before the form builds a query.
        QStringList campi;
        for (const auto &c : d.CampiRic)
            campi << c.first;
        campi << d.CampiRitorno;
        if (!d.FocusIniziale.isEmpty()) // a descriptor may leave the first field to the form
            campi << d.FocusIniziale;
        // The filter column is checked only when the filter is on; otherwise its name is never
        // used and may be blank.
        if (d.ConFiltro)
            campi << d.FiltroCampo;
        for (const auto &c : d.Posiziona)
            campi << c.first;
        if (!db.tableExists(d.NomeTabella)) {
            ui::warning("Attenzione: tabella \"" + d.NomeTabella + "\" inesistente");
            return;
        }
        for (const QString &c : campi) {
            if (!db.columnExists(d.NomeTabella, c)) {
                ui::warning("Attenzione: campo \"" + c + "\" inesistente nella tabella \"" + d.NomeTabella + "\"");
                return;
            }
        }
        QXVRicercheForm form(db, d, utente);
        // The form object outlives its window, so the selected row can still be read once the
        // modal loop has ended. Being declared after db, it is also destroyed before the
        // connection it works on.
        if (ui::execModal(&form) == QDialog::Accepted)
            scrivi(form.risposta(), risposta, capacita);
    } catch (const std::exception &e) {
        // The exception ends here as a message, since this function is called through a C
        // interface.
        ui::error(QStringLiteral("Errore nella ricerca:\r\n") + QString::fromUtf8(e.what()));
    }
}

extern "C" __attribute__((visibility("default"))) void ShowQXVFormY(int32_t utente, int32_t handle,
                                                                   const char *descrizione)
{
    Q_UNUSED(handle);
    try {
        DescrizioneTabella d;
        if (!descrizione || !DescrizioneTabella::leggi(QString::fromUtf8(descrizione), d)) {
            ui::warning(QStringLiteral("Attenzione: descrizione della tabella non valida"));
            return;
        }
        const QString archivio = archivioUtente(utente);
        if (archivio.isEmpty() || !QFileInfo::exists(archivio)) {
            ui::warning(QStringLiteral("Attenzione: archivio dell'utente non trovato"));
            return;
        }
        db::Database db;
        db::ConnectParams p;
        p.database = archivio;
        db.connect(p);
        QString errore;
        // When verifica refuses the description, errore holds the text for the user and the form
        // is never built.
        if (!d.verifica(db, errore)) {
            ui::warning(errore);
            return;
        }
        QXVTabellaForm form(db, d);
        ui::execModal(&form);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nella tabella:\r\n") + QString::fromUtf8(e.what()));
    }
}
