#pragma once
// The company block of every fiscal print (VAT registers, journal book,
// annual VAT data, VAT settlement, balance, withholding letters): the firm's
// own data as text constants of the print, read from the company-wide
// settings each time a print is prepared. No window edits these settings:
// they are the company data the suite keeps.

#include "platform/core/Importo.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
namespace report {
class Engine;
}
namespace stampa {
class TStQXVCostanti;
class TStQXVStampa2;
class TStQXVTabella;
}

namespace fiscal {

// A VAT register's description as the registers keep it (REGIVA), printed
// whole in the register, settlement and annual prints.
constexpr int LunghezzaDescrizioneRegistro = 30;

// One constant of the block: its name, its width and its text, already cut
// to the width.
struct CostanteAzienda {
    QString Nome;
    uint16_t Larghezza = 0;
    QString Testo;
};

// The block, in its order (CF, PI, Telefono, EMail, RagSoc, Cognome, Nome,
// RegimeFiscale, Citta, Indirizzo, Civico, Cap, Provincia, Nazione), each
// constant from its company setting through `impostazione` (a missing
// setting gives an empty text); the fiscal regime code is turned into its
// description.
std::vector<CostanteAzienda> BloccoAzienda(const std::function<QString(const QString &)> &impostazione);
// The same over the session's company-wide settings.
std::vector<CostanteAzienda> BloccoAzienda(TTabXForm &sessione);

// The description of a FatturaPA fiscal-regime code ("RF01" gives
// "RF01 - Ordinario"); any other text, RF03 and lower case included, gives
// the empty text.
QString DescrizioneRegimeFiscale(const QString &codice);

// Adds the block to the constants of a print (either print driver).
void AggiungiBloccoAzienda(stampa::TStQXVCostanti &costanti, const std::vector<CostanteAzienda> &blocco);

// The print job every fiscal book starts from: the template `modello` of the
// folder "Report" under "Directory bin", the preview folder, the title, the
// two heading lines of print kind `tipoStampa`, the page options and the
// company block.
std::unique_ptr<stampa::TStQXVStampa2> LavoroStampaFiscale(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                           const QString &modello, const QString &titolo,
                                                           int tipoStampa, bool numeraPagine, bool aggiungiAnno);

// A row field of a fiscal book's print: its name, type and size.
struct CampoStampaFiscale {
    const char *nome;
    uint8_t tipo;
    uint16_t dimensione;
};

// The fields of a book laid out in pages closed by a summary page: the
// header's NPagina and Riepilogo, then `campi` as the row fields after the
// driver's link field (InizializzaStruttura); the datasets are created.
void DefinisciCampiPaginati(stampa::TStQXVStampa2 &job, std::span<const CampoStampaFiscale> campi);

// Appends the header record of page `numero` (the summary page when
// `riepilogo`), after posting the one still open.
void ApriPaginaFiscale(stampa::TStQXVTabella &testate, int numero, bool riepilogo);

// An amount as a print field: to the cent, halves to the even cent.
QVariant ImportoStampa(const platform::Importo &v);

} // namespace fiscal
