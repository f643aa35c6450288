/*
 * Runs the VAT registers window on top of the generic table window, which sees a register's key as
 * one string with type and number joined by a semicolon. The overrides that receive that string
 * split it with dividi and pass the parts on: locks to the data module, row writes to Numerazione,
 * usage checks to RegistriIva. The protocol check is the window's own action: it compares the
 * number stored in the register with the one computed from the journal, asks the user, and writes
 * the journal's number on a yes.
 */
#include "ledger/windows/TRegIvaForm.h"
#include "ledger/windows/CampiRegIva.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "ledger/windows/DelegatoSiNo.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/Numerazione.h"
#include "ledger/RegistriIva.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/NRegIvaForm.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace regiva;

namespace {
// The key spans two columns: CODICE is the main one and NUMERO is listed beside it, so a register
// is identified only by the pair. The order matches the "type;number" string built in
// ChiediNuovaChiave.
TTabellaForm::Impostazioni impostazioniRegIva()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Registri IVA");
    imp.tabella = QStringLiteral("REGIVA");
    imp.colonnaChiave = QStringLiteral("CODICE");
    imp.altreColonneChiave = {QStringLiteral("NUMERO")};
    imp.situazioneFinestra = 25;
    imp.situazioneGriglia = 26;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione del registro IVA?");
    imp.msgErroreInserimento = QStringLiteral("Errore interno durante l'inserimento del nuovo registro IVA:");
    return imp;
}
} // namespace

TRegIvaForm::TRegIvaForm(TDataModuleQuadrel *dm, QWidget *parent) : tablewindows::TTabellaContabile(dm, impostazioniRegIva(), parent)
{
    setObjectName(QStringLiteral("RegIvaForm"));
    // Both frames must exist before Inizializzazione, which receives them, and the connection
    // below needs the button that the first frame holds.
    FrameRegIvaEdit1_1 = new TFrameRegIvaEdit1(this);
    FrameRegIvaEdit2_1 = new TFrameRegIvaEdit2(this);
    connect(FrameRegIvaEdit1_1->ButtonCheckUltimoProtocollo, &QPushButton::clicked, this,
            [this] { ui::guard([this] { CheckUltimoProtocollo(); }); });
    // The delegate set after this call is a child of the grid, so it is deleted together with it.
    Inizializzazione(FrameRegIvaEdit1_1, FrameRegIvaEdit2_1);
    // The intra-EU mark reads as the edit page's check box says it.
    if (Griglia)
        Griglia->setItemDelegate(new DelegatoSiNo({QStringLiteral("REGISTROINTRA")}, Griglia));
}

// One call serves both values of blocca, and the data module's answer goes back unchanged.
bool TRegIvaForm::Blocca(const QString &chiave, bool blocca)
{
    const auto [tipo, numero] = dividi(chiave);
    return DataModule()->CheckLockRegIva(tipo, numero, blocca);
}

// Hands the write to the shared helper with the key as two separate values, type first and number
// second. TestoInUso() goes along as the message, the same text CheckUltimoProtocollo shows when
// it can't find the row again.
void TRegIvaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    const auto [tipo, numero] = dividi(chiave);
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::RegIva, {tipo, numero}, TestoInUso(), scrivi);
}

// Leaves chiave untouched and returns false unless the dialog is accepted.
bool TRegIvaForm::ChiediNuovaChiave(QString &chiave)
{
    TNRegIvaForm dialogo(this, DataModule());
    if (ui::execModal(&dialogo) != QDialog::Accepted)
        return false;
    // Going through toInt gives each number one spelling: type A with " 007 " becomes "A;7", so
    // the same register can't get two different key strings. Text that is not an integer would
    // become 0.
    chiave = dialogo.TipoSelezionato() + QLatin1Char(';') + QString::number(dialogo.NumeroInserito().trimmed().toInt());
    return true;
}

// Gives the key columns their values, the type as text and the number converted to an integer.
std::vector<TAssegnazione> TRegIvaForm::ValoriSegnaposto(const QString &chiave)
{
    const auto [tipo, numero] = dividi(chiave);
    return {Assegna(QStringLiteral("CODICE"), tipo), Assegna(QStringLiteral("NUMERO"), numero.toInt())};
}

qint64 TRegIvaForm::InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    return Numerazione::InserisciRegistro(tr, valori);
}

// The key travels apart from the values, as type and number, so the row to write is named by
// chiave whatever the values hold.
qint64 TRegIvaForm::AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave)
{
    const auto [tipo, numero] = dividi(chiave);
    return Numerazione::ScriviRegistro(tr, valori, tipo, numero);
}

qint64 TRegIvaForm::EliminaRiga(db::Transaction &tr, const QString &chiave)
{
    const auto [tipo, numero] = dividi(chiave);
    return Numerazione::EliminaRegistro(tr, tipo, numero);
}

// UsatoDa answers with the name of a table. PNOTA and CAUSALI each have their own message; any
// other answer gives an empty string, meaning there is nothing to report.
QString TRegIvaForm::VerificaUtilizzo(const QString &chiave)
{
    const auto [tipo, numero] = dividi(chiave);
    const QString tabella = ledger::RegistriIva(Sessione()->IBDatabase1).UsatoDa(tipo, numero.toInt());
    if (tabella == QLatin1String("PNOTA"))
        return QStringLiteral("Attenzione: questo registro IVA è usato in almeno una registrazione.\nImpossibile procedere");
    if (tabella == QLatin1String("CAUSALI"))
        return QStringLiteral("Attenzione: questo registro IVA è usato in almeno una causale.\nImpossibile procedere");
    return QString();
}

// For the key "A;7" the text is: CODICE "A" e numero 7. It is worded to continue a sentence, as
// the write step of CheckUltimoProtocollo does after "Il registro IVA con".
QString TRegIvaForm::DescrizioneChiave(const QString &chiave) const
{
    const auto [tipo, numero] = dividi(chiave);
    return QStringLiteral("CODICE \"") + tipo + QStringLiteral("\" e numero ") + numero;
}

// Static, so it needs no open window: the caller supplies the archive and the year. The number
// arrives as text and is converted here.
QString TRegIvaForm::ProtocolloPartitaDoppia(db::Database &archivio, const QString &tipo, const QString &numero,
                                             int anno)
{
    return ledger::RegistriIva(archivio).ProtocolloPartitaDoppia(tipo, numero.toInt(), anno);
}

// Works only while the window is in the Consultazione state and has at least one row. It then
// fills a ModificaBloccata with a question step and a write step and hands both to
// ModificaConBlocco.
void TRegIvaForm::CheckUltimoProtocollo()
{
    if (Stato() != Consultazione)
        return;
    if (RigheQuery() == 0) {
        ui::warning(QStringLiteral("Nessun record selezionato"));
        return;
    }
    const QString chiave = ChiaveDiRiga(RigaCorrente());
    const auto [tipo, numero] = dividi(chiave);
    // Named copies are taken because C++17 lambdas can't capture structured bindings, and both
    // steps below need these values.
    const QString tipoRegistro = tipo, numeroRegistro = numero;
    // Shared by the two steps: chiedi fills it and scrivi reads it, so the write makes sense only
    // after the question has returned true. Both lambdas capture locals by reference and must not
    // outlive this function.
    QString p;
    // The lock stays held through the questions and the update runs
    // through it: nobody edits the register in between.
    ModificaBloccata m;
    m.chiave = chiave;
    m.chiedi = [&]() -> bool {
        // Reload first, then find the row again by key: the stored protocol number read further
        // down must come from the refreshed row, and the current row may have changed or gone.
        AggiornaVisualizzazione();
        if (!Posiziona(chiave)) {
            ui::warning(TestoInUso());
            return false;
        }

        // The year set in the session wins. When it is blank the computer's current year is used,
        // and text that is not a number stops the check with a warning.
        QString anno = Sessione()->ValoreTabX(QStringLiteral("AnnoCorrente"), false).trimmed();
        if (anno.isEmpty())
            anno = QString::number(QDate::currentDate().year());
        bool ok = false;
        const int y = anno.toInt(&ok);
        if (!ok) {
            ui::warning(QStringLiteral("Attenzione: l'anno corrente (Ditta) impostato non è valido"));
            return false;
        }

        p = ProtocolloPartitaDoppia(Sessione()->IBDatabase1, tipoRegistro, numeroRegistro, y);
        if (p.isEmpty()) {
            ui::warning(QStringLiteral("Nell'anno corrente (") + anno + QStringLiteral(") non è stato ") +
                        QStringLiteral("individuato nessun protocollo in partita doppia per il registro ") +
                        QStringLiteral("IVA selezionato"));
            return false;
        }
        // The stored number is compared with the journal's as text and only for equality. Empty
        // asks for confirmation, equal just informs and ends, different warns and asks. With 118
        // stored and 120 computed, a yes passes 120 to the write; with 125 stored the warning is
        // the same, and a yes passes 120 as well.
        const QString registro = RigaCorrente().testo(QStringLiteral("NUMEROULTIMOPROTOCOLLO"));
        bool aggiorna = false;
        if (registro.isEmpty()) {
            aggiorna = ui::message(ui::Kind::Confirmation,
                                   kCampoProtocollo + QStringLiteral(" non assegnato nel registro IVA selezionato.") +
                                       QLatin1Char('\n') + QStringLiteral("Per l'anno corrente ") + anno +
                                       QStringLiteral(" è stato ") +
                                       QStringLiteral("calcolato in partita doppia il n° protocollo ") + p +
                                       QStringLiteral(": ") +
                                       QStringLiteral("procedere con l'aggiornamento del registro IVA?"),
                                   ui::Yes | ui::No, ui::Yes) == ui::Yes;
        } else if (registro == p) {
            ui::information(kCampoProtocollo +
                            QStringLiteral(" del registro IVA selezionato coincide con il valore calcolato dalla partita "
                                           "doppia per l'anno corrente ") +
                            anno);
            return false;
        } else {
            aggiorna = ui::message(ui::Kind::Warning,
                                   kCampoProtocollo +
                                       QStringLiteral(" del registro IVA selezionato non coincide con il valore calcolato "
                                                      "dalla partita doppia (") +
                                       p + QStringLiteral(") per l'anno corrente ") + anno +
                                       QStringLiteral(" : procedere con l'aggiornamento del registro IVA?"),
                                   ui::Yes | ui::No, ui::Yes) == ui::Yes;
        }
        return aggiorna;
    };
    // Writes the number that chiedi left in p. The long text is the message for a register that
    // another user has deleted meanwhile.
    m.scrivi = [&](db::Transaction &tr) {
        ledger::RegistriIva::ScriviUltimoProtocollo(tr, tipoRegistro, numeroRegistro.toInt(), p.toLongLong(),
                                                    QStringLiteral("Il registro IVA con ") + DescrizioneChiave(chiave) +
                                                        QStringLiteral(" non esiste più: è stato eliminato da un altro "
                                                                       "utente"));
    };
    m.erroreScrittura = QStringLiteral("Errore interno durante l'aggiornamento del registro IVA:\n");
    ModificaConBlocco(m);
}

// Returns null when the object is null or is not a TDataModuleQuadrel, so callers must check the
// result. The window is created without a parent.
ModuleWindow *ShowRegIvaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    return dm ? new TRegIvaForm(dm) : nullptr;
}

} // namespace ledger
