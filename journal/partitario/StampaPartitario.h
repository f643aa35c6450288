#pragma once
// Prints and exports of one ledger card.

#include "ledger/TPartitario.h"

#include <QString>

class TDataModuleQuadrel;

class TStampaPartitario {
public:
    explicit TStampaPartitario(TDataModuleQuadrel *dataModule) : m_dm(dataModule) {}

    // The card as a CSV file (";" between values, CR LF, Windows code page):
    // a heading line, then one line per card row. False when the file
    // cannot be written.
    bool EsportaCSV(const TPartitario &partitario, const QString &percorso);

    // An amount as the export writes it: decimal comma, no grouping, no
    // trailing zeros.
    static QString ImportoCSV(const platform::Importo &importo);

private:
    TDataModuleQuadrel *m_dm;
};
