#pragma once
// What the ledger-card windows read from the chart of accounts: the accounts
// a card can be asked for, and the sub-accounts a run of several cards
// covers.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace journal::partitari {

// The chart's accounts, only `codice` when it is not empty and only those
// whose description contains `descrizione` when that is not empty (their
// values go into `params`).
db::Sql SelezioneConti(const QString &codice, const QString &descrizione, QVariantMap &params);

struct CriteriConti {
    // The range of codes, both included. Either end may be a mastro or a
    // conto as the account lookup gives it ("05***", "05001******"): the
    // range then takes in every sub-account under it.
    QString inizio, fine;
    bool soloClientiFornitori = false; // only the accounts of a customer or supplier
    bool escludiClienti = false;   // without them (ignored with soloClientiFornitori)
    bool escludiFornitori = false;
    QString tagEscluso;            // not in the description; empty: no such condition
    bool perDescrizione = false;   // ordered by description rather than code
};
struct Conto {
    QString codice, descrizione;
};
// The sub-accounts (TIPO 3) that meet the criteria, in `tr`.
std::vector<Conto> SottocontiDaStampare(db::Database &archivio, db::Transaction &tr, const CriteriConti &criteri);

} // namespace journal::partitari
