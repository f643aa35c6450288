// The archive window's transfer commands: "Giro ritenuta" on the current row
// and "Giro ritenuta massivo" on the rows of the due-date filter.

#include "withholding/windows/TFattRaForm.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/forms/TableSql.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestraPartita.h"
#include "journal/FinestreEsterne.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "withholding/windows/ConfGiroRitAccForm.h"
#include "withholding/FattureRitenute.h"
#include "withholding/TGiroRitenutaComponent.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace withholding {

namespace {

// Heads the refusals given before anything is posted; the reason follows on the next line. Once
// the date is confirmed, failures carry a different heading, so the user can tell a command that
// never started from one that broke off.
const QString kNonConsentita = QStringLiteral("Operazione non consentita\r\n");

// A row of the list a bulk run works on.
struct Candidata {
    // Only the id drives the posting; number and date are there to name the invoice in messages.
    qint64 id = 0;
    QString numero;
    QDate data;
};

// A row without an invoice date gives an empty text, so its message can still be composed.
QString testoData(const QDate &d) { return d.isValid() ? fmt::dateToStr(d) : QString(); }

} // namespace

// The GIRORITENUTA column decides the path: filled, its registration is shown or the reference
// mended; blank, the row is posted. Posting prepares twice, first with the proposed date, to stop
// before the dialog if something forbids it, then with the date confirmed.
void withholding::TFattRaForm::GiroRitenuta()
{
    if (Stato() != Consultazione)
        return;
    if (RigheQuery() == 0) {
        ui::warning(impostazioni().msgNessunRecord);
        return;
    }
    const QString id = ChiaveDiRiga(RigaCorrente());
    // The lock serves as a test that the row still exists and nobody else holds it. It is released
    // at once, so it is not held while the dialogs are open.
    if (!Blocca(id, true)) {
        ui::warning(QStringLiteral(
            "Attenzione: il record selezionato è in uso da parte di un altro utente o è già stato eliminato"));
        return;
    }
    Blocca(QString(), false);
    // Another user may have changed or deleted the row since the list was read. After the refresh
    // a different row can be the current one, hence the comparison of keys before going on.
    AggiornaVisualizzazione();
    const TRigaCorrente riga = RigaCorrente();
    if (ChiaveDiRiga(riga) != id)
        return; // gone meanwhile: the list shows what is left

    const QString giro = riga.testo(QStringLiteral("GIRORITENUTA")).trimmed();
    if (!giro.isEmpty()) {
        if (withholding::FattureRitenute(Sessione()->IBDatabase1).EsisteRegistrazione(giro.toLongLong()))
            MostraRegistrazione(giro);
        else
            RiparaRiferimento(id);
        return;
    }

    TGiroRitenutaComponent giroRit(*DataModule());
    giroRit.ID = id.toLongLong();
    // The due date of the payment is the first proposal for the registration date; the
    // confirmation dialog starts from it.
    const QDate proposta = riga.valore(QStringLiteral("DATASCADENZAVERS")).toDate();
    giroRit.SettaDataRegistrazione(proposta);
    try {
        giroRit.PreparaRegistrazione();
    } catch (const ErroreGiro &e) {
        ui::warning(kNonConsentita + e.testo());
        return;
    }
    withholding::TConfGiroRitAccForm conferma(this, proposta);
    if (ui::execModal(&conferma) != QDialog::Accepted)
        return;
    // The confirmed date can differ from the proposed one, so the earlier preparation no longer
    // holds and is made again before EseguiGiro.
    giroRit.SettaDataRegistrazione(conferma.DataVersamento());
    try {
        giroRit.PreparaRegistrazione();
        giroRit.EseguiGiro();
    } catch (const ErroreGiro &e) {
        ui::warning(QStringLiteral("Operazione fallita\r\n") + e.testo());
        return;
    }
    // The reread brings the new reference into the list; the row is then found again by key, since
    // its position may have changed.
    Riapri();
    Posiziona(id);
    ui::information(QStringLiteral("Giro effettuato"));
}

void withholding::TFattRaForm::MostraRegistrazione(const QString &codiceInterno)
{
    // The journal-entry window over this window's data module, on that one
    // registration, modal; freed once closed.
    const auto &mostra = journal::finestraPartita().MostraRegistrazione;
    // The journal window is reached through a function that may not be set; the user is then told
    // that it is not available.
    if (!mostra) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    mostra(this, DataModule(), codiceInterno);
}

void withholding::TFattRaForm::RiparaRiferimento(const QString &id)
{
    // The new reference, or none: asked and written under the row's lock.
    QVariant valore;
    // ModificaConBlocco gets the question and the write as two functions; `valore` carries the
    // answer from one to the other.
    ModificaBloccata m;
    m.chiave = id;
    m.chiedi = [&valore] {
        QString testo;
        // Asks again only after text that is not a number. Cancel and an empty answer both leave
        // `valore` null, which resets the reference: " 1234 " stores 1234, "12a" warns and
        // repeats, "" clears.
        for (;;) {
            testo.clear();
            if (!ui::input(QStringLiteral("Inserimento valore"),
                           QStringLiteral("Il codice registrazione memorizzato non esiste. Se la registrazione ha "
                                          "un altro codice ed è noto inserirlo ora. Altrimenti il valore verrà "
                                          "resettato"),
                           testo))
                break;
            testo = testo.trimmed();
            if (testo.isEmpty())
                break;
            bool ok = false;
            // The number must fit 32 bits: 2147483647 is accepted, 2147483648 fails the conversion
            // and is asked again.
            const qint32 n = testo.toInt(&ok);
            if (ok) {
                valore = qint64(n);
                break;
            }
            ui::warning(QStringLiteral("Inserire un valore numerico"));
        }
        // True even after Cancel, because no answer means the reset the prompt announces, and that
        // too has to be written.
        return true;
    };
    m.scrivi = [&](db::Transaction &tr) {
        Ritenute()->ImpostaGiroRitenuta(id.toLongLong(), valore, tr, TTabellaSql::rigaMancante(DescrizioneChiave(id)));
    };
    m.erroreScrittura = QStringLiteral("Errore interno durante l'aggiornamento del riferimento giro ritenuta:\r");
    ModificaConBlocco(m);
}

// Works in two passes over a copy of the untransferred rows: the first prepares each of them and
// collects the objections, the second posts. A single objection stops the run before the first
// posting.
void withholding::TFattRaForm::GiroRitenutaMassivo()
{
    if (Stato() != Consultazione)
        return;
    const QString testoFiltro = FattRaEditFrame1->FiltroDataScadVers->text().trimmed();
    if (testoFiltro.isEmpty()) {
        ui::warning(kNonConsentita + QStringLiteral("Impostare una data scad. vers. di filtro"));
        return;
    }
    const QDate filtro = fmt::strToDate(testoFiltro);
    if (!filtro.isValid()) {
        ui::warning(kNonConsentita + QStringLiteral("Data scad. vers. di filtro impostata non valida"));
        return;
    }
    // A filter typed a moment ago: the list follows it before it is read.
    if (TimerFiltro->isActive()) {
        TimerFiltro->stop();
        Riapri();
    }
    if (!Query->isOpen() || RigheQuery() == 0) {
        ui::warning(kNonConsentita + QStringLiteral("Il filtro impostato non individua nessun record"));
        return;
    }

    // The rows still to transfer, as the list holds them.
    Query->fetchAll();
    const int cId = Query->fieldIndex(QStringLiteral("ID"));
    const int cGiro = Query->fieldIndex(QStringLiteral("GIRORITENUTA"));
    const int cNumero = Query->fieldIndex(QStringLiteral("NUMEROFATTURA"));
    const int cData = Query->fieldIndex(QStringLiteral("DATAFATTURA"));
    std::vector<Candidata> candidate;
    for (int i = 0; i < Query->fetchedCount(); ++i) {
        const auto &r = Query->row(i);
        // A NULL reference marks a row still to transfer; rows with a value are left out without a
        // message.
        if (!r[size_t(cGiro)].isNull())
            continue;
        candidate.push_back({r[size_t(cId)].toLongLong(), r[size_t(cNumero)].toString(), r[size_t(cData)].toDate()});
    }

    TGiroRitenutaComponent giro(*DataModule());
    // One component serves the whole run: the filter's date is the registration date of every row,
    // and only ID changes from row to row.
    giro.SettaDataRegistrazione(filtro);
    QWidget *pagina = NotebookEdit->currentWidget() ? NotebookEdit->currentWidget() : this;
    Griglia->setUpdatesEnabled(false);
    PosizionaRiga(0);
    // Whatever way the run ends: the grid shown again, the list read again
    // on its first row.
    struct Fine {
        withholding::TFattRaForm *w;
        ~Fine()
        {
            w->Griglia->setUpdatesEnabled(true);
            // Runs on each return below, refusals included. The reread is under ui::guard because
            // an exception leaving a destructor would end the program.
            ui::guard([this] {
                w->Riapri();
                w->PosizionaRiga(0);
            });
        }
    } fine{this};

    QStringList segnalazioni;
    int contate = 0;
    {
        // The block closes the notice before the list of objections or the question appears.
        std::unique_ptr<TFrameDialog> avviso(CreaFrameDialog(pagina, QStringLiteral("Verifica dati"), false));
        for (const Candidata &c : candidate) {
            giro.ID = c.id;
            try {
                giro.PreparaRegistrazione();
                ++contate;
            } catch (const ErroreGiro &e) {
                // Both values go in with one arg call, so a "%2" inside an invoice number is not
                // taken for a placeholder. The empty string added after each entry becomes a blank
                // line between objections.
                segnalazioni << QStringLiteral("- Rit. acc. n° %1 del %2: ").arg(c.numero, testoData(c.data)) + e.testo()
                             << QString();
            } catch (const db::Error &e) {
                segnalazioni << QStringLiteral("- Rit. acc. n° %1 del %2: ").arg(c.numero, testoData(c.data)) +
                                    e.message()
                             << QString();
            }
        }
    }
    if (!segnalazioni.isEmpty()) {
        TMemoDlgForm memo(this);
        memo.LabelTitolo->setText(QStringLiteral("Rilevate segnalazioni bloccanti - Operazione non consentita"));
        memo.MemoTesto->setPlainText(segnalazioni.join(QLatin1Char('\n')));
        ui::execModal(&memo);
        return;
    }
    // Any objection has already returned, so here `contate` equals the number of candidates; zero
    // means that the rows listed were all transferred before.
    if (contate == 0) {
        ui::warning(kNonConsentita + QStringLiteral("Nessuna ritenuta da contabilizzare"));
        return;
    }
    if (!ui::ask(QStringLiteral("Effettuare il giro per le %1 ritenute individuate?").arg(contate)))
        return;

    std::unique_ptr<TFrameDialog> avviso(CreaFrameDialog(pagina, QStringLiteral("Elaborazione"), true));
    avviso->BarraProgresso->setRange(0, contate);
    int fatte = 0;
    for (const Candidata &c : candidate) {
        avviso->BarraProgresso->setValue(++fatte);
        // The loop does not go back to the event loop, so the bar is painted by hand.
        avviso->BarraProgresso->repaint();
        giro.ID = c.id;
        try {
            // The component was last prepared during the checks, so each row is prepared again
            // just before its posting.
            giro.PreparaRegistrazione();
            giro.EseguiGiro();
        } catch (const std::exception &e) {
            // The two known error types carry their own text; what() is the fallback for the rest.
            // The run stops at this row, and nothing here undoes the rows already posted.
            const auto *g = dynamic_cast<const ErroreGiro *>(&e);
            const auto *d = dynamic_cast<const db::Error *>(&e);
            const QString testo = g ? g->testo() : d ? d->message() : QString::fromUtf8(e.what());
            avviso.reset();
            ui::error(QStringLiteral("Operazione interrotta\r\nRit. acc. n° ") + c.numero + QStringLiteral(" del ") +
                      testoData(c.data) + QStringLiteral(": ") + testo);
            return;
        }
    }
    avviso.reset();
    ui::information(QStringLiteral("Elaborazione completata"));
}

} // namespace withholding
