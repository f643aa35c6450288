// The status marks of the session page: unpaid, paid, unpaid then paid on
// one instalment (or a group head with its members), and the two marks of
// the whole session, written into the live instalments on a historic
// snapshot while it still agrees with them.

#include "schedule/windows/TIntScadForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/ui/Interaction.h"
#include "schedule/StatiSessione.h"

#include <QApplication>
#include <QKeyEvent>

namespace schedule {

namespace {

// Shown both when the check before the question finds differences and when the write itself
// refuses, so the user reads the same reason either way.
const char *MsgDifferenzeStorico = "Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                                   "storicizzata e la situazione attuale";

} // namespace

// Returns the row a mark must go to, or an empty CampoRiga when there is none; the caller then
// stops silently, because the user has already been told or has declined. A grouped row is swapped
// for its head: with RAGGRUPPATO 1 and CODICEINTRAGGRUPP 500, the grid moves to the row whose
// CODICEINTERNO is 500 and that row is returned.
CampoRiga TIntScadForm::rigaOCapogruppo(const QString &domanda)
{
    CampoRiga r = RigaCorrente(EditaScad_Grid);
    if (!r) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return {};
    }
    if (r(QStringLiteral("RAGGRUPPATO")).toInt() != 1)
        return r;
    if (ui::message(ui::Kind::Warning, domanda, ui::Yes | ui::No, ui::Yes) != ui::Yes)
        return {};
    const QString capo = r(QStringLiteral("CODICEINTRAGGRUPP")).toString();
    m_codiceScadenza = capo;
    // The grid's own search may hide the head: cancelled first (F6).
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    // sendEvent runs the key handling before it returns, so the search is off by the time
    // Posiziona looks for the head; a posted event would still be waiting in the queue.
    QApplication::sendEvent(EditaScad_Grid, &f6);
    if (!Posiziona(EditaScad_Grid, QStringLiteral("CODICEINTERNO"), capo)) {
        ui::warning(QStringLiteral("Attenzione: la scadenza raggruppata \"") + capo
                    + QStringLiteral("\" di riferimento non è stata trovata in questa interrogazione"));
        return {};
    }
    return RigaCorrente(EditaScad_Grid);
}

// Puts one mark on the current row, or on its group head, in a fixed order: find the row, let
// RifiutoSegno object, ask the user, write through m_stati, then reopen the session on the same
// row. Each step before the write can end the method with nothing written.
void TIntScadForm::segna(int s)
{
    const auto segno = schedule::Segno(s);
    const QString membro =
        segno == schedule::Segno::Pagato
            ? QStringLiteral("Scadenza raggruppata: impossibile assegnare pagato alla singola scadenza. Mi posiziono "
                             "sulla scadenza capogruppo?")
            : QStringLiteral("Scadenza raggruppata: impossibile assegnare insoluto alla singola scadenza. Mi posiziono "
                             "sulla scadenza capogruppo?");
    const CampoRiga r = rigaOCapogruppo(membro);
    if (!r)
        return;
    const QString rifiuto = m_stati->RifiutoSegno(m_sessione, r(QStringLiteral("CODICEINTERNO")).toLongLong(), segno);
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    // A negative CODICEINTRAGGRUPP marks a group head: -1 gives the question that mentions the
    // grouped instalments, 0 the plain one.
    const bool capo = r(QStringLiteral("CODICEINTRAGGRUPP")).toInt() < 0;
    QString domanda, errore;
    // Each case must set both texts: there is no default, so a new Segno without a case would ask
    // an empty question.
    switch (segno) {
    case schedule::Segno::Insoluto:
        domanda = capo ? QStringLiteral("Scadenza capogruppo: assegnare lo stato di insoluto alla scadenza corrente ed "
                                        "anche alle singole scadenze raggruppate?")
                       : QStringLiteral("Settare insoluta la scadenza selezionata?");
        errore = QStringLiteral("Errore interno durante l'assegnazione insoluto:");
        break;
    case schedule::Segno::Pagato:
        domanda = capo ? QStringLiteral("Scadenza capogruppo: assegnare lo stato di pagato alla scadenza corrente ed "
                                        "anche alle singole scadenze raggruppate?")
                       : QStringLiteral("Settare pagata la scadenza selezionata?");
        errore = QStringLiteral("Errore interno durante l'assegnazione pagato:");
        break;
    case schedule::Segno::PagInsoluto:
        domanda = capo ? QStringLiteral("Scadenza capogruppo: assegnare lo stato di insoluto pagato alla scadenza "
                                        "corrente ed anche alle singole scadenze raggruppate?")
                       : QStringLiteral("Settare insoluto pagato della scadenza selezionata?");
        errore = QStringLiteral("Errore interno durante l'assegnazione insoluto pagato:");
        break;
    }
    if (!ui::ask(domanda))
        return;
    m_codiceScadenza = r(QStringLiteral("CODICEINTERNO")).toString();
    try {
        m_stati->Segna(m_sessione, m_codiceScadenza.toLongLong(), schedule::NuovoStato(segno));
    } catch (const db::Error &e) {
        // Errors meant for the user appear as a warning with their own text; the others get the
        // step's prefix from errore. Either way the session is neither flagged as modified nor
        // reopened.
        if (db::perUtente(e))
            ui::warning(e.message());
        else
            ui::error(db::messaggioPasso(errore + QStringLiteral("\r"), e));
        return;
    }
    SegnaModificata();
    RiapriSessione(m_codiceScadenza);
}

void TIntScadForm::SegnaInsoluto() { segna(int(schedule::Segno::Insoluto)); }
void TIntScadForm::SegnaScadPagata() { segna(int(schedule::Segno::Pagato)); }
void TIntScadForm::SegnaPagInsoluto() { segna(int(schedule::Segno::PagInsoluto)); }

// Marks the whole session as paid, or as payment requested when pagato is false. A historic
// session is compared with the live instalments before the question, and its write can still
// refuse; a live one goes straight to the question, and only that branch calls SegnaModificata.
void TIntScadForm::segnaTutto(bool pagato)
{
    const QString domanda =
        pagato ? QStringLiteral("Settare Pagato per tutte le scadenze della sessione corrente?")
               : QStringLiteral("Settare Emessa richiesta pagamento per tutte le scadenze della sessione corrente?");
    // Remembers the current row for the reopening; with no row selected it stays an invalid
    // QVariant and the marking still goes on.
    QVariant segnalibro;
    int lasciate = 0;
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    try {
        if (m_modo.storico) {
            if (m_stati->DifferenzeStorico(m_sessione, pagato) > 0) {
                ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
                return;
            }
            if (!ui::ask(domanda))
                return;
            // The data can change while the question is open, so a negative result here reports
            // differences that the first check did not see.
            if (m_stati->TuttoStorico(m_sessione, pagato, &lasciate) < 0) {
                ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
                return;
            }
        } else {
            if (!ui::ask(domanda))
                return;
            // TuttoRichiesta reports no count, so lasciate keeps its 0 on that path.
            if (pagato)
                m_stati->TuttoPagato(m_sessione, &lasciate);
            else
                m_stati->TuttoRichiesta(m_sessione);
            SegnaModificata();
        }
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante le modifiche:\r"), e));
        return;
    }
    RiapriSessione(segnalibro);
    const QString insolute = InsoluteLasciate(lasciate);
    ui::information(insolute.isEmpty() ? QStringLiteral("Settaggio effettuato")
                                       : QStringLiteral("Settaggio effettuato\r\r") + insolute);
}

void TIntScadForm::SegnaTuttoRichiesta() { segnaTutto(false); }
void TIntScadForm::SegnaTuttoPagato() { segnaTutto(true); }

} // namespace schedule
