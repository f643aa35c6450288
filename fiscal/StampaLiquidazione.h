#pragma once
// The VAT settlement print: one block per VAT register with its VAT codes
// and totals, laid out in pages of a fixed number of rows, then the summary
// page with the settlement's lines, payment data and plafond (template
// Report/StLiqIVA.LST, which numbers each page from the book's page of the
// period: NumeroPaginaBollato + NPagina - 1).

#include "fiscal/LiquidazioneIva.h"

#include <QString>

#include <memory>

namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

namespace fiscal::liq {

// What the print shows besides the computed record: the window's values.
struct OpzioniStampaLiquidazione {
    QString Anno;             // four digits
    int Mese = 1;             // first month of the period
    int Periodicita = 1;
    QString Periodo;          // the window's "Periodo" ("Ottobre", "1° Trimestre (Gen.-Mar.)")
    QString DataStampa;       // as typed
    int NumeroPaginaBollato = 1;
    int RighePerPagina = 41;
    bool NumeraPagine = false;
    bool AggiungiAnno = false;
    ImpostazioniLiq Impostazioni;
    ValoriPeriodo Valori;     // pro-rata, advance, previous credit, refund, offset, corrections, plafond
    QString EtichettaRimborso, NoteRimborso, NoteCompensazione;
    Importo InteressiMostrati; // the window's "Interessi"
    QString PercInteressi;     // as typed
    QString AnnCredPrec1, AnnCredPrec2;
    QString Banca, Abi, Cab, NumeroConto, DataVersamento;
    QString DicituraIvaInComp;
    bool UsaIvaInCompensazione = false;
};

// Header fields (NPagina, Riepilogo) and row fields; the datasets created.
void DefinisciCampiLiquidazione(stampa::TStQXVStampa2 &job);
// The register pages and the summary page; the number of pages laid out.
int ImpaginaLiquidazione(stampa::TStQXVStampa2 &job, const TDatiStampa &dati, const OpzioniStampaLiquidazione &o);
// The whole job: constants (headings of kind "LIQUIDAZIONE IVA", company
// block, year, period, print date, book page), fields and pages. `pagine`
// gets the number of pages laid out.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaLiquidazione(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                                 const TDatiStampa &dati,
                                                                 const OpzioniStampaLiquidazione &o, int &pagine);
// "Mese di Gennaio" ... monthly, the quarter's name quarterly.
QString PeriodoStampa(int mese, int periodicita);

} // namespace fiscal::liq
