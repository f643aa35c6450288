// The windows of later areas that the journal-entry window opens: the
// customer and supplier windows and the instalments editor. The journal area
// cannot include them (they are built after it); the composition root fills
// its hooks here.
#include "module/JournalHooks.h"

#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "ledger/TDataModuleQuadrel.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/windows/CliForForm.h"
#include "platform/core/Formats.h"
#include "platform/db/ReadScope.h"
#include "platform/ui/Interaction.h"
#include "framework/widgets/EditData.h"
#include "schedule/IncCliPagForForm.h"
#include "schedule/IntScadForm.h"
#include "schedule/ScadPagForm.h"
#include "schedule/ScritturaScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "withholding/FattRaForm.h"
#include "withholding/LisFtRAForm.h"

#include <limits>
#include <memory>

namespace {

std::unique_ptr<TCliForForm> finestraSoggetto(QWidget *owner, TDataModuleQuadrel *dm, bool fornitore)
{
    if (fornitore)
        return std::make_unique<TFornitoForm>(owner, dm->Sessione());
    return std::make_unique<TClientiForm>(owner, dm->Sessione());
}

// The window runs as a caller's modal window; it is freed by its caller.
bool consulta(QWidget *owner, TDataModuleQuadrel *dm, bool fornitore, const QString &codice)
{
    auto w = finestraSoggetto(owner, dm, fornitore);
    if (!w->SettaPerConsultazione(codice)) {
        w->close();
        return false;
    }
    w->Esegui();
    return true;
}

bool scegli(QWidget *owner, TDataModuleQuadrel *dm, bool fornitore, const QString &codice, bool &esiste,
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

int32_t codiceIntero(qint64 v)
{
    return v > 0 && v <= std::numeric_limits<int32_t>::max() ? int32_t(v) : 0;
}

bool scadenzePresenti(TTabXForm *sessione, const journal::DocumentoScadenze &d)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    dm.CaricaScadDocumento(d.fornitore ? ScadenzeFornitori : ScadenzeClienti, d.dataDocumento, d.numeroDocumento,
                           d.lineaDocumento, d.soggetto, scadenze);
    return !scadenze.empty();
}

QStringList eliminaScadenzeDocumento(TTabXForm *sessione, db::Transaction *tr, const journal::DocumentoScadenze &d)
{
    TDocumentoScadenze documento;
    documento.Tipo = d.fornitore ? ScadenzeFornitori : ScadenzeClienti;
    documento.DataDocumento = d.dataDocumento;
    documento.NumeroDocumento = d.numeroDocumento;
    documento.LineaDocumento = d.lineaDocumento;
    documento.CodicePersona = d.soggetto;
    // Only the subject's own instalments go with its entry.
    documento.PerPersona = true;
    db::Database &archivio = sessione->IBDatabase1;
    if (!tr) {
        db::ReadScope lettura(archivio);
        return TScritturaScadenze(archivio, lettura.transaction()).ScadenzeAvviate(documento);
    }
    try {
        return TScritturaScadenze(archivio, *tr).EliminaDocumento(documento);
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
        throw db::Error(QStringLiteral("le scadenze del documento sono in uso o sono state cambiate da un altro "
                                       "utente: nulla è stato eliminato"));
    }
}

bool apriScadenze(QWidget *owner, TTabXForm *sessione, const journal::DocumentoScadenze &d, bool genera)
{
    TDocumentoScadenze info;
    {
        TDataModuleScadPagF dm(nullptr, sessione);
        TPagamento pagamento;
        const int32_t codicePagamento = codiceIntero(d.pagamento);
        const bool decodificato = codicePagamento != 0 && dm.DecodificaPagamento(codicePagamento, pagamento);
        if (genera && (!decodificato || pagamento.NumeroRate <= 0))
            return false;
        info.Tipo = d.fornitore ? ScadenzeFornitori : ScadenzeClienti;
        info.DataDocumento = d.dataDocumento;
        info.NumeroDocumento = d.numeroDocumento;
        info.LineaDocumento = d.lineaDocumento;
        info.IDDocumento = 0;
        info.TipoDoc = d.tipoDoc == QLatin1String("NC") ? 1 : 0;
        info.SceltaTipoDoc = !d.tipoDoc.isEmpty();
        info.CodicePersona = d.soggetto;
        info.PerPersona = d.fornitore;
        info.CodicePagamento = codicePagamento;
        info.CodiceTipoPagamento = decodificato ? pagamento.TipoPagamento : 0;
        // The subject's bank; the account number only when the terms ask for one.
        auto banca = [&](const auto &s) {
            info.CodiceBanca = s.CodiceBanca;
            info.DescrizioneBanca = s.DescrizioneBanca;
            info.ABI = s.CodiceBancaABI;
            info.CAB = s.CodiceSportelloCAB;
            if (decodificato && pagamento.RichiedeNContoCorrente)
                info.NContoCorrente = s.NContoCorrente;
            info.CodiceNsBanca = s.NsBanca;
        };
        if (d.fornitore) {
            TFornitore f;
            if (dm.DecodificaFornitore(d.soggetto, f))
                banca(f);
        } else {
            TCliente c;
            if (dm.DecodificaCliente(d.soggetto, c))
                banca(c);
        }
        info.TotaleImposta = d.totaleImposta;
        info.TotaleDocumento = d.totaleDocumento;
    }
    TScadPagForm form(owner, sessione, info);
    if (genera)
        form.GeneraScadenze();
    ui::execModal(&form);
    return true;
}

std::vector<journal::RataCalcolata> calcolaRate(TTabXForm *sessione, qint64 pagamento, const QDate &dataDocumento,
                                               const platform::Importo &totale, const platform::Importo &imposta)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    dm.CalcolaScadenzeLight(codiceIntero(pagamento), scadenze, dataDocumento, totale, imposta);
    std::vector<journal::RataCalcolata> rate;
    for (const TScadenza &s : scadenze)
        rate.push_back({s.NumeroRata, s.DataScadenza, s.Importo});
    return rate;
}

// "Registrazione insoluti": the prompt for the customer and first due date.
bool chiediInsoluti(QWidget *owner, TDataModuleQuadrel *dm, QString &cliente, QDate &dataInizio)
{
    TInsolutForm f(owner, dm->Sessione());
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
    TIntScadForm f(owner, sessione, 0, false);
    f.IntScad_InterrogaPerInsoluti(id);
    ui::execModal(&f);
}

// "Incasso cliente" / "Pagamento fornitore": the window over the caller's
// data module, preset on the entry's customer or supplier.
bool incassoPagamento(QWidget *owner, TDataModuleQuadrel *dm, bool fornitori, const QString &soggetto, QString &chiave)
{
    TIncCliPagForForm f(owner, dm, fornitori ? 1 : 0);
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
bool mostraRitenuta(QWidget *owner, TDataModuleQuadrel *dm, const QString &id)
{
    auto w = std::make_unique<TFattRaForm>(dm, owner);
    if (!w->SelezionaFattRa(id)) {
        w->close();
        return false;
    }
    w->Esegui();
    return true;
}

// A supplier's withholding rows still to pay; the list shows only when
// there are some.
bool scegliRitenuta(QWidget *owner, TDataModuleQuadrel *dm, const QString &fornitore, bool &esistono,
                    journal::FatturaRitenuta &scelta)
{
    TLisFtRAForm f(owner, dm, fornitore);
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
    scadenze.Presenti = scadenzePresenti;
    scadenze.Apri = apriScadenze;
    scadenze.EliminaConDocumento = eliminaScadenzeDocumento;
    auto &codici = journal::codiciClienti();
    codici.Proponi = [](QWidget *, TTabXForm *sessione, QString &codice) {
        TDataModuleCliForF servizio(nullptr, sessione);
        return servizio.ProponiNuovoCodiceCliente(codice);
    };
    codici.InUso = [](TTabXForm *sessione, const QString &codice) {
        TDataModuleCliForF servizio(nullptr, sessione);
        return servizio.CodiceClienteGiaInUso(codice);
    };
    journal::calcoloRate().Calcola = calcolaRate;
    auto &insoluti = journal::registrazioneInsoluti();
    insoluti.Chiedi = chiediInsoluti;
    insoluti.Interroga = interrogaInsoluti;
    journal::archivioRitenute().Mostra = mostraRitenuta;
    journal::listaFattureRitenuta().Scegli = scegliRitenuta;
    journal::incassoPagamento().Esegui = incassoPagamento;
}

} // namespace entry
