#pragma once
// The schedule prints: the instalments a saved view selects, taken into a
// temporary editing session and handed to the print service as a print
// request, in one of four layouts (the view's TIPOREPORT): 1 "Standard",
// 2 "Con note", 4 "Bonifici" list the instalments page by page with the
// page sums and the grand total; 3 "Totali" prints one total per due date.

#include "schedule/RecordScadenze.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <functional>

class TTabXForm;
namespace schedule { class TDataModuleScadPagF; }

namespace stampa {
class TStQXVStampa;
}

namespace schedule {

// The company settings of the prints (TABX, company-wide).
struct ImpostazioniStampaScadenze {
    int righePerPagina = 15;
    int offsetRighePerPagina = 4;
    bool dataOdierna = false; // IntScadSt_TipoData "Odierna"
    bool riportaData = false, riportaTotaleParz = false, riportaTotale = false;
    bool codPersAlternativo = false;

    static ImpostazioniStampaScadenze Leggi(TTabXForm &sessione);
    // Instalments per page of a list layout: less the offset for layouts 2
    // and 4, at least 1.
    int RighePerPagina(int tipoReport) const;
};

// The template of a layout ("Scadenze.LST", "ScadenzeNote.LST",
// "ScadenzeTotali.LST", "ScadenzeBonifici.LST").
QString ModelloStampaScadenze(int tipoReport);

// A name wrapped at 32 columns, breaking after a tab, a blank, "-" or ".":
// its first two lines (empty when missing).
void DividiRagioneSociale(const QString &ragSoc, QString &riga1, QString &riga2);

// The request of the session's instalments in the view's layout: its
// parameters (the template under `cartellaBin`, the temporary folder),
// constants, definitions, headers and rows. Read in a transaction of its
// own.
void ComponiStampaScadenze(TDataModuleScadPagF &dm, const ModoScadenze &modo, const VistaScadenze &vista,
                           qint64 sessione, const QDate &oggi, stampa::TStQXVStampa &richiesta);

// What runs a composed request: the print service unless a test puts a
// recorder in its place.
std::function<void(stampa::TStQXVStampa &)> &EsecutoreStampaScadenze();

} // namespace schedule
