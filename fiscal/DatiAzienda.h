#pragma once
// The company block of every fiscal print (VAT registers, journal book,
// annual VAT data, VAT settlement, balance, withholding letters): the firm's
// own data as text constants of the print, read from the company-wide
// settings each time a print is prepared. No window edits these settings:
// they are the company data the suite keeps.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
namespace report {
class Engine;
}
namespace stampa {
class TStQXVCostanti;
class TStQXVStampa2;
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

} // namespace fiscal
