#pragma once
// Recalculates the totals of the whole chart from the journal. Nothing is
// committed: the caller commits or rolls back the write transaction. A row
// of the chart another user holds fails with a db::Error that is still a
// lock conflict and whose message is the user's sentence (the account named
// where a single row was being written, never "Errore interno").

#include "ledger/TProgrPConti.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

class TRicalcolaPConti : public QObject {
    Q_OBJECT
public:
    TRicalcolaPConti(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction &transazione);
    // Told the percentage done (0 to 100) as the recalculation goes.
    std::function<void(int)> Avanzamento;
    // By default the journal is read once, grouped per account, and each
    // row of the chart that ends up other than zero is written once with its
    // own totals plus those of the codes below it. Set, each account is
    // summed and written in turn, raising its conto and mastro as it goes.
    // Both roads leave the same columns.
    bool ContoPerConto = false;
    // Set, the journal is read through the write transaction itself, so
    // that registrations it wrote and has not committed count.
    bool LeggiNellaTransazione = false;

    void OttimizzaIndici();
    void RicalcolaProgressivi(const QDate &dataInizio, const QDate &dataFine);
    void RicalcolaTotaliAnnoPrecedente(const QDate &dataInizio, const QDate &dataFine);

private:
    TDataModuleQuadrel &m_dm;
    db::Transaction &m_tr;
    void ricalcola(bool annoPrecedente, const QDate &dataInizio, const QDate &dataFine);
    void ricalcolaRaggruppato(bool annoPrecedente, const QStringList &codici, const QDate &dataInizio,
                              const QDate &dataFine);
    void azzera(bool annoPrecedente, bool datati);
    void avanzamento(qint64 k, qint64 totale);
    int m_ultimo = -1; // the percentage last told
};

} // namespace ledger
