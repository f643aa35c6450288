#pragma once
// The print job of the multiple ledger-card print: the cards of a range of
// accounts for the template Report/StPartitari.LST under the bin folder.
// Report types 0 and 1 print each card as rows (title, movements, totals,
// balance, an empty separator), all under one header (type 0, several cards
// on a page) or one header per card (type 1, each card from a new page);
// type 2 gives each customer's or supplier's card its own header with the
// subject's data, its last row carrying the card's totals and balance.

#include "journal/partitario/LavoroStampaCarte.h"
#include "ledger/TPartitario.h"

#include <QString>

namespace journal::partitario {

// One card of the multiple print, with its exclusion mark.
struct TInfoPartitario {
    bool Escluso = false;
    ledger::TPartitario Partitario;
};

class TStampaPartitariMultipli : public journal::partitario::LavoroStampaCarte<ledger::TPartitari> {
public:
    explicit TStampaPartitariMultipli(ledger::TDataModuleQuadrel *dataModule);
    ~TStampaPartitariMultipli();

    int TipoReport = 0;     // 0 several cards a page, 1 one card a page, 2 customers/suppliers
    int TipoNumero = 0;     // 0 internal code, 1 registration number, 2 none
    int OpzioneTitolo = 0;  // 0 first page only, 1 every page, 2 none
    int OpzioneSaldi = 0;   // 0 balance in the smaller total's column, 1 in the larger's
    bool RiportaIntPrimoConto = false;
    // Notice window while the job is prepared (off for batch runs).
    bool MostraAvviso = true;

    stampa::TStQXVStampa2 &PreparaStampa(const ledger::TPartitari &partitari) override;
};

} // namespace journal::partitario
