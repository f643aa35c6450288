// The postings of the session page: the paid (or issued) instalments of the
// session, and the whole list of a historic snapshot ("Contabilizza
// Distinta"), which first marks its open instalments paid (or issued).

#include "schedule/windows/TIntScadForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "ledger/NoLinea.h"
#include "ledger/RegolePeriodo.h"
#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/windows/ContPagForm.h"
#include "schedule/windows/ContPagInsForm.h"
#include "schedule/windows/ContabInsolutForm.h"
#include "schedule/GiroEffetti.h"
#include "schedule/Insoluti.h"
#include "schedule/StatiSessione.h"
#include "platform/core/Formats.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include "schedule/windows/TInsDataGiroEffettiBancaForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "schedule/TDataModuleScadPagF.h"

namespace schedule {

namespace {

// Shared by the three snapshot paths: posting the paid instalments, posting the slip and
// transferring the bills to the bank. Each of them stops on it before anything is written.
const char *MsgDifferenzeStorico = "Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                                   "storicizzata e la situazione attuale";

} // namespace

// Posts the paid instalments of a live session or of a snapshot. This method only prepares and
// checks: TContPagForm loads the list and does the posting, and the session is reopened afterwards
// so that the grid is read again.
void TIntScadForm::ContabilizzaPagato()
{
    QVariant segnalibro;
    // Taken before the dialog runs, because the reopening at the end needs a key to return to.
    // With no current row the bookmark stays a null QVariant.
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    // A live session skips the comparison, since the mode is tested first. In a snapshot a single
    // difference is enough to refuse the whole posting, not just the instalment concerned.
    if (m_modo.storico && schedule::StatiSessione(*m_dm, m_modo).DifferenzeContabilizzazione(m_sessione) > 0) {
        ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
        return;
    }
    schedule::TContPagForm f(this, m_dm, m_sessione, m_modo.tipo);
    // The mode, and for customers the issue switch worked out by CheckGiroCassaEffetti, are handed
    // over before CaricaAnteprima is called. Keep that order when adding a setting.
    f.ModoStorico = m_modo.storico;
    if (!m_modo.fornitori())
        f.SettaEmissionePagamenti(m_giroEffetti);
    // Nothing has changed at this point, so the method leaves without reopening the session and
    // the grid stays as it was.
    if (!f.CaricaAnteprima()) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza contabilizzabile nella sessione di "
                                   "editazione corrente"));
        return;
    }
    ui::execModal(&f);
    // The form tells through ContabilizzazioneEffettuata whether it posted; the result of the
    // modal call is not looked at. A snapshot is not marked as modified even after a posting.
    if (!m_modo.storico && f.ContabilizzazioneEffettuata())
        SegnaModificata();
    RiapriSessione(segnalibro);
}

// Posts a whole snapshot in a fixed order: lock the view, lock the instalments, compare with the
// live schedule, ask about the open rows, load the preview, post. Once the first lock has been
// tried, each return goes through fine().
void TIntScadForm::ContabilizzaDistinta()
{
    if (!m_modo.storico)
        return;
    QVariant segnalibro;
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    // The setting decides which state makes a row ready for posting. With "1" the rows must be
    // issued and EMESSARICHIESTAPAGAMENTO is counted; with another value they must be paid and
    // PAGATO is counted. The wording of the question below follows the same flag.
    const bool emissione =
        m_session->ValoreTabX(QStringLiteral("TipoControlloContabScad"), false) == QLatin1String("1");
    const QString stato = emissione ? QStringLiteral("EMESSARICHIESTAPAGAMENTO") : QStringLiteral("PAGATO");
    const QString chiaveSessione = QString::number(m_sessione);
    const bool fornitori = m_modo.fornitori();
    // Takes the lock with true and gives it back with false. The key here is the id of the stored
    // view, while the instalments' lock below goes by the session number: the two must not be
    // swapped.
    auto bloccoVista = [&](bool on) {
        const QString k = QString::number(m_idVista);
        return fornitori ? m_dm->CheckLockStoScaF(k, on) : m_dm->CheckLockStoScaC(k, on);
    };
    auto bloccoScadenze = [&](bool on) {
        return fornitori ? m_dm->CheckLockEditaScaFor(chiaveSessione, on) : m_dm->CheckLockEditaScaCli(chiaveSessione, on);
    };
    // The locks are not tied to an object that would release them when the method ends, so a new
    // return added below has to call this first, or the view and the instalments would stay locked
    // for other users.
    auto fine = [&] {
        bloccoVista(false);
        bloccoScadenze(false);
    };
    if (!bloccoVista(true)) {
        ui::warning(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è "
                                   "stata eliminata"));
        fine();
        return;
    }
    if (!bloccoScadenze(true)) {
        ui::warning(QStringLiteral("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte "
                                   "di un altro utente"));
        fine();
        return;
    }
    // The slip is posted as the snapshot holds it: a live instalment
    // changed since in what its entry reads (gone, posted, grouped, another
    // amount or document) stops it.
    schedule::StatiSessione stati(*m_dm, m_modo);
    // Compared after both locks are held, not before, so that the result still describes the
    // instalments when the posting starts.
    if (stati.DifferenzeContabilizzazione(m_sessione) > 0) {
        ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
        fine();
        return;
    }
    // One count gives two figures: the rows still lacking the state named by stato, which lead to
    // the question, and the unpaid ones, which are just reported. With 3 open rows and 1 unpaid,
    // the user is asked first and told of the unpaid one after agreeing.
    const schedule::StatiSessione::ApertiDistinta aperti = stati.ContaDistinta(m_sessione, stato);
    if (aperti.daSegnare > 0) {
        const QString domanda =
            emissione ? QStringLiteral("Nella distinta sono state trovate 1 o più scadenze non emesse.\rProcedo a "
                                       "settare emesse tali scadenze?\r(Operazione necessaria per procedere alla "
                                       "contabilizzazione)")
                      : QStringLiteral("Nella distinta sono state trovate 1 o più scadenze non pagate.\rProcedo a "
                                       "settare pagate tali scadenze?\r(Operazione necessaria per procedere alla "
                                       "contabilizzazione)");
        // A refusal ends everything here. No row has been touched, so the locks are given back and
        // the grid is not reopened.
        if (!ui::ask(domanda)) {
            fine();
            return;
        }
    }
    // A bill the bank returned after the snapshot was stored keeps its
    // unpaid state and is not posted as collected.
    if (aperti.insolute == 1)
        ui::information(QStringLiteral("1 scadenza della distinta risulta insoluta nello scadenzario: è stata "
                                       "lasciata invariata e non sarà contabilizzata"));
    else if (aperti.insolute > 1)
        ui::information(QStringLiteral("%1 scadenze della distinta risultano insolute nello scadenzario: sono state "
                                       "lasciate invariate e non saranno contabilizzate")
                            .arg(aperti.insolute));
    // Nothing is marked here: the open rows become paid (or issued) with
    // their entries, when the posting is confirmed, and stay open when the
    // window is closed without posting.
    schedule::TContPagForm f(this, m_dm, m_sessione, m_modo.tipo);
    // These two tell the form that it works on a slip and which stored view it comes from. They
    // are set before the preview is loaded, as the mode is in ContabilizzaPagato.
    f.Distinta = true;
    f.VistaDistinta = m_idVista;
    if (!f.CaricaAnteprima()) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza contabilizzabile nella distinta corrente"));
        fine();
        RiapriSessione(segnalibro);
        return;
    }
    // The outcome is not read: the grid is reopened whether the user posted or closed the window.
    // The locks go last, so the session is read again while they are still held.
    ui::execModal(&f);
    RiapriSessione(segnalibro);
    fine();
}

// Works out whether the customer session calls for posting what was issued rather than what was
// paid. The flag is kept in m_giroEffetti, which ContabilizzaPagato hands to its form, and the
// button caption is changed with it, so that the two agree.
void TIntScadForm::CheckGiroCassaEffetti()
{
    // Cleared first because suppliers skip the query: their flag is false whatever an earlier call
    // left there.
    m_giroEffetti = false;
    if (!m_modo.fornitori())
        m_giroEffetti = schedule::GiroCassaEffetti(m_session->IBDatabase1, m_sessione);
    FrameEditaScadEdit1_1->ButtonContabilizzaPagato->setText(m_giroEffetti ? QStringLiteral("&Contab.tutto emesso")
                                                                           : QStringLiteral("&Contab.tutto il pag."));
}

// Moves the collected bills of a customer session to the bank with one entry. The checks run from
// the cheapest to the most specific, the user then confirms a date, and the entry is composed and
// written; until ScriviGiro nothing is stored.
void TIntScadForm::GiroEffettiBanca()
{
    if (m_modo.fornitori())
        return;
    QVariant segnalibro;
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    db::Database &a = m_session->IBDatabase1;
    if (m_modo.storico && schedule::DifferenzeGiroStorico(a, m_modo, m_sessione) > 0) {
        ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
        return;
    }
    schedule::ControlloGiro c;
    // A database error during the check is treated as a refusal without a reason of its own. The
    // empty text makes the test below fall back on the general message, so the user sees a plain
    // warning instead of a technical error.
    try {
        c = schedule::ControllaGiro(a, m_sessione);
    } catch (const db::Error &) {
        c.ammesso = false;
        c.rifiuto.clear();
    }
    if (!c.ammesso) {
        ui::warning(c.rifiuto.isEmpty() ? schedule::MessaggioGiroNonConsentito() : c.rifiuto);
        return;
    }
    // One data module on the current session serves the check of the accounts, the composing and
    // the writing, so it has to live until the end of the method.
    ledger::TDataModuleQuadrel dmq(nullptr, m_session);
    // The reason's accounts, decoded as the entry takes them: a mastro, a
    // conto or a code the chart lacks would be written as the account.
    if (const QString rifiuto = schedule::ControllaContiGiro(dmq, c.causale); !rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    schedule::TInsDataGiroEffettiBancaForm f(this);
    // The number of bills and the total are there to be read; the date is the one value taken back
    // from the dialog. The amount posted below is still c.totale, as found by the check.
    f.Effetti = c.effetti;
    f.Totale = c.totale;
    f.SettaDataRegistrazione(c.data);
    if (f.ShowModal() != QDialog::Accepted)
        return;
    ledger::TRegistrazione reg = schedule::ComponiGiro(dmq, c.causale, f.GetDataRegistrazione(), c.totale);
    try {
        // On a failure the method returns before the session is marked or reopened, so the user
        // stays on the grid as it was and can try again.
        schedule::ScriviGiro(dmq, m_modo, m_sessione, reg);
    } catch (const ledger::ErroreRegola &e) {
        ui::warning(e.message());
        return;
    } catch (const db::Error &e) {
        // Another user's work in the way (a bill paid, transferred or
        // changed meanwhile) is said as such, with what to do.
        if (db::perUtente(e)) {
            ui::warning(e.message());
            return;
        }
        ui::error(QStringLiteral("Operazione fallita:\r") + (m_modo.storico ? QStringLiteral("Errore durante l'aggiornamento delle scadenze")
                                                                          : QStringLiteral("Errore durante l'aggiornamento delle scadenze in editazione"))
                  + QStringLiteral("\r") + e.message());
        return;
    }
    // Only a live session carries the mark of unsaved changes; a snapshot is just reopened to show
    // the new state.
    if (!m_modo.storico)
        SegnaModificata();
    RiapriSessione(segnalibro);
    ui::message(ui::Kind::Confirmation, QStringLiteral("Giro effetti a banca effettuato"), ui::Ok, ui::Ok);
}

namespace {

// The summary lines of one entry of an unpaid bill.
void riepilogo(ledger::TDataModuleQuadrel &dm, const schedule::ScadDaContab &s, const ledger::TRegistrazione &r, QStringList &l)
{
    QString doc = QStringLiteral("Documento n° ") + s.numeroDocumento + QStringLiteral(" del ")
                  + s.dataDocumento.toString(QStringLiteral("dd/MM/yyyy"));
    // A document without a line can hold either an empty text or the NoLinea() marker. Both are
    // left out, so the marker is not shown to the user as if it were a real line.
    if (!s.lineaDocumento.isEmpty() && s.lineaDocumento != ledger::NoLinea())
        doc += QStringLiteral(" (linea ") + s.lineaDocumento + QStringLiteral(")");
    if (s.tipoDoc == 1)
        doc += QStringLiteral("    *** NOTA CREDITO ***");
    l << doc
      << QStringLiteral("Rata n° ") + QString::number(s.numeroRata) + QStringLiteral(" in scadenza al ")
             + s.dataScadenza.toString(QStringLiteral("dd/MM/yyyy"))
      << QString() << QStringLiteral("Descrizione aggiuntiva: ") + r.PNota.DescrizioneSupplementare
      << QStringLiteral("Conto              Dare           Avere");
    for (const ledger::TPNotaMov &m : r.Movimenti) {
        // A copy of the account code is given to the decoding, so whatever happens to the text
        // used for display, the movement to be written keeps its own.
        QString conto = m.Conto, descrizione;
        dm.DecodificaConto(conto, descrizione);
        // The amount takes 13 characters under its own side and 13 blanks fill the other, which
        // keeps the columns in line. A five-character account gets six blanks to reach 11. Padding
        // does not cut: a longer code or amount would push the rest of the row to the right.
        const QString importo = m.ImportoTotale.format(QStringLiteral("##,###,##0.00")).rightJustified(13);
        const QString vuoto(13, QLatin1Char(' '));
        l << conto.leftJustified(11) + QStringLiteral(" | ") + (m.DareAvere == QLatin1String("D") ? importo : vuoto)
                 + QStringLiteral(" | ") + (m.DareAvere == QLatin1String("D") ? vuoto : importo) + QStringLiteral(" | ")
                 + descrizione;
    }
    l << QString(77, QLatin1Char('_'));
}

} // namespace

// Posts the charge-back of an unpaid bill, for customers in a live session. The entries are
// composed before the dialog opens, so the summary shows what will be written; the date is the
// part still to be filled in when the user confirms.
void TIntScadForm::ContabilizzaInsoluto()
{
    if (m_modo.fornitori() || m_modo.storico)
        return;
    // A charge-back concerns the group as a whole, so a grouped row leads to the offer to move to
    // its head. An empty result means there is no row to work on and ends the method without a
    // further message.
    const CampoRiga r = rigaOCapogruppo(QStringLiteral("Scadenza raggruppata: impossibile contabilizzare l'insoluto "
                                                       "della singola scadenza. Mi posiziono sulla scadenza "
                                                       "capogruppo?"));
    if (!r)
        return;
    const qint64 chiave = r(QStringLiteral("CODICEINTERNO")).toLongLong();
    db::Database &a = m_session->IBDatabase1;
    // The last argument tells the two postings apart: false here for the charge-back, true in
    // ContabPagInsoluto for the later payment.
    if (const QString stato = schedule::RifiutoStatoInsoluto(a, m_sessione, chiave, false); !stato.isEmpty()) {
        ui::warning(stato);
        return;
    }
    // Kept as text in the form because it is used twice later: in the message of a failed save and
    // as the row to return to after reopening.
    m_codiceScadenza = QString::number(chiave);
    schedule::ConfigInsoluto config;
    const QString rifiuto = schedule::ControllaConfigInsoluto(a, m_sessione, chiave, config);
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    // A negative CODICEINTRAGGRUPP marks the head of a group, the same test Raggruppa uses to
    // refuse a row. With -12 the members are posted; with 0 or a null, which toInt() reads as 0,
    // the row stands for itself.
    const bool capo = r(QStringLiteral("CODICEINTRAGGRUPP")).toInt() < 0;
    const auto scadenze = schedule::ScadenzeDaContabilizzare(a, m_sessione, chiave, capo);
    if (scadenze.empty()) {
        // A head whose members are not in the session has nothing to post
        // (and nothing to split its expenses over).
        ui::warning(QStringLiteral("La scadenza capogruppo selezionata non ha scadenze raggruppate nella sessione "
                                   "corrente"));
        return;
    }
    if (const QString note = schedule::RifiutoNoteCredito(scadenze, false); !note.isEmpty()) {
        ui::warning(note);
        return;
    }
    ledger::TDataModuleQuadrel dmq(nullptr, m_session);
    // The result runs parallel to scadenze: entry i belongs to instalment i. The summary loop
    // below relies on that order and does not check the two sizes against each other.
    std::vector<ledger::TRegistrazione> registrazioni = schedule::ComponiInsoluti(dmq, config, scadenze);
    schedule::TContabInsolutForm f(this);
    f.StaticCausaleCodice->setText(config.causale);
    f.StaticCausaleDescrizione->setText(config.descrizioneCausale);
    f.StaticClienteCodice->setText(config.codiceCliente);
    f.StaticClienteRagSoc->setText(config.ragSoc);
    QStringList righe;
    for (size_t i = 0; i < scadenze.size(); ++i) {
        riepilogo(dmq, scadenze[i], registrazioni[i], righe);
        if (scadenze[i].tipoDoc == 1)
            f.MostraNotaCredito();
    }
    f.MemoRiepilogo->setPlainText(righe.join(QLatin1Char('\n')));
    // The proposal starts from the date used last, m_dataLavoro, with the time at midnight.
    // ProponiDataRegistrazione has the final word on what the dialog shows.
    f.SettaDataRegistrazione(dmq.ProponiDataRegistrazione(QDateTime(m_dataLavoro, QTime())).date());
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    // The confirmed date becomes the starting point for the next charge-back, even if the save
    // below fails. It must also be copied into the entries, which were composed before the user
    // had chosen it.
    m_dataLavoro = f.GetDataRegistrazione();
    for (auto &reg : registrazioni)
        reg.PNota.DataRegistrazione = m_dataLavoro;
    try {
        // Entries and marks go in one call. For a group the key of the head is passed as well, so
        // that it can be treated along with its members; 0 says that there is no head.
        schedule::ScriviConMarche(
            dmq, m_modo, m_sessione, registrazioni, scadenze, capo ? chiave : 0,
            schedule::MarcaScadenza::ContabilizzatoIns);
    } catch (const ledger::ErroreRegola &e) {
        // The books' rule (a closed or printed period) and the entry it
        // refused: nothing of the charge-back was kept.
        ui::warning(e.message());
        return;
    } catch (const db::Error &e) {
        // A message meant for the user is shown as it is. Anything else is reported as an internal
        // error, with the step and the key of the instalment in front of it.
        if (db::perUtente(e))
            ui::warning(e.message());
        else
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio della registrazione "
                                                        "insoluto per la scadenza cod.Int. ")
                                             + m_codiceScadenza + QStringLiteral(":\r"),
                                         e));
        return;
    }
    SegnaModificata();
    RiapriSessione(m_codiceScadenza);
}

// Posts the payment of a bill that was charged back before. It follows the same checks as
// ContabilizzaInsoluto, but here the payment reason comes from the dialog, so the entries can be
// composed only after it closes.
void TIntScadForm::ContabPagInsoluto()
{
    if (m_modo.fornitori() || m_modo.storico)
        return;
    const CampoRiga r = rigaOCapogruppo(QStringLiteral("Scadenza raggruppata: impossibile contabilizzare ilpagamento "
                                                       "insoluto della singola scadenza. Mi posiziono sulla scadenza "
                                                       "capogruppo?"));
    if (!r)
        return;
    const qint64 chiave = r(QStringLiteral("CODICEINTERNO")).toLongLong();
    db::Database &a = m_session->IBDatabase1;
    if (const QString stato = schedule::RifiutoStatoInsoluto(a, m_sessione, chiave, true); !stato.isEmpty()) {
        ui::warning(stato);
        return;
    }
    m_codiceScadenza = QString::number(chiave);
    schedule::ConfigInsoluto cliente;
    const QString rifiuto = schedule::ControllaConfigInsoluto(a, m_sessione, chiave, cliente, true);
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    const bool capo = r(QStringLiteral("CODICEINTRAGGRUPP")).toInt() < 0;
    const auto scadenze = schedule::ScadenzeDaContabilizzare(a, m_sessione, chiave, capo);
    if (scadenze.empty()) {
        ui::warning(QStringLiteral("La scadenza capogruppo selezionata non ha scadenze raggruppate nella sessione "
                                   "corrente"));
        return;
    }
    if (const QString note = schedule::RifiutoNoteCredito(scadenze, true); !note.isEmpty()) {
        ui::warning(note);
        return;
    }
    schedule::TContPagInsForm f(this, m_dm);
    f.StaticClienteCodice->setText(cliente.codiceCliente);
    f.StaticClienteRagSoc->setText(cliente.ragSoc);
    // The due date of the first instalment is the starting proposal, also for a group. The field
    // and the text are set one by one and must show the same day; after the dialog the field is
    // what gets posted.
    f.DataRegistrazione = scadenze.front().dataScadenza;
    f.EditDataRegistraz->setText(f.DataRegistrazione.toString(QStringLiteral("dd/MM/yyyy")));
    QStringList righe;
    // Lists documents and instalments without accounts or amounts: no entry exists yet, as the
    // reason that decides the accounts is still to be chosen.
    for (const auto &s : scadenze) {
        QString doc = QStringLiteral("Documento n° ") + s.numeroDocumento + QStringLiteral(" del ")
                      + s.dataDocumento.toString(QStringLiteral("dd/MM/yyyy"));
        if (!s.lineaDocumento.isEmpty() && s.lineaDocumento != ledger::NoLinea())
            doc += QStringLiteral(" (linea ") + s.lineaDocumento + QStringLiteral(")");
        if (s.tipoDoc == 1) {
            doc += QStringLiteral("    *** NOTA CREDITO ***");
            f.MostraNotaCredito();
        }
        righe << doc
              << QStringLiteral("Rata n° ") + QString::number(s.numeroRata) + QStringLiteral(" in scadenza al ")
                     + s.dataScadenza.toString(QStringLiteral("dd/MM/yyyy"))
              << QString(77, QLatin1Char('_'));
    }
    f.MemoRiepilogo->setPlainText(righe.join(QLatin1Char('\n')));
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    // A commission as large as the bill would leave the bank's row nothing:
    // the bank took the group as one bill, and its commission once.
    if (const QString spese = schedule::RifiutoSpesePagamento(f.Causale, scadenze); !spese.isEmpty()) {
        // The expenses belong to the reason picked in the dialog, so they cannot be checked
        // sooner. The dialog is already closed: after this warning the user has to start the
        // command again.
        ui::warning(spese);
        return;
    }
    ledger::TDataModuleQuadrel dmq(nullptr, m_session);
    bool ok = false;
    // A missing or non-numeric setting counts as 0: " 2 " is trimmed and gives 2, while an empty
    // text fails the conversion and gives 0.
    int stdContabScad = m_session->ValoreTabX(QStringLiteral("StdContabScad"), false).trimmed().toInt(&ok);
    if (!ok)
        stdContabScad = 0;
    // Created for its description texts alone; no posting is run through it. The lambda below
    // holds it by reference, so it must outlive the composing.
    schedule::ContabilizzazionePagamenti descrizioni(dmq, m_modo, m_sessione, false, false);
    auto registrazioni = schedule::ComponiPagamentiInsoluti(
        dmq, f.Causale, cliente, scadenze, f.DataRegistrazione, stdContabScad,
        [&descrizioni](qint64 k) { return descrizioni.ComponiDescrSupplStd2(k); });
    try {
        // Same writing as for the charge-back, with a different mark: ContabilizzatoPagIns records
        // the payment, ContabilizzatoIns the charge-back itself.
        schedule::ScriviConMarche(
            dmq, m_modo, m_sessione, registrazioni, scadenze, capo ? chiave : 0,
            schedule::MarcaScadenza::ContabilizzatoPagIns);
    } catch (const ledger::ErroreRegola &e) {
        ui::warning(e.message());
        return;
    } catch (const db::Error &e) {
        if (db::perUtente(e))
            ui::warning(e.message());
        else
            ui::error(db::messaggioPasso(
                QStringLiteral("Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r"), e));
        return;
    }
    // Reached only when the write succeeded. The session is then reopened on the instalment, or on
    // the head of its group, that was posted.
    SegnaModificata();
    RiapriSessione(m_codiceScadenza);
}

} // namespace schedule
