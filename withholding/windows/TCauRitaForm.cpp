/*
 * Runs the table window for withholding reasons by supplying what the generic window asks for:
 * settings, query, locking, guarded writing, new codes and the check before a deletion. The two
 * frames are created first and then handed to Inizializzazione, which ties them to the window.
 * Reads on the reasons go through CausaliRitenute on the session's database, and locks go through
 * the data module. Codes travel as strings, although the key is a number.
 */
#include "withholding/windows/TCauRitaForm.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/session/TTabXForm.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"
#include "withholding/CausaliRitenute.h"
#include "withholding/Valori.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace withholding {

// ---------------------------------------------------------------------------
namespace {
TTabellaForm::Impostazioni impostazioniCauRita()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Causali ritenute d'acconto");
    imp.tabella = QStringLiteral("CAURITA");
    imp.colonnaChiave = QStringLiteral("CODICE");
    // Goes together with ChiediNuovaChiave, which lets only integers through as new keys.
    imp.chiaveNumerica = true;
    imp.situazioneFinestra = 59;
    imp.situazioneGriglia = 60;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione della causale?");
    return imp;
}
} // namespace

TCauRitaForm::TCauRitaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent)
    : tablewindows::TTabellaContabile(dm, impostazioniCauRita(), parent)
{
    setObjectName(QStringLiteral("CauRitaForm"));
    CauRitaEditFrame1 = new TCauRitaEdit1Frame(this);
    CauRitaEditFrame2 = new TCauRitaEdit2Frame(this);
    // Needs both frames, so it comes after their construction.
    Inizializzazione(CauRitaEditFrame1, CauRitaEditFrame2);
}

db::Sql TCauRitaForm::TestoQuery() const
{
    return withholding::CausaliRitenute::TestoQuery();
}

bool TCauRitaForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockCauRita(chiave, blocca); }

void TCauRitaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    // The write is passed on as a callback together with the key and the in-use message, so it is
    // scriviSottoBlocco that decides whether and when it runs.
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::CauRita, {chiave}, TestoInUso(), scrivi);
}

QString TCauRitaForm::CodiceProposto()
{
    return QString::number(withholding::CausaliRitenute(Sessione()->IBDatabase1).CodiceProposto());
}

// Asks again until the code is usable or the user cancels. Cancelling returns false and leaves
// chiave untouched. The typed text stays in testo, so after a warning the user corrects it instead
// of starting over from the proposed code.
bool TCauRitaForm::ChiediNuovaChiave(QString &chiave)
{
    QString testo = CodiceProposto();
    for (;;) {
        if (!ui::input(QStringLiteral("Nuovo"), QStringLiteral("Inserire il codice:"), testo))
            return false;
        const QString t = testo.trimmed();
        if (t.isEmpty()) {
            ui::warning(QStringLiteral("Inserire un codice"));
            continue;
        }
        qint32 n = 0;
        // -1 is what an unreadable code turns into: it is refused alike.
        if (!withholding::intero(t, &n) || n == -1) {
            ui::warning(QStringLiteral("Il codice deve essere numerico"));
            continue;
        }
        // The number is turned back into text for the search and for the result, so spaces or
        // another spelling of the same number cannot pass as a different key.
        if (EsisteChiave(QString::number(n))) {
            ui::warning(QStringLiteral("Il codice inserito è già stato usato"));
            continue;
        }
        chiave = QString::number(n);
        return true;
    }
}

QString TCauRitaForm::VerificaUtilizzo(const QString &chiave)
{
    // A supplier that refers to the reason blocks the operation with this message; an empty string
    // means no such use was found.
    if (withholding::CausaliRitenute(Sessione()->IBDatabase1).UsataDaFornitori(chiave.toLongLong()))
        return QStringLiteral("Attenzione: questa causale è usata nei dati per le ritenute d'acconto di almeno un "
                              "fornitore.\nImpossibile procedere");
    return QString();
}

ModuleWindow *ShowCauRitaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    // A null pointer or another kind of data module opens no window and gives back null, which the
    // caller has to expect.
    return dm ? new TCauRitaForm(dm) : nullptr;
}

} // namespace withholding
