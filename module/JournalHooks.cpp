// The windows of other areas that the journal-entry window opens: the
// customer and supplier windows, the instalments editor, the withholding
// archive. A window opens another area's window only through the window
// table: the composition root fills the journal's hooks here. What is a
// service rather than a window (the instalments that go with a deleted
// document) the journal's windows call in the schedule's domain directly.
#include "module/JournalHooks.h"

#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/TClientiForm.h"
#include "parties/windows/TFornitoForm.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "framework/widgets/EditData.h"
#include "schedule/windows/IncCliPagForForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/TInsolutForm.h"
#include "schedule/windows/ScadPagForm.h"
#include "schedule/ScadenzeDocumento.h"
#include "withholding/windows/TFattRaForm.h"
#include "withholding/windows/LisFtRAForm.h"

#include <memory>

namespace {

std::unique_ptr<parties::TCliForForm> finestraSoggetto(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitore)
{
    if (fornitore)
        return std::make_unique<parties::TFornitoForm>(owner, dm->Sessione());
    return std::make_unique<parties::TClientiForm>(owner, dm->Sessione());
}

// The window runs as a caller's modal window; it is freed by its caller.
bool consulta(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitore, const QString &codice)
{
    auto w = finestraSoggetto(owner, dm, fornitore);
    if (!w->SettaPerConsultazione(codice)) {
        w->close();
        return false;
    }
    w->Esegui();
    return true;
}

bool scegli(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitore, const QString &codice, bool &esiste,
            QString &scelto)
{
    auto w = finestraSoggetto(owner, dm, fornitore);
    w->AbilitaRitorno(true);
    esiste = true;
    if (!codice.trimmed().isEmpty())
        esiste = w->SettaPerEditazione(codice.trimmed());
    const bool ok = w->Esegui() == QDialog::Accepted;
    scelto = ok ? w->RigaRitornata().testo(QStringLiteral("CODICE")).trimmed() : QString();
    return ok && !scelto.isEmpty();
}

bool apriScadenze(QWidget *owner, TTabXForm *sessione, const schedule::TDocumentoScadenze &d, bool genera)
{
    schedule::TDocumentoScadenze info;
    if (!schedule::InfoScadenzeDocumento(sessione, d, genera, info))
        return false;
    schedule::TScadPagForm form(owner, sessione, info);
    if (genera)
        form.GeneraScadenze();
    ui::execModal(&form);
    return true;
}

// "Registrazione insoluti": the prompt for the customer and first due date.
bool chiediInsoluti(QWidget *owner, ledger::TDataModuleQuadrel *dm, QString &cliente, QDate &dataInizio)
{
    schedule::TInsolutForm f(owner, dm->Sessione());
    f.EditCliente->setText(cliente);
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    cliente = f.EditCliente->text().trimmed();
    dataInizio = fmt::strToDate(f.EditDataScadInizio->text().trimmed());
    return true;
}

// The schedule browser of customers on the user's unpaid-items view.
void interrogaInsoluti(QWidget *owner, TTabXForm *sessione, const QString &id)
{
    schedule::TIntScadForm f(owner, sessione, 0, false);
    f.IntScad_InterrogaPerInsoluti(id);
    ui::execModal(&f);
}

// "Incasso cliente" / "Pagamento fornitore": the window over the caller's
// data module, preset on the entry's customer or supplier.
bool incassoPagamento(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitori, const QString &soggetto, QString &chiave)
{
    schedule::TIncCliPagForForm f(owner, dm, fornitori ? 1 : 0);
    if (!soggetto.trimmed().isEmpty()) {
        f.EditSoggetto->setText(soggetto.trimmed());
        f.ButtonAnalizzaScadenzeClick();
    }
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    chiave = f.CodiceRegistrazione;
    return true;
}

// The withholding archive on one row, modal over the journal's data module
// (its session borrowed).
bool mostraRitenuta(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &id)
{
    auto w = std::make_unique<withholding::TFattRaForm>(dm, owner);
    if (!w->SelezionaFattRa(id)) {
        w->close();
        return false;
    }
    w->Esegui();
    return true;
}

// A supplier's withholding rows still to pay; the list shows only when
// there are some.
bool scegliRitenuta(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &fornitore, bool &esistono,
                    journal::FatturaRitenuta &scelta)
{
    withholding::TLisFtRAForm f(owner, dm, fornitore);
    esistono = f.EsistonoFatture();
    if (!esistono || ui::execModal(&f) != QDialog::Accepted)
        return false;
    scelta.id = f.GetIDFattura();
    scelta.dataFattura = f.GetDataFattura();
    scelta.numeroFattura = f.GetNumeroFattura();
    scelta.importoDaPagare = f.GetImportoDaPagare();
    scelta.dataPagamento = f.GetDataPagamento();
    return !scelta.id.isEmpty();
}

} // namespace

namespace entry {

void registerJournalHooks()
{
    auto &soggetto = journal::finestraSoggetto();
    soggetto.Consulta = consulta;
    soggetto.Scegli = scegli;
    auto &scadenze = journal::finestraScadenze();
    scadenze.Apri = apriScadenze;
    auto &codici = journal::codiciClienti();
    codici.Proponi = [](QWidget *, TTabXForm *sessione, QString &codice) {
        parties::TDataModuleCliForF servizio(nullptr, sessione);
        return parties::ProponiNuovoCodiceCliente(&servizio, codice);
    };
    auto &insoluti = journal::registrazioneInsoluti();
    insoluti.Chiedi = chiediInsoluti;
    insoluti.Interroga = interrogaInsoluti;
    journal::archivioRitenute().Mostra = mostraRitenuta;
    journal::listaFattureRitenuta().Scegli = scegliRitenuta;
    journal::incassoPagamento().Esegui = incassoPagamento;
}

} // namespace entry
