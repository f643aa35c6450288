#pragma once
// Prints and exports of one ledger card: the print job over the direct print
// driver (template Report/StPartitario.LST under the bin folder: a header
// with the account, its customer's or supplier's master data and balance,
// one row per card row) and the card as a CSV file.

#include "journal/partitario/LavoroStampaCarte.h"
#include "ledger/TPartitario.h"

#include <QDate>
#include <QString>

namespace ledger { class TDataModuleQuadrel; }
namespace db {
class Query;
}
namespace stampa {
class TStQXVStampa2;
class TStQXVTabella;
}

namespace journal::partitario {
// The balance of a card's totals as the prints show it: equal totals give 0
// in both columns; otherwise the difference (to the cent, halves to the
// even cent) goes into the column of the smaller total, or of the larger one
// when `colonnaMaggiore`; the other column gets 0.
void SaldoColonne(const platform::Importo &dare, const platform::Importo &avere, bool colonnaMaggiore,
                  platform::Importo &saldoDare, platform::Importo &saldoAvere);
// An amount as a print field: to the cent, halves to the even cent.
platform::Importo ImportoStampa(const platform::Importo &v);
// The full path of a shipped template under the bin folder
// ("<bin>/Report/<nome>", found without regard to case). When it is missing
// the shipped copy is written there first, so that "Edita report" has a
// file to change; when that cannot be done the path is returned anyway and
// the print says the report is missing.
QString ProgettoReport(const QString &cartellaBin, const QString &nome);
// The print headings of kind 5 ("PARTITARI"), the title lines of both
// prints.
void CostantiIntestazione(ledger::TDataModuleQuadrel *dm, stampa::TStQXVStampa2 &job);
// The header table of both prints: account, subject's data and, for the
// single card, balance and totals.
void DefinisciTestata(stampa::TStQXVTabella &testate, bool conSaldo);
// The account's, customer's and supplier's data, by :CODICE.
QString AnagraficaSql();
// Fills the current header record from that query (run here for the
// card's account): the account's description always, the customer's or
// supplier's data by the card's subject kind.
void CompilaTestata(stampa::TStQXVTabella &testate, db::Query &anagrafica, const ledger::TPartitario &partitario);

class TStampaPartitario : public journal::partitario::LavoroStampaCarte<ledger::TPartitario> {
public:
    // The data module may be null for the CSV export alone.
    explicit TStampaPartitario(ledger::TDataModuleQuadrel *dataModule);
    ~TStampaPartitario();

    int TipoReport = 0;   // 0 causale/descr. suppl., 1 descr. operazione, 2 customers/suppliers
    int TipoNumero = 0;   // 0 internal code, 1 registration number, 2 none
    bool SaldoProgressivo = false;
    QDate DataInizio;     // null: none (shown in the title)
    QDate DataFine;

    stampa::TStQXVStampa2 &PreparaStampa(const ledger::TPartitario &partitario) override;

    // The card as a CSV file (";" between values, CR LF, Windows code page):
    // a heading line, then one line per card row. False when the file
    // cannot be written.
    bool EsportaCSV(const ledger::TPartitario &partitario, const QString &percorso);

    // An amount as the export writes it: decimal comma, no grouping, no
    // trailing zeros.
    static QString ImportoCSV(const platform::Importo &importo);
};

} // namespace journal::partitario
