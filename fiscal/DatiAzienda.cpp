/*
 * Builds the parts that the fiscal prints share: a block of company constants, a print job filled
 * with headings and options, the fields of a paginated layout and its page records. The block is
 * computed from a fixed table through a lookup function, so it can be built with or without a
 * session. A paginated book gets its job first, then has its fields defined, and only then can
 * page records be appended to the header table.
 */
#include "fiscal/DatiAzienda.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "framework/print/StampaQXVDati.h"
#include "framework/session/TTabXForm.h"
#include "framework/print/StampaQXVStampa2.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QApplication>

namespace fiscal {

namespace {

struct Voce {
    const char *nome;
    uint16_t larghezza;
    const char *impostazione;
};

// Each entry pairs the constant's name in the print with its maximum length and the setting that
// feeds it. The table's order is the order in which the constants are added.
constexpr Voce kVoci[] = {
    {"CF", 16, "FTE_CFCedente"},
    {"PI", 11, "FTE_PICedente"},
    {"Telefono", 20, "FTE_TelefonoCedente"},
    {"EMail", 200, "FTE_EmailCedente"},
    {"RagSoc", 64, "FTE_RagSocCedente"},
    {"Cognome", 64, "FTE_CognomeCedente"},
    {"Nome", 64, "FTE_NomeCedente"},
    {"RegimeFiscale", 100, "FTE_RegimeFiscaleCedente"},
    {"Citta", 64, "FTE_CittaCedente"},
    {"Indirizzo", 64, "FTE_IndirizzoCedente"},
    {"Civico", 8, "FTE_CivicoCedente"},
    {"Cap", 10, "FTE_CapCedente"},
    {"Provincia", 2, "FTE_ProvinciaCedente"},
    {"Nazione", 32, "FTE_NazioneCedente"},
};

} // namespace

QString DescrizioneRegimeFiscale(const QString &codice)
{
    // The code is parsed first and the parsed value described; the leading :: selects the global
    // function instead of this one of the same name.
    return ::DescrizioneRegimeFiscale(::StrToRegimeFiscale(codice));
}

std::vector<CostanteAzienda> BloccoAzienda(const std::function<QString(const QString &)> &impostazione)
{
    std::vector<CostanteAzienda> blocco;
    blocco.reserve(std::size(kVoci));
    for (const Voce &v : kVoci) {
        const QString nome = QString::fromLatin1(v.nome);
        QString testo = impostazione(QString::fromLatin1(v.impostazione));
        // The description replaces the code before the cut, so the 100 characters limit the
        // description.
        if (nome == QLatin1String("RegimeFiscale"))
            testo = DescrizioneRegimeFiscale(testo);
        blocco.push_back({nome, v.larghezza, testo.left(v.larghezza)});
    }
    return blocco;
}

std::vector<CostanteAzienda> BloccoAzienda(TTabXForm &sessione)
{
    return BloccoAzienda([&sessione](const QString &nome) { return sessione.ValoreTabX(nome, false); });
}

void AggiungiBloccoAzienda(stampa::TStQXVCostanti &costanti, const std::vector<CostanteAzienda> &blocco)
{
    for (const CostanteAzienda &c : blocco)
        costanti.AggiungiStringa(c.Nome, c.Larghezza, c.Testo);
}

std::unique_ptr<stampa::TStQXVStampa2> LavoroStampaFiscale(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                           const QString &modello, const QString &titolo,
                                                           int tipoStampa, bool numeraPagine, bool aggiungiAnno)
{
    // A null `dm`, or one without a session, still gives a job: paths and headings stay empty and
    // the page options are set as usual.
    auto job = std::make_unique<stampa::TStQXVStampa2>(QApplication::activeWindow(), motore);
    TTabXForm *sessione = dm ? dm->Sessione() : nullptr;
    job->Report = journal::partitario::ProgettoReport(sessione ? sessione->GetV(QStringLiteral("BinDir")) : QString(), modello);
    job->DirectoryAnteprima = sessione ? sessione->GetV(QStringLiteral("TabTempDir")) : QString();
    job->TitoloStampa = titolo;
    ledger::TIntestazioneStampa intestazione;
    if (dm)
        dm->LeggiIntestazioneStampa(tipoStampa, intestazione);
    stampa::TStQXVCostanti &c = job->Costanti;
    c.AggiungiStringa(QStringLiteral("Intestazione1"), 120, intestazione.Intestazione1.left(120));
    c.AggiungiStringa(QStringLiteral("Intestazione2"), 120, intestazione.Intestazione2.left(120));
    c.AggiungiIntero(QStringLiteral("NumeraPagine"), numeraPagine ? 1 : 0);
    c.AggiungiIntero(QStringLiteral("AggiungiAnno"), aggiungiAnno ? 1 : 0);
    // Without a session every setting reads as empty, so the constants still exist under their
    // names and a template that refers to them finds them.
    AggiungiBloccoAzienda(c, sessione ? BloccoAzienda(*sessione) : BloccoAzienda([](const QString &) { return QString(); }));
    return job;
}

void DefinisciCampiPaginati(stampa::TStQXVStampa2 &job, std::span<const CampoStampaFiscale> campi)
{
    job.InizializzaStruttura();
    job.Testate.AggiungiCampo(QStringLiteral("NPagina"), stampa::tipo::Intero, false, 0);
    job.Testate.AggiungiCampo(QStringLiteral("Riepilogo"), stampa::tipo::Intero, false, 0);
    for (const CampoStampaFiscale &c : campi)
        job.Righe.AggiungiCampo(QString::fromLatin1(c.nome), c.tipo, false, c.dimensione);
    // Comes last, because the datasets are built from the fields defined above.
    job.CreaDataSet();
}

void ApriPaginaFiscale(stampa::TStQXVTabella &t, int numero, bool riepilogo)
{
    // A record still being inserted or edited is posted first; in the browsing state there is
    // nothing to post.
    if (t.StatoCorrente() != stampa::TStQXVTabella::Stato::Consultazione)
        t.Post();
    t.Append();
    t.ImpostaValore(QStringLiteral("NPagina"), numero);
    t.ImpostaValore(QStringLiteral("Riepilogo"), riepilogo ? 1 : 0);
    t.Post();
}

QVariant ImportoStampa(const platform::Importo &v)
{
    // For example 0.125 gives 0.12 and 0.135 gives 0.14.
    return QVariant::fromValue(v.rounded(2, platform::Rounding::HalfEven));
}

} // namespace fiscal
