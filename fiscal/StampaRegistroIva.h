#pragma once
// The VAT register print: its fields and the layout of the composed data in
// pages of a fixed number of rows (numbered on from the first page given).

#include "fiscal/RiepilogoIva.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace db {
class Database;
}
namespace stampa {
class TStQXVStampa2;
}

namespace fiscal {

// "Mese di Gennaio" ... "Mese di Dicembre", or "1° Trimestre (Gen.-Mar.)" ...
QString TestoPeriodo(int periodicita, int primoMese);

// The header fields (NPagina, Riepilogo) and the row fields of the print,
// after the driver's link field (InizializzaStruttura); the datasets are
// created.
void DefinisciCampiRegistroIva(stampa::TStQXVStampa2 &job);

// Lays the data out: a header record per page, numbered from `primaPagina`,
// each registration whole on one page (its rows: its VAT lines, at least 2),
// filler rows to the end of the last register page, then the summary page.
// `metodo`: the deductible-VAT method whose columns the summary shows.
// Returns the last page (the summary page's number).
int ImpaginaRegistroIva(stampa::TStQXVStampa2 &job, const TDatiStampa &dati, int primaPagina, int righePerPagina,
                        int metodo);

} // namespace fiscal

namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}

namespace fiscal {

// What a VAT register print shows besides the composed data.
struct OpzioniStampaRegistro {
    QString RegistroIva;   // the register's description
    int Anno = 0;
    int Periodicita = PeriodicitaMensile;
    int PrimoMese = 1;
    QString DataStampa;    // as typed
    int PrimaPagina = 1;
    int RighePerPagina = 53;
    bool NumeraPagine = false;
    bool AggiungiAnno = false;
    int Metodo = 0;
};

// The print job of a VAT register (template Report/StRegIVA.LST under the
// session's bin folder): constants (headings of kind "REGISTRI IVA", the
// company block, register, period, dates, options), fields and pages.
// `ultimaPagina` gets the last page laid out. `motore`: null for our report
// engine.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaRegistroIva(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                                const TDatiStampa &dati,
                                                                const OpzioniStampaRegistro &opzioni, int &ultimaPagina);

} // namespace fiscal
